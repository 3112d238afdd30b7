#pragma once

#include <QString>

#include <optional>

// Whether the settings reach the disk. The first failed write since the start or since the last good
// one is told once, on stderr and in an error snack bar; later failures stay quiet until a write
// succeeds again. A snack bar that could not be shown yet (no window) waits for showUntold.
class SettingsWriteStatus {
public:
    static void writeSucceeded();
    static void writeFailed(const QString& message);
    // A value the store refused to keep (it would make the file too large): told every time.
    static void valueRefused(const QString& message);

    // The failure since the last good write, if any.
    static std::optional<QString> failure();
    // Shows a failure's snack bar that nobody has seen yet.
    static void showUntold();

    // Forgets everything, as at the start of a run (tests).
    static void reset();
};
