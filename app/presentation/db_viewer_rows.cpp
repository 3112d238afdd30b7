/*
 * Formats tasks, lists and repeat series as raw text for a database viewer and flattens its
 * expandable groups into one row list. Each row carries a kind, a list index, an item index and
 * sometimes text. Task and series rows carry only indexes, so the view looks the item up in
 * DbViewerData and formats it with the text functions here. Reads still running or failed become
 * rows of their own.
 */
#include "presentation/db_viewer_rows.h"

#include "domain/exception_days.h"
#include "domain/friendly_text.h"

namespace {

const QString kNull = QStringLiteral("null");

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString orNull(const std::optional<QString>& value)
{
    return value ? *value : kNull;
}

} // namespace

QString dbViewerDateTime(const std::optional<QDateTime>& value)
{
    // An invalid value shows as "null", just like a missing one.
    if (!value || !value->isValid())
        return kNull;
    // Only a UTC time spec gets the "Z"; any other spec prints its digits without a marker.
    const bool utc = value->timeSpec() == Qt::UTC;
    return value->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + (utc ? QStringLiteral("Z") : QString());
}

QString dbViewerListTitle(const TaskList& list)
{
    return list.title + QStringLiteral(" [list type: '") + list.type.text() + QStringLiteral("'] (id: ") + list.id
           + QStringLiteral(")");
}

QString dbViewerTaskTitle(const Task& task)
{
    return task.title.isEmpty() ? QStringLiteral("(Untitled)") : task.title;
}

QStringList dbViewerTaskLines(const Task& task)
{
    const std::optional<QDateTime>& deadline = task.deadlineUtc;
    return {
        QStringLiteral("Type: ") + task.type.text(),
        QStringLiteral("ID: ") + task.id,
        QStringLiteral("deadline isUtc: ") + (deadline ? boolText(deadline->timeSpec() == Qt::UTC) : kNull),
        QStringLiteral("deadline (UTC): ") + dbViewerDateTime(deadline),
        QStringLiteral("deadline (local): ") + dbViewerDateTime(fromDbToLocal(deadline)),
        QStringLiteral("isAllDay: ") + boolText(task.isAllDay),
        QStringLiteral("Importance: ") + QString::number(task.importance),
        QStringLiteral("Alarm offsets: ") + orNull(task.alertOffsets),
        QStringLiteral("seriesId: ") + orNull(task.seriesId),
        QStringLiteral("listId: ") + task.listId,
        QStringLiteral("dateTimeCompleted (UTC): ") + dbViewerDateTime(task.dateTimeCompleted),
        QStringLiteral("Done: ") + boolText(task.dateTimeCompleted.has_value()),
    };
}

QString dbViewerSeriesTitle(const RepeatSeries& series)
{
    return QStringLiteral("Series #") + series.id + QStringLiteral("  tz=") + series.timeZone;
}

QString dbViewerSeriesBody(const RepeatSeries& series)
{
    QString exceptions;
    // An unreadable exceptions text is shown as stored instead of failing the whole body.
    try {
        QStringList days;
        for (const qint64 day : decodeExceptions(series.repeatExceptionsJson))
            days << QString::number(day);
        exceptions = days.isEmpty() ? QStringLiteral("[]") : days.join(QStringLiteral(", "));
    } catch (const ExceptionDaysError&) {
        exceptions = QStringLiteral("unreadable: ") + series.repeatExceptionsJson;
    }
    return QStringLiteral("rule: ") + series.repeatRule + QStringLiteral("\nexceptions (epochDays): ") + exceptions;
}

std::vector<DbViewerRow> dbViewerRows(const DbViewerData& data, const QSet<int>& expandedLists, bool seriesExpanded)
{
    using Kind = DbViewerRow::Kind;
    std::vector<DbViewerRow> rows;
    for (int i = 0; i < int(data.lists.size()); ++i) {
        rows.push_back({Kind::listHeader, i, -1, dbViewerListTitle(data.lists[std::size_t(i)])});
        if (!expandedLists.contains(i))
            continue;
        // A list with no entry in tasks, or whose read has not finished, shows as waiting.
        const DbViewerRead<Task>* read = std::size_t(i) < data.tasks.size() ? &data.tasks[std::size_t(i)] : nullptr;
        if (!read || !*read) {
            rows.push_back({Kind::taskWaiting, i, -1, {}});
        } else if (const auto* failure = std::get_if<QString>(&**read)) {
            rows.push_back({Kind::taskFailure, i, -1, *failure});
        } else {
            const auto& tasks = std::get<std::vector<Task>>(**read);
            // An empty read gives one noTasks row; otherwise there is one task row per task, with
            // item set to its index j.
            if (tasks.empty())
                rows.push_back({Kind::noTasks, i, -1, QStringLiteral("No tasks.")});
            for (int j = 0; j < int(tasks.size()); ++j)
                rows.push_back({Kind::task, i, j, {}});
        }
    }
    // The gap row is always added, even when there are no lists.
    rows.push_back({Kind::gap, -1, -1, {}});

    // While the series read runs or after it fails, the header with its count is never shown,
    // since no count is known.
    if (!data.series) {
        rows.push_back({Kind::seriesWaiting, -1, -1, {}});
        return rows;
    }
    if (const auto* failure = std::get_if<QString>(&*data.series)) {
        rows.push_back({Kind::seriesFailure, -1, -1, *failure});
        return rows;
    }
    const auto& series = std::get<std::vector<RepeatSeries>>(*data.series);
    // The header and its count show even while the group is collapsed.
    rows.push_back({Kind::seriesHeader, -1, -1,
                    QStringLiteral("Repeat series (") + QString::number(series.size()) + QStringLiteral(")")});
    if (!seriesExpanded)
        return rows;
    if (series.empty())
        rows.push_back({Kind::noSeries, -1, -1, QStringLiteral("No repeat series.")});
    for (int k = 0; k < int(series.size()); ++k)
        rows.push_back({Kind::series, -1, k, {}});
    return rows;
}
