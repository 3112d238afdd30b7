/*
 * Tests the series maintenance routines that work directly on a StoreCore: recording exception
 * days, culling series with one or no occurrences left, purging and deleting members, tombstoning
 * series of deleted lists, normalising imported members and rendering rule texts.
 * TzSeriesMaintenance opens an empty store file in a temporary directory and creates only the
 * tables. Its rows are stored clean with the stamp kOld, so a routine's write shows as dirty with
 * the clock's current time. Rules are built as JSON by countRule and foreverRule, and exception
 * days are epoch day numbers of local dates from dayOf. The last test writes a file with integer
 * ids and opens it through openAppConnection to check what the import converts.
 */
#include "support/time_fixtures.h"

#include "database/app_database.h"
#include "database/database_connection.h"
#include "database/database_opener.h"
#include "database/series_maintenance.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/exception_days.h"
#include "domain/ids.h"
#include "domain/series_template.h"
#include "domain/store_error.h"
#include "operations/app_connection.h"
#include "support/sample_rows.h"
#include "support/series_rows.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The stamp every fixture row starts with. A routine that writes a row replaces it with the
// clock's time, so comparing against kOld shows whether a row was touched.
const QDateTime kOld = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);

// Sets each field to a non-default value, so a task made from this template can be checked field
// by field.
SeriesTemplate templateFor(const QString& listId)
{
    SeriesTemplate t;
    t.listId = listId;
    t.type = QStringLiteral("appointment");
    t.title = QStringLiteral("Physio");
    t.note = QStringLiteral("bring towel");
    t.importance = 1;
    t.titleBold = true;
    t.timeToComplete = 900;
    t.isAllDay = false;
    t.alertOffsets = QStringLiteral("600,0");
    return t;
}

