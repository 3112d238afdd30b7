#pragma once

// The one test window of the screens and widgets: a shown, active main window (800 x 600 unless a fixture
// asks for another size) with a navigator whose first page is a label named "home" (or the fixture's own
// page) and a snack-bar host; both are the app-wide ones (AppKeys) while the test runs, and every snack
// bar shown is recorded.

#include "widgets/kit/app_keys.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/snack_bar_host.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

struct ShownSnackBar {
    QString text;
    bool isError = false;
    bool operator==(const ShownSnackBar&) const = default;
};

inline void PrintTo(const ShownSnackBar& shown, std::ostream* os)
{
    *os << '"' << shown.text.toStdString() << '"' << (shown.isError ? " (error)" : "");
}

class KitWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(windowSize());
        navigator = new Navigator(window.get(), window.get());
        navigator->push(makeFirstPage());
        snackBars = new SnackBarHost(window.get());
        QObject::connect(snackBars, &SnackBarHost::shown, [this](const QString& text, bool isError) {
            shown.push_back({text, isError});
        });
        AppKeys::install(navigator, snackBars);
        beforeShow();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        AppKeys::install(nullptr, nullptr);
        window.reset();
    }

    virtual QSize windowSize() const { return {800, 600}; }
    // What a fixture sets up once the window is made and before it shows.
    virtual void beforeShow() {}
    virtual QWidget* makeFirstPage()
    {
        auto* home = new QLabel("home");
        home->setObjectName("home");
        return home;
    }

    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    SnackBarHost* snackBars = nullptr;
    std::vector<ShownSnackBar> shown;
};
