#pragma once

#include <QString>

#include <functional>

// Snack bars for code below the widgets (the task operations, the save of a new item). The composition
// root installs the sink that shows them on the app's snack-bar host; without one they go nowhere.
// Tests install a recorder.
class AppSnackBar {
public:
    // The app-wide messages, which take the place of the one shown, and those a screen shows itself,
    // which wait their turn (a restore's messages, then the page's verdict).
    static constexpr int kAppDurationMs = 2000;
    static constexpr int kScreenDurationMs = 4000;

    using Sink = std::function<void(const QString& text, bool isError, int durationMs)>;

    static void show(const QString& text, bool isError = false, int durationMs = kAppDurationMs);
    static void install(Sink sink);
    // Whether a sink is installed, so that a message would reach somebody.
    static bool hasSink();
};
