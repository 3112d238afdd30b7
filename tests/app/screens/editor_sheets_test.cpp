/*
 * Tests the functions that open the task editor in a bottom sheet, for new items, restored drafts,
 * stored items, generated occurrences and reopened saves, and the editor's buttons as wired to the
 * application state. The base fixture builds a real AppState over a store in a temporary folder
 * and the root view in a shown 800x600 window, with a queued prompter installed. Subclasses
 * install a prompter that answers questions by button label, turn item animations off and fix the
 * clock. Tests drive the form through object names, then check the store, the app state saved in
 * the host's settings, and which questions were asked. Parameterised suites cover list kinds, ways
 * of saving, answers to a deleted list, series scope answers and moves.
 */
#include "support/label_prompter.h"
#include "support/queued_prompter.h"
#include "support/run_task.h"
#include "support/test_host.h"
#include "support/time_fixtures.h"

#include "database/app_database.h"
#include "database/series_maintenance.h"
#include "domain/alert_offsets.h"
#include "domain/exception_days.h"
#include "domain/local_time.h"
#include "domain/series_template.h"
#include "operations/app_connection.h"
#include "presentation/editor_key.h"
#include "screens/editor_sheets.h"
#include "screens/root_view.h"
#include "screens/task_edit_wrapper_db.h"
#include "screens/task_editor_form.h"
#include "screens/task_editor_pickers.h"
#include "services/animation/entry_fades.h"
#include "services/app_lifecycle.h"
#include "services/app_state.h"
#include "services/editing/new_item_saver.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/navigator.h"
#include "widgets/task_card.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A daily rule with no end. It is stored as a series rule and compared as-is with the form's
// recurrence text.
const QString kDaily = QStringLiteral(R"({"frequency":"daily","duration":"forever"})");

// The application state over a store in a temporary folder and the real root view (navigator, snack
// bars, editor key, lifecycle) in a shown window.
class EditorSheetsTest : public ::testing::Test {
protected:
    // Settings and credentials are reset so nothing from an earlier test leaks in.
    void SetUp() override
    {
        SettingsManager::reset();
        CredentialStore::reset();
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        state = std::make_unique<AppState>(
            std::make_unique<AppDatabase>(openAppConnection(dir.filePath(QStringLiteral("support")), QString())));
        // Bootstrapping finishes before the root view is built over the state.
        runTask(state->bootstrap());
        lifecycle = std::make_unique<AppLifecycle>();
        root = new TheBrambleworx(state.get(), lifecycle.get(), window.get());
        root->resize(800, 600);
        Prompter::install(&prompter);
        window->show();
        // Clicks and key presses need a window that is actually exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The root view is deleted before the lifecycle and state it was built over; deleting the
    // window first would leave it alive until then.
    void TearDown() override
    {
        delete root;
        lifecycle.reset();
        state.reset();
        window.reset();
        SettingsManager::reset();
        CredentialStore::reset();
    }

    // The title "<type> list" is also what the move tests' label answers, such as "memo list",
    // pick.
    TaskList addList(const QString& type)
    {
        TaskListsCompanion list;
        list.title = type + QStringLiteral(" list");
        list.type = type;
        const QString id = runTask(db().insertTaskList(list));
        return *runTask(db().getTaskListById(id));
    }

    // Stores a task due a day from now, optionally as a series member, and returns the row as read
    // back.
    Task addTask(const TaskList& list, const QString& title, std::optional<QString> seriesId = std::nullopt)
    {
        TasksCompanion task;
        task.listId = list.id;
        task.type = QStringLiteral("task");
        task.title = title;
        task.importance = 0;
        task.timeToComplete = 0;
        task.deadlineUtc = Clock::nowUtc().addDays(1);
        if (seriesId)
            task.seriesId = *seriesId;
        const QString id = runTask(db().insertTask(task));
        return *runTask(db().getTaskById(id));
    }

    // A daily series in UTC with a midnight deadline and a default template; returns its id.
    QString addDailySeries()
    {
        RepeatSeriessCompanion series;
        series.repeatRule = kDaily;
        series.timeZone = QStringLiteral("UTC");
        series.deadlineTODMinutesLocal = 0;
        series.templateJson = SeriesTemplate().encode();
        return runTask(db().insertSeries(series));
    }

    AppDatabase& db() { return state->database(); }
    EditorKey& key() { return *root->editorKey(); }
    TaskEditorForm* form() const { return root->findChild<TaskEditorForm*>(); }
    template <class T>
    T* find(const char* name) const
    {
        return root->findChild<T*>(QString::fromLatin1(name));
    }

    // Reads the host's "appState" setting; nullopt when nothing is stored or the value is not a
    // string.
    std::optional<nlohmann::ordered_json> savedAppState()
    {
        const engine::Value saved = host.settings().stored(QStringLiteral("appState"));
        if (!saved.isString())
            return std::nullopt;
        // nlohmann's parse throws on malformed text, so a bad stored value fails the test loudly.
        return nlohmann::ordered_json::parse(saved.toString().toStdString());
    }

    // QPointer turns null when the sheet is destroyed, so this waits for deletion, not just for it
    // to hide.
    void waitClosed(QPointer<BottomSheet> sheet)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 5000));
    }

    TestHost host;
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppLifecycle> lifecycle;
    TheBrambleworx* root = nullptr;
    QueuedPrompter prompter;
};

