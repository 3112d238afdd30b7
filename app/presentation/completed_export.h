#pragma once

#include "database/backup_body.h"
#include "database/completed_items.h"
#include "domain/rows.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

class AppDatabase;
class StoreCore;
class WorkProgress;

// The export of completed items to a file: its formats, its file name and its content.

struct ExportFormat {
    QString id; // "txt", "rtf", "ics": also the file's extension
    QString label; // as offered: "Text (.txt)"
    QString mimeType; // as the save dialog names the file type
};

// The formats in the order offered.
const std::vector<ExportFormat>& exportFormats();
// The format with this id; the iCalendar one for any other id.
const ExportFormat& exportFormat(const QString& id);

// "2025-01-06_09-05-brambleworx-export.txt": the local time given, and the format's extension.
QString exportFileName(const QDateTime& now, const QString& formatId);

// The calendar of the completed items of the chosen lists, over every live task of the store in the
// order it returns them.
QCoro::Task<QString> completedAsIcsStr(AppDatabase& database, QSet<QString> chosenListIds);

// The file's bytes (UTF-8) in a format: the text and RTF exports of the chosen lists (in the user's
// order) over tasks; the calendar over the store.
QCoro::Task<QByteArray> completedExportContent(AppDatabase& database, QString formatId,
                                               std::vector<TaskList> chosenLists, std::vector<Task> tasks);

// The same bytes as completedExportContent, written from the store in pieces (database/completed_items.h
// reads them): an item is read only when it is written, so an export of a large store is never held in
// memory. `core` must read one snapshot (a
// read transaction held around the call). progress (optional) counts the items read. Throws StoreError,
// and WorkProgress::Stopped once stopping was asked for.
void writeCompletedExport(StoreCore& core, const QString& formatId, const std::vector<TaskList>& chosenLists,
                          const ByteSink& out, WorkProgress* progress = nullptr);
