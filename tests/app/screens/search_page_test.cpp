/*
 * Tests the search page through its widgets. Each test adds items to the fixture's lists, opens
 * the page and waits until it has loaded and settled, then drives the field, the clear button and
 * the result list with QTest keys and clicks. The checks read the shown body, the message, the
 * matching rows, the focus ring, the navigator's current page and the task the state is editing.
 * The last query is static and outlives a page, so SetUp and TearDown clear it. Snack bars are
 * caught through AppSnackBar and uninstalled again at the end.
 */
#include "screens/search_page.h"

#include "app/widgets/list_widgets_fixture.h"
#include "presentation/editor_key.h"
#include "screens/home_page.h"
#include "services/seams/app_snack_bar.h"
#include "support/store_fixture.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/virtual_list.h"
#include "widgets/search_rows.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Fixture giving each test a page opener, an item adder and finders for the page's body, message
// and rows, on top of the list widgets fixture's state, database and navigator.
class SearchPageTest : public ListWidgetsFixture {
protected:
    void SetUp() override
    {
        ListWidgetsFixture::SetUp();
        // The last query is shared by every page, and a reopened page takes it back into its
        // field, so a query left by an earlier test would change what this one sees first.
        SearchPage::setLastQuery(QString());
        // Records each snack bar's text and error flag in snacks, ignoring the third argument, so
        // a test can compare everything shown.
        AppSnackBar::install([this](const QString& text, bool isError, int) { snacks.push_back({text, isError}); });
    }
    void TearDown() override
    {
        // Removes the handler, which captures this, so that no snack bar shown after the fixture
        // is gone reaches it.
        AppSnackBar::install({});
        SearchPage::setLastQuery(QString());
        ListWidgetsFixture::TearDown();
    }

    // Inserts a task whose kind fits the list's type, with an optional note, and returns the id
    // the database gives it, which tests compare with the edited task's id.
    QString addItem(const TaskList& list, const QString& title, const QString& note = {})
    {
        TasksCompanion task = newTask(list.id, title);
        task.type = newItemKindIn(list.type);
        task.note = note;
        return runTask(db().insertTask(task));
    }
    // EXPECT rather than ASSERT, because a fatal assertion only returns from void functions; both
    // loaded and settled must hold before a test reads the body.
    SearchPage* open()
    {
        SearchPage* page = openSearchPage(state.get(), &editorKey);
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->isLoaded() && page->isSettled(); }, 5000));
        return page;
    }
    // Types into the field, and waits for the pause in typing and the search.
    static void type(SearchPage* page, const QString& text)
    {
        QTest::keyClicks(page->field(), text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->isSettled(); }, 5000));
    }
    // Object name of the page's stacked body, "searchMessage" or "searchResults", which tells
    // which of the two is shown.
    static QString shownBody(SearchPage* page)
    {
        return page->findChild<QStackedWidget*>()->currentWidget()->objectName();
    }
    static QString message(SearchPage* page)
    {
        return page->findChild<QLabel*>(QStringLiteral("searchMessage"))->text();
    }
    // Only a visible row counts, so this returns null until the list has laid it out, and tests
    // poll it with qWaitFor.
    static SearchResultWidget* row(SearchPage* page, const QString& title)
    {
        for (auto* widget : page->resultList()->findChildren<SearchResultWidget*>()) {
            if (widget->isVisible() && widget->titleText() == title)
                return widget;
        }
        return nullptr;
    }

    EditorKey editorKey;
    std::vector<ShownSnackBar> snacks;
};

