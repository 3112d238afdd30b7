/*
 * Searches entries by title and note and splits a text into bold and plain runs around query hits.
 * searchItems collapses each series to its next occurrence, tests each entry, puts matches into
 * buckets keyed by list id, and sends completed matches of any given list to one shared bucket.
 * The buckets then become groups in the order of the given lists, each sorted by its list type,
 * followed by the completed group, newest completion first.
 */
#include "domain/search.h"

#include "domain/list_ordering.h"

#include <QHash>

#include <algorithm>

namespace {

// How many entries are tested between two looks at a stop asked for.
constexpr qint64 kEntriesAStep = 2048;

// Lower-cases both texts on every call; the query is already lower-cased by the caller.
bool matches(const Occurrence& entry, const QString& lowerQuery)
{
    return entry.title().toLower().contains(lowerQuery) || entry.note().toLower().contains(lowerQuery);
}

} // namespace

std::vector<SearchResultGroup> searchItems(const std::vector<TaskList>& lists, const std::vector<Occurrence>& entries,
                                           const QString& query, WorkProgress* progress)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return {};

    // Every given list gets a bucket up front, so a missing key below means the entry's list was
    // not given.
    QHash<QString, std::vector<Occurrence>> byList;
    for (const TaskList& list : lists)
        byList.insert(list.id, {});
    std::vector<Occurrence> completed;
    std::vector<Occurrence> collapsed = collapseSeriesToNextOccurrence(entries);
    if (progress)
        progress->setTotal(qint64(collapsed.size()));
    qint64 tested = 0;
    for (Occurrence& entry : collapsed) {
        // With 5000 entries the calls come before entries 0, 2048 and 4096 and add 0, 2048 and
        // 2048.
        if (progress && tested % kEntriesAStep == 0)
            progress->advance(tested ? kEntriesAStep : 0); // the first look comes before any work
        ++tested;
        if (!matches(entry, q))
            continue;
        const auto it = byList.find(entry.listId());
        if (it == byList.end())
            continue; // a list not given
        // A completed match joins the shared completed group whichever given list it belongs to.
        if (entry.dateTimeCompleted())
            completed.push_back(std::move(entry));
        else
            it->push_back(std::move(entry));
    }

    std::vector<SearchResultGroup> groups;
    for (const TaskList& list : lists) {
        // A list given twice gets one group.
        const auto it = byList.find(list.id);
        if (it == byList.end())
            continue;
        std::vector<Occurrence> items = sortOccurrencesForListType(list.type, std::move(*it));
        // Erasing the bucket makes a second copy of the same list find nothing and be skipped.
        byList.erase(it);
        if (!items.empty())
            groups.push_back({std::move(items), list});
    }
    if (!completed.empty()) {
        // stable_sort keeps the collapsed order for entries completed at the same instant.
        std::stable_sort(completed.begin(), completed.end(), [](const Occurrence& a, const Occurrence& b) {
            return *a.dateTimeCompleted() > *b.dateTimeCompleted();
        });
        groups.push_back({std::move(completed), std::nullopt});
    }
    return groups;
}

std::vector<TextRun> withMatchInBold(const QString& text, const QString& query)
{
    if (text.isEmpty())
        return {};
    const QString lowerText = text.toLower();
    const QString lowerQuery = query.toLower();
    // Lower-casing can change a string's length, and then positions found in lowerText would not
    // line up with text.
    if (lowerQuery.isEmpty() || lowerText.size() != text.size())
        return {{text, false}};

    std::vector<TextRun> runs;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype hit = lowerText.indexOf(lowerQuery, from);
        if (hit < 0)
            break;
        if (hit > from)
            runs.push_back({text.mid(from, hit - from), false});
        // The hit is cut from the original text, so it keeps its own letters: "Hello" with query
        // "ELL" gives "H", bold "ell", "o".
        runs.push_back({text.mid(hit, lowerQuery.size()), true});
        // Searching resumes after the whole hit, so hits never overlap: "aaa" with query "aa"
        // gives bold "aa" and then plain "a".
        from = hit + lowerQuery.size();
    }
    if (from < text.size())
        runs.push_back({text.mid(from), false});
    return runs;
}
