#pragma once

#include "domain/occurrence.h"
#include "domain/rows.h"
#include "domain/work_progress.h"

#include <QString>

#include <optional>
#include <vector>

// One group of search matches: the open matches of one list in that list's own order, or (without a
// list) the completed matches of every given list, newest completion first.
struct SearchResultGroup {
    std::vector<Occurrence> items;
    std::optional<TaskList> list;

    bool operator==(const SearchResultGroup&) const = default;
};

// The entries whose title or note holds the query (trimmed; a lower-case substring test), after each
// series has been cut to its next occurrence: one group per given list in the given order, for those
// with open matches, then one group of the completed matches of the given lists. A blank query, or
// nothing found, gives no groups. Entries of lists not given are left out. With `progress`, the entries
// tested are counted on it, and a stop asked for there throws WorkProgress::Stopped.
std::vector<SearchResultGroup> searchItems(const std::vector<TaskList>& lists, const std::vector<Occurrence>& entries,
                                           const QString& query, WorkProgress* progress = nullptr);

// A stretch of text, drawn bold or plain.
struct TextRun {
    QString text;
    bool bold = false;

    bool operator==(const TextRun&) const = default;
};

// The text cut into plain stretches and bold hits of the query (lower-case comparison, hits taken left to
// right without overlapping, shown in the text's own letters). An empty query, or a text whose lower-case
// form has another length (so positions would not match), gives the text as one plain run; an empty
// text gives no runs.
std::vector<TextRun> withMatchInBold(const QString& text, const QString& query);