// A rule that ends after count occurrences. The anchor is written as local wall time with
// milliseconds and no zone.
QString countRule(const QDateTime& anchor, int count, const char* frequency = "daily")
{
    return QStringLiteral(R"({"frequency":"%1","duration":"count","count":%2,"anchorLocal":"%3"})")
        .arg(QString::fromLatin1(frequency))
        .arg(count)
        .arg(anchor.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
}

// An open-ended rule, which culling leaves alone.
QString foreverRule(const QDateTime& anchor)
{
    return QStringLiteral(R"({"frequency":"daily","duration":"forever","anchorLocal":"%1"})")
        .arg(anchor.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
}

// The local calendar day as an epoch day number, the form that exception lists hold.
qint64 dayOf(const QDateTime& t)
{
    return epochDayFromLocalDate(localDateOf(t));
}

// A store with its tables and nothing else; rows are written sent and old, so stamps show.
class TzSeriesMaintenance : public ::testing::Test {
protected:
    // Only the tables are created, with no default rows, so row counts in these tests start at
    // zero.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_core.open(m_dir.filePath("series.sqlite"));
        createTables(m_core);
    }

    QString addSeries(const QString& id, const QString& rule, const QString& templateJson,
                      const QString& exceptions = QStringLiteral("[]"), bool deleted = false)
    {
        // exceptions is stored as given, so tests can pass text that does not decode.
        return insertSeries(m_core, storedSeries(id, rule, templateJson, exceptions, deleted, kOld));
    }

    QString addTask(const QString& id, const std::optional<QString>& seriesId, const std::optional<QDateTime>& deadline,
                    const std::optional<QDateTime>& completed = std::nullopt, bool deleted = false,
                    qint64 sortOrder = 1000000000)
    {
        TasksCompanion t;
        t.id = id;
        t.seriesId = seriesId;
        t.title = id;
        t.importance = 0;
        t.listId = QStringLiteral("L");
        t.type = QStringLiteral("appointment");
        t.timeToComplete = 0;
        // Deadlines are stored in UTC; a missing deadline stays null.
        t.deadlineUtc = deadline ? std::optional<QDateTime>(deadline->toUTC()) : std::nullopt;
        t.dateTimeCompleted = completed;
        t.modifiedAtUtc = kOld;
        t.dirty = false;
        t.deleted = deleted;
        // Defaults to 1000000000, so only the revive case passes another value.
        t.sortOrder = sortOrder;
        return insertTask(m_core, t);
    }

    std::optional<Task> anyTask(const QString& id) { return m_core.selectFirst<Task>("id = ?", {id}); }
    RepeatSeries series(const QString& id) { return getSeriesById(m_core, id); }
    // A failed count gives -1 so that it cannot pass for 0.
    qint64 taskRows() { return m_core.queryInt("SELECT COUNT(*) FROM tasks").value_or(-1); }

    // m_now is declared before m_clock, so it is initialised first and ClockGuard holds the clock
    // at it for each test.
    QDateTime m_now = wall(2026, 5, 20, 12, 0);
    ClockGuard m_clock{m_now};
    // Declared before m_core, so the directory is destroyed after the store that has its file
    // open; members are destroyed in reverse order.
    QTemporaryDir m_dir;
    StoreCore m_core;
};

TEST_F(TzSeriesMaintenance, AddingAnExceptionDayStampsOnlyWhenItIsNew)
{
    addSeries("s", foreverRule(wall(2026, 5, 1, 9, 0)), templateFor("L").encode(), "[5]");
    const QDateTime lateEvening = wall(2026, 5, 22, 23, 30); // its UTC date may be the next day
    // The UTC instant is turned back into its local date, so the 22nd is added even if the UTC
    // date is the 23rd.
    addDayToSeriesExceptions(m_core, "s", lateEvening.toUTC());
    RepeatSeries s = series("s");
    // The new day joins 5 in the stored list, and the row is stamped and made dirty.
    EXPECT_EQ(s.repeatExceptionsJson, encodeExceptions({5, dayOf(lateEvening)}));
    EXPECT_EQ(s.modifiedAtUtc, m_now.toUTC());
    EXPECT_TRUE(s.dirty);

    // The same day again writes nothing.
    RepeatSeries sent = s;
    sent.dirty = false;
    sent.modifiedAtUtc = kOld;
    // Raw: a typed write never moves a modification time back.
    m_core.execute("UPDATE repeat_seriess SET dirty = 0, modified_at_utc = ? WHERE id = ?", {kOld, sent.id});
    // 08:00 on the same local day adds nothing new, so the row must equal the copy taken with
    // dirty false and kOld.
    addDayToSeriesExceptions(m_core, "s", wall(2026, 5, 22, 8, 0));
    EXPECT_EQ(series("s"), sent);

    // A task adds its deadline's day; one without a series or a deadline adds nothing.
    Task member;
    member.seriesId = QStringLiteral("s");
    member.deadlineUtc = wall(2026, 5, 23, 9, 0).toUTC();
    // Adds the local day of the member's deadline to the member's series.
    addToTaskExceptions(m_core, member);
    EXPECT_EQ(decodeExceptions(series("s").repeatExceptionsJson).count(dayOf(wall(2026, 5, 23))), 1u);
    Task loose;
    loose.deadlineUtc = member.deadlineUtc;
    // loose has no seriesId, and the call must not throw.
    addToTaskExceptions(m_core, loose);

    // A tombstone is updated alike; an unknown series and unreadable days fail.
    addSeries("gone", foreverRule(wall(2026, 5, 1, 9, 0)), QString(), "[]", true);
    // A deleted series is still found and updated.
    addDayToSeriesExceptions(m_core, "gone", m_now);
    EXPECT_EQ(series("gone").repeatExceptionsJson, encodeExceptions({dayOf(m_now)}));
    EXPECT_THROW(addDayToSeriesExceptions(m_core, "nope", m_now), StoreError);
    addSeries("bad", foreverRule(wall(2026, 5, 1, 9, 0)), QString(), "{}");
    // "{}" is not a list of days, so decoding it throws ExceptionDaysError rather than StoreError.
    EXPECT_THROW(addDayToSeriesExceptions(m_core, "bad", m_now), ExceptionDaysError);
}

TEST_F(TzSeriesMaintenance, OpenEndedAndTombstonedSeriesAreNeverCulled)
{
    const QDateTime anchor = wall(2026, 5, 18, 9, 0);
    // Even with its first two days excepted, a forever series still has occurrences and is not
    // culled.
    addSeries("forever", foreverRule(anchor), templateFor("L").encode(),
              encodeExceptions({dayOf(anchor), dayOf(anchor.addDays(1))}));
    addSeries("tombstone", countRule(anchor, 1), templateFor("L").encode(), "[]", true);
    // cullSeriesById returns false when it changes nothing, and both rows keep kOld.
    EXPECT_FALSE(cullSeriesById(m_core, "forever"));
    EXPECT_FALSE(cullSeriesById(m_core, "tombstone"));
    EXPECT_EQ(series("forever").modifiedAtUtc, kOld);
    EXPECT_EQ(series("tombstone").modifiedAtUtc, kOld);
    // An id with no row throws StoreError.
    EXPECT_THROW(cullSeriesById(m_core, "unknown"), StoreError);
}

TEST_F(TzSeriesMaintenance, EveryOccurrenceExceptedEndsTheSeries)
{
    const QDateTime anchor = wall(2026, 5, 18, 9, 0);
    // Count 2 with both days, the 18th and the 19th, excepted leaves no occurrence, so the series
    // is ended.
    addSeries("s", countRule(anchor, 2), templateFor("L").encode(),
              encodeExceptions({dayOf(anchor), dayOf(wall(2026, 5, 19, 9, 0))}));
    // Members of the ended series are deleted outright, both the completed one and the tombstoned
    // one, while a task outside the series stays.
    addTask("done", QStringLiteral("s"), anchor, anchor);
    addTask("old-tombstone", QStringLiteral("s"), anchor, std::nullopt, true);
    addTask("other", std::nullopt, anchor);
    EXPECT_TRUE(cullSeriesById(m_core, "s"));
    EXPECT_FALSE(anyTask("done"));
    EXPECT_FALSE(anyTask("old-tombstone"));
    EXPECT_TRUE(anyTask("other"));
    // The series becomes a dirty tombstone stamped with the current time.
    const RepeatSeries s = series("s");
    EXPECT_TRUE(s.deleted);
    EXPECT_TRUE(s.dirty);
    EXPECT_EQ(s.modifiedAtUtc, m_now.toUTC());
}

TEST_F(TzSeriesMaintenance, OneLeftWithAMemberThereDetachesThatMember)
{
    const QDateTime anchor = wall(2026, 5, 18, 9, 0);
    const QDateTime last = wall(2026, 5, 20, 9, 0);
    // Count 3 from the 18th with the 18th and 19th excepted leaves only the 20th, which is where
    // "kept" has its deadline.
    addSeries("s", countRule(anchor, 3), templateFor("L").encode(),
              encodeExceptions({dayOf(anchor), dayOf(wall(2026, 5, 19, 9, 0))}));
    addTask("kept", QStringLiteral("s"), last);
    addTask("gone-1", QStringLiteral("s"), anchor, anchor);
    addTask("gone-2", QStringLiteral("s"), std::nullopt, std::nullopt, true);
    // The member on the remaining day loses its seriesId and is stamped. The other members are
    // deleted, which leaves one task row.
    EXPECT_TRUE(cullSeriesById(m_core, "s"));
    const std::optional<Task> kept = anyTask("kept");
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->seriesId);
    EXPECT_TRUE(kept->dirty);
    EXPECT_EQ(kept->modifiedAtUtc, m_now.toUTC());
    EXPECT_EQ(taskRows(), 1);
    EXPECT_TRUE(series("s").deleted);
}

