#pragma once

#include "services/url_launcher_service.h"

#include <QString>

#include <chrono>
#include <functional>

class AppLoader;

// What the main window needs from outside; tests replace the parts that would reach the system.
struct HostOptions {
    // Must outlive the window.
    AppLoader* appLoader = nullptr;
    // Reports an error that stops start-up and ends the process with a failure status.
    std::function<void(const QString& message)> reportFatal;
    // Leaves the event loop once the app agreed to exit (or did not answer in time).
    std::function<void()> quit;
    // Empty: the application's config folder.
    QString settingsFolder;
    // Empty: the default browser.
    UrlLauncherService::Opener urlOpener;
    std::chrono::milliseconds exitTimeout = std::chrono::seconds(3);
    std::chrono::milliseconds keyringTimeout = std::chrono::seconds(5);
    // How long the window waits for the app's first content before it shows without it (a long upgrade
    // of the database, say).
    std::chrono::milliseconds contentWait = std::chrono::seconds(1);
    // Where the audio and keyring modules lie; empty: beside the program (or in ../lib).
    QString moduleFolder;
};
