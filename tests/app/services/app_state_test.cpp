/*
 * Exercises AppState over a real store in a temporary folder: choosing a list at start, following
 * store edits through the lists subscription, remembering list order and the last-used list,
 * saving and restoring the editor draft, and turning background sync results and errors into
 * dialogs or snack bars, some at most once an hour. Each fixture builds the state with makeState
 * after SetUp has reset settings and credentials and installed the dialog and snack-bar sinks, and
 * most cases call bootstrap first. Cases that depend on time pin the clock with setNow.
 * Asynchronous effects are awaited with QTest::qWaitFor for up to five seconds. The last group
 * drives pause, resume and exit through the root view and a TestHost, including settings writes
 * that fail.
 */
#include "app/widgets/kit_test_window.h"
#include "database/app_database.h"
#include "domain/clock.h"
#include "domain/series_template.h"
#include "domain/time_format.h"
#include "operations/app_connection.h"
#include "presentation/editor_key.h"
#include "screens/root_view.h"
#include "services/app_lifecycle.h"
#include "services/app_state.h"
#include "services/net/auth_api_exception.h"
#include "services/seams/app_dialogs.h"
#include "services/seams/app_snack_bar.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "services/sync/sync_outcome.h"
#include "services/sync/sync_scheduler.h"
#include "support/label_prompter.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/test_host.h"
#include "widgets/app_messages.h"
#include "widgets/kit/app_dialog.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/snack_bar_host.h"
#include "widgets/window_dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace {

QDateTime utcAt(int hour, int minute)
{
    // Every call lands on the same fixed day in UTC, so times built here differ only by hour and
    // minute, and the hourly limits below can be traced as plain minute gaps.
    return QDateTime(QDate(2025, 3, 10), QTime(hour, minute), QTimeZone::utc());
}

TaskEditorData sampleDraft()
{
    // Every field is set so that saving and restoring must carry each one. The empty second alert
    // offset must survive the round trip for the equality check in the draft case to hold.
    TaskEditorData draft;
    draft.listId = QStringLiteral("list-1");
    draft.type = QStringLiteral("task");
    draft.sortOrder = 7;
    draft.title = QStringLiteral("Buy milk");
    draft.note = QStringLiteral("Two litres");
    draft.timeToComplete = 900;
    draft.deadlineUtc = utcAt(14, 30);
    draft.alertOffsets = {Duration(600), std::nullopt};
    return draft;
}

// The application state over a store in a temporary folder, with the app-wide navigator and snack-bar
// host on a shown window; every snack bar shown is recorded.
class AppStateTest : public KitWindowTest {
protected:
    void SetUp() override
    {
        // Settings and credentials are reset before the window fixture starts, so nothing stored
        // by an earlier case leaks into this one.
        SettingsManager::reset();
        CredentialStore::reset();
        ASSERT_TRUE(m_dir.isValid());
        KitWindowTest::SetUp();
        AppDialogs::install(&dialogs);
        installAppSnackBarSink();
    }

    void TearDown() override
    {
        // The state is destroyed first, while the window, the installed dialogs and the snack-bar
        // sink still exist.
        state.reset();
        KitWindowTest::TearDown();
        AppDialogs::install(nullptr);
        AppSnackBar::install({});
        // Undoes any clock pinned by setNow and puts the time format back to 24-hour, so later
        // cases start from the same defaults.
        Clock::reset();
        TimeFormat::set(QStringLiteral("24HR"));
        SettingsManager::reset();
        CredentialStore::reset();
    }

    AppState& makeState()
    {
        // Each call opens the same database file in the temporary folder. If a state already
        // exists, the new one is built before the old one is released, so a case that wants a
        // clean second run resets the old state first.
        state = std::make_unique<AppState>(
            std::make_unique<AppDatabase>(openAppConnection(m_dir.filePath(QStringLiteral("support")), QString())));
        return *state;
    }
    AppDatabase& db() { return state->database(); }
    std::vector<TaskList> storedLists() { return runTask(db().getAllTaskLists()); }

    // Waits for the next change notice after `action`.
    template <class F>
    void changeAndWait(F action, std::function<bool()> until)
    {
        // The `until` check is polled while events are processed, so subscription updates can
        // arrive. An ASSERT failure inside this helper only leaves the helper, and the calling
        // case goes on.
        action();
        ASSERT_TRUE(QTest::qWaitFor(until, 5000));
    }

    QStringList openDialogTitles() const
    {
        QStringList titles;
        // Only visible dialogs count. Each one is expected to carry a QLabel named dialogTitle.
        for (AppDialog* dialog : window->findChildren<AppDialog*>()) {
            if (dialog->isVisible())
                titles << dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text();
        }
        return titles;
    }
    QString openDialogText(const QString& title) const
    {
        for (AppDialog* dialog : window->findChildren<AppDialog*>()) {
            // Returns the text of the first visible dialog with that title, or an empty string
            // when none is open.
            if (dialog->isVisible() && dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text() == title)
                return dialog->findChild<QLabel*>(QStringLiteral("dialogText"))->text();
        }
        return {};
    }