TEST_F(TzSeriesMaintenance, OneLeftWithoutAMemberBecomesATaskFromTheTemplate)
{
    const QDateTime anchor = wall(2026, 5, 30, 9, 0);
    // A weekly count of 1 yields only the anchor occurrence, and no member exists for it.
    addSeries("s", countRule(anchor, 1, "weekly"), templateFor("L").encode());
    EXPECT_TRUE(cullSeriesById(m_core, "s"));
    // The new task is looked up under occurrenceId for the series and its anchor.
    const QString id = occurrenceId("s", anchor);
    const std::optional<Task> task = anyTask(id);
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->seriesId);
    EXPECT_FALSE(task->dateTimeCompleted);
    EXPECT_FALSE(task->deleted);
    EXPECT_TRUE(task->dirty);
    EXPECT_EQ(task->deadlineUtc, anchor.toUTC());
    EXPECT_EQ(task->title, "Physio");
    EXPECT_EQ(task->note, "bring towel");
    EXPECT_EQ(task->type, "appointment");
    EXPECT_EQ(task->listId, "L");
    EXPECT_EQ(task->importance, 1);
    EXPECT_TRUE(task->titleBold);
    EXPECT_EQ(task->timeToComplete, 900);
    EXPECT_EQ(task->alertOffsets, "600,0");
    EXPECT_EQ(task->sortOrder, 1000000000);
    EXPECT_TRUE(series("s").deleted);

    // A row already under that id (say a tombstone of the occurrence) is revived and keeps its order.
    addSeries("t", countRule(anchor, 1), templateFor("L").encode());
    // A tombstone with a completion time and sort order 42 already sits under the target id. The
    // cull revives it, clears the completion and keeps 42.
    addTask(occurrenceId("t", anchor), std::nullopt, anchor, anchor, true, 42);
    EXPECT_TRUE(cullSeriesById(m_core, "t"));
    const std::optional<Task> revived = anyTask(occurrenceId("t", anchor));
    ASSERT_TRUE(revived);
    EXPECT_FALSE(revived->deleted);
    EXPECT_FALSE(revived->dateTimeCompleted);
    EXPECT_EQ(revived->sortOrder, 42);
}

