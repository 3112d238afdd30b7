#pragma once

#include "domain/occurrence.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

// The order of a list's open entries, and the to-do list's day groups, as data for the list view.

// A new list of the open entries of the list's type: memos by hand order; bucket items by importance,
// highest first; tasks and appointments of any other list by how soon work on them must start. The
// sort is stable: equal keys keep the assembly order. "Now" is read once.
std::vector<Occurrence> sortOccurrencesForListType(const ListKind& listType, std::vector<Occurrence> entries);

// Heads a day's group: "Today - Tue March 10", "Mon March 16", "No deadline".
struct DayHeader {
    QString label;
    std::optional<QDateTime> day; // the local start of the group's first entry; none for "No deadline"

    // Today's header is drawn in the app's red.
    bool isToday() const;
    // Today's and later days offer to add an item on that day; past days and "No deadline" do not.
    bool offersAdd(const QDate& today) const;

    bool operator==(const DayHeader&) const = default;
};

// The empty days between two groups: 1 to 6 of them as days, or for 7 or more only a label.
struct GapMarker {
    QList<QDate> days;
    std::optional<QString> label; // "9 clear days"

    // "·  9 clear days  ·"
    QString labelText() const;
    // A day's chip: "Tue 5".
    static QString chipText(const QDate& day);

    bool operator==(const GapMarker&) const = default;
};

using TodoLayoutEntry = std::variant<Occurrence, DayHeader, GapMarker>;

// Puts a header above each day's entries of a sorted to-do list (days of the entries' start times)
// and, between two days, a marker for the days that hold nothing from today on. Entries without a
// deadline come under "No deadline".
std::vector<TodoLayoutEntry> groupTodosByStartDate(std::vector<Occurrence> sorted);