// withDay opens the item on a given day, type overrides the list's kind when set, and expectedType
// is the type the form must start with.
struct NewItemCase {
    const char* name;
    const char* listType;
    bool withDay;
    const char* type; // given type, or nullptr
    const char* expectedType;
};

class EditorSheetsNewItem : public EditorSheetsTest, public ::testing::WithParamInterface<NewItemCase> {};

TEST_P(EditorSheetsNewItem, OpensANewItemOfTheListsKindBracketedByTheEditorNotices)
{
    const NewItemCase& c = GetParam();
    const TaskList list = addList(QString::fromLatin1(c.listType));
    // A stale editing notice is set first; opening a new item must clear it, since the new item
    // has no stored task.
    state->editorIsOpenNotify(QStringLiteral("stale"));
    NewItemDefaults defaults;
    if (c.withDay)
        defaults.allDayOn = todayLocal().addDays(2);
    if (c.type)
        defaults.type = QString::fromLatin1(c.type);

    QPointer<BottomSheet> sheet = openNewItemEditor(*state, key(), list, defaults);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(state->editingTaskId(), std::nullopt) << "a new item's editor edits no stored task";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && form()->isVisible(); }, 3000));
    EXPECT_TRUE(form()->isDraft());
    EXPECT_EQ(form()->workingCopy().type, QString::fromLatin1(c.expectedType));
    EXPECT_EQ(form()->workingCopy().listId, list.id);
    EXPECT_EQ(form()->workingCopy().isAllDay, c.withDay);
    EXPECT_EQ(form()->workingCopy().deadlineUtc.has_value(), c.withDay);
    EXPECT_EQ(key().currentState(), form());

    // A draft is saved first, so closing has something to drop.
    runTask(state->persistUiState(form()->getCurrentTaskEditorData()));
    ASSERT_TRUE(savedAppState().has_value());
    find<QToolButton>("editorClose")->click();
    waitClosed(sheet);
    // The saved draft may vanish entirely or stay as a null taskEditorData; either counts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !savedAppState().has_value() || (*savedAppState())["taskEditorData"].is_null(); }, 5000))
        << "closing the sheet drops the saved draft";
    // The editor key no longer points at the closed form.
    EXPECT_EQ(key().currentState(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Lists, EditorSheetsNewItem,
                         ::testing::Values(NewItemCase{"todo", "todo", false, nullptr, "task"},
                                           NewItemCase{"bucket", "bucket", false, nullptr, "bucket"},
                                           NewItemCase{"memo", "memo", false, nullptr, "memo"},
                                           NewItemCase{"calendarDay", "todo", true, "appointment", "appointment"}),
                         [](const ::testing::TestParamInfo<NewItemCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(EditorSheetsTest, APauseWithTheEditorOpenSavesItsDraft)
{
    const TaskList memos = addList(QStringLiteral("memo"));
    openNewItemEditor(*state, key(), memos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && form()->isVisible(); }, 3000));
    auto* title = find<QLineEdit>("editorTitle");
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("Remember the milk"));

    // A paused lifecycle signal from the host makes the open editor save its draft without any
    // save button.
    host.sendStateChanged(QStringLiteral("paused"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return savedAppState().has_value(); }, 5000));
    const nlohmann::ordered_json saved = *savedAppState();
    // A new item has no task id, so only the draft data identifies it.
    EXPECT_TRUE(saved["taskId"].is_null());
    EXPECT_EQ(saved["taskEditorData"]["title"], "Remember the milk");
    EXPECT_EQ(saved["taskEditorData"]["type"], "memo");
    EXPECT_EQ(saved["taskEditorData"]["listId"], memos.id.toStdString());
}

TEST_F(EditorSheetsTest, ARestoredDraftStartsChanged)
{
    const TaskList memos = addList(QStringLiteral("memo"));
    TaskEditorData draft;
    draft.listId = memos.id;
    draft.type = QStringLiteral("memo");
    draft.title = QStringLiteral("from before");
    // Restored drafts are opened with restored set, which makes the form start with changes.
    openDraftEditor(*state, key(), draft, /*restored=*/true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && form()->isVisible(); }, 3000));
    EXPECT_TRUE(form()->hasChanges());
    EXPECT_EQ(find<QLineEdit>("editorTitle")->text(), "from before");
}

TEST_F(EditorSheetsTest, AStoredItemsEditorNamesTheItemAndClosesWithThePageBelowKept)
{
    const TaskList todo = addList(QStringLiteral("todo"));
    const Task task = addTask(todo, QStringLiteral("Call Ann"));
    QPointer<BottomSheet> sheet = openStoredItemEditor(*state, key(), Occurrence::fromTask(task));
    // editingTaskId is set as soon as the sheet opens, before the form shows.
    EXPECT_EQ(state->editingTaskId(), task.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && form()->isVisible(); }, 3000));
    EXPECT_FALSE(form()->isDraft());
    EXPECT_EQ(form()->taskId(), task.id);
    EXPECT_EQ(find<QLineEdit>("editorTitle")->text(), "Call Ann");
    // Complete and Move are shown only for stored items.
    EXPECT_TRUE(find<QToolButton>("editorComplete")->isVisible());
    EXPECT_TRUE(find<QToolButton>("editorMove")->isVisible());

    const int depth = root->navigator()->depth();
    // popUntilFirst dismisses the sheet, yet the depth taken before is unchanged, so the pages
    // below it stay.
    root->navigator()->popUntilFirst();
    waitClosed(sheet);
    EXPECT_EQ(root->navigator()->depth(), depth);
    // However the sheet closes, editing ends in the state too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->editingTaskId().has_value(); }, 5000))
        << "however the sheet closes, the state hears of it";
}