TEST_F(TzSeriesMaintenance, ATaskFromTheTemplateTakesEveryItemField)
{
    const QDateTime anchor = wall(2026, 5, 30, 9, 0);
    // Each item's template goes into a count-1 series whose cull must produce a task equal to the
    // item, apart from the fields reset below.
    for (const Task& item : sampleItems()) {
        const QString seriesId = item.titleBold ? QStringLiteral("bold") : QStringLiteral("plain");
        addSeries(seriesId, countRule(anchor, 1), seriesTemplateFromTask(item).encode());
        ASSERT_TRUE(cullSeriesById(m_core, seriesId));
        const std::optional<Task> task = anyTask(occurrenceId(seriesId, anchor));
        ASSERT_TRUE(task);
        // Only bookkeeping, id, series link, deadline, completion and sort order differ from the
        // item; every other field must come through the template.
        Task expected = item;
        expected.modifiedAtUtc = task->modifiedAtUtc;
        expected.deleted = false;
        expected.dirty = true;
        expected.id = occurrenceId(seriesId, anchor);
        expected.seriesId = std::nullopt;
        expected.deadlineUtc = anchor.toUTC();
        expected.dateTimeCompleted = std::nullopt;
        expected.sortOrder = 1000000000;
        EXPECT_EQ(*task, expected);
    }
}

TEST_F(TzSeriesMaintenance, OneLeftWithoutMemberOrTemplateChangesNothing)
{
    // One occurrence with no member and an empty template leaves nothing to build a task from, so
    // no task is written and the series keeps kOld.
    addSeries("s", countRule(wall(2026, 5, 30, 9, 0), 1), QString());
    EXPECT_FALSE(cullSeriesById(m_core, "s"));
    EXPECT_FALSE(series("s").deleted);
    EXPECT_EQ(series("s").modifiedAtUtc, kOld);
    EXPECT_EQ(taskRows(), 0);
}

TEST_F(TzSeriesMaintenance, UntilRulesAndTwoLeft)
{
    const QDateTime anchor = wall(2026, 5, 18, 9, 0);
    // Until exactly the second occurrence: two left, nothing happens.
    addSeries("two",
              QStringLiteral(R"({"frequency":"daily","duration":"until","until":"%1","anchorLocal":"%2"})")
                  .arg(wall(2026, 5, 19, 9, 0).toUTC().toString(Qt::ISODate),
                       anchor.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))),
              templateFor("L").encode());
    // With two occurrences left, the series is not culled and stays live.
    EXPECT_FALSE(cullSeriesById(m_core, "two"));
    EXPECT_FALSE(series("two").deleted);
    // A minute earlier: one left.
    addSeries("one",
              QStringLiteral(R"({"frequency":"daily","duration":"until","until":"%1","anchorLocal":"%2"})")
                  .arg(wall(2026, 5, 19, 8, 59).toUTC().toString(Qt::ISODate),
                       anchor.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))),
              templateFor("L").encode());
    // A bound one minute before the second occurrence leaves only the anchor, so a task is made
    // for it.
    EXPECT_TRUE(cullSeriesById(m_core, "one"));
    EXPECT_TRUE(anyTask(occurrenceId("one", anchor)));
}

