/*
 * Tests the debug database viewer by opening it over the fixture's store, waiting for its reads,
 * and checking the flat row model it builds. Each list is a heading row that expands to its task
 * rows, a repeat-series group comes last, and failed reads show either as a row or as the page's
 * error text. The helpers read the viewer's data and rows rather than pixels; rowTitles turns task
 * and series rows back into the texts the assertions compare. Other tests cover the virtual list's
 * row widgets, the order in which reads arrive, Tab order and Escape.
 */
#include "screens/debug_db_viewer.h"

#include "app/widgets/list_widgets_fixture.h"
#include "database/store_queries.h"
#include "support/series_rows.h"
#include "support/store_fixture.h"
#include "widgets/db_viewer_row.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/virtual_list.h"

#include <QApplication>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Opens the viewer through the shared list-widgets fixture and reads its model through the
// accessors below.
class DebugDbViewerTest : public ListWidgetsFixture {
protected:
    DebugDbViewer* open()
    {
        // The viewer starts its reads on opening; the wait below ends on either outcome, so a page
        // whose list read failed still counts as opened.
        DebugDbViewer* viewer = openDebugDbViewer(state.get());
        EXPECT_NE(viewer, nullptr);
        // Waits up to five seconds for the series read to finish or for the error body to be
        // current.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return viewer->data().series.has_value() || shownBody(viewer) == "dbViewerErrorText"; }, 5000));
        return viewer;
    }
    // Both bodies live in the page's stacked widget; the tests compare the current page's object
    // name, "dbViewerRows" or "dbViewerErrorText".
    static QString shownBody(DebugDbViewer* viewer)
    {
        return viewer->findChild<QStackedWidget*>()->currentWidget()->objectName();
    }
    // The texts of the rows shown, titles only.
    static QStringList rowTitles(DebugDbViewer* viewer)
    {
        QStringList titles;
        // Task rows index the task reads by row.list and then by row.item. Series rows index the
        // single series read by row.item.
        for (const DbViewerRow& row : viewer->rows()) {
            // std::get assumes that list's read holds tasks; a failed read has its own row kind,
            // so it falls to the text branch below.
            if (row.kind == DbViewerRow::Kind::task) {
                const auto& tasks = std::get<std::vector<Task>>(*viewer->data().tasks[std::size_t(row.list)]);
                // Task and series titles get two leading spaces so they match the indented titles
                // the assertions spell out.
                titles << "  " + dbViewerTaskTitle(tasks[std::size_t(row.item)]);
            } else if (row.kind == DbViewerRow::Kind::series) {
                const auto& series = std::get<std::vector<RepeatSeries>>(*viewer->data().series);
                titles << "  " + dbViewerSeriesTitle(series[std::size_t(row.item)]);
            } else {
                // Headings and failure rows carry their text directly in the row.
                titles << row.text;
            }
        }
        return titles;
    }
    // Linear scan of the loaded lists by id; returns the list's index, which is what toggleList
    // takes, or -1 when the list is not shown.
    int listRow(DebugDbViewer* viewer, const QString& id) const
    {
        for (int i = 0; i < int(viewer->data().lists.size()); ++i) {
            if (viewer->data().lists[std::size_t(i)].id == id)
                return i;
        }
        return -1;
    }
};