    static void setNow(const QDateTime& now)
    {
        // The captured time is returned on every call, so the clock stands still until the next
        // setNow or until TearDown resets it.
        Clock::setNowFunction([now] { return now; });
    }

    TestHost host;
    WindowDialogs dialogs;
    QTemporaryDir m_dir;
    std::unique_ptr<AppState> state;
};

// --- bootstrap -------------------------------------------------------------------------------------

enum class LastUsed { none, secondList, unknownId };
// What the selection should be after bootstrap: the first list in the user's order, the second
// stored list, or nothing because the store is empty.
enum class Expect { firstInUserOrder, secondList, nothing };

struct BootstrapCase {
    const char* name;
    LastUsed lastUsed;
    // In the saved order the third stored list comes before the first one, and the second is left
    // out.
    bool savedOrder; // the user's order puts the store's last list first
    // When set, all data is deleted before bootstrap, whatever the last-used setting says.
    bool noLists;
    Expect expected;
};

class Bootstrap : public AppStateTest, public ::testing::WithParamInterface<BootstrapCase> {};

TEST_P(Bootstrap, SelectsTheLastUsedListOrTheFirstOrNone)
{
    const BootstrapCase& c = GetParam();
    makeState();
    std::vector<TaskList> lists = storedLists(); // the first query creates the three first lists
    ASSERT_EQ(lists.size(), 3u);
    if (c.savedOrder)
        runTask(SettingsManager::setListOrder({lists[2].id, lists[0].id}));
    if (c.lastUsed == LastUsed::secondList)
        runTask(SettingsManager::saveLastUsedListId(lists[1].id));
    if (c.lastUsed == LastUsed::unknownId)
        runTask(SettingsManager::saveLastUsedListId(QStringLiteral("deleted-long-ago")));
    if (c.noLists)
        runTask(db().deleteAllData());

    QSignalSpy changed(state.get(), &AppState::changed);
    runTask(state->bootstrap());

    // Bootstrap must send at least one change notice. How many it sends is not fixed here.
    EXPECT_GE(changed.size(), 1);
    // Worked example: with savedOrder the order is {third, first}, so the third stored list leads;
    // without it the store's first list leads.
    const QString firstInOrder = c.savedOrder ? lists[2].id : lists[0].id;
    switch (c.expected) {
    case Expect::firstInUserOrder:
        ASSERT_TRUE(state->selectedList());
        EXPECT_EQ(state->selectedList()->id, firstInOrder);
        break;
    case Expect::secondList:
        ASSERT_TRUE(state->selectedList());
        EXPECT_EQ(state->selectedList()->id, lists[1].id);
        break;
    case Expect::nothing:
        EXPECT_FALSE(state->selectedList());
        EXPECT_TRUE(state->lists().empty());
        return;
    }
    // Reached only when a list is selected. All three lists remain, and the user's order decides
    // which one is first.
    ASSERT_EQ(state->lists().size(), 3u);
    EXPECT_EQ(state->lists().front().id, firstInOrder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Bootstrap,
    ::testing::Values(BootstrapCase{"LastUsedList", LastUsed::secondList, true, false, Expect::secondList},
                      BootstrapCase{"NoLastUsedTakesTheFirst", LastUsed::none, false, false, Expect::firstInUserOrder},
                      BootstrapCase{"NoLastUsedTakesTheFirstInTheUsersOrder", LastUsed::none, true, false,
                                    Expect::firstInUserOrder},
                      BootstrapCase{"UnknownLastUsedTakesTheFirstInTheUsersOrder", LastUsed::unknownId, true, false,
                                    Expect::firstInUserOrder},
                      BootstrapCase{"NoListsSelectsNone", LastUsed::secondList, false, true, Expect::nothing}),
    [](const ::testing::TestParamInfo<BootstrapCase>& info) { return std::string(info.param.name); });

TEST_F(AppStateTest, BootstrapTombstonesSeriesOfListsDeletedElsewhere)
{
    makeState();
    // As a sync leaves it: the list arrived as a tombstone, its series still live.
    TaskListsCompanion gone;
    gone.title = QStringLiteral("Garden");
    gone.type = QStringLiteral("todo");
    // The list is stored already deleted, but the series below still points at it through the
    // template's listId.
    gone.deleted = true;
    const QString goneId = runTask(db().insertTaskList(gone));
    RepeatSeriessCompanion series;
    series.repeatRule = QStringLiteral("{}");
    series.timeZone = QStringLiteral("America/New_York");
    series.deadlineTODMinutesLocal = 540;
    series.repeatExceptionsJson = QStringLiteral("[]");
    SeriesTemplate plants;
    plants.listId = goneId;
    plants.title = QStringLiteral("Water plants");
    series.templateJson = plants.encode();
    runTask(db().insertSeries(series));
    ASSERT_EQ(runTask(db().getAllSeriess()).size(), 1u);

    runTask(state->bootstrap());

    // After bootstrap no live series refers to the deleted list. The deleted list itself is not
    // among the three lists shown.
    EXPECT_TRUE(runTask(db().getAllSeriess()).empty());
    EXPECT_EQ(state->lists().size(), 3u);
}

// --- the lists subscription -------------------------------------------------------------------------

class ListsSubscription : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        makeState();
        // Every case in this group starts from the three first lists, with the first one selected.
        runTask(state->bootstrap());
        ASSERT_EQ(state->lists().size(), 3u);
        ASSERT_EQ(state->selectedList()->id, state->lists()[0].id);
    }

    void rename(TaskList list, const QString& title)
    {
        // The list is taken by value, so only the stored row changes. The state learns of it only
        // through its subscription.
        list.title = title;
        runTask(db().updateTaskList(list));
    }
};