TEST_F(TzSeriesMaintenance, CullingSkipsWhatItCannotReadAndEndsTheRest)
{
    const QDateTime anchor = wall(2026, 5, 18, 9, 0);
    // Excepting only the anchor's day ends a count-1 series.
    const QString allExcepted = encodeExceptions({dayOf(anchor)});
    addSeries("bad-rule", QStringLiteral("{oops"), templateFor("L").encode());
    // This series has one occurrence left, but its template is a JSON array, so no task can be
    // made and it is skipped.
    addSeries("bad-template", countRule(anchor, 2), QStringLiteral("[1]"), allExcepted);
    addSeries("bad-days", countRule(anchor, 1), templateFor("L").encode(), QStringLiteral("not json"));
    // A weekday of 9 and a "fortnightly" frequency are rules these routines do not accept. Those
    // series are skipped like the unreadable ones.
    addSeries("weekday-9",
              QStringLiteral(R"({"frequency":"weekly","weekday":9,"duration":"count","count":1,"anchorLocal":"%1"})")
                  .arg(anchor.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))),
              templateFor("L").encode());
    addSeries("fortnightly",
              QStringLiteral(R"({"frequency":"fortnightly","duration":"count","count":1,"anchorLocal":"%1"})")
                  .arg(anchor.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))),
              templateFor("L").encode());
    addSeries("ended", countRule(anchor, 1), templateFor("L").encode(), allExcepted);
    addSeries("collapsed", countRule(anchor, 1), templateFor("L").encode());
    addSeries("running", countRule(anchor, 5), templateFor("L").encode());

    // Returns 2: "ended", with no occurrence left, and "collapsed", with one, which produces the
    // single task row.
    EXPECT_EQ(cullSeriess(m_core), 2);
    for (const char* untouched : {"bad-rule", "bad-template", "bad-days", "weekday-9", "fortnightly", "running"}) {
        EXPECT_FALSE(series(untouched).deleted) << untouched;
        EXPECT_EQ(series(untouched).modifiedAtUtc, kOld) << untouched;
    }
    EXPECT_TRUE(series("ended").deleted);
    EXPECT_TRUE(series("collapsed").deleted);
    EXPECT_EQ(taskRows(), 1);
}

TEST_F(TzSeriesMaintenance, DeletingAndPurging)
{
    const QDateTime day = wall(2026, 5, 21, 9, 0);
    addSeries("s", foreverRule(day), templateFor("L").encode());
    addTask("a", QStringLiteral("s"), day);
    addTask("b", QStringLiteral("s"), day, std::nullopt, true);
    // c is on the same day but a minute later and is kept, so the match is on the exact deadline.
    addTask("c", QStringLiteral("s"), day.addSecs(60));
    addTask("d", QStringLiteral("other"), day);
    // Returns 2, the rows removed: a and the tombstone b. d belongs to another series.
    EXPECT_EQ(purgeSeriesMemberForDay(m_core, "s", day.toUTC()), 2);
    EXPECT_FALSE(anyTask("a") || anyTask("b"));
    EXPECT_TRUE(anyTask("c") && anyTask("d"));

    // Only c is left in the series.
    EXPECT_EQ(getAllTasksInSeries(m_core, series("s")).size(), 1u);
    // deleteSeriesById tombstones and stamps only the series row.
    deleteSeriesById(m_core, "s");
    const RepeatSeries s = series("s");
    EXPECT_TRUE(s.deleted && s.dirty);
    EXPECT_EQ(s.modifiedAtUtc, m_now.toUTC());
    EXPECT_TRUE(anyTask("c")); // members are not touched
}