// Both ways in: the app bar's search button and Ctrl+F on the home page, with back in between.
TEST_F(SearchPageTest, TheSearchButtonAndControlFOpenThePage)
{
    auto* home = new AppHomePage(state.get(), &editorKey);
    navigator->push(home);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->appBar() && home->appBar()->isVisible(); }, 5000));

    auto* search = home->appBar()->findChild<QToolButton*>(QStringLiteral("searchButton"));
    ASSERT_TRUE(search->isEnabled());
    QTest::mouseClick(search, Qt::LeftButton);
    auto* page = qobject_cast<SearchPage*>(navigator->currentPage());
    ASSERT_NE(page, nullptr);
    // The field takes focus only after the page is shown, so this polls rather than checking at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->field()->hasFocus(); }, 5000)) << "typing goes to the field";

    QTest::mouseClick(page->appBar()->findChild<QToolButton*>(QStringLiteral("searchBackButton")), Qt::LeftButton);
    ASSERT_EQ(navigator->currentPage(), home);
    // The key click goes to the home page, so it is given focus in the active window first.
    home->activateWindow();
    home->setFocus();
    QTest::keyClick(home, Qt::Key_F, Qt::ControlModifier);
    EXPECT_NE(qobject_cast<SearchPage*>(navigator->currentPage()), nullptr);
}

// "milk" matches one title and, in the other list, a note written "MILK", so matching ignores case
// and covers notes.
TEST_F(SearchPageTest, ShowsTheMessageOrTheGroupedMatchesAsTheFieldChanges)
{
    const TaskList first = state->lists().at(0);
    const TaskList second = state->lists().at(1);
    addItem(first, QStringLiteral("Buy milk"));
    addItem(second, QStringLiteral("Recipes"), QStringLiteral("pancakes: MILK, eggs"));

    SearchPage* page = open();
    EXPECT_EQ(page->field()->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(shownBody(page), QStringLiteral("searchMessage"));
    EXPECT_EQ(message(page), QStringLiteral("Type to search titles and notes in every list."));
    EXPECT_FALSE(page->clearButton()->isVisible());

    // keyClicks types the text as keys, so the field changes at once but the search waits for the
    // pause in typing.
    QTest::keyClicks(page->field(), QStringLiteral("milk"));
    EXPECT_TRUE(page->clearButton()->isVisible()) << "at once";
    EXPECT_FALSE(page->isSettled());
    EXPECT_EQ(message(page), QStringLiteral("Type to search titles and notes in every list."))
        << "the search waits for a pause in typing";
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isSettled(); }, 5000));
    ASSERT_EQ(shownBody(page), QStringLiteral("searchResults"));
    EXPECT_EQ(page->clearButton()->toolTip(), QStringLiteral("Clear"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(page, "Recipes") != nullptr; }, 5000));
    EXPECT_NE(row(page, "Buy milk"), nullptr);
    // "Buy milk" splits into "Buy " plain and "milk" marked as the match.
    EXPECT_EQ(row(page, "Buy milk")->titleRuns(), (std::vector<TextRun>{{"Buy ", false}, {"milk", true}}));
    auto headers = page->resultList()->findChildren<SearchHeaderWidget*>();
    ASSERT_FALSE(headers.isEmpty());

    page->field()->setText(QStringLiteral("zebra"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isSettled(); }, 5000));
    EXPECT_EQ(message(page), QStringLiteral("Nothing found."));
    // Blank text needs no search, so the page settles at once with the hint, while the clear
    // button stays because the field is not empty.
    page->field()->setText(QStringLiteral("   "));
    EXPECT_TRUE(page->isSettled()) << "nothing to search";
    EXPECT_EQ(message(page), QStringLiteral("Type to search titles and notes in every list."));
    EXPECT_TRUE(page->clearButton()->isVisible()) << "blanks are still text to clear";
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(page->field()->text().isEmpty());
    EXPECT_FALSE(page->clearButton()->isVisible());
}