TEST_F(ListsSubscription, RenamingTheSelectedListShowsItsNewTitle)
{
    const TaskList selected = *state->selectedList();
    changeAndWait([&] { rename(selected, QStringLiteral("Groceries")); },
                  [&] { return state->selectedList()->title == QStringLiteral("Groceries"); });
    EXPECT_EQ(state->selectedList()->id, selected.id);
    EXPECT_EQ(state->lists()[0].title, QStringLiteral("Groceries"));
}

TEST_F(ListsSubscription, RenamingAnotherListKeepsTheSelection)
{
    const TaskList selected = *state->selectedList();
    changeAndWait([&] { rename(state->lists()[1], QStringLiteral("Someday")); },
                  [&] { return state->lists()[1].title == QStringLiteral("Someday"); });
    // Renaming a list that is not selected must not move the selection to another list.
    EXPECT_EQ(*state->selectedList(), selected);
}

TEST_F(ListsSubscription, DeletingTheSelectedListSelectsTheFirstWithoutRememberingIt)
{
    const std::vector<TaskList> before = state->lists();
    // With the order reversed, the first list in the user's order is the third stored list. That
    // list becomes the selection once the selected second list is deleted.
    runTask(state->setListOrder({before[2].id, before[1].id, before[0].id}));
    state->selectList(before[1]);
    changeAndWait([&] { runTask(db().deleteTaskList(before[1].id)); }, [&] { return state->lists().size() == 2; });
    ASSERT_TRUE(state->selectedList());
    EXPECT_EQ(state->selectedList()->id, before[2].id);
    // The fallback selection is not written back: the stored last-used id still names the deleted
    // list.
    EXPECT_EQ(runTask(SettingsManager::getLastUsedListId()), before[1].id);
}

TEST_F(ListsSubscription, ANewListIsSelectedWhenThereWasNone)
{
    // Leaves the store with no live lists and no selection, so the next inserted list is the only
    // candidate.
    runTask(state->deleteDatabaseContent());
    ASSERT_FALSE(state->selectedList());
    QString id;
    changeAndWait(
        [&] {
            TaskListsCompanion list;
            list.title = QStringLiteral("Fresh start");
            list.type = QStringLiteral("todo");
            id = runTask(db().insertTaskList(list));
        },
        [&] { return state->selectedList().has_value(); });
    // The subscription selects the newly inserted list when nothing was selected before.
    EXPECT_EQ(state->selectedList()->id, id);
}

// --- list operations ---------------------------------------------------------------------------------

TEST_F(AppStateTest, SelectingAndOrderingListsAreRemembered)
{
    makeState();
    runTask(state->bootstrap());
    const std::vector<TaskList> lists = state->lists();

    state->selectList(lists[2]);
    EXPECT_EQ(state->selectedList()->id, lists[2].id);
    // Only two of the three ids are given. The list left out follows them, so the result is
    // [second, third, first].
    runTask(state->setListOrder({lists[1].id, lists[2].id}));
    EXPECT_EQ(state->lists()[0].id, lists[1].id);
    EXPECT_EQ(state->lists()[1].id, lists[2].id);
    EXPECT_EQ(state->lists()[2].id, lists[0].id);

    // The read-backs follow a settings reset, so they check what was kept rather than what the
    // state holds.
    SettingsManager::reset();
    EXPECT_EQ(runTask(SettingsManager::getLastUsedListId()), lists[2].id);
    EXPECT_EQ(runTask(SettingsManager::getListOrder()), (QStringList{lists[1].id, lists[2].id}));

    state->unsetList();
    EXPECT_FALSE(state->selectedList());
    // Clearing the selection removes the last-used key from the host's settings asynchronously, so
    // the check polls for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.settings().contains(QStringLiteral("lastUsedListId")); }, 5000));
}

TEST_F(AppStateTest, DeletingAllContentTombstonesEveryRowAndResettingMakesTheFirstListsAgain)
{
    makeState();
    runTask(state->bootstrap());
    runTask(state->deleteDatabaseContent());
    EXPECT_TRUE(state->lists().empty());
    EXPECT_FALSE(state->selectedList());
    EXPECT_EQ(runTask(db().liveRowCount()), 0);
    // Six rows are deleted: the three first lists and the three welcome items that bootstrap
    // creates.
    EXPECT_EQ(runTask(db().countUnsentChanges()).deleted, 6) << "every tombstone is sent at the next sync";

    runTask(state->resetDatabase());
    // Resetting recreates the first lists and selects one; both show up asynchronously.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->lists().size() == 3 && state->selectedList(); }, 5000));
    EXPECT_EQ(runTask(db().liveRowCount()), 6);
}