TEST_F(TzSeriesMaintenance, OrphanedSeriesOfDeletedListsBecomeTombstones)
{
    const QString rule = foreverRule(wall(2026, 5, 21, 9, 0));
    addSeries("of-live", rule, templateFor("live").encode());
    addSeries("of-gone-1", rule, templateFor("gone").encode());
    addSeries("of-gone-2", rule, templateFor("gone").encode());
    addSeries("no-template", rule, QString());
    addSeries("bad-template", rule, QStringLiteral("{]"));
    EXPECT_EQ(tombstoneOrphanedSeries(m_core), 0); // no deleted list: nothing written

    // A deleted list row with id "gone" turns the two series whose templates name it into orphans.
    TaskListsCompanion gone;
    gone.id = QStringLiteral("gone");
    gone.title = QStringLiteral("Old");
    gone.type = QStringLiteral("todo");
    gone.deleted = true;
    insertTaskList(m_core, gone);
    // Returns 2. The series with no template and the one whose template does not decode are
    // skipped.
    EXPECT_EQ(tombstoneOrphanedSeries(m_core), 2);
    EXPECT_TRUE(series("of-gone-1").deleted && series("of-gone-2").deleted);
    // Both tombstones share a single stamp.
    EXPECT_EQ(series("of-gone-1").modifiedAtUtc, series("of-gone-2").modifiedAtUtc);
    EXPECT_TRUE(series("of-gone-1").dirty);
    for (const char* kept : {"of-live", "no-template", "bad-template"})
        EXPECT_FALSE(series(kept).deleted) << kept;
}

TEST_F(TzSeriesMaintenance, NormalisingImportedMembers)
{
    const QString rule = foreverRule(wall(2026, 5, 1, 9, 0));
    addSeries("s", rule, QString());
    const QDateTime d1 = wall(2026, 5, 2, 9, 0);
    const QDateTime d2 = wall(2026, 5, 3, 9, 0);
    const QDateTime d3 = wall(2026, 5, 4, 9, 0);
    // Members are inserted out of deadline order, so the template's source must be chosen by
    // deadline, not by insertion order.
    addTask("open-later", QStringLiteral("s"), d3);
    addTask("open-first", QStringLiteral("s"), d1);
    addTask("completed", QStringLiteral("s"), d2, d2);
    addTask("member-tombstone", QStringLiteral("s"), d1, std::nullopt, true);

    // Only open members, and an empty template: filled, modification time unchanged.
    addSeries("only-open", rule, QString());
    addTask("lonely", QStringLiteral("only-open"), d1);
    // Exception days that cannot be read: this series stays as imported.
    addSeries("bad-days", rule, QString(), QStringLiteral("{}"));
    addTask("bad-open", QStringLiteral("bad-days"), d1);
    addTask("bad-done", QStringLiteral("bad-days"), d2, d2);
    // No members: untouched.
    addSeries("empty", rule, QString());

    // Removes open members, detaches completed ones, records their days as exceptions and fills an
    // empty template from the earliest live member.
    normaliseMaterialisedSeries(m_core);

    EXPECT_FALSE(anyTask("open-later") || anyTask("open-first"));
    const std::optional<Task> completed = anyTask("completed");
    ASSERT_TRUE(completed);
    EXPECT_FALSE(completed->seriesId);
    EXPECT_TRUE(completed->dirty);
    EXPECT_EQ(completed->modifiedAtUtc, m_now.toUTC());
    EXPECT_TRUE(anyTask("member-tombstone")); // not a live member
    const RepeatSeries s = series("s");
    // Only the completed member's day becomes an exception; the removed open members add none.
    EXPECT_EQ(decodeExceptions(s.repeatExceptionsJson), (std::set<qint64>{dayOf(d2)}));
    // The template comes from the earliest member.
    Task first;
    // Mirrors the fields that addTask gives open-first, with its d1 deadline.
    first.id = "open-first";
    first.title = "open-first";
    first.listId = "L";
    first.type = "appointment";
    first.deadlineUtc = d1.toUTC();
    EXPECT_EQ(SeriesTemplate::decode(s.templateJson), seriesTemplateFromTask(first));
    EXPECT_TRUE(s.dirty);

    const RepeatSeries onlyOpen = series("only-open");
    EXPECT_FALSE(onlyOpen.templateJson.isEmpty());
    EXPECT_TRUE(onlyOpen.dirty);
    EXPECT_EQ(onlyOpen.modifiedAtUtc, kOld);
    EXPECT_FALSE(anyTask("lonely"));

    // bad-days is left as imported: its template stays empty, it stays clean and both members keep
    // their series link.
    const RepeatSeries bad = series("bad-days");
    EXPECT_TRUE(bad.templateJson.isEmpty());
    EXPECT_FALSE(bad.dirty);
    EXPECT_TRUE(anyTask("bad-open") && anyTask("bad-done"));
    EXPECT_EQ(anyTask("bad-done")->seriesId, "bad-days");

    EXPECT_EQ(series("empty").modifiedAtUtc, kOld);
    EXPECT_FALSE(series("empty").dirty);
}