TEST_F(EditorSheetsTest, AStoredSeriesMemberShowsItsRuleOnceTheSeriesHasLoaded)
{
    const TaskList todo = addList(QStringLiteral("todo"));
    const Task member = addTask(todo, QStringLiteral("Daily"), addDailySeries());

    openStoredItemEditor(*state, key(), Occurrence::fromTask(member));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && form()->isVisible(); }, 3000));
    // The member's rule comes from the series, which loads after the sheet opens.
    EXPECT_EQ(form()->workingCopy().recurrenceJson, kDaily);
    EXPECT_TRUE(find<QLabel>("editorRepeatText")->text().startsWith("Repeats: Every day"));
}

TEST_F(EditorSheetsTest, AFailedSeriesLoadShowsItsErrorInsteadOfTheForm)
{
    const TaskList todo = addList(QStringLiteral("todo"));
    Task orphan = addTask(todo, QStringLiteral("Orphan"));
    // The series id is set only on the in-memory copy, so loading that series fails.
    orphan.seriesId = QStringLiteral("no-such-series");
    openStoredItemEditor(*state, key(), Occurrence::fromTask(orphan));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find<QLabel>("editorSeriesLoadFailure") != nullptr; }, 3000));
    EXPECT_TRUE(find<QLabel>("editorSeriesLoadFailure")->text().startsWith("Failed to load series: "));
    // The failure text replaces the form entirely.
    EXPECT_EQ(form(), nullptr);
}

} // namespace

namespace {

TEST_F(EditorSheetsTest, AStoredItemOutsideASeriesDoesNotRepeat)
{
    const TaskList todo = addList(QStringLiteral("todo"));
    openStoredItemEditor(*state, key(), Occurrence::fromTask(addTask(todo, QStringLiteral("Plain"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && form()->isVisible(); }, 3000));
    // An item outside a series has no recurrence; the label and the button's tip offer to add one.
    EXPECT_FALSE(form()->workingCopy().recurrenceJson.has_value());
    EXPECT_EQ(find<QLabel>("editorRepeatText")->text(), "Does not repeat");
    EXPECT_EQ(find<QToolButton>("editorRepeatButton")->toolTip(), "Set repeats");
}

} // namespace

namespace {

TEST_F(EditorSheetsTest, AGeneratedOccurrenceOpensAsItsSubstituteRow)
{
    const TaskList todo = addList(QStringLiteral("todo"));
    // A generated occurrence with no stored row: isVirtual is set, and its values come from
    // editValues.
    Occurrence entry;
    entry.id = QStringLiteral("occurrence-1");
    entry.editValues().seriesId = addDailySeries();
    entry.isVirtual = true;
    entry.editValues().listId = todo.id;
    entry.editValues().type = QStringLiteral("appointment");
    entry.editValues().title = QStringLiteral("Standup");
    entry.deadlineUtc = Clock::nowUtc().addDays(2);
    openStoredItemEditor(*state, key(), entry);
    // The editor edits under the occurrence's own id.
    EXPECT_EQ(state->editingTaskId(), entry.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && form()->isVisible(); }, 3000));
    EXPECT_EQ(form()->taskId(), entry.id);
    EXPECT_EQ(form()->workingCopy().title, "Standup");
    EXPECT_EQ(form()->workingCopy().deadlineUtc, entry.deadlineUtc);
    // The appointment type names the deadline row "Appointment at".
    EXPECT_EQ(find<QLabel>("editorDeadlineLabel")->text(), "Appointment at");
}

TEST_F(EditorSheetsTest, AStoredItemReopenedAfterARestartStartsFromItsSavedCopy)
{
    const TaskList todo = addList(QStringLiteral("todo"));
    const Task stored = addTask(todo, QStringLiteral("As stored"));
    // The saved copy differs from the stored row only in its title.
    TaskEditorData saved = TaskEditorData::fromDbTask(stored);
    saved.title = QStringLiteral("As typed before the pause");
    reopenStoredItemEditor(*state, key(), Occurrence::fromTask(stored), saved);
    EXPECT_EQ(state->editingTaskId(), stored.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && form()->isVisible(); }, 3000));
    // The form starts from the saved copy and counts its difference from the stored row as
    // unsaved.
    EXPECT_TRUE(form()->hasChanges());
    EXPECT_EQ(form()->taskId(), stored.id);
    EXPECT_EQ(find<QLineEdit>("editorTitle")->text(), "As typed before the pause");
}

} // namespace

namespace {

// The editor's buttons wired to the application state's operations, with item animations off.
class EditorSheetsActions : public EditorSheetsTest {
protected:
    void SetUp() override
    {
        EditorSheetsTest::SetUp();
        // The label prompter answers every question for these tests in place of the base
        // fixture's.
        Prompter::install(&answers);
        runTask(SettingsManager::saveDoneAnimation(QStringLiteral("None")));
        runTask(SettingsManager::saveDeletedAnimation(QStringLiteral("None")));
    }