TEST_F(AppStateTest, TimeFormatAndAdminModeNotify)
{
    makeState();
    QSignalSpy changed(state.get(), &AppState::changed);
    state->setTimeFormat(QStringLiteral("12HR"));
    EXPECT_FALSE(TimeFormat::is24Hour());
    state->setAdminMode(true);
    state->toggleAdminMode();
    EXPECT_FALSE(state->adminMode());
    // One change notice each for the time format, turning admin mode on, and toggling it back off.
    EXPECT_EQ(changed.size(), 3);
    EXPECT_FALSE(host.settings().contains(QStringLiteral("adminMode"))) << "the state does not store the setting";
}

// --- the editor draft ---------------------------------------------------------------------------------

class Draft : public AppStateTest, public ::testing::WithParamInterface<std::optional<QString>> {};

TEST_P(Draft, IsSavedAndRestoredAtTheNextStart)
{
    const std::optional<QString> taskId = GetParam();
    makeState();
    // The task id is the parameter: a stored item's id, or none for an item not yet saved.
    state->editorIsOpenNotify(taskId);
    runTask(state->persistUiState(sampleDraft()));

    // Parsed as ordered_json so the keys keep the order in which they were written.
    const auto saved =
        nlohmann::ordered_json::parse(host.settings().stored(QStringLiteral("appState")).toString().toStdString());
    std::vector<std::string> keys;
    for (const auto& item : saved.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "build", "taskId", "taskEditorData"}));
    EXPECT_EQ(saved["taskEditorData"], sampleDraft().toJson());

    // The next run.
    state.reset();
    SettingsManager::reset();
    makeState();
    runTask(state->restoreUiState());
    ASSERT_TRUE(state->restoredEditorData());
    EXPECT_EQ(*state->restoredEditorData(), sampleDraft());
    EXPECT_EQ(state->editingTaskId(), taskId);

    // Closing the editor clears the restored draft and the editing id, and writes the setting back
    // with a null draft.
    runTask(state->editorIsClosedNotify());
    EXPECT_FALSE(state->restoredEditorData());
    EXPECT_FALSE(state->editingTaskId());
    const auto cleared =
        nlohmann::ordered_json::parse(host.settings().stored(QStringLiteral("appState")).toString().toStdString());
    EXPECT_TRUE(cleared["taskEditorData"].is_null());
}

INSTANTIATE_TEST_SUITE_P(Cases, Draft,
                         ::testing::Values(std::optional<QString>(QStringLiteral("task-1")), std::nullopt),
                         [](const ::testing::TestParamInfo<std::optional<QString>>& info) {
                             // Names the case after whether a task id is given.
                             return std::string(info.param ? "StoredItem" : "NewItem");
                         });

struct BrokenDraftCase {
    const char* name;
    const char* saved;
};

class BrokenDraft : public AppStateTest, public ::testing::WithParamInterface<BrokenDraftCase> {};