// The query is saved as typed, leading space and all, and the reopened page shows it selected with
// its results.
TEST_F(SearchPageTest, ReopeningOffersTheLastQuerySelected)
{
    addItem(state->lists().at(0), QStringLiteral("Buy milk"));
    SearchPage* page = open();
    QTest::keyClicks(page->field(), QStringLiteral(" milk"));
    QTest::mouseClick(page->appBar()->findChild<QToolButton*>(QStringLiteral("searchBackButton")), Qt::LeftButton);
    EXPECT_EQ(SearchPage::lastQuery(), QStringLiteral(" milk")) << "kept untrimmed";

    page = open();
    EXPECT_EQ(page->field()->text(), QStringLiteral(" milk"));
    EXPECT_EQ(page->field()->selectedText(), QStringLiteral(" milk"));
    EXPECT_EQ(shownBody(page), QStringLiteral("searchResults"));
}

// The match is in the second list, which is not selected at first, so a click must both select
// that list and open the item's editor.
TEST_F(SearchPageTest, TappingAMatchSelectsItsListAndOpensItsEditor)
{
    const TaskList second = state->lists().at(1);
    ASSERT_NE(state->selectedList()->id, second.id);
    const QString id = addItem(second, QStringLiteral("Call the plumber"));
    SearchPage* page = open();
    QTest::keyClicks(page->field(), QStringLiteral("plumb"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(page, "Call the plumber") != nullptr; }, 5000));

    QTest::mouseClick(row(page, "Call the plumber"), Qt::LeftButton);
    EXPECT_NE(navigator->currentPage(), page) << "the page has closed";
    EXPECT_EQ(state->selectedList()->id, second.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->editingTaskId() == id; }, 5000));
    EXPECT_EQ(SearchPage::lastQuery(), QStringLiteral("plumb"));
}

// Tab goes from the field to the clear button and then into the list, whose focus ring falls on
// the first row rather than on the group header above it.
TEST_F(SearchPageTest, TheKeyboardReachesTheMatchesAndTheEditorOpensAtItsTitle)
{
    addItem(state->lists().at(0), QStringLiteral("Buy milk"));
    const QString id = addItem(state->lists().at(1), QStringLiteral("Milk the goat"));
    SearchPage* page = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->field()->hasFocus(); }, 5000));
    type(page, QStringLiteral("milk"));
    ASSERT_EQ(shownBody(page), QStringLiteral("searchResults"));

    QTest::keyClick(page->field(), Qt::Key_Tab);
    EXPECT_TRUE(page->clearButton()->hasFocus());
    QTest::keyClick(page->clearButton(), Qt::Key_Tab);
    ASSERT_TRUE(page->resultList()->hasFocus());
    auto* ring = page->resultList()->viewport()->findChild<QWidget*>(QStringLiteral("listFocusRing"));
    ASSERT_TRUE(ring && ring->isVisible());
    EXPECT_EQ(ring->geometry(), row(page, "Buy milk")->geometry()) << "the first match, past its group's band";

    QTest::keyClick(page->resultList(), Qt::Key_Down);
    EXPECT_EQ(ring->geometry(), row(page, "Milk the goat")->geometry());
    QTest::keyClick(page->resultList(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->editingTaskId() == id; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* title = window->findChild<QLineEdit*>(QStringLiteral("editorTitle"));
            return title && title->hasFocus();
        },
        5000))
        << "the stored item's editor opens with its title focused";
}

// Down is sent before the search has settled; the list takes focus only once the matches are
// there.
TEST_F(SearchPageTest, DownInTheFieldGoesToTheFirstMatchAndEnterThereOpensIt)
{
    addItem(state->lists().at(0), QStringLiteral("Buy milk"));
    addItem(state->lists().at(1), QStringLiteral("Milk the goat"));
    SearchPage* page = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->field()->hasFocus(); }, 5000));
    QTest::keyClicks(page->field(), QStringLiteral("milk"));
    auto* ring = page->resultList()->viewport()->findChild<QWidget*>(QStringLiteral("listFocusRing"));
    ASSERT_NE(ring, nullptr);

    // Down before the matches of the text are found goes to them once they are.
    QTest::keyClick(page->field(), Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->resultList()->hasFocus(); }, 5000));
    ASSERT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->geometry(), row(page, "Buy milk")->geometry());

    // Back in the field after another match: Down goes to the first one again.
    QTest::keyClick(page->resultList(), Qt::Key_Down);
    EXPECT_EQ(ring->geometry(), row(page, "Milk the goat")->geometry());
    page->field()->setFocus();
    QTest::keyClick(page->field(), Qt::Key_Down);
    EXPECT_EQ(ring->geometry(), row(page, "Buy milk")->geometry());
}