    QLineEdit* typeTitle(const QString& text)
    {
        auto* title = find<QLineEdit>("editorTitle");
        title->setFocus();
        // Select all first so typed text replaces the title instead of adding to it.
        title->selectAll();
        QTest::keyClicks(title, text);
        return title;
    }
    std::vector<Task> tasksTitled(const QString& title)
    {
        std::vector<Task> found;
        // Reads every task and keeps those with the exact title; the save tests use it to count
        // copies.
        for (const Task& task : runTask(db().getAllTasks())) {
            if (task.title == title)
                found.push_back(task);
        }
        return found;
    }
    QPointer<BottomSheet> openStored(const Task& task)
    {
        QPointer<BottomSheet> sheet = openStoredItemEditor(*state, key(), Occurrence::fromTask(task));
        // Sheets open asynchronously; the form is ready only once visible.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form() && form()->isVisible(); }, 3000));
        return sheet;
    }

    LabelPrompter answers;
};

struct SaveNewCase {
    const char* name;
    const char* listType;
    const char* type; // given type, or nullptr for the list's
    bool withDay;
    bool byEnter;
};

// Runs each SaveNewCase with the action fixture's animations off and the label prompter installed.
class EditorSheetsSaveNew : public EditorSheetsActions, public ::testing::WithParamInterface<SaveNewCase> {};

TEST_P(EditorSheetsSaveNew, SavingANewItemStoresItOnceAndCloses)
{
    const SaveNewCase& c = GetParam();
    const TaskList list = addList(QString::fromLatin1(c.listType));
    NewItemDefaults defaults;
    if (c.withDay)
        defaults.allDayOn = todayLocal().addDays(1);
    if (c.type)
        defaults.type = QString::fromLatin1(c.type);
    QPointer<BottomSheet> sheet = openNewItemEditor(*state, key(), list, defaults);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && form()->isVisible(); }, 3000));
    QLineEdit* title = typeTitle(QStringLiteral("Fresh"));
    // Read after opening, because with no type given the form takes it from the list.
    const QString type = form()->workingCopy().type.text();

    // Enter in the title field and the Save button must both store the item once and close.
    if (c.byEnter)
        QTest::keyClick(title, Qt::Key_Return);
    else
        find<QToolButton>("editorSave")->click();
    waitClosed(sheet);

    const std::vector<Task> stored = tasksTitled(QStringLiteral("Fresh"));
    // Exactly one stored task with the title: one save, not two.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].listId, list.id);
    EXPECT_EQ(stored[0].type, type);
    EXPECT_EQ(stored[0].isAllDay, c.withDay);
    // A saved new item is stored open, not completed.
    EXPECT_FALSE(stored[0].dateTimeCompleted.has_value());
}

INSTANTIATE_TEST_SUITE_P(Types, EditorSheetsSaveNew,
                         ::testing::Values(SaveNewCase{"task", "todo", nullptr, false, true},
                                           SaveNewCase{"appointmentOnADay", "todo", "appointment", true, false},
                                           SaveNewCase{"bucket", "bucket", nullptr, false, false},
                                           SaveNewCase{"memo", "memo", nullptr, false, true}),
                         [](const ::testing::TestParamInfo<SaveNewCase>& info) {
                             return std::string(info.param.name);
                         });

struct DeletedListCase {
    const char* name;
    const char* answer;
    // 1 when the answer brings the list back and the item is stored in it, 0 when the item is
    // dropped.
    int storedInList; // items stored in the restored list
};

class EditorSheetsDeletedList : public EditorSheetsActions, public ::testing::WithParamInterface<DeletedListCase> {};