TEST_P(BrokenDraft, IsClearedAndNothingIsRestored)
{
    // A malformed value is stored directly under the appState key before the state exists, as if a
    // previous run had written it.
    host.settings().setStored(QStringLiteral("appState"), QString::fromUtf8(GetParam().saved));
    makeState();
    runTask(state->restoreUiState());
    EXPECT_FALSE(state->restoredEditorData());
    EXPECT_FALSE(state->editingTaskId());
    // Any malformed draft removes the whole appState setting instead of leaving it for the next
    // start.
    EXPECT_FALSE(host.settings().contains(QStringLiteral("appState")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenDraft,
    ::testing::Values(BrokenDraftCase{"ListIdNotAText",
                                      R"({"taskId":"t","taskEditorData":{"listId":5,"type":"task","sortOrder":1}})"},
                      BrokenDraftCase{"TypeMissing", R"({"taskId":"t","taskEditorData":{"listId":"l","sortOrder":1}})"},
                      BrokenDraftCase{"DraftNotAnObject", R"({"taskId":"t","taskEditorData":"garbage"})"},
                      BrokenDraftCase{"TaskIdNotAText",
                                      R"({"taskId":12,"taskEditorData":{"listId":"l","type":"task","sortOrder":1}})"}),
    [](const ::testing::TestParamInfo<BrokenDraftCase>& info) { return std::string(info.param.name); });

TEST_F(AppStateTest, ANullDraftRestoresNothingAndLeavesTheSettingAsItIs)
{
    // A well-formed value whose draft and task id are null. It counts as having nothing to
    // restore, not as broken.
    const QString saved = QStringLiteral(R"({"version":"2.1.0","build":"42","taskId":null,"taskEditorData":null})");
    host.settings().setStored(QStringLiteral("appState"), saved);
    makeState();
    runTask(state->restoreUiState());
    EXPECT_FALSE(state->restoredEditorData());
    // Unlike the malformed cases, the stored value is kept exactly as it was.
    EXPECT_EQ(host.settings().stored(QStringLiteral("appState")), engine::Value(saved));
}

// --- background sync results and errors -----------------------------------------------------------------

const QString kSignedOutText = QStringLiteral(
    "This device has been signed out, from another device, by a password reset, or because the account was "
    "deleted. Your lists are still on this device. Sign in again, or create an account, to keep syncing.");

TEST_F(AppStateTest, EverySignedOutErrorShowsTheSignedOutDialog)
{
    makeState();
    state->onBackgroundSyncError(std::make_exception_ptr(AuthApiException(401, QStringLiteral("Unauthorized"))));
    state->onBackgroundSyncError(std::make_exception_ptr(AuthApiException(401, QStringLiteral("Unauthorized"))));
    // Each 401 opens its own Signed out dialog, with no hourly limit, and no snack bar is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialogTitles().size() == 2; }, 5000));
    EXPECT_EQ(openDialogTitles(), (QStringList{"Signed out", "Signed out"}));
    EXPECT_EQ(openDialogText(QStringLiteral("Signed out")), kSignedOutText);
    EXPECT_TRUE(shown.empty());
}

TEST_F(AppStateTest, AConflictIsShownAtMostOnceAnHour)
{
    makeState();
    // Each call reports a 409 conflict. Its message, including the markup, is shown as given.
    const auto conflict = [&] {
        state->onBackgroundSyncError(
            std::make_exception_ptr(AuthApiException(409, QStringLiteral("Sync conflict <b>"))));
    };
    setNow(utcAt(9, 0));
    conflict();
    // Thirty minutes after the first conflict, this one is dropped.
    setNow(utcAt(9, 30));
    conflict();
    setNow(utcAt(10, 1));
    // Sixty-one minutes after the first one shown, this one is shown. Because it is shown, the
    // time from the dropped 09:30 conflict did not restart the hour; otherwise only 31 minutes
    // would have passed.
    conflict();
    EXPECT_EQ(shown, (std::vector<ShownSnackBar>{{"Sync conflict <b>", true}, {"Sync conflict <b>", true}}));
    EXPECT_EQ(state->last409At(), utcAt(10, 1));
}

TEST_F(AppStateTest, AConflictAcrossADaylightSavingChangeCountsRealTime)
{
    // 01:30 and 01:10 local on the night the clocks go back in New York are 40 real minutes apart.
    makeState();
    const auto conflict = [&] {
        state->onBackgroundSyncError(std::make_exception_ptr(AuthApiException(409, QStringLiteral("Conflict"))));
    };
    // The gap is measured between the two UTC instants, 40 minutes, so the second conflict falls
    // inside the hour and is dropped.
    setNow(QDateTime(QDate(2025, 11, 2), QTime(5, 30), QTimeZone::utc()));
    conflict();
    setNow(QDateTime(QDate(2025, 11, 2), QTime(6, 10), QTimeZone::utc()));
    conflict();
    EXPECT_EQ(shown.size(), 1u);
}

struct OtherErrorCase {
    const char* name;
    std::exception_ptr error;
    const char* adminText;
};

class OtherSyncErrors : public AppStateTest, public ::testing::WithParamInterface<OtherErrorCase> {};

TEST_P(OtherSyncErrors, AreShownOnlyInAdminMode)
{
    makeState();
    // With admin mode off, errors other than 401 and 409 show nothing at all.
    state->onBackgroundSyncError(GetParam().error);
    EXPECT_TRUE(shown.empty());
    state->setAdminMode(true);
    state->onBackgroundSyncError(GetParam().error);
    // In admin mode the text is "Sync failed — " followed by the error. An AuthApiException is
    // written as its name, its status in brackets and its message.
    EXPECT_EQ(shown, (std::vector<ShownSnackBar>{{QString::fromUtf8(GetParam().adminText), true}}));
    // None of these errors opens a dialog, in either mode.
    EXPECT_TRUE(openDialogTitles().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OtherSyncErrors,
    ::testing::Values(
        OtherErrorCase{"ServerError",
                       std::make_exception_ptr(AuthApiException(500, QStringLiteral("Sync failed (500)"))),
                       "Sync failed — AuthApiException(500): Sync failed (500)"},
        OtherErrorCase{"Unreachable",
                       std::make_exception_ptr(AuthApiException(0, QStringLiteral("Could not reach the server."))),
                       "Sync failed — AuthApiException(0): Could not reach the server."},
        OtherErrorCase{"AnyOtherFailure", std::make_exception_ptr(std::runtime_error("disk I/O error")),
                       "Sync failed — disk I/O error"}),
    [](const ::testing::TestParamInfo<OtherErrorCase>& info) { return std::string(info.param.name); });

TEST_F(AppStateTest, AFullAccountShowsTheDialogHourlyAndSnackBarsAfterLocalChangesMeanwhile)
{
    makeState();
    runTask(state->bootstrap()); // three lists and three welcome items: 6 live rows
    SyncOutcome full;
    full.limitReached = true;
    // The row limit of 500 is the figure quoted as the sync maximum in the dialog and the snack
    // bar.
    full.rowLimit = 500;

    setNow(utcAt(9, 0));
    state->onBackgroundSyncResult(full, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialogTitles().size() == 1; }, 5000));
    EXPECT_EQ(openDialogTitles(), QStringList{"This account is full"});
    // "On this device: 6" is the live row count left by bootstrap.
    EXPECT_EQ(openDialogText(QStringLiteral("This account is full")),
              QStringLiteral("It has reached its limit of 500 items, so anything new is staying on this device only "
                             "— nothing is lost, but it is not syncing.\n\nSync maximum: 500. On this device: 6.\n\n"
                             "To free space, delete items you no longer need, or use \"Remove old tasks\" in Settings "
                             "to clear out old completed ones."));

    setNow(utcAt(9, 10));
    // Ten minutes after the dialog, a warning with the second argument true gives a snack bar
    // instead of a second dialog.
    runTask(state->warnAccountFull(500, true));
    setNow(utcAt(9, 20));
    // With the second argument false, a warning inside the hour shows nothing.
    runTask(state->warnAccountFull(500, false));
    EXPECT_EQ(shown, (std::vector<ShownSnackBar>{{"Account full: 6 items, max 500. Not syncing.", true}}));
    EXPECT_EQ(openDialogTitles().size(), 1);

    setNow(utcAt(10, 0));
    runTask(state->warnAccountFull(500, false));
    // Exactly sixty minutes after the first dialog, the dialog is shown again, so a full hour is
    // enough.
    EXPECT_EQ(openDialogTitles().size(), 2) << "an hour after the last dialog";
}

TEST_F(AppStateTest, ANoRowLimitSaysItsMaximumInTheDialogAndZeroInTheSnackBar)
{
    makeState();
    runTask(state->bootstrap());
    setNow(utcAt(9, 0));
    // A limit of 0 is worded as "its maximum" in the dialog.
    runTask(state->warnAccountFull(0, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialogTitles().size() == 1; }, 5000));
    const QString text = openDialogText(QStringLiteral("This account is full"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("It has reached its limit of its maximum items,")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Sync maximum: its maximum. On this device: 6.")));
    // A second warning inside the hour gives the snack bar, where the limit is printed as the
    // plain number 0.
    runTask(state->warnAccountFull(0, true));
    EXPECT_EQ(shown, (std::vector<ShownSnackBar>{{"Account full: 6 items, max 0. Not syncing.", true}}));
}

TEST_F(AppStateTest, ASyncResultShowsReplacedChangesAndInAdminModeItsCounts)
{
    makeState();
    SyncOutcome outcome;
    outcome.pushed = 2;
    outcome.pulledLists = 1;
    outcome.pulledTasks = 4;
    outcome.pulledSeries = 1;
    // Without admin mode and with nothing overwritten, a successful sync is silent.
    state->onBackgroundSyncResult(outcome, true);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(openDialogTitles().isEmpty());

    state->setAdminMode(true);
    outcome.overwritten = {QStringLiteral("Buy milk"), QStringLiteral("a repeat")};
    state->onBackgroundSyncResult(outcome, false);
    // "received 6" is the sum of the pulled lists, tasks and series: 1 + 4 + 1.
    EXPECT_EQ(shown, (std::vector<ShownSnackBar>{{"Synced — sent 2, received 6", false}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialogTitles().size() == 1; }, 5000));
    // A non-empty overwritten list opens a dialog about replaced changes.
    EXPECT_EQ(openDialogTitles(), QStringList{"Some of your changes were replaced"});
}

// --- resync ---------------------------------------------------------------------------------------------

TEST_F(AppStateTest, ResyncSignedOutDeletesNothingAndAsksToSignIn)
{
    makeState();
    runTask(state->bootstrap());
    // Deleting a list leaves a tombstone that has not been sent yet. The checks below show that
    // resync keeps it.
    runTask(db().deleteTaskList(state->lists()[2].id)); // a tombstone waiting to be sent
    runTask(SettingsManager::setSyncCursor(17));
    const qint64 live = runTask(db().liveRowCount());
    const UnsentChanges unsent = runTask(db().countUnsentChanges());
    state->syncScheduler().start();

    // With no saved session, resync stops before changing anything.
    const ResyncResult result = runTask(state->resyncRepair());

    EXPECT_EQ(result.kind, ResyncResult::Kind::notSignedIn);
    EXPECT_EQ(result.snackBarText(), QStringLiteral("Sign in to resync."));
    EXPECT_TRUE(result.isError());
    EXPECT_EQ(runTask(db().liveRowCount()), live);
    EXPECT_EQ(runTask(db().countUnsentChanges()), unsent);
    EXPECT_EQ(runTask(SettingsManager::getSyncCursor()), 17);
    // Two lists remain because of the deletion above, not because of the resync.
    EXPECT_EQ(state->lists().size(), 2u);
    // The scheduler started before the resync is still running afterwards.
    EXPECT_TRUE(state->syncScheduler().isStarted());
}

TEST_F(AppStateTest, ResyncSignedInWipesAndReportsAFailedPull)
{
    makeState();
    runTask(state->bootstrap());
    runTask(SettingsManager::saveSession(QStringLiteral("device-1"), QStringLiteral("Desk"),
                                         QStringLiteral("me@example.com"), QStringLiteral("token")));
    runTask(SettingsManager::setSyncCursor(17));
    state->syncScheduler().start();

    // The local wipe comes before the pull. A failed pull therefore still leaves the store empty
    // and the cursor at zero.
    const ResyncResult result = runTask(state->resyncRepair());

    EXPECT_EQ(result.kind, ResyncResult::Kind::pullFailed);
    EXPECT_TRUE(result.isError());
    EXPECT_NE(result.snackBarText(), QStringLiteral("Resynced from server"));
    EXPECT_EQ(runTask(db().liveRowCount()), 0);
    EXPECT_EQ(runTask(SettingsManager::getSyncCursor()), 0);
    EXPECT_TRUE(state->lists().empty());
    EXPECT_FALSE(state->selectedList());
    // The scheduler is running again after the failed resync.
    EXPECT_TRUE(state->syncScheduler().isStarted());
}

TEST_F(AppStateTest, AScheduledRunThatTheServerSignsOutShowsTheDialogAndClearsTheAccount)
{
    LoopbackServer server;
    makeState();
    runTask(state->bootstrap());
    runTask(SettingsManager::setProdServerUrl(server.url()));
    runTask(SettingsManager::saveSession(QStringLiteral("device-1"), QStringLiteral("Desk"),
                                         QStringLiteral("me@example.com"), QStringLiteral("revoked-token")));
    state->syncScheduler().start();
    // A scheduled run rejected by the server as signed out opens the Signed out dialog once and
    // clears the saved session and account email.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialogTitles().contains(QStringLiteral("Signed out")); }, 5000));
    EXPECT_FALSE(runTask(SettingsManager::isLoggedIn()));
    EXPECT_FALSE(runTask(SettingsManager::getAccountEmail()));
    EXPECT_EQ(openDialogTitles().size(), 1);
    state->syncScheduler().stop();
}

TEST_F(AppStateTest, ScheduledConflictsShowOneSnackBarAnHour)
{
    LoopbackServer server;
    const std::string token = server.createAccount("me@example.com", "pw");
    // Every push fails with a 409. The body's error field is the text expected in the snack bar.
    server.failPath("/v1/sync/push", LoopbackServer::Fault::status(409, R"({"error":"Too many devices at once"})"));
    makeState();
    runTask(state->bootstrap());
    runTask(SettingsManager::setProdServerUrl(server.url()));
    runTask(SettingsManager::saveSession(QStringLiteral("device-1"), QStringLiteral("Desk"),
                                         QStringLiteral("me@example.com"), QString::fromStdString(token)));
    setNow(utcAt(9, 0));
    state->syncScheduler().start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.requests().size() == 1 && !state->syncScheduler().isRunning(); }, 5000));
    setNow(utcAt(9, 30));
    state->syncScheduler().start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.requests().size() == 2 && !state->syncScheduler().isRunning(); }, 5000));
    state->syncScheduler().stop();
    // The second conflict comes thirty minutes after the first and is dropped. A conflict leaves
    // the session in place.
    EXPECT_EQ(shown, (std::vector<ShownSnackBar>{{"Too many devices at once", true}}));
    EXPECT_TRUE(runTask(SettingsManager::isLoggedIn()));
}

