/*
 * Builds a fixed, repeatable store through a single entry point, fillUserStore, which writes
 * inside one transaction of the given StoreCore. Rows go in dependency order: the ten lists first,
 * then the repeat series, then the item rows. Series and items refer to earlier rows by the ids
 * that core.insert returned for them. UserStoreShape sets the counts and, through shownItems, how
 * items are spread over the lists. Every value comes from the loop index and a fixed clock, so two
 * runs with the same shape give the same rows.
 */
#pragma once

// A store laid out as a user's: several lists of each kind (one of them deleted, its items tombstones),
// items with notes, deadlines, alarms and completion times, deleted items, and 200 repeat series each with
// exception days and member items (open and completed, as older versions and other devices store them).
// Deterministic. Shared by the benchmarks of backups, restores and exports.

#include "database/store_core.h"
#include "domain/exception_days.h"
#include "domain/local_time.h"
#include "domain/recurrence_rule.h"
#include "domain/rows.h"
#include "domain/series_template.h"

#include <QDateTime>
#include <QString>

#include <set>
#include <vector>

struct UserStoreShape {
    int items = 100000; // task rows, tombstones included
    int series = 200;
    int membersPerSeries = 10;
    // When set, the first list (the one shown at start) holds exactly this many live items and the others
    // hold the rest.
    int shownItems = 0;
};

