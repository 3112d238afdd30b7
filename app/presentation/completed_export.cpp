#include "presentation/completed_export.h"

#include "database/app_database.h"
#include "domain/completed_exports.h"
#include "domain/ics_export.h"
#include "domain/local_time.h"

const std::vector<ExportFormat>& exportFormats()
{
    static const std::vector<ExportFormat> formats{
        {QStringLiteral("txt"), QStringLiteral("Text (.txt)"), QStringLiteral("text/plain")},
        {QStringLiteral("rtf"), QStringLiteral("Rich text (.rtf)"), QStringLiteral("application/rtf")},
        {QStringLiteral("ics"), QStringLiteral("iCalendar (.ics)"), QStringLiteral("text/calendar")},
    };
    return formats;
}

const ExportFormat& exportFormat(const QString& id)
{
    for (const ExportFormat& format : exportFormats()) {
        if (format.id == id)
            return format;
    }
    return exportFormats().back();
}

QString exportFileName(const QDateTime& now, const QString& formatId)
{
    return toLocal(now).toString(QStringLiteral("yyyy-MM-dd_HH-mm")) + QStringLiteral("-brambleworx-export.")
           + exportFormat(formatId).id;
}

bool hasCompletedIn(const std::vector<Task>& tasks, const QSet<QString>& chosenListIds)
{
    for (const Task& task : tasks) {
        if (task.dateTimeCompleted && chosenListIds.contains(task.listId))
            return true;
    }
    return false;
}

QCoro::Task<QString> completedAsIcsStr(AppDatabase& database, QSet<QString> chosenListIds)
{
    const std::vector<Task> tasks = co_await database.getAllTasks();
    co_return completedAsIcs(tasks, chosenListIds);
}

QCoro::Task<QByteArray> completedExportContent(AppDatabase& database, QString formatId,
                                               std::vector<TaskList> chosenLists, std::vector<Task> tasks)
{
    const QString id = exportFormat(formatId).id;
    if (id == QLatin1String("txt"))
        co_return completedAsText(chosenLists, tasks).toUtf8();
    if (id == QLatin1String("rtf"))
        co_return completedAsRtf(chosenLists, tasks).toUtf8();
    QSet<QString> ids;
    for (const TaskList& list : chosenLists)
        ids.insert(list.id);
    co_return (co_await completedAsIcsStr(database, ids)).toUtf8();
}