// --- pause, resume and exit through the root view ------------------------------------------------------

class TestEditorForm : public QObject, public EditorFormState {
public:
    // Always returns the fixed sample, so the saved draft can be compared with
    // sampleDraft().toJson().
    TaskEditorData getCurrentTaskEditorData() const override { return sampleDraft(); }
};

class RootLifecycle : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        makeState();
        runTask(state->bootstrap());
        lifecycle = std::make_unique<AppLifecycle>();
        // The root view gets the state, the lifecycle and the window as parent. The scheduler is
        // started after it, so pause and exit have a running scheduler to stop.
        root = new TheBrambleworx(state.get(), lifecycle.get(), window.get());
        state->syncScheduler().start();
    }
    void TearDown() override
    {
        // The root view is deleted before the lifecycle and the state it was given, and before its
        // parent window goes away.
        delete root;
        lifecycle.reset();
        AppStateTest::TearDown();
    }

    std::optional<nlohmann::ordered_json> savedDraft()
    {
        const engine::Value saved = host.settings().stored(QStringLiteral("appState"));
        // nullopt when nothing is stored under appState. Otherwise the draft member, which can be
        // JSON null.
        if (!saved.isString())
            return std::nullopt;
        return nlohmann::ordered_json::parse(saved.toString().toStdString())["taskEditorData"];
    }

    std::unique_ptr<AppLifecycle> lifecycle;
    TheBrambleworx* root = nullptr;
    TestEditorForm form;
};

