/*
 * Turns an editor's working copy, saved at pause, into what opens at the next start. No id means a
 * new item. An id found among the live rows opens that row. Any other id is looked for among the
 * current generated occurrences of every live series, and a synthetic row then stands in for the
 * match. The database overload only hands over its core.
 */
#include "presentation/saved_draft.h"

#include "database/app_database.h"
#include "database/store_queries.h"
#include "domain/series_template.h"

namespace {

// Rebuilds each series' occurrences across the display window and returns the first with this id.
// A series with an empty or unreadable template is skipped rather than failing the lookup.
std::optional<Occurrence> currentOccurrenceById(StoreCore& core, const QString& id)
{
    const DisplayWindow window = displayWindow();
    for (const RepeatSeries& series : getAllSeriess(core)) {
        if (series.templateJson.isEmpty())
            continue;
        SeriesTemplate seriesTemplate;
        try {
            seriesTemplate = SeriesTemplate::decode(series.templateJson);
        } catch (const SeriesTemplateError&) {
            continue; // a series that cannot be read shows nothing, so it holds nothing to reopen
        }
        for (Occurrence& occurrence : occurrencesForSeries(window.from, series, seriesTemplate, window.to)) {
            if (occurrence.id == id)
                return std::move(occurrence);
        }
    }
    return std::nullopt;
}

} // namespace

ReopenedDraft resolveSavedDraft(StoreCore& core, const std::optional<QString>& taskId, const TaskEditorData& draft)
{
    ReopenedDraft result;
    result.data = draft;
    if (!taskId) {
        result.kind = ReopenedDraft::Kind::newItem;
        return result;
    }
    // The row lookup comes first, so an id that has a row of its own is never taken for a
    // generated occurrence.
    if (std::optional<Task> row = getTaskById(core, *taskId)) {
        result.kind = ReopenedDraft::Kind::storedItem;
        result.stored = std::move(row);
        return result;
    }
    if (std::optional<Occurrence> occurrence = currentOccurrenceById(core, *taskId)) {
        result.kind = ReopenedDraft::Kind::storedItem;
        result.stored = syntheticTaskForOccurrence(*occurrence);
        result.occurrence = std::move(occurrence);
        return result;
    }
    result.kind = ReopenedDraft::Kind::dropped;
    return result;
}

ReopenedDraft resolveSavedDraft(AppDatabase& database, const std::optional<QString>& taskId,
                                const TaskEditorData& draft)
{
    return resolveSavedDraft(database.core(), taskId, draft);
}
