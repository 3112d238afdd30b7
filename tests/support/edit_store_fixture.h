#pragma once

// A store with four lists (two to-do lists, a memo and a bucket list) and helpers for items and series,
// for the edits, moves and saves of stored items. Rows are written sent and old, so the stamps of a
// write show. m_core is the synchronous core of m_database.

#include "support/time_fixtures.h"

#include "database/app_database.h"
#include "database/database_connection.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/exception_days.h"
#include "domain/occurrence.h"
#include "domain/recurrence_rule.h"
#include "domain/rows.h"
#include "domain/series_template.h"
#include "operations/app_connection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

inline const QDateTime kOldStamp = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);

// A daily rule anchored at that local time; a count ends it.
inline QString dailyRuleText(const QDateTime& anchor, std::optional<qint64> count = std::nullopt)
{
    RecurrenceRule rule;
    rule.frequency = QStringLiteral("daily");
    rule.duration = count ? QStringLiteral("count") : QStringLiteral("forever");
    rule.count = count;
    rule.anchorLocal = toLocal(anchor);
    rule.isAllDay = false;
    return rule.toJson();
}

class EditStoreFixture : public ::testing::Test {
public:
    // Mid-June: no daylight-saving change near in any zone the Tz suites run under.
    static QDateTime defaultNow() { return wall(2025, 6, 16, 12, 0); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The lists a new store starts with are replaced by the fixture's.
        m_core.execute("DELETE FROM task_lists");
        addList(QStringLiteral("todo"), QStringLiteral("todo"), QStringLiteral("Chores"));
        addList(QStringLiteral("todo2"), QStringLiteral("todo"), QStringLiteral("Work"));
        addList(QStringLiteral("memo"), QStringLiteral("memo"), QStringLiteral("Notes"));
        addList(QStringLiteral("bucket"), QStringLiteral("bucket"), QStringLiteral("Someday"));
    }

    void addList(const QString& id, const QString& type, const QString& title, bool deleted = false)
    {
        TaskListsCompanion list;
        list.id = id;
        list.type = type;
        list.title = title;
        list.modifiedAtUtc = kOldStamp;
        list.dirty = false;
        list.deleted = deleted;
        m_core.insert(list);
    }

    // An item of the to-do list "todo" unless changed; returns the row as stored.
    Task addTask(Task task)
    {
        task.modifiedAtUtc = kOldStamp;
        task.dirty = false;
        m_core.insert(task.toCompanion());
        return *anyTask(task.id);
    }

    static Task task(const QString& id, std::optional<QDateTime> deadline = std::nullopt,
                     const QString& type = QStringLiteral("task"), const QString& listId = QStringLiteral("todo"))
    {
        Task t;
        t.id = id;
        t.title = QStringLiteral("Title of ") + id;
        t.note = QStringLiteral("Note of ") + id;
        t.listId = listId;
        t.type = type;
        t.importance = 2;
        t.titleBold = false;
        t.deadlineUtc = deadline;
        t.timeToComplete = deadline ? 1800 : 0;
        t.alertOffsets = deadline ? std::optional<QString>(QStringLiteral("600")) : std::nullopt;
        t.sortOrder = 5;
        return t;
    }

    static SeriesTemplate seriesTemplate(const QString& type = QStringLiteral("appointment"))
    {
        SeriesTemplate t;
        t.listId = QStringLiteral("todo");
        t.type = type;
        t.title = QStringLiteral("Standup");
        t.note = QStringLiteral("room 4");
        t.importance = 1;
        t.titleBold = true;
        t.timeToComplete = 900;
        t.alertOffsets = QStringLiteral("300");
        return t;
    }

    void addSeries(const QString& id, const QString& rule, const SeriesTemplate& seriesTemplate,
                   const std::set<qint64>& exceptions = {}, bool deleted = false)
    {
        RepeatSeriessCompanion s;
        s.id = id;
        s.repeatRule = rule;
        s.timeZone = QStringLiteral("America/New_York");
        s.deadlineTODMinutesLocal = 0;
        s.repeatExceptionsJson = encodeExceptions(exceptions);
        s.templateJson = seriesTemplate.encode();
        s.modifiedAtUtc = kOldStamp;
        s.dirty = false;
        s.deleted = deleted;
        m_core.insert(s);
    }

    // The generated occurrence of the stored series at that start.
    Occurrence occurrenceAt(const QString& seriesId, const QDateTime& start)
    {
        const RepeatSeries series = *anySeries(seriesId);
        for (const Occurrence& o : occurrencesForSeries(
                 start.addSecs(-86400), series, SeriesTemplate::decode(series.templateJson), start.addSecs(86400))) {
            if (o.deadlineUtc == start)
                return o;
        }
        ADD_FAILURE() << "series " << seriesId.toStdString() << " generates nothing at that start";
        return {};
    }
    // The starts the series generates from..to.
    std::vector<QDateTime> startsOf(const QString& seriesId, const QDateTime& from, const QDateTime& to)
    {
        const RepeatSeries series = *anySeries(seriesId);
        std::vector<QDateTime> starts;
        for (const Occurrence& o : occurrencesForSeries(from, series, SeriesTemplate::decode(series.templateJson), to))
            starts.push_back(*o.deadlineUtc);
        return starts;
    }

    // Any row, tombstones included.
    std::optional<Task> anyTask(const QString& id) { return m_core.selectFirst<Task>("id = ?", {id}); }
    std::optional<RepeatSeries> anySeries(const QString& id)
    {
        return m_core.selectFirst<RepeatSeries>("id = ?", {id});
    }
    std::set<qint64> exceptionDays(const QString& seriesId)
    {
        return decodeExceptions(anySeries(seriesId)->repeatExceptionsJson);
    }
    static qint64 dayOf(const QDateTime& instant) { return epochDayFromLocalDate(localDateOf(instant)); }

    void tombstoneTask(const QString& id) { m_core.execute("UPDATE tasks SET deleted = 1 WHERE id = ?", {id}); }
    void tombstoneSeries(const QString& id)
    {
        m_core.execute("UPDATE repeat_seriess SET deleted = 1 WHERE id = ?", {id});
    }
    void tombstoneList(const QString& id) { m_core.execute("UPDATE task_lists SET deleted = 1 WHERE id = ?", {id}); }

    // Every row of the item and series tables, to show that a write changed nothing.
    std::pair<std::vector<Task>, std::vector<RepeatSeries>> snapshot()
    {
        return {m_core.select<Task>("1 ORDER BY id"), m_core.select<RepeatSeries>("1 ORDER BY id")};
    }

    ClockGuard m_clock{defaultNow()};
    QTemporaryDir m_dir;
    AppDatabase m_database{openAppConnection(m_dir.filePath(QStringLiteral("support")), QString())};
    StoreCore& m_core = m_database.core();
};