TEST_F(DebugDbViewerTest, ShowsLiveListsAndTasksAndEverySeriesStored)
{
    // Everything is written straight into the store before the page opens, so the first reads see
    // it all.
    StoreCore& core = db().core();
    const QString listId = insertTaskList(core, newList("Errands", "todo"));
    // A list created and then deleted must not appear among the loaded lists.
    const QString gone = insertTaskList(core, newList("Gone", "todo"));
    deleteTaskList(core, gone);
    insertTask(core, newTask(listId, "Post letter"));
    deleteTask(core, insertTask(core, newTask(listId, "Deleted task")));
    // A task with an empty title is expected to show as "(Untitled)".
    insertTask(core, newTask(listId, ""));
    const QDateTime at = utc("2025-01-01T00:00:00");
    // Two series are inserted in reverse id order, one with the flag set and one without; both are
    // expected in the group, ordered by id.
    core.insert(storedSeries("b-series", R"({"frequency":"daily"})", "", "[19900,19893]", false, at));
    core.insert(storedSeries("a-series", R"({"frequency":"weekly"})", "", "[]", true, at));

    DebugDbViewer* viewer = open();
    EXPECT_EQ(viewer->appBar()->title(), "Debug DB Viewer");
    ASSERT_EQ(shownBody(viewer), "dbViewerRows");
    const int errands = listRow(viewer, listId);
    ASSERT_GE(errands, 0);
    EXPECT_EQ(listRow(viewer, gone), -1) << "a deleted list is not shown";
    // Four lists are expected: the fixture's own lists plus Errands, with the deleted list left
    // out.
    EXPECT_EQ(viewer->data().lists.size(), 4u);

    // Lists start collapsed; toggling the Errands heading adds its task rows right under it.
    viewer->toggleList(errands);
    const QStringList titles = rowTitles(viewer);
    const qsizetype header = titles.indexOf("Errands [list type: 'todo'] (id: " + listId + ")");
    ASSERT_GE(header, 0);
    // The two live tasks follow the heading in the order expected, and the deleted task is absent.
    EXPECT_EQ(titles.mid(header + 1, 2), QStringList({"  Post letter", "  (Untitled)"}));
    EXPECT_FALSE(titles.contains("  Deleted task"));
    EXPECT_EQ(titles.mid(titles.size() - 3),
              QStringList({"Repeat series (2)", "  Series #a-series  tz=America/New_York",
                           "  Series #b-series  tz=America/New_York"}))
        << "tombstones counted and listed, by id";
    const auto& series = std::get<std::vector<RepeatSeries>>(*viewer->data().series);
    // series[1] is b-series once sorted by id. Its exceptions were stored as [19900,19893] and are
    // expected ascending, so the body sorts them.
    EXPECT_TRUE(dbViewerSeriesBody(series[1]).endsWith("exceptions (epochDays): 19893, 19900"));

    // Collapsing hides the tasks again; the rows on screen are painted from the same texts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->rowList()->realizedCount() > 0; }, 5000));
    bool sawSeries = false;
    // Only visible widgets count, so a hidden row widget cannot satisfy the check.
    for (auto* row : viewer->rowList()->findChildren<DbViewerRowWidget*>())
        sawSeries = sawSeries || (row->isVisible() && row->title() == "Series #b-series  tz=America/New_York");
    EXPECT_TRUE(sawSeries);
    // A second toggle collapses the list and removes its task rows from the model.
    viewer->toggleList(errands);
    EXPECT_FALSE(rowTitles(viewer).contains("  Post letter"));
}

TEST_F(DebugDbViewerTest, EachListsTasksShowAsTheyArrive)
{
    StoreCore& core = db().core();
    // The first stored list is used, so at least one list is read after it.
    const QString first = storedLists().front().id;
    insertTask(core, newTask(first, "Post letter"));
    // What the page showed at each change: whether the last list's tasks and the series had arrived.
    struct Shown {
        QStringList titles;
        bool lastListRead;
        bool seriesRead;
    };
    std::vector<Shown> shown;
    DebugDbViewer* viewer = openDebugDbViewer(state.get());
    ASSERT_NE(viewer, nullptr);
    // Connected before any waiting, so each rebuild while reads arrive records the titles and
    // whether the last list's tasks and the series were already there.
    QObject::connect(viewer, &DebugDbViewer::rebuilt, viewer, [&] {
        shown.push_back(
            {rowTitles(viewer), viewer->data().tasks.back().has_value(), viewer->data().series.has_value()});
    });
    const int list = listRow(viewer, first);
    ASSERT_GE(list, 0);
    // If the chosen list were last, its tasks arriving would coincide with the last list being
    // read and the test would prove nothing.
    ASSERT_LT(list, int(viewer->data().lists.size()) - 1) << "a list is read after it";
    // Expanding right away lets its tasks show as soon as its own read lands.
    viewer->toggleList(list);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->data().series.has_value(); }, 5000));

    // Finds the first rebuild in which the task was shown.
    const auto early =
        std::find_if(shown.begin(), shown.end(), [](const Shown& s) { return s.titles.contains("  Post letter"); });
    ASSERT_NE(early, shown.end());
    // At that rebuild neither the last list nor the series were read yet, so rows are rebuilt per
    // arriving read and not once at the end.
    EXPECT_FALSE(early->lastListRead) << "the tasks showed only once every list was read";
    EXPECT_FALSE(early->seriesRead);
}