TEST_F(RootLifecycle, APauseWithAnEditorOpenSavesItsDraftAndStopsTheScheduler)
{
    state->editorIsOpenNotify(QStringLiteral("task-9"));
    // Attaching the form through the root's editor key is how the root view reaches the current
    // draft when it saves.
    root->editorKey()->attach(&form, &form);
    host.sendStateChanged(QStringLiteral("paused"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return savedDraft().has_value(); }, 5000));
    EXPECT_EQ(*savedDraft(), sampleDraft().toJson());
    EXPECT_FALSE(state->syncScheduler().isStarted());

    host.sendStateChanged(QStringLiteral("resumed"));
    // Resuming starts the scheduler again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->syncScheduler().isStarted(); }, 5000));
}

TEST_F(RootLifecycle, APauseWithoutAnEditorStoresNothingAndStillStopsTheScheduler)
{
    host.sendStateChanged(QStringLiteral("paused"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->syncScheduler().isStarted(); }, 5000));
    // With no editor attached, a pause writes no appState at all.
    EXPECT_FALSE(host.settings().contains(QStringLiteral("appState")));
}

TEST_F(RootLifecycle, QuittingWithAnEditorOpenSavesItsDraftBeforeAnsweringExit)
{
    // No editorIsOpenNotify call is made here. Having a form attached is enough for exit to save
    // the draft.
    root->editorKey()->attach(&form, &form);
    const engine::Reply reply = runTask(host.requestExit());
    // Exit is answered only after the draft and the window size are saved and the scheduler is
    // stopped.
    EXPECT_EQ(reply.value, engine::Value("exit"));
    ASSERT_TRUE(savedDraft().has_value());
    EXPECT_EQ(*savedDraft(), sampleDraft().toJson());
    EXPECT_TRUE(host.settings().contains(QStringLiteral("windowSize")));
    EXPECT_FALSE(state->syncScheduler().isStarted());
}

