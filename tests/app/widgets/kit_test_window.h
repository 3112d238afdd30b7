#pragma once

#include "widgets/kit/navigator.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// A shown, active 800 x 600 main window with a navigator whose first page is a label named "home".
class KitWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        navigator = new Navigator(window.get(), window.get());
        auto* home = new QLabel("home");
        home->setObjectName("home");
        navigator->push(home);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
};
