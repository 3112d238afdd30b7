#pragma once

// A shown main window with the app-wide navigator and snack-bar host installed, a fixed "now" and the
// New York zone, for the pickers, the repeat dialog and the note views.

#include "app/widgets/kit_test_window.h"
#include "support/test_host.h"
#include "support/time_fixtures.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/snack_bar_host.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// Chooses the entry with that text as a user does (the entry must be enabled).
inline void choose(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    ASSERT_TRUE(combo->model()->flags(combo->model()->index(index, 0)) & Qt::ItemIsEnabled) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

class PickerWindowTest : public KitWindowTest {
protected:
    PickerWindowTest()
        : zone("America/New_York")
        , clock(QDateTime(QDate(2025, 5, 14), QTime(10, 20), QTimeZone("America/New_York")))
    {
    }
    void TearDown() override
    {
        // Dialogs still open belong to the window; close them before it goes.
        navigator->popUntilFirst();
        KitWindowTest::TearDown();
    }
    QSize windowSize() const override { return {800, 700}; }

    // The visible dialog of type D, once it is shown.
    template <class D = QDialog>
    D* waitForDialog(const QString& objectName = {})
    {
        D* found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    auto* dialog = qobject_cast<D*>(widget);
                    if (dialog && dialog->isVisible() && (objectName.isEmpty() || dialog->objectName() == objectName))
                        found = dialog;
                }
                return found != nullptr;
            },
            3000))
            << "no dialog " << objectName.toStdString() << " was shown";
        return found;
    }

    ZoneGuard zone;
    ClockGuard clock;
    TestHost host;
};