// "nothing like it" has no match, so Enter leaves the page where it is.
TEST_F(SearchPageTest, EnterInTheFieldOpensTheFirstMatchAndWithoutOneDoesNothing)
{
    const QString first = addItem(state->lists().at(0), QStringLiteral("Buy milk"));
    addItem(state->lists().at(1), QStringLiteral("Milk the goat"));
    SearchPage* page = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->field()->hasFocus(); }, 5000));
    QTest::keyClicks(page->field(), QStringLiteral("nothing like it"));
    QTest::keyClick(page->field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isSettled(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator->currentPage(), page);

    // Enter typed before the matches are found opens the first one once they are; typing on drops it.
    page->field()->clear();
    QTest::keyClicks(page->field(), QStringLiteral("mil"));
    QTest::keyClick(page->field(), Qt::Key_Return);
    QTest::keyClicks(page->field(), QStringLiteral("k the"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isSettled(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator->currentPage(), page);

    // With nothing typed after Enter, the first match, "Buy milk" from the first list, is opened.
    page->field()->clear();
    QTest::keyClicks(page->field(), QStringLiteral("milk"));
    QTest::keyClick(page->field(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigator->currentPage() != page; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->editingTaskId() == first; }, 5000));
}

// Escape pops the page back to depth 1 and keeps "milk" as the last query.
TEST_F(SearchPageTest, EscapeLeavesThePageAsBackDoes)
{
    SearchPage* page = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->field()->hasFocus(); }, 5000));
    QTest::keyClicks(page->field(), QStringLiteral("milk"));
    QTest::keyClick(page->field(), Qt::Key_Escape);
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(SearchPage::lastQuery(), QStringLiteral("milk")) << "the query stays for the next search";
}

// The row was loaded before the delete, so it is still shown; a click on it gives a snack bar and
// opens neither the editor nor a modal.
TEST_F(SearchPageTest, AMatchDeletedMeanwhileOpensNothing)
{
    const QString id = addItem(state->lists().at(0), QStringLiteral("Old idea"));
    SearchPage* page = open();
    QTest::keyClicks(page->field(), QStringLiteral("idea"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(page, "Old idea") != nullptr; }, 5000));
    runTask(db().deleteTask(id));
    EXPECT_NE(row(page, "Old idea"), nullptr) << "the page keeps what it loaded";

    QTest::mouseClick(row(page, "Old idea"), Qt::LeftButton);
    EXPECT_EQ(snacks, (std::vector<ShownSnackBar>{{"This item no longer exists.", false}}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->editingTaskId().has_value());
    EXPECT_FALSE(navigator->hasModalOpen());
}

TEST_F(SearchPageTest, AFailedLoadShowsItsError)
{
    // Renaming the tasks table makes the page's load fail; the error text contains "tasks", which
    // the check below relies on.
    db().core().execute("ALTER TABLE tasks RENAME TO tasks_gone");
    // A saved query makes the page search as it opens, instead of showing the hint.
    SearchPage::setLastQuery(QStringLiteral("milk"));
    SearchPage* page = open();
    EXPECT_EQ(shownBody(page), QStringLiteral("searchMessage"));
    EXPECT_TRUE(message(page).startsWith(QStringLiteral("Couldn't load the items: "))) << message(page).toStdString();
    EXPECT_TRUE(message(page).contains(QStringLiteral("tasks"))) << message(page).toStdString();
    // Puts the table's name back before the test ends.
    db().core().execute("ALTER TABLE tasks_gone RENAME TO tasks");
}

} // namespace
