#pragma once

#include "fake_app.h"
#include "main_window.h"
#include "value_printer.h"

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

// A main window over the fake app, with every outside effect recorded instead of done.
class HostFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window; tests may adjust options and the fake app first.
    void createWindow();

    FakeApp fakeApp;
    FakeAppLoader loader;
    QTemporaryDir settingsDir;
    HostOptions options;
    std::unique_ptr<MainWindow> window;

    QStringList fatalMessages;
    int quitCount = 0;
    QList<QUrl> openedUrls;
    bool openerSucceeds = true;
};
