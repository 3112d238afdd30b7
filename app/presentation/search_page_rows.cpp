/*
 * Builds the search page's content as data. A missing read or a blank query gives a message or the
 * loading state. Otherwise searchItems groups the matches, and each group becomes a capitalised
 * header followed by one row per match. searchableItems gathers every row and series occurrence in
 * the display window. currentSearchMatch reads a chosen match again and gives none once it is
 * gone.
 */
#include "presentation/search_page_rows.h"

#include "database/app_database.h"
#include "database/store_queries.h"
#include "domain/friendly_text.h"
#include "domain/series_template.h"

#include <QHash>

namespace {

const QString kTypeToSearch = QStringLiteral("Type to search titles and notes in every list.");
const QString kNothingFound = QStringLiteral("Nothing found.");
const QString kCompletedGroup = QStringLiteral("Completed (all lists)");
const QString kUntitled = QStringLiteral("(Untitled)");
// How many rows are made between two looks at a stop asked for.
constexpr std::size_t kRowsAStep = 2048;

// The detail joins the note preview in brackets and, only when a list title is given, "in " and
// that title, two spaces apart. A blank note adds nothing, so a row's detail may be empty.
SearchResultRow resultRow(const Occurrence& entry, const QString& query, const std::optional<QString>& listTitle)
{
    SearchResultRow row;
    row.entry = entry;
    row.iconPath = searchIconForType(entry.type());
    row.title = withMatchInBold(entry.title().isEmpty() ? kUntitled : entry.title(), query);
    QStringList detail;
    if (!entry.note().trimmed().isEmpty())
        detail << QStringLiteral("[") + notePreview(entry.note()) + QStringLiteral("]");
    if (listTitle)
        detail << QStringLiteral("in ") + *listTitle;
    row.detail = detail.join(QStringLiteral("  "));
    return row;
}

} // namespace

SearchPageContent searchPageContent(const std::optional<std::vector<Occurrence>>& items,
                                    const std::optional<QString>& loadError, const std::vector<TaskList>& lists,
                                    const QString& fieldText)
{
    // Both overloads share one body through the pointer; no progress is reported from here.
    return searchPageContent(items ? &*items : nullptr, loadError, lists, fieldText);
}

bool searchPageContentIsImmediate(bool itemsRead, const QString& fieldText)
{
    // Unread items (loading or failed) and a blank trimmed query both return before any search.
    // For example, "  " with items read is immediate, while "ab" is not.
    return !itemsRead || fieldText.trimmed().isEmpty();
}

SearchPageContent searchPageContent(const std::vector<Occurrence>* items, const std::optional<QString>& loadError,
                                    const std::vector<TaskList>& lists, const QString& fieldText,
                                    WorkProgress* progress)
{
    SearchPageContent content;
    // No items and no error keeps the default loading kind with an empty message.
    if (!items) {
        if (loadError) {
            content.kind = SearchPageContent::Kind::failed;
            content.message = QStringLiteral("Couldn't load the items: ") + *loadError;
        }
        return content;
    }
    const QString query = fieldText.trimmed();
    if (query.isEmpty()) {
        content.kind = SearchPageContent::Kind::message;
        content.message = kTypeToSearch;
        return content;
    }
    // The trimmed query is used both for matching and for the bold hits, so outer spaces never
    // count.
    const std::vector<SearchResultGroup> groups = searchItems(lists, *items, query, progress);
    if (groups.empty()) {
        content.kind = SearchPageContent::Kind::message;
        content.message = kNothingFound;
        return content;
    }

    // Only the completed group uses this: its header names no list, so each of its rows gets its
    // own list's title. A list id not among the live lists leaves that row without one.
    QHash<QString, QString> listTitles;
    for (const TaskList& list : lists)
        listTitles.insert(list.id, list.title);
    content.kind = SearchPageContent::Kind::results;
    for (const SearchResultGroup& group : groups) {
        content.rows.push_back(SearchGroupHeader{(group.list ? group.list->title : kCompletedGroup).toUpper()});
        for (const Occurrence& entry : group.items) {
            // Progress is looked at whenever the rows built so far, headers included, reach a
            // multiple of 2048.
            if (progress && content.rows.size() % kRowsAStep == 0)
                progress->advance(0);
            std::optional<QString> listTitle;
            if (!group.list) {
                const auto it = listTitles.constFind(entry.listId());
                if (it != listTitles.constEnd())
                    listTitle = *it;
            }
            content.rows.push_back(resultRow(entry, query, listTitle));
        }
    }
    return content;
}

std::vector<Occurrence> searchableItems(StoreCore& core, const DisplayWindow& window)
{
    const std::vector<Task> tasks = getAllTasks(core);
    const std::vector<RepeatSeries> series = getAllSeriess(core);
    return allOccurrences(window.from, series, tasks, window.to);
}

QString searchIconForType(const ItemKind& type)
{
    if (type == ItemKind::Task)
        return QStringLiteral(":/assets/icon/list-icon-todo.png");
    if (type == ItemKind::Appointment)
        return QStringLiteral(":/assets/icon/list-icon-appointment.png");
    if (type == ItemKind::Bucket)
        return QStringLiteral(":/assets/icon/list-icon-bucket.png");
    if (type == ItemKind::Memo)
        return QStringLiteral(":/assets/icon/list-icon-memo.png");
    return QStringLiteral(":/assets/icon/list-icon-default.png");
}

std::optional<Occurrence> currentSearchMatch(StoreCore& core, const Occurrence& match)
{
    // A stored match is read again by its own id. A generated one has no row, so it can only be
    // found through its series id.
    if (!match.isVirtual) {
        if (std::optional<Task> row = getTaskById(core, match.id))
            return Occurrence::fromTask(*row);
        return std::nullopt;
    }
    if (!match.seriesId())
        return std::nullopt;
    const DisplayWindow window = displayWindow();
    // Only the series with the match's series id is rebuilt. An unreadable template ends the
    // search with none, and an empty one is skipped.
    for (const RepeatSeries& series : getAllSeriess(core)) {
        if (series.id != *match.seriesId() || series.templateJson.isEmpty())
            continue;
        SeriesTemplate seriesTemplate;
        try {
            seriesTemplate = SeriesTemplate::decode(series.templateJson);
        } catch (const SeriesTemplateError&) {
            return std::nullopt; // a series that cannot be read shows nothing
        }
        for (Occurrence& occurrence : occurrencesForSeries(window.from, series, seriesTemplate, window.to)) {
            if (occurrence.id == match.id)
                return std::move(occurrence);
        }
    }
    // Also none when the series is gone or the occurrence no longer falls inside the current
    // window.
    return std::nullopt;
}

std::optional<Occurrence> currentSearchMatch(AppDatabase& database, const Occurrence& match)
{
    return currentSearchMatch(database.core(), match);
}