TEST_P(EditorSheetsDeletedList, WhileTheListQuestionWaitsTheSaveIsHeldAndRunsOnce)
{
    const DeletedListCase& c = GetParam();
    const TaskList list = addList(QStringLiteral("memo"));
    QPointer<BottomSheet> sheet = openNewItemEditor(*state, key(), list);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && form()->isVisible(); }, 3000));
    QLineEdit* title = typeTitle(QStringLiteral("Orphaned"));
    // Deleting the list after the form opened makes the save ask what to do about the missing
    // list.
    runTask(db().deleteTaskList(list.id));
    // Runs while the question is open: Save must be disabled, and the extra Enter and click must
    // not start a second save.
    answers.queue(QString::fromUtf8(c.answer), [&] {
        EXPECT_FALSE(find<QToolButton>("editorSave")->isEnabled());
        QTest::keyClick(title, Qt::Key_Return);
        find<QToolButton>("editorSave")->click();
    });

    QTest::keyClick(title, Qt::Key_Return);
    waitClosed(sheet);
    // One question only, so neither the second Enter nor the click started another save.
    ASSERT_EQ(answers.asked().size(), 1u) << "a second Enter or click while the question is open starts no save";
    EXPECT_EQ(answers.asked()[0].title, "List deleted");
    EXPECT_EQ(int(tasksTitled(QStringLiteral("Orphaned")).size()), c.storedInList);
    // With Restore the list is back and holds the item; with Discard neither exists.
    EXPECT_EQ(runTask(db().getTaskListById(list.id)).has_value(), c.storedInList == 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, EditorSheetsDeletedList,
                         ::testing::Values(DeletedListCase{"restore", "Restore list", 1},
                                           DeletedListCase{"discard", "Discard changes", 0}),
                         [](const ::testing::TestParamInfo<DeletedListCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(EditorSheetsActions, QuittingRightAfterEnterStoredAMemoKeepsNoDraftOfIt)
{
    const TaskList memos = addList(QStringLiteral("memo"));
    QPointer<BottomSheet> sheet = openNewItemEditor(*state, key(), memos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && form()->isVisible(); }, 3000));
    QLineEdit* title = typeTitle(QStringLiteral("Buy stamps"));
    // Ctrl+Q while the stored memo's editor slides away.
    std::optional<engine::Reply> exitReply;
    // Exit is requested from the sheet's closed signal, right after Enter stored the memo and
    // while the sheet goes away.
    QObject::connect(sheet, &ModalOverlay::closed, sheet,
                     [&] { host.requestExit([&](engine::Reply reply) { exitReply = std::move(reply); }); });

    QTest::keyClick(title, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exitReply.has_value(); }, 5000));
    // The host is told to exit, and the memo exists once.
    EXPECT_EQ(exitReply->value, engine::Value("exit"));
    EXPECT_EQ(tasksTitled(QStringLiteral("Buy stamps")).size(), 1u);
    const std::optional<nlohmann::ordered_json> saved = savedAppState();
    // No editor draft may be saved after the memo was stored, or the next start would open it
    // again as new.
    EXPECT_TRUE(!saved || (*saved)["taskEditorData"].is_null())
        << "the next start would reopen the stored memo as a new one: " << (saved ? saved->dump() : "");
}

TEST_F(EditorSheetsActions, ASaveRunningElsewhereHoldsTheNewEditorsSave)
{
    const TaskList list = addList(QStringLiteral("memo"));
    openNewItemEditor(*state, key(), list);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && form()->isVisible(); }, 3000));
    auto* save = find<QToolButton>("editorSave");
    ASSERT_TRUE(save->isEnabled());
    // A save running in the shared new-item saver disables this editor's Save until it ends.
    emit state->newItemSaver().savingChanged(true);
    EXPECT_FALSE(save->isEnabled());
    emit state->newItemSaver().savingChanged(false);
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(EditorSheetsActions, CompletingAPlainItemStoresItsEditsAndCloses)
{
    const TaskList todo = addList(QStringLiteral("todo"));
    const Task task = addTask(todo, QStringLiteral("Call Ann"));
    QPointer<BottomSheet> sheet = openStored(task);
    typeTitle(QStringLiteral("Call Ann back"));
    // Completing a plain item asks a question first, answered with "Complete".
    answers.queue(QStringLiteral("Complete"));

    find<QToolButton>("editorComplete")->click();
    waitClosed(sheet);
    const std::optional<Task> stored = runTask(db().getTaskById(task.id));
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->dateTimeCompleted.has_value());
    // Completing also writes the title typed beforehand.
    EXPECT_EQ(stored->title, "Call Ann back");
}

TEST_F(EditorSheetsActions, CompletingFromTheEditorFadesOnlyACardThatIsShown)
{
    const TaskList shownList = addList(QStringLiteral("todo"));
    const TaskList otherList = addList(QStringLiteral("todo"));
    const Task onScreen = addTask(shownList, QStringLiteral("On screen"));
    const Task elsewhere = addTask(otherList, QStringLiteral("Elsewhere"));
    state->selectList(shownList);
    // The shown list's card must be on screen before completing, since fades only start for shown
    // cards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsCardOf(root, onScreen.id); }, 5000));
    ASSERT_FALSE(showsCardOf(root, elsewhere.id));
    QStringList faded;
    // Records every id whose fade changes, for the checks at the end.
    QObject::connect(&state->entryFades(), &EntryFades::fadeChanged, root, [&](const QString& id) { faded << id; });

    // The item in the other list goes first, so its completion cannot rely on the shown card's
    // fade.
    for (const Task& task : {elsewhere, onScreen}) {
        QPointer<BottomSheet> sheet = openStored(task);
        answers.queue(QStringLiteral("Complete"));
        find<QToolButton>("editorComplete")->click();
        waitClosed(sheet);
        EXPECT_TRUE(runTask(db().getTaskById(task.id))->dateTimeCompleted.has_value()) << task.title.toStdString();
    }
    // Both items end up completed in the store, but only the shown card's id faded.
    EXPECT_FALSE(faded.contains(elsewhere.id)) << "no card on screen: written without waiting for a fade";
    EXPECT_TRUE(faded.contains(onScreen.id));
}

TEST_F(EditorSheetsActions, DeletingAPlainItemAfterItsQuestionRemovesItAndCloses)
{
    const TaskList todo = addList(QStringLiteral("todo"));
    const Task task = addTask(todo, QStringLiteral("Call Ann"));
    QPointer<BottomSheet> sheet = openStored(task);
    answers.queue(QStringLiteral("Delete"));

    find<QToolButton>("editorDelete")->click();
    waitClosed(sheet);
    ASSERT_EQ(answers.asked().size(), 1u);
    // Deleting a plain item asks "Delete task?" once.
    EXPECT_EQ(answers.asked()[0].title, "Delete task?");
    EXPECT_FALSE(runTask(db().getTaskById(task.id)).has_value());
}

