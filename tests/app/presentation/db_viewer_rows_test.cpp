/*
 * Checks the texts and row model of the database viewer. The text tests cover the title fallback
 * for untitled tasks, the twelve labelled lines of a task, and list and series titles. They also
 * cover how a series' stored exceptions are shown. dbViewerRows must turn lists, per-list task
 * states and the series state into rows, according to which lists are expanded and whether the
 * series group is shown. shape reduces each row to its kind name, list.item position and text, so
 * whole row sequences can be compared.
 */
#include "presentation/db_viewer_rows.h"

#include "domain/local_time.h"

#include <gtest/gtest.h>

namespace {

// A task with no deadline, completion, alarms or series, so those lines show "null".
Task task(const char* title)
{
    Task t;
    t.id = QStringLiteral("t-1");
    t.title = QString::fromUtf8(title);
    t.type = QStringLiteral("appointment");
    t.listId = QStringLiteral("l-1");
    t.importance = 3;
    return t;
}

RepeatSeries series(const char* id, const char* exceptions)
{
    RepeatSeries s;
    s.id = QString::fromUtf8(id);
    s.timeZone = QStringLiteral("Europe/Paris");
    s.repeatRule = QStringLiteral(R"({"frequency":"daily","duration":"forever"})");
    s.repeatExceptionsJson = QString::fromUtf8(exceptions);
    return s;
}

TEST(DbViewerTexts, ATaskWithoutDeadlineOrCompletion)
{
    // An empty title is shown as "(Untitled)".
    EXPECT_EQ(dbViewerTaskTitle(task("")), "(Untitled)");
    EXPECT_EQ(dbViewerTaskLines(task("Dentist")),
              QStringList({"Type: appointment", "ID: t-1", "deadline isUtc: null", "deadline (UTC): null",
                           "deadline (local): null", "isAllDay: false", "Importance: 3", "Alarm offsets: null",
                           "seriesId: null", "listId: l-1", "dateTimeCompleted (UTC): null", "Done: false"}));
}

TEST(DbViewerTexts, ATaskWithEveryField)
{
    Task t = task("Dentist");
    const QDateTime deadline(QDate(2024, 5, 14), QTime(8, 0), Qt::UTC);
    t.deadlineUtc = deadline;
    t.isAllDay = true;
    t.alertOffsets = QStringLiteral("900,0");
    t.seriesId = QStringLiteral("s-9");
    // Milliseconds are kept in the output: 250 ms shows as ".250".
    t.dateTimeCompleted = QDateTime(QDate(2024, 5, 14), QTime(9, 30, 15, 250), Qt::UTC);
    const QStringList lines = dbViewerTaskLines(t);
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[2], "deadline isUtc: true");
    EXPECT_EQ(lines[3], "deadline (UTC): 2024-05-14 08:00:00.000Z");
    // The local line depends on the machine's zone, so the expected text is built with the same
    // conversion.
    EXPECT_EQ(lines[4], "deadline (local): " + toLocal(deadline).toString("yyyy-MM-dd HH:mm:ss.zzz"));
    EXPECT_EQ(lines[5], "isAllDay: true");
    EXPECT_EQ(lines[7], "Alarm offsets: 900,0");
    EXPECT_EQ(lines[8], "seriesId: s-9");
    EXPECT_EQ(lines[10], "dateTimeCompleted (UTC): 2024-05-14 09:30:15.250Z");
    EXPECT_EQ(lines[11], "Done: true");
}