// Fills an empty store (its tables made) in one transaction.
inline void fillUserStore(StoreCore& core, const UserStoreShape& shape)
{
    // A fixed clock rather than the current time, so every timestamp, deadline and completion time
    // below repeats from run to run.
    const QDateTime now(QDate(2026, 6, 1), QTime(9, 0), Qt::UTC);
    const qint64 nowSecs = now.toSecsSinceEpoch();
    core.transaction([&] {
        struct ListSpec {
            const char* title;
            const char* type;
            bool deleted;
        };
        // The list at index 7 is the deleted one, and the item loop relies on that index when it
        // tombstones that list's items.
        const ListSpec specs[] = {{"Work", "todo", false},      {"Home", "todo", false},
                                  {"Errands", "todo", false},   {"Someday", "bucket", false},
                                  {"Travel", "bucket", false},  {"Notes", "memo", false},
                                  {"Recipes", "memo", false},   {"Old project", "todo", true},
                                  {"Reading", "bucket", false}, {"Garden", "todo", false}};
        std::vector<QString> lists;
        std::vector<QString> types;
        for (int i = 0; i < int(std::size(specs)); ++i) {
            TaskListsCompanion list;
            list.id = QStringLiteral("list-%1-%2").arg(i).arg(QString::fromLatin1(specs[i].title).toLower());
            list.title = QString::fromLatin1(specs[i].title);
            list.type = QString::fromLatin1(specs[i].type);
            list.deleted = specs[i].deleted;
            list.modifiedAtUtc = now;
            lists.push_back(core.insert(list));
            types.push_back(QString::fromLatin1(specs[i].type));
        }
        const auto itemType = [&](std::size_t list, int i) {
            if (types[list] == QLatin1String("todo"))
                return i % 3 ? QStringLiteral("task") : QStringLiteral("appointment");
            return types[list];
        };

        // The first `members` item rows become series members: with the defaults, 200 × 10 = 2000
        // rows.
        const int members = shape.series * shape.membersPerSeries;
        std::vector<QString> seriesIds;
        for (int s = 0; s < shape.series; ++s) {
            const std::size_t list = std::size_t(s % 3); // the to-do lists
            RecurrenceRule rule;
            rule.frequency = s % 3 == 0   ? QStringLiteral("daily")
                             : s % 3 == 1 ? QStringLiteral("weekly")
                                          : QStringLiteral("monthly");
            rule.duration = QStringLiteral("forever");
            rule.anchorLocal = localDateTime(QDate(2025, 1, 1).addDays(s), QTime(7 + s % 12, (s * 5) % 60));
            if (rule.frequency == QLatin1String("weekly"))
                rule.weekday = 1 + s % 7;
            if (rule.frequency == QLatin1String("monthly")) {
                rule.pattern = QStringLiteral("dayOfMonth");
                rule.day = 1 + s % 28;
            }
            SeriesTemplate t;
            t.listId = lists[list];
            t.type = ItemKind::fromText(itemType(list, s));
            t.title = QStringLiteral("Repeating %1 %2").arg(rule.frequency).arg(s);
            t.note = QStringLiteral("Every time: check the list at https://example.org/series/%1").arg(s);
            t.importance = s % 5;
            t.alertOffsets = QStringLiteral("900,0");
            std::set<qint64> exceptions;
            // Adds 4 to 8 exception days, 11 days apart. For s = 7 that is six days, counted from
            // 8 January 2026.
            for (int k = 0; k < 4 + s % 5; ++k)
                exceptions.insert(epochDayFromLocalDate(QDate(2026, 1, 1).addDays(s + k * 11)));
            RepeatSeriessCompanion series;
            series.id = QStringLiteral("series-%1").arg(s, 4, 10, QLatin1Char('0'));
            series.repeatRule = rule.toJson();
            series.timeZone = QStringLiteral("Europe/Berlin");
            series.deadlineTODMinutesLocal = (7 + s % 12) * 60;
            series.repeatExceptionsJson = encodeExceptions(exceptions);
            series.templateJson = t.encode();
            series.modifiedAtUtc = now;
            // With 200 series, this ends series 49, 99, 149 and 199.
            series.deleted = s % 50 == 49; // a few ended series
            seriesIds.push_back(core.insert(series));
        }

        for (int i = 0; i < shape.items; ++i) {
            TasksCompanion task;
            task.id = QStringLiteral("item-%1-%2")
                          .arg(i, 7, 10, QLatin1Char('0'))
                          .arg(qHash(i) % 100000, 5, 10, QLatin1Char('0'));
            // Because 7 and 10 share no factor, any ten consecutive items land on all ten lists.
            // For example, i = 1 goes to list 7, the deleted one.
            std::size_t list = std::size_t((i * 7) % int(lists.size()));
            // Rows in [members, members + shownItems) go to list 0, and all other rows go to lists
            // 1 to 9. Series members are moved to list 1 or 2 below and no tombstone is placed in
            // list 0, so list 0 ends up holding exactly shownItems live items.
            if (shape.shownItems > 0)
                list = i >= members && i < members + shape.shownItems
                           ? 0
                           : std::size_t(1 + (i * 7) % (int(lists.size()) - 1));
            task.modifiedAtUtc = now.addSecs(-qint64(i % 5000) * 60);
            // Tombstones (none in the shown list), and the deleted list's items.
            task.deleted = (i % 14 == 13 && !(shape.shownItems > 0 && list == 0)) || list == 7;
            task.dirty = i % 10 == 0;
            // Series members replace the list and deleted flag chosen above. With 10 members per
            // series, i = 25 has s = 2 and goes to list 2, or to list 1 when shownItems is set.
            if (i < members) {
                // A series member: stored by an older version or another device.
                const int s = i / shape.membersPerSeries;
                task.seriesId = seriesIds[std::size_t(s)];
                list = shape.shownItems > 0 ? std::size_t(1 + s % 2) : std::size_t(s % 3);
                task.deleted = false;
            }
            task.listId = lists[list];
            task.type = itemType(list, i);
            task.title = QStringLiteral("Item %1: call about the \"quarterly\" plan").arg(i);
            task.importance = i % 5;
            task.titleBold = i % 4 == 0;
            task.timeToComplete = (i % 6) * 1800;
            if (i % 3 == 0)
                task.note = QStringLiteral("Notes for %1.\nSecond line with a link https://example.org/items/%1 and "
                                           "some more words to make it a real note.")
                                .arg(i);
            // Nine rows in ten get a deadline spread over 400 days, starting 200 days before now.
            // For i = 1 it falls 7919 seconds after that start.
            if (i % 10 != 0)
                task.deadlineUtc =
                    QDateTime::fromSecsSinceEpoch(nowSecs - 200 * 86400 + qint64(i) * 7919 % (400 * 86400), Qt::UTC);
            task.isAllDay = i % 17 == 0;
            // Every third row gets a completion time within the 300 days before now.
            if (i % 3 == 1)
                task.dateTimeCompleted =
                    QDateTime::fromSecsSinceEpoch(nowSecs - qint64(i) * 97 % (300 * 86400), Qt::UTC);
            task.sortOrder = i;
            if (i % 5 == 0)
                task.alertOffsets = QStringLiteral("600,0");
            core.insert(task);
        }
    });
}
