#pragma once

#include "domain/rows.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

// The two questions of an export of completed items, asked through the prompter.

// "Export which lists?": lists are the live lists in the user's order, all ticked at first. The ids
// ticked when "Next" was pressed (never empty), or none on "Cancel" or dismissal.
QCoro::Task<std::optional<QSet<QString>>> showExportListsDialog(std::vector<TaskList> lists);

// "Export as": the format picked ("txt", "rtf" or "ics"), or none on "Cancel" or dismissal.
QCoro::Task<std::optional<QString>> showExportFormatDialog();