TEST(DbViewerTexts, ListsAndSeries)
{
    TaskList list;
    list.id = QStringLiteral("l-1");
    list.title = QStringLiteral("Groceries");
    list.type = QStringLiteral("todo");
    EXPECT_EQ(dbViewerListTitle(list), "Groceries [list type: 'todo'] (id: l-1)");

    EXPECT_EQ(dbViewerSeriesTitle(series("s-1", "[]")), "Series #s-1  tz=Europe/Paris");
    struct Case {
        const char* stored;
        const char* shown;
    };
    // Stored exceptions are shown sorted ascending and comma-separated. An empty string reads as
    // "[]". JSON that is not an array, or is malformed, is shown raw after "unreadable: ".
    for (const Case c : {Case{"[]", "[]"}, Case{"", "[]"}, Case{"[19900,19893]", "19893, 19900"},
                         Case{"{\"not\":1}", "unreadable: {\"not\":1}"}, Case{"[1,", "unreadable: [1,"}}) {
        EXPECT_EQ(dbViewerSeriesBody(series("s", c.stored)),
                  QStringLiteral(R"(rule: {"frequency":"daily","duration":"forever"})")
                      + "\nexceptions (epochDays): " + c.shown)
            << c.stored;
    }
}

// The rows as "kind list item text".
QStringList shape(const std::vector<DbViewerRow>& rows)
{
    // Indexed by int(row.kind), so this order must match the kinds' order.
    static const char* names[] = {"list",         "waiting",       "noTasks",  "taskFailure",   "task",  "gap",
                                  "seriesHeader", "seriesWaiting", "noSeries", "seriesFailure", "series"};
    QStringList out;
    for (const DbViewerRow& row : rows) {
        QString line = names[int(row.kind)];
        // A position is printed only for rows that carry an item. Series rows use list -1.
        if (row.item >= 0)
            line += " " + QString::number(row.list) + "." + QString::number(row.item);
        if (!row.text.isEmpty())
            line += " " + row.text;
        out << line;
    }
    return out;
}

TEST(DbViewerRows, GroupsExpandWithTheirStates)
{
    TaskList a;
    a.id = "a";
    a.title = "A";
    a.type = "todo";
    TaskList b = a;
    b.id = "b";
    b.title = "B";
    TaskList c = a;
    c.id = "c";
    c.title = "C";
    DbViewerData data;
    data.lists = {a, b, c};
    // The three task states: two tasks loaded, loaded but empty, and not yet loaded.
    data.tasks = {std::vector<Task>{task("one"), task("two")}, std::vector<Task>{}, std::nullopt};

    // With no list expanded, only list rows appear. Series that are not yet loaded show as
    // seriesWaiting after the gap.
    EXPECT_EQ(shape(dbViewerRows(data, {}, true)),
              QStringList({"list A [list type: 'todo'] (id: a)", "list B [list type: 'todo'] (id: b)",
                           "list C [list type: 'todo'] (id: c)", "gap", "seriesWaiting"}));

    data.series = std::vector<RepeatSeries>{series("s1", "[]"), series("s2", "[]")};
    EXPECT_EQ(
        shape(dbViewerRows(data, {0, 1, 2}, true)),
        QStringList({"list A [list type: 'todo'] (id: a)", "task 0.0", "task 0.1", "list B [list type: 'todo'] (id: b)",
                     "noTasks No tasks.", "list C [list type: 'todo'] (id: c)", "waiting", "gap",
                     "seriesHeader Repeat series (2)", "series -1.0", "series -1.1"}));

    // A list's tasks can hold an error text instead, which shows as a taskFailure row.
    data.tasks[2] = QStringLiteral("Couldn't read the tasks: disk I/O error");
    data.series = std::vector<RepeatSeries>{};
    // mid(2) skips the rows for lists A and B.
    EXPECT_EQ(shape(dbViewerRows(data, {2}, true)).mid(2),
              QStringList({"list C [list type: 'todo'] (id: c)", "taskFailure Couldn't read the tasks: disk I/O error",
                           "gap", "seriesHeader Repeat series (0)", "noSeries No repeat series."}));
    // With false, the series header gets no rows beneath it, not even "No repeat series."
    EXPECT_EQ(shape(dbViewerRows(data, {}, false)).mid(3), QStringList({"gap", "seriesHeader Repeat series (0)"}));

    // A series load error shows as one seriesFailure row after the gap.
    data.series = QStringLiteral("Couldn't read the repeat series: gone");
    EXPECT_EQ(shape(dbViewerRows(data, {}, true)).mid(3),
              QStringList({"gap", "seriesFailure Couldn't read the repeat series: gone"}));
}

} // namespace