struct MemberCase {
    const char* name;
    const char* button;
    // Answers in the order questions come; for Complete the first question is the confirmation and
    // the second asks the scope.
    std::vector<const char*> labels;
    bool closes;
    // What is left under the member's id: nothing, an open member, or a completed stand-alone task.
    enum class Left { nothing, openMember, completedAlone } left;
};

class EditorSheetsSeriesMember : public EditorSheetsActions, public ::testing::WithParamInterface<MemberCase> {};

TEST_P(EditorSheetsSeriesMember, TheScopeAnswerDecidesWhetherTheEditorStaysWithItsEdits)
{
    const MemberCase& c = GetParam();
    const TaskList todo = addList(QStringLiteral("todo"));
    const QString seriesId = addDailySeries();
    const Task member = addTask(todo, QStringLiteral("Daily"), seriesId);
    QPointer<BottomSheet> sheet = openStored(member);
    // Unsaved edits must survive when an answer cancels the action.
    typeTitle(QStringLiteral("Daily, edited"));
    for (const char* label : c.labels)
        answers.queue(QString::fromUtf8(label));

    find<QToolButton>(c.button)->click();
    if (c.closes) {
        waitClosed(sheet);
    } else {
        // When the sheet stays open, the wait is for the form to finish its operation.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form()->isBusy(); }, 5000));
        EXPECT_TRUE(sheet && sheet->isOpen());
        EXPECT_EQ(find<QLineEdit>("editorTitle")->text(), "Daily, edited");
        EXPECT_TRUE(form()->hasChanges());
        // The button is enabled again, so the action can be retried.
        EXPECT_TRUE(find<QToolButton>(c.button)->isEnabled());
    }
    EXPECT_EQ(answers.asked().size(), c.labels.size());

    const std::optional<Task> stored = runTask(db().getTaskById(member.id));
    switch (c.left) {
    case MemberCase::Left::nothing:
        EXPECT_FALSE(stored.has_value());
        break;
    case MemberCase::Left::openMember:
        ASSERT_TRUE(stored.has_value());
        // Cancelled: the stored member equals the original, so nothing was written.
        EXPECT_EQ(*stored, member) << "nothing written";
        break;
    case MemberCase::Left::completedAlone:
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(stored->dateTimeCompleted.has_value());
        // "Just this one" on Complete leaves the member completed, out of its series, with the
        // edited title.
        EXPECT_FALSE(stored->seriesId.has_value());
        EXPECT_EQ(stored->title, "Daily, edited");
        break;
    }
    const RepeatSeries series = getSeriesById(db().core(), seriesId);
    // The member's day is excepted in the series exactly when the member left it, by completion or
    // by deletion.
    EXPECT_EQ(series.repeatExceptionsJson == "[]", c.left == MemberCase::Left::openMember)
        << "the member's day is excepted exactly when it left the series";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EditorSheetsSeriesMember,
    ::testing::Values(
        MemberCase{"completeCancelled", "editorComplete", {"Complete", "Cancel"}, false, MemberCase::Left::openMember},
        MemberCase{"completeJustThisOne",
                   "editorComplete",
                   {"Complete", "Just this one"},
                   true,
                   MemberCase::Left::completedAlone},
        MemberCase{"deleteCancelled", "editorDelete", {"Cancel"}, false, MemberCase::Left::openMember},
        MemberCase{"deleteJustThisOne", "editorDelete", {"Delete just this one"}, true, MemberCase::Left::nothing}),
    [](const ::testing::TestParamInfo<MemberCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The stored-item editor's Save, Move and Re-alive, with "now" fixed on Monday 16 June 2025, 12:00 local.
class StoredItemEditorTest : public EditorSheetsActions {
protected:
    void SetUp() override
    {
        EditorSheetsActions::SetUp();
        runTask(SettingsManager::saveMoveAnimation(QStringLiteral("None")));
        // Monday 16 June 2025 at 12:00 local, so the fixed June dates below are in the future.
        const QDateTime now = localDateTime(QDate(2025, 6, 16), QTime(12, 0));
        Clock::setNowFunction([now] { return now; });
    }
    void TearDown() override
    {
        // Custom pickers are removed and the clock reset before the base teardown.
        TaskEditorPickers::install({});
        Clock::reset();
        EditorSheetsActions::TearDown();
    }

    // A local time in June 2025: at(18, 9) is 18 June at 09:00.
    static QDateTime at(int day, int hour) { return localDateTime(QDate(2025, 6, day), QTime(hour, 0)); }
    Task storeTask(const TaskList& list, const QString& title, const QDateTime& deadline,
                   std::optional<QString> seriesId = std::nullopt)
    {
        // addTask picks a deadline relative to now, so the wanted deadline is written over it and
        // the row read back.
        Task task = addTask(list, title, std::move(seriesId));
        task.deadlineUtc = deadline;
        runTask(db().updateTask(task));
        return *runTask(db().getTaskById(task.id));
    }
    void press(const char* button)
    {
        auto* b = find<QToolButton>(button);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << button;
        b->click();
    }
    // Waits for the answer to the question and the operation's end.
    bool waitAnswered(size_t questions)
    {
        // The form must still exist, so this is for questions that leave the sheet open.
        return QTest::qWaitFor([&] { return answers.asked().size() >= questions && form() && !form()->isBusy(); },
                               5000);
    }
    std::vector<QString> titlesAsked() const
    {
        std::vector<QString> titles;
        for (const PromptRequest& request : answers.asked())
            titles.push_back(request.title);
        return titles;
    }
};

TEST_F(StoredItemEditorTest, AReopenedDraftOfASeriesMemberIsComparedWithTheStoredRow)
{
    // Stored at 09:00; the draft saved before the restart moved it to 10:00 on the same day.
    const TaskList todo = addList(QStringLiteral("todo"));
    const QString series = addDailySeries();
    // A series member stored at 09:00 on 18 June.
    const Task member = storeTask(todo, QStringLiteral("Daily"), at(18, 9), series);
    TaskEditorData draft = TaskEditorData::fromDbTask(member);
    draft.recurrenceJson = kDaily;
    draft.deadlineUtc = at(18, 10);
    QPointer<BottomSheet> sheet = reopenStoredItemEditor(*state, key(), Occurrence::fromTask(member), draft);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form() && form()->isVisible(); }, 3000));

    // "Cancel": the form shows the stored time again and stays open; nothing is written.
    answers.queue(QStringLiteral("Cancel"));
    press("editorSave");
    // Moving a member's deadline asks "Deadline changed" first.
    ASSERT_TRUE(waitAnswered(1));
    EXPECT_EQ(titlesAsked(), std::vector<QString>{QStringLiteral("Deadline changed")});
    // "Cancel" puts back the stored deadline and keeps the sheet open.
    EXPECT_EQ(form()->workingCopy().deadlineUtc, member.deadlineUtc);
    EXPECT_FALSE(sheet.isNull());
    EXPECT_EQ(runTask(db().getTaskById(member.id)), member);

    // "Just this one." excepts the stored day and stores the item on its own.
    answers.queue(QStringLiteral("Just this one."));
    // The draft's 10:00 is put back, so the next save asks again.
    form()->revertDeadlineTo(at(18, 10));
    press("editorSave");
    waitClosed(sheet);
    const Task saved = *runTask(db().getTaskById(member.id));
    EXPECT_FALSE(saved.seriesId);
    EXPECT_EQ(saved.deadlineUtc, at(18, 10));
    // "Just this one." detaches the item at 10:00 and excepts 18 June in the series.
    EXPECT_EQ(decodeExceptions(getSeriesById(db().core(), series).repeatExceptionsJson),
              std::set<qint64>{epochDayFromLocalDate(QDate(2025, 6, 18))});
}