struct FailedQuitCase {
    const char* name;
    // The button pressed in the question; empty: closed without one.
    const char* answer;
    int quits;
};

class RootFailedQuit : public RootLifecycle, public ::testing::WithParamInterface<FailedQuitCase> {};

TEST_P(RootFailedQuit, StaysOpenAndAsksNamingTheFileAndTheCause)
{
    LabelPrompter prompter;
    if (*GetParam().answer)
        prompter.queue(GetParam().answer);
    const QString failure =
        QStringLiteral("Settings not saved. Could not write /cfg/settings.json: No space left on device");
    // Every settings call now fails with this message, so exit cannot save and must ask.
    host.settings().failEveryCall(QStringLiteral("write-failed"), failure);

    EXPECT_EQ(runTask(host.requestExit()).value, engine::Value("stay"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.asked().size() == 1; }, 5000));
    // The question starts with the failure text, which names the file and the cause.
    EXPECT_TRUE(prompter.asked()[0].text.startsWith(failure)) << qPrintable(prompter.asked()[0].text);
    // For the zero cases this wait passes at once. The processEvents call then lets any late quit
    // show up before the final count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.lifecycle().quitCount() == GetParam().quits; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(host.lifecycle().quitCount(), GetParam().quits);
}

INSTANTIATE_TEST_SUITE_P(Answers, RootFailedQuit,
                         ::testing::Values(FailedQuitCase{"quitAnyway", "Quit anyway", 1},
                                           FailedQuitCase{"cancel", "Cancel", 0}, FailedQuitCase{"dismissed", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RootLifecycle, QuittingWithADraftTooLargeToSaveStaysOpenAndSaysSo)
{
    LabelPrompter prompter;
    root->editorKey()->attach(&form, &form);
    // A 20-character limit refuses the draft's JSON while the shorter values are still stored.
    host.settings().refuseTextsLongerThan(20);

    EXPECT_EQ(runTask(host.requestExit()).value, engine::Value("stay"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.asked().size() == 1; }, 5000));
    EXPECT_TRUE(prompter.asked()[0].text.startsWith(QStringLiteral("The open editor's draft was not saved")))
        << qPrintable(prompter.asked()[0].text);
    // Only the draft fails. The window size is still written before the question.
    EXPECT_TRUE(host.settings().contains(QStringLiteral("windowSize"))) << "the rest is saved";

    // Once the draft fits, the next quit saves it and exits.
    host.settings().refuseTextsLongerThan(1000000);
    EXPECT_EQ(runTask(host.requestExit()).value, engine::Value("exit"));
    // With the limit raised, the same attached form's draft is saved and exit goes ahead.
    EXPECT_EQ(*savedDraft(), sampleDraft().toJson());
}

TEST_F(RootLifecycle, TheAdminBannerFollowsTheStateAtOnce)
{
    EXPECT_FALSE(root->adminBannerShown());
    state->setAdminMode(true);
    // The banner changes as soon as admin mode does, with no event processing in between.
    EXPECT_TRUE(root->adminBannerShown());
    state->toggleAdminMode();
    EXPECT_FALSE(root->adminBannerShown());
}

} // namespace
