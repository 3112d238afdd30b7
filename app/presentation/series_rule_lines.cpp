/*
 * Gives each asked-for series id its rule in brief. The lines are pre-filled with "", so an id
 * whose series is absent or whose rule fails to read still gets a line.
 */
#include "presentation/series_rule_lines.h"

#include "database/series_maintenance.h"
#include "domain/recurrence_rule.h"

QHash<QString, QString> seriesRuleLines(const std::vector<RepeatSeries>& series, const QSet<QString>& seriesIds)
{
    QHash<QString, QString> lines;
    for (const QString& id : seriesIds)
        lines.insert(id, QString());
    for (const RepeatSeries& one : series) {
        if (!seriesIds.contains(one.id))
            continue;
        try {
            lines[one.id] = getSeriesRecurrenceRule(one).taskRecurrenceRuleToHR(one.repeatExceptionsJson, true);
        } catch (const std::exception&) {
            // A rule that cannot be read shows no line.
        }
    }
    return lines;
}
