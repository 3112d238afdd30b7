/*
 * Sets up a bare StoreCore in a temporary file with only its tables, and the clock is fixed at
 * m_now through a ClockGuard. addSeries and addTask fill every column and stamp each row with
 * kOldStamp; a task's title and note come from its id. The readers return tombstones as well, and
 * snapshot lists both tables by id for whole-store comparisons. generatedOccurrence expands a
 * stored series through the domain code to give the occurrence a test should expect.
 */
#pragma once

// A store with its tables only, for the item and series writes: rows are written sent and old, so the
// stamps of a write show.

#include "support/time_fixtures.h"

#include "database/database_opener.h"
#include "database/store_core.h"
#include "domain/exception_days.h"
#include "domain/ids.h"
#include "domain/rows.h"
#include "domain/series_template.h"
#include "support/series_rows.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <set>

// This comes before the fixture's now, so a write that restamps a row moves modifiedAtUtc off this
// value.
inline const QDateTime kOldStamp = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);

inline QString dailyRuleText(const QDateTime& anchor, std::optional<int> count = std::nullopt)
{
    // The anchor is written in the instant's own time spec, with milliseconds and no zone suffix.
    const QString anchorText = anchor.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (count)
        return QStringLiteral(R"({"frequency":"daily","duration":"count","count":%1,"anchorLocal":"%2"})")
            .arg(*count)
            .arg(anchorText);
    return QStringLiteral(R"({"frequency":"daily","duration":"forever","anchorLocal":"%1"})").arg(anchorText);
}

inline SeriesTemplate standupTemplate(const QString& listId)
{
    SeriesTemplate t;
    t.listId = listId;
    t.type = QStringLiteral("appointment");
    t.title = QStringLiteral("Standup");
    t.note = QStringLiteral("room 4");
    t.importance = 2;
    t.titleBold = true;
    t.timeToComplete = 900;
    t.alertOffsets = QStringLiteral("600");
    return t;
}

// Turns an instant into the epoch day of its local date, a qint64 to compare with the members of
// exceptionDays.
inline qint64 localDayOf(const QDateTime& instant)
{
    return epochDayFromLocalDate(localDateOf(instant));
}

// Members are public so that the lambdas of case tables can use them.
class TaskStoreFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_core.open(m_dir.filePath(QStringLiteral("tasks.sqlite")));
        createTables(m_core);
    }

    void addSeries(const QString& id, const QString& rule, const QString& templateJson,
                   const QString& exceptions = QStringLiteral("[]"), bool deleted = false)
    {
        m_core.insert(storedSeries(id, rule, templateJson, exceptions, deleted, kOldStamp));
    }

    Task addTask(const QString& id, std::optional<QString> seriesId, std::optional<QDateTime> deadline,
                 std::optional<QDateTime> completed = std::nullopt, bool deleted = false)
    {
        TasksCompanion t;
        t.id = id;
        t.seriesId = seriesId;
        t.title = id;
        t.importance = 1;
        t.titleBold = false;
        t.listId = QStringLiteral("L");
        t.type = QStringLiteral("appointment");
        t.timeToComplete = 0;
        t.note = QStringLiteral("note of ") + id;
        t.deadlineUtc = deadline;
        t.isAllDay = false;
        t.dateTimeCompleted = completed;
        t.sortOrder = 7;
        t.alertOffsets = QStringLiteral("300");
        t.modifiedAtUtc = kOldStamp;
        t.dirty = false;
        t.deleted = deleted;
        m_core.insert(t);
        // Returns the row as read back after the insert, not the companion, so any column the
        // store fills shows as stored.
        return *anyTask(id);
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
    // Gives -1 when the count query yields no value, which stays distinct from an empty table's 0.
    qint64 taskRows() { return m_core.queryInt("SELECT COUNT(*) FROM tasks").value_or(-1); }
    void tombstoneTask(const QString& id) { m_core.execute("UPDATE tasks SET deleted = 1 WHERE id = ?", {id}); }
    void tombstoneSeries(const QString& id)
    {
        m_core.execute("UPDATE repeat_seriess SET deleted = 1 WHERE id = ?", {id});
    }
    // Every row of both tables, to show that a write changed nothing.
    std::pair<std::vector<Task>, std::vector<RepeatSeries>> snapshot()
    {
        // The where text "1" matches every row, tombstones included, and the ordering lets two
        // snapshots compare equal when nothing changed.
        return {m_core.select<Task>("1 ORDER BY id"), m_core.select<RepeatSeries>("1 ORDER BY id")};
    }

    // m_now must be declared before m_clock: members are initialised in declaration order, and
    // m_clock reads m_now.
    QDateTime m_now = wall(2025, 3, 10, 12, 0);
    ClockGuard m_clock{m_now};
    QTemporaryDir m_dir;
    StoreCore m_core;
};

#include "domain/occurrence.h"

// The generated occurrence of the stored series at that start.
inline Occurrence generatedOccurrence(TaskStoreFixture& store, const QString& seriesId, const QDateTime& start)
{
    const RepeatSeries series = *store.anySeries(seriesId);
    // A start outside the window between the two wall() bounds is never found.
    const std::vector<Occurrence> all =
        occurrencesForSeries(wall(2025, 1, 1), series, SeriesTemplate::decode(series.templateJson), wall(2026, 1, 1));
    for (const Occurrence& o : all) {
        if (o.deadlineUtc && *o.deadlineUtc == start)
            return o;
    }
    ADD_FAILURE() << "series " << seriesId.toStdString() << " generates nothing at that start";
    // If nothing matches, the test is marked failed but goes on with a default Occurrence.
    return {};
}
