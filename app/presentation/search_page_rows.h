#pragma once

#include "domain/occurrence.h"
#include "domain/rows.h"
#include "domain/search.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

class AppDatabase;
class StoreCore;

// What the search page shows, as data.

// A group's band: the list's title, or "Completed (all lists)", in capitals.
struct SearchGroupHeader {
    QString title;
    bool operator==(const SearchGroupHeader&) const = default;
};

// One match: its type's icon, its title (or "(Untitled)") with the hits in bold, and a grey line with the
// note's preview in brackets and, in the completed group, "in " and the match's own list.
struct SearchResultRow {
    Occurrence entry;
    QString iconPath;
    std::vector<TextRun> title;
    QString detail;
    bool operator==(const SearchResultRow&) const = default;
};

using SearchPageRow = std::variant<SearchGroupHeader, SearchResultRow>;

struct SearchPageContent {
    enum class Kind {
        loading, // the items are being read
        failed, // they could not be read: message says why
        message, // a centred message instead of results
        results,
    };
    Kind kind = Kind::loading;
    QString message;
    std::vector<SearchPageRow> rows;
};

// items: everything that can be found, none while loading; loadError: why reading them failed. fieldText:
// the search field as typed. lists: the live lists in the user's order. progress: as searchItems takes it.
SearchPageContent searchPageContent(const std::optional<std::vector<Occurrence>>& items,
                                    const std::optional<QString>& loadError, const std::vector<TaskList>& lists,
                                    const QString& fieldText);
SearchPageContent searchPageContent(const std::vector<Occurrence>* items, const std::optional<QString>& loadError,
                                    const std::vector<TaskList>& lists, const QString& fieldText,
                                    WorkProgress* progress = nullptr);

// Whether the content for this field text is worked out in no time: nothing to search (items not read yet,
// their read failed, a blank query).
bool searchPageContentIsImmediate(bool itemsRead, const QString& fieldText);

// Everything that can be found, read from the store: every entry within the display window.
std::vector<Occurrence> searchableItems(StoreCore& core, const DisplayWindow& window);

// The list-type icon of an item type.
QString searchIconForType(const ItemKind& type);

// The match as the store holds it now: its live row read again by id, or for a generated occurrence the
// one of its live series' current occurrences with the same id. None when it is gone. Throws what the
// store throws.
std::optional<Occurrence> currentSearchMatch(StoreCore& core, const Occurrence& match);
std::optional<Occurrence> currentSearchMatch(AppDatabase& database, const Occurrence& match);
