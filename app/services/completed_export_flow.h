#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class AppState;

// The export of completed items to a file, as the settings page starts it: the lists, a check that they
// hold something completed ("Nothing completed in the chosen lists, so nothing to export." otherwise,
// without asking for the format), the format, then the save dialog with a name made of the local time
// ("2025-01-06_09-05-brambleworx-export.txt"). Reports in snack bars: "File '<path>' saved." or
// "Export failed: " and the cause. stillShown: whether the page that started it is still there; after
// each question the export goes on only while it is.
QCoro::Task<void> exportCompletedItems(AppState* state, std::function<bool()> stillShown);
