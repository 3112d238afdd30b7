#pragma once

#include "services/app_snack_bar.h"

#include <QString>

// Snack bars that follow one another: each is shown once the one before it has had its time, so that a
// series of messages (those of a restore) is read in full. Shown through AppSnackBar.
class SnackBarQueue {
public:
    static void show(const QString& text, bool isError = false, int durationMs = AppSnackBar::kScreenDurationMs);
    // Forgets the messages not yet shown (tests).
    static void clear();
};