TEST_F(DebugDbViewerTest, TenThousandTasksOpenWithRowsOnlyForWhatShows)
{
    StoreCore& core = db().core();
    const QString listId = insertTaskList(core, newList("Big", "todo"));
    // One transaction keeps ten thousand inserts quick.
    core.transaction([&] {
        for (int i = 0; i < 10000; ++i)
            insertTask(core, newTask(listId, "task " + QString::number(i)));
    });
    DebugDbViewer* viewer = open();
    const int big = listRow(viewer, listId);
    ASSERT_GE(big, 0);
    viewer->toggleList(big);
    // The model holds a row for every task plus the headings, so at least 10000 rows.
    EXPECT_GE(viewer->rows().size(), 10000u);
    QCoreApplication::processEvents();
    // Only the rows on screen get widgets: fewer than 60 at the top of 10000+ rows.
    EXPECT_LT(viewer->rowList()->realizedCount(), 60);

    // Jumping to the last row must still realise only a window of rows, and that window must end
    // at the last index.
    viewer->rowList()->jumpToIndex(int(viewer->rows().size()) - 1);
    QCoreApplication::processEvents();
    EXPECT_LT(viewer->rowList()->realizedCount(), 60);
    const VirtualList::Range range = viewer->rowList()->visibleRange();
    EXPECT_EQ(range.last, int(viewer->rows().size()) - 1);
}

TEST_F(DebugDbViewerTest, TabGoesFromGroupToGroupAsTheyRead)
{
    DebugDbViewer* viewer = open();
    // Tab stops need the row widgets to exist first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->rowList()->realizedCount() > 0; }, 5000));
    QStringList expected;
    for (const TaskList& list : viewer->data().lists)
        expected << list.title;
    // The expected path covers every list heading in order, then the series group, and then Tab
    // wraps back to the back button.
    expected << "Repeat series"
             << "dbViewerBackButton";

    // Starts from the app bar's leading button, the back button.
    viewer->appBar()->leading()->setFocus();
    QStringList path;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* row = qobject_cast<DbViewerRowWidget*>(QApplication::focusWidget());
        // Row titles are cut at " [" and " (" to leave the bare heading: "Errands [list type:
        // ...]" becomes "Errands", "Repeat series (2)" becomes "Repeat series".
        path << (row ? row->title().section(QStringLiteral(" ["), 0, 0).section(QStringLiteral(" ("), 0, 0)
                     : QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(path, expected) << "no stop between the back button and the first group";
}

TEST_F(DebugDbViewerTest, EscapeLeavesItAsBackDoes)
{
    DebugDbViewer* viewer = open();
    ASSERT_EQ(navigator->currentPage(), viewer);
    // Escape goes to the focused widget, so the page must own the keyboard first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* focused = QApplication::focusWidget();
            return focused && (focused == viewer || viewer->isAncestorOf(focused));
        },
        5000))
        << "the page has the keyboard";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Escape pops the viewer, leaving only the first page.
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(DebugDbViewerTest, AFailedReadShowsItsText)
{
    // With the tasks table renamed, list reads still work but every task read fails.
    db().core().execute("ALTER TABLE tasks RENAME TO tasks_gone");
    DebugDbViewer* viewer = open();
    // Expanding the first list puts a failure row with the read's error text at index 1, right
    // under its heading.
    viewer->toggleList(0);
    ASSERT_GE(viewer->rows().size(), 2u);
    EXPECT_EQ(viewer->rows()[1].kind, DbViewerRow::Kind::taskFailure);
    EXPECT_TRUE(viewer->rows()[1].text.startsWith("Couldn't read the tasks: ")) << viewer->rows()[1].text.toStdString();
    // The table is renamed back so the second half starts from a working store.
    db().core().execute("ALTER TABLE tasks_gone RENAME TO tasks");

    // With the lists table gone the whole page fails, so the error body replaces the rows.
    db().core().execute("ALTER TABLE task_lists RENAME TO lists_gone");
    viewer = open();
    EXPECT_EQ(shownBody(viewer), "dbViewerErrorText");
    EXPECT_TRUE(viewer->findChild<QLabel*>("dbViewerErrorText")->text().startsWith("Couldn't read the lists: "));
    // Restored so later tests and teardown see the usual tables.
    db().core().execute("ALTER TABLE lists_gone RENAME TO task_lists");
}

} // namespace