TEST_F(TzSeriesMaintenance, RuleTextsOfATaskOrSeries)
{
    // Wednesday 20 May 2026; the series started yesterday.
    const QString rule = QStringLiteral(
        R"({"frequency":"weekly","weekday":2,"duration":"forever","anchorLocal":"2026-05-19T18:30:00.000"})");
    // Exceptions are stored out of order; the text below lists them by date.
    addSeries("s", rule, templateFor("L").encode(),
              encodeExceptions({dayOf(wall(2026, 5, 26)), dayOf(wall(2026, 5, 12))}));
    addSeries("plain", rule, templateFor("L").encode(), QString());
    addSeries("object", rule, templateFor("L").encode(), QStringLiteral("{}"));
    addSeries("garbage", rule, templateFor("L").encode(), QStringLiteral("[1,"));
    addSeries("bad-rule", QStringLiteral("{oops"), templateFor("L").encode());
    Task member;
    member.title = "m";
    member.seriesId = QStringLiteral("s");

    // weekday 2 is shown as Tue, the weekday of the anchor, the 19th.
    EXPECT_EQ(getTaskRecurrenceRuleHR(m_core, member),
              "Every Tue at 18:30, until cancelled, starting yesterday (with exceptions)");
    EXPECT_EQ(getTaskRecurrenceRuleExceptionsHR(m_core, member), " (except Tue May 12, Tue May 26)");
    EXPECT_EQ(
        getTaskRecurrenceRuleWithExclusionsHR(m_core, member),
        "Every Tue at 18:30, until cancelled, starting yesterday (with exceptions) (except Tue May 12, Tue May 26)");
    // The series form leaves out the "until cancelled" and "starting" parts shown for a task, and
    // has no list of exception days.
    EXPECT_EQ(getSeriesRecurrenceRuleHRById(m_core, "s"), "Every Tue at 18:30 (with exceptions)");
    // An unknown id or an unreadable rule gives empty text rather than throwing.
    EXPECT_EQ(getSeriesRecurrenceRuleHRById(m_core, "unknown"), "");
    EXPECT_EQ(getSeriesRecurrenceRuleHRById(m_core, "bad-rule"), "");

    const auto exceptionsOf = [&](const char* id) {
        Task t;
        t.seriesId = QString::fromLatin1(id);
        return getTaskRecurrenceRuleExceptionsHR(m_core, t);
    };
    // An empty exception text gives no suffix. A JSON object or a truncated list gives "Bad Json".
    EXPECT_EQ(exceptionsOf("plain"), "");
    EXPECT_EQ(exceptionsOf("object"), "Bad Json");
    EXPECT_EQ(exceptionsOf("garbage"), "Bad Json");
    Task badRule;
    badRule.seriesId = QStringLiteral("bad-rule");
    EXPECT_EQ(getTaskRecurrenceRuleHR(m_core, badRule), "");

    EXPECT_EQ(getSeriesRecurrenceRule(series("s")).weekday, 2);
    // Unlike the text helpers, getSeriesRecurrenceRule throws RecurrenceRuleError on an unreadable
    // rule.
    EXPECT_THROW(getSeriesRecurrenceRule(series("bad-rule")), RecurrenceRuleError);
    Task loose;
    // A task with no seriesId, or one naming no existing series, throws StoreError.
    EXPECT_THROW(getTaskRecurrenceRuleHR(m_core, loose), StoreError);
    Task missing;
    missing.seriesId = QStringLiteral("missing");
    EXPECT_THROW(getTaskRecurrenceRuleExceptionsHR(m_core, missing), StoreError);
}

} // namespace