TEST_F(StoredItemEditorTest, ACancelledDeadlineQuestionPutsTheWholeFormBackAndALaterSaveWritesNoneOfIt)
{
    // A member at 09:00 with an alarm an hour before, moved to an all-day deadline on the next day: the
    // pick empties the alarms and anchors the repeat to the new day.
    const TaskList todo = addList(QStringLiteral("todo"));
    const QString series = addDailySeries();
    Task member = storeTask(todo, QStringLiteral("Daily"), at(18, 9), series);
    // One alarm 3600 seconds, an hour, before the deadline.
    member.alertOffsets = serializeOffsets({std::chrono::seconds(3600)});
    runTask(db().updateTask(member));
    member = *runTask(db().getTaskById(member.id));
    TaskEditorPickers pickers;
    // The picker answers at once with an all-day deadline on 19 June.
    pickers.pickDeadline = [](DeadlinePickerStart) -> QCoro::Task<std::optional<DeadlinePick>> {
        co_return DeadlinePick{localDateTime(QDate(2025, 6, 19), QTime(0, 0)), true};
    };
    TaskEditorPickers::install(pickers);
    QPointer<BottomSheet> sheet = openStored(member);
    const TaskEditorData opened = form()->workingCopy();
    const QString repeatShown = find<QLabel>("editorRepeatText")->text();
    // Clicking the deadline row runs the installed picker.
    emit find<EditorRowText>("editorDeadlineText")->clicked();
    ASSERT_TRUE(form()->workingCopy().isAllDay);
    ASSERT_TRUE(form()->workingCopy().alertOffsets.isEmpty());
    // The pick cleared the alarms and changed the repeat text.
    ASSERT_NE(find<QLabel>("editorRepeatText")->text(), repeatShown);

    answers.queue(QStringLiteral("Cancel"));
    press("editorSave");
    ASSERT_TRUE(waitAnswered(1));
    EXPECT_EQ(titlesAsked(), std::vector<QString>{QStringLiteral("Deadline changed")});
    // After Cancel the whole working copy equals the opened one, alarms and all-day flag included.
    EXPECT_EQ(form()->workingCopy(), opened) << "every field the pick changed is back";
    EXPECT_EQ(find<QLabel>("editorRepeatText")->text(), repeatShown);
    EXPECT_FALSE(form()->hasChanges()) << "so Close and Escape do not ask about unsaved changes";
    // With no changes left, Save is disabled again.
    EXPECT_FALSE(find<QToolButton>("editorSave")->isEnabled());

    // A later edit saved for the whole series writes the template with the stored all-day flag and alarms.
    typeTitle(QStringLiteral("Daily, edited"));
    answers.queue(QStringLiteral("Entire series."));
    press("editorSave");
    waitClosed(sheet);
    // The title-only edit asks the series scope question, answered for the whole series.
    EXPECT_EQ(titlesAsked().back(), "Edit repeat task");
    const RepeatSeries written = getSeriesById(db().core(), series);
    const SeriesTemplate templ = SeriesTemplate::decode(written.templateJson);
    EXPECT_EQ(templ.title, "Daily, edited");
    // The template keeps the stored timed deadline and alarm, not the cancelled pick.
    EXPECT_FALSE(templ.isAllDay);
    EXPECT_EQ(templ.alertOffsets, member.alertOffsets);
    // The rule is unchanged, so the cancelled pick's new anchor was not written.
    EXPECT_EQ(written.repeatRule, kDaily) << "the anchor did not move";
}

