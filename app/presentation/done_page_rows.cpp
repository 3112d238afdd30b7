/*
 * Turns completed tasks grouped by day into the done page's flat list of heading rows and item
 * rows.
 */
#include "presentation/done_page_rows.h"

#include "domain/friendly_text.h"
#include "domain/local_time.h"

QString doneGroupHeading(const QString& dayKey, const QDate& today)
{
    QString text = dayKey;
    const QDate date = QDate::fromString(dayKey, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid())
        text = formatFriendlyDateTimeDay(localMidnight(date), false, today);
    // The guard makes an empty key give an empty heading instead of indexing past the end.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

std::vector<DonePageRow> donePageRows(const CompletedTasksByDay& groups, const QDate& today)
{
    std::vector<DonePageRow> rows;
    for (const auto& [key, tasks] : groups) {
        if (tasks.empty())
            continue;
        rows.emplace_back(doneGroupHeading(key, today));
        for (const Task& task : tasks)
            rows.emplace_back(Occurrence::fromTask(task));
    }
    return rows;
}