namespace {

// The previous version's file: integer ids, series members stored as rows.
void writeOldFile(const QString& path, const QDateTime& d1, const QDateTime& d2)
{
    // The tables use integer keys, have no bookkeeping columns and have no template column.
    StoreCore old;
    old.open(path);
    old.execute("CREATE TABLE task_lists (id INTEGER PRIMARY KEY, title TEXT, type TEXT)");
    old.execute("CREATE TABLE repeat_seriess (id INTEGER PRIMARY KEY, repeat_rule TEXT, time_zone TEXT, "
                "deadline_t_o_d_minutes_local INTEGER, repeat_exceptions_json TEXT)");
    old.execute("CREATE TABLE tasks (id INTEGER PRIMARY KEY, series_id INTEGER, title TEXT, importance INTEGER, "
                "title_bold INTEGER, list_id INTEGER, type TEXT, time_to_complete INTEGER, note TEXT, "
                "deadline_utc INTEGER, is_all_day INTEGER, date_time_completed INTEGER, sort_order INTEGER, "
                "alert_offsets TEXT)");
    old.execute("INSERT INTO task_lists VALUES (1, 'Old list', 'todo')");
    const QString rule = foreverRule(wall(2026, 5, 1, 9, 0));
    // Series 1 has an empty exception list. Series 2 has "{}", which is not a list of days, so its
    // members are not converted.
    old.execute("INSERT INTO repeat_seriess VALUES (1, ?, 'America/New_York', 0, '[]')", {rule});
    old.execute("INSERT INTO repeat_seriess VALUES (2, ?, 'America/New_York', 0, '{}')", {rule});
    // Fixed values: importance 0, title_bold 1, list 1, sort order 5. The bound values fill id,
    // series, title, deadline and completion.
    const char* insertTask = "INSERT INTO tasks VALUES (?, ?, ?, 0, 1, 1, 'appointment', 0, '', ?, 0, ?, 5, NULL)";
    old.execute(insertTask, {1, 1, "good open", d1, nullptr});
    old.execute(insertTask, {2, 1, "good done", d2, d2});
    old.execute(insertTask, {3, 2, "bad open", d1, nullptr});
    old.execute(insertTask, {4, 2, "bad done", d2, d2});
}

TEST(TzImportNormalisation, TheImportConvertsSeriesMembersAndSkipsAnUnreadableSeries)
{
    ClockGuard clock(wall(2026, 5, 20, 12, 0));
    QTemporaryDir dir;
    // openAppConnection is given a support directory and a documents directory, and the file is
    // written into documents under the name the import reads.
    ASSERT_TRUE(QDir(dir.path()).mkpath("support") && QDir(dir.path()).mkpath("documents"));
    const QDateTime d1 = wall(2026, 5, 2, 9, 0);
    const QDateTime d2 = wall(2026, 5, 3, 9, 0);
    writeOldFile(dir.filePath("documents/brambleworx.sqlite"), d1, d2);

    AppDatabase db(openAppConnection(dir.filePath("support"), dir.filePath("documents")));
    StoreCore& core = db.core();
    // importProblem is empty after a successful import; if not, its text is printed.
    ASSERT_FALSE(db.importProblem().has_value()) << db.importProblem()->toStdString();

    const std::vector<Task> tasks = getAllTasks(core);
    QStringList titles;
    for (const Task& t : tasks)
        titles << t.title;
    titles.sort();
    // "good open" is gone because open members of the readable series are removed. Both members of
    // series 2 stay.
    EXPECT_EQ(titles, QStringList({"bad done", "bad open", "good done"}));
    for (const Task& t : tasks) {
        if (t.title == "good done") {
            EXPECT_FALSE(t.seriesId.has_value());
        } else {
            EXPECT_TRUE(t.seriesId.has_value()); // its series could not be converted: left as imported
        }
    }
    int withTemplate = 0;
    for (const RepeatSeries& s : getAllSeriess(core)) {
        if (!s.templateJson.isEmpty()) {
            ++withTemplate;
            // The converted series records the day of "good done" and takes its template from
            // "good open".
            EXPECT_EQ(decodeExceptions(s.repeatExceptionsJson), (std::set<qint64>{dayOf(d2)}));
            EXPECT_EQ(SeriesTemplate::decode(s.templateJson).title, "good open");
        }
    }
    EXPECT_EQ(withTemplate, 1);
    // After the import, a file with the ".imported" suffix exists beside the source path.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("documents/brambleworx.sqlite.imported")));
}

} // namespace