TEST_F(StoredItemEditorTest, SavingAPlainEditUpdatesTheItemAndCloses)
{
    const TaskList todo = addList(QStringLiteral("todo"));
    const Task task = storeTask(todo, QStringLiteral("Call Ann"), at(20, 9));
    QPointer<BottomSheet> sheet = openStored(task);
    // Save stays disabled until something changes.
    EXPECT_FALSE(find<QToolButton>("editorSave")->isEnabled()) << "nothing changed yet";
    typeTitle(QStringLiteral("Call Ann back"));

    press("editorSave");
    waitClosed(sheet);
    EXPECT_EQ(runTask(db().getTaskById(task.id))->title, QStringLiteral("Call Ann back"));
    // A plain item's save asks no question.
    EXPECT_TRUE(answers.asked().empty());
}

struct EditorMoveCase {
    const char* name;
    bool seriesMember;
    std::vector<const char*> answers;
    // Question titles in the order asked.
    std::vector<QString> asked;
    bool closes;
    bool moved;
};

class StoredItemEditorMoves : public StoredItemEditorTest, public ::testing::WithParamInterface<EditorMoveCase> {};

TEST_P(StoredItemEditorMoves, MovesTheStoredItemAndClosesOnlyWhenMoved)
{
    const EditorMoveCase& c = GetParam();
    // All existing lists are deleted, so the move question offers only the two lists added below.
    for (const TaskList& list : state->lists())
        runTask(db().deleteTaskList(list.id));
    const TaskList home = addList(QStringLiteral("todo"));
    const TaskList memos = addList(QStringLiteral("memo"));
    // Waits until the state sees exactly the two new lists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->lists().size() == 2; }, 5000));
    const Task task = storeTask(home, QStringLiteral("Errand"), at(20, 9),
                                c.seriesMember ? std::optional<QString>(addDailySeries()) : std::nullopt);
    QPointer<BottomSheet> sheet = openStored(task);
    typeTitle(QStringLiteral("Errand, edited")); // unsaved edits are not part of the move
    for (const char* answer : c.answers)
        answers.queue(QString::fromUtf8(answer));

    press("editorMove");
    if (c.closes)
        waitClosed(sheet);
    else
        ASSERT_TRUE(waitAnswered(c.asked.size()));

    EXPECT_EQ(titlesAsked(), c.asked);
    // The sheet closes only when the item moved.
    EXPECT_EQ(sheet.isNull(), c.closes);
    const Task after = *runTask(db().getTaskById(task.id));
    // A moved item takes the memo list and the memo type; otherwise both stay as they were.
    EXPECT_EQ(after.listId, c.moved ? memos.id : home.id);
    EXPECT_EQ(after.type, c.moved ? QStringLiteral("memo") : QStringLiteral("task"));
    // The title typed before the move is not stored.
    EXPECT_EQ(after.title, QStringLiteral("Errand"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredItemEditorMoves,
    ::testing::Values(EditorMoveCase{"IntoAMemoListOnceConfirmed",
                                     false,
                                     {"memo list", "Confirm"},
                                     {QStringLiteral("Move to list"), QStringLiteral("Some details will be lost")},
                                     true,
                                     true},
                      EditorMoveCase{"LossNotConfirmed",
                                     false,
                                     {"memo list", "Cancel"},
                                     {QStringLiteral("Move to list"), QStringLiteral("Some details will be lost")},
                                     false,
                                     false},
                      EditorMoveCase{"NoListPicked", false, {"Cancel"}, {QStringLiteral("Move to list")}, false, false},
                      EditorMoveCase{
                          "ASeriesMemberIsRefused", true, {"OK"}, {QStringLiteral("Cannot move")}, false, false}),
    [](const ::testing::TestParamInfo<EditorMoveCase>& info) { return std::string(info.param.name); });

TEST_F(StoredItemEditorTest, ReAliveBringsADoneItemBackAndCloses)
{
    const TaskList todo = addList(QStringLiteral("todo"));
    Task task = storeTask(todo, QStringLiteral("Done once"), at(10, 9));
    // The item is stored as completed on 10 June.
    task.dateTimeCompleted = at(10, 11);
    runTask(db().updateTask(task));
    QPointer<BottomSheet> sheet = openStored(task);
    // A completed item offers no Move.
    EXPECT_FALSE(find<QToolButton>("editorMove")->isVisible()) << "a done item is not moved";

    press("editorRealive");
    waitClosed(sheet);
    // Re-alive clears the completion time and closes the sheet.
    EXPECT_FALSE(runTask(db().getTaskById(task.id))->dateTimeCompleted);
}

} // namespace
