/*
 * Tests the app-wide messages (snack bars, dialogs, the alarm notice) and notification taps
 * against a kit test window that mounts a navigator and a snack bar host. `Started` runs each
 * message's task in the background and reports when it completes, so a test can interact with the
 * dialog in between. Settings and credentials are reset before each test, so the alarm notice's
 * "don't show again" flag starts fresh. The notification tap tests add a real `AppState` on a
 * temporary database and check which list is selected and how deep the navigator is after a tap.
 */
#include "database/app_database.h"
#include "kit_test_window.h"
#include "operations/app_connection.h"
#include "services/app_state.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "support/run_task.h"
#include "support/test_host.h"
#include "widgets/app_messages.h"
#include "widgets/kit/app_dialog.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/snack_bar_host.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs a message to its end in the background; done() says when it has.
class Started {
public:
    // The wrapping coroutine is started immediately. A message that has nothing to show therefore
    // completes before the constructor returns, and `done()` is already true.
    explicit Started(QCoro::Task<void> task)
        : m_done(std::make_shared<bool>(false))
    {
        // The flag is shared with the coroutine rather than owned here, so the coroutine can still
        // set it when the task completes later in the event loop.
        [](QCoro::Task<void> t, std::shared_ptr<bool> done) -> QCoro::Task<void> {
            co_await std::move(t);
            *done = true;
        }(std::move(task), m_done);
    }
    bool done() const { return *m_done; }

private:
    std::shared_ptr<bool> m_done;
};

class AppMessagesTest : public KitWindowTest {
protected:
    void SetUp() override
    {
        // Reset before the base setup so the window is built with default settings and no stored
        // credentials.
        SettingsManager::reset();
        CredentialStore::reset();
        KitWindowTest::SetUp();
    }
    void TearDown() override
    {
        KitWindowTest::TearDown();
        SettingsManager::reset();
    }

    // Returns the first visible `AppDialog` under the window, or null when none is open. Tests
    // poll it while a dialog is still opening.
    AppDialog* openDialog() const
    {
        for (AppDialog* dialog : window->findChildren<AppDialog*>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    static QString textOf(QWidget* dialog, const char* name)
    {
        // Assumes the label exists: a renamed label makes this dereference null.
        return dialog->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    void clickOk(QWidget* dialog)
    {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("dialogOkButton")), Qt::LeftButton);
    }

    TestHost host;
};

TEST_F(AppMessagesTest, ASnackBarReplacesTheCurrentOneAndLastsTwoSeconds)
{
    QSignalSpy hidden(snackBars, &SnackBarHost::hidden);
    showAppSnackBar(QStringLiteral("Saved"));
    EXPECT_FALSE(snackBars->currentIsError());
    QElapsedTimer clock;
    clock.start();
    showAppSnackBar(QStringLiteral("Could not save"), true);
    // Showing a second snack bar hides the first one at once, which the spy records as one
    // `hidden` signal.
    EXPECT_EQ(hidden.size(), 1);
    EXPECT_EQ(snackBars->currentText(), QStringLiteral("Could not save"));
    EXPECT_TRUE(snackBars->currentIsError());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !snackBars->isShowing(); }, 5000));
    // Qt's coarse timers may fire up to 5% early.
    EXPECT_GE(clock.elapsed(), 1800);
}

TEST_F(AppMessagesTest, MessagesDoNothingWhileNothingIsMounted)
{
    // Unmounting the navigator and snack bar host leaves nowhere to show messages. Each one is
    // then dropped, and the waits complete at once instead of hanging.
    AppKeys::install(nullptr, nullptr);
    showAppSnackBar(QStringLiteral("lost"));
    EXPECT_FALSE(snackBars->isShowing());
    Started dialog(showAppDialog(QStringLiteral("Title"), QStringLiteral("Text")));
    Started alarms(defaultCantScheduleAlarmDialog());
    EXPECT_TRUE(dialog.done());
    EXPECT_TRUE(alarms.done());
    EXPECT_EQ(navigator->openDialogCount(), 0);
}

TEST_F(AppMessagesTest, AnAppDialogShowsPlainTextAndCompletesWhenClosed)
{
    Started shown(showAppDialog(QStringLiteral("Signed <i>out</i>"), QStringLiteral("Line <b>one</b>")));
    AppDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(textOf(dialog, "dialogTitle"), QStringLiteral("Signed <i>out</i>"));
    EXPECT_EQ(textOf(dialog, "dialogText"), QStringLiteral("Line <b>one</b>"));
    // Titles and texts are shown as plain text, so markup in them is displayed literally and not
    // rendered.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogText"))->textFormat(), Qt::PlainText);
    EXPECT_FALSE(shown.done());
    clickOk(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.done(); }, 5000));

    // Dismissed counts as closed too.
    Started dismissed(showAppDialog(QStringLiteral("Again"), QStringLiteral("Text")));
    QTest::keyClick(openDialog(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dismissed.done(); }, 5000));
}

TEST_F(AppMessagesTest, ADialogDestroyedUnansweredStillCompletesTheWait)
{
    Started shown(showAppDialog(QStringLiteral("Title"), QStringLiteral("Text")));
    // Deleting the dialog without any answer must still end the wait, or the caller would hang.
    delete openDialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.done(); }, 5000));
}

TEST_F(AppMessagesTest, OverwrittenChangesAreListedOnePerLine)
{
    // An empty list of overwritten changes shows no dialog and completes at once.
    Started none(showOverwrittenDialog({}));
    EXPECT_TRUE(none.done());
    EXPECT_EQ(openDialog(), nullptr);

    Started shown(showOverwrittenDialog({QStringLiteral("Buy milk"), QStringLiteral("a repeat")}));
    AppDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(textOf(dialog, "dialogTitle"), QStringLiteral("Some of your changes were replaced"));
    EXPECT_EQ(textOf(dialog, "dialogText"),
              QStringLiteral("These changes were replaced by newer ones made on another device:\n\n"
                             "  •  Buy milk\n  •  a repeat\n\n"
                             "You may want to note them down and make them again."));
}

TEST_F(AppMessagesTest, TheRepeatNoticeHasItsExactText)
{
    Started shown(showOkDialog());
    AppDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(textOf(dialog, "dialogTitle"), QStringLiteral("Can't edit repeat spec."));
    EXPECT_EQ(textOf(dialog, "dialogText"),
              QStringLiteral("You can\u2019t edit the repeat specification once it's been saved. If you really need "
                             "to, delete this sequence and create another one"));
    clickOk(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.done(); }, 5000));
}

struct AlarmNoticeCase {
    const char* name;
    bool tick;
    // `warnAfter` is the stored setting expected afterwards. It is false whenever the box was
    // ticked, whether the dialog was closed with OK or with Escape.
    bool dismiss; // Escape instead of OK
    bool warnAfter;
};

class AlarmNotice : public AppMessagesTest, public ::testing::WithParamInterface<AlarmNoticeCase> {};

TEST_P(AlarmNotice, IsSilencedOnlyByTheTickedBox)
{
    const AlarmNoticeCase& c = GetParam();
    Started notice(defaultCantScheduleAlarmDialog());
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog() != nullptr; }, 5000));
    AppDialog* dialog = openDialog();
    EXPECT_EQ(textOf(dialog, "dialogTitle"), QStringLiteral("Notifications Not Supported"));
    EXPECT_EQ(textOf(dialog, "dialogText"),
              QStringLiteral("Notifications are not supported on this platform. You can still set the alarm, but it "
                             "won't do anything on this device."));
    auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("dontShowAgainBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Don't show this again"));
    EXPECT_FALSE(box->isChecked());
    if (c.tick)
        box->click();
    if (c.dismiss)
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        clickOk(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice.done(); }, 5000));
    // Only a ticked box turns the warning off. Closing without it leaves the warning on.
    EXPECT_EQ(runTask(SettingsManager::getWarnNoNotifications()), c.warnAfter);

    Started again(defaultCantScheduleAlarmDialog());
    // Waits until the second notice either completes by itself, which happens when silenced, or
    // opens a dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.done() || openDialog() != nullptr; }, 5000));
    EXPECT_EQ(again.done(), !c.warnAfter) << "a silenced notice is not shown again";
}

INSTANTIATE_TEST_SUITE_P(Cases, AlarmNotice,
                         ::testing::Values(AlarmNoticeCase{"TickedAndOk", true, false, false},
                                           AlarmNoticeCase{"TickedAndDismissed", true, true, false},
                                           AlarmNoticeCase{"NotTicked", false, false, true}),
                         [](const ::testing::TestParamInfo<AlarmNoticeCase>& info) {
                             return std::string(info.param.name);
                         });

// --- notification taps -------------------------------------------------------------------------------

class NotificationTap : public AppMessagesTest {
protected:
    void SetUp() override
    {
        AppMessagesTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // A fresh database in a temporary directory, which the bootstrap fills with three lists.
        // The third list is the tap target.
        state = std::make_unique<AppState>(std::make_unique<AppDatabase>(openAppConnection(m_dir.path(), QString())));
        runTask(state->bootstrap());
        ASSERT_EQ(state->lists().size(), 3u);
        target = state->lists()[2];
    }
    void TearDown() override
    {
        state.reset();
        AppMessagesTest::TearDown();
    }

    // Builds the notification payload as JSON with the list id as a string under "listId".
    QString payloadFor(const QString& id) const { return QStringLiteral(R"({"listId":"%1"})").arg(id); }
    // Runs the tap handler to completion before the test checks its effects.
    void tap(std::optional<QString> payload) { runTask(handleNotificationTap(state.get(), std::move(payload))); }

    QTemporaryDir m_dir;
    std::unique_ptr<AppState> state;
    TaskList target;
};

TEST_F(NotificationTap, SelectsTheListAndReturnsToTheFirstPage)
{
    // A pushed page makes the depth 2, so returning to the first page is visible as depth 1.
    navigator->push(new QLabel(QStringLiteral("settings")));
    tap(payloadFor(target.id));
    EXPECT_EQ(state->selectedList()->id, target.id);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(NotificationTap, MalformedPayloadsAndDeletedListsChangeNothing)
{
    // A list is deleted from the database so that a payload naming a deleted list can be included
    // among the bad payloads.
    runTask(state->database().deleteTaskList(state->lists()[1].id));
    // Missing, non-JSON, a JSON array, a numeric id, the wrong key, an unknown id and a deleted
    // list: none of these may change the selection or the pushed page.
    const std::vector<std::optional<QString>> payloads = {
        std::nullopt,
        QStringLiteral("not json"),
        QStringLiteral(R"(["listId"])"),
        QStringLiteral(R"({"listId":5})"),
        QStringLiteral(R"({"list":"x"})"),
        payloadFor(QStringLiteral("no-such-list")),
        payloadFor(state->lists()[1].id),
    };
    navigator->push(new QLabel(QStringLiteral("settings")));
    const TaskList before = *state->selectedList();
    for (const auto& payload : payloads) {
        tap(payload);
        EXPECT_EQ(state->selectedList()->id, before.id) << payload.value_or(QStringLiteral("none")).toStdString();
        EXPECT_EQ(navigator->depth(), 2);
    }
}

TEST_F(NotificationTap, ATapBeforeTheNavigatorIsMountedIsHandledAfterTheNextFrame)
{
    // With no navigator mounted, the tap is not applied at once but left as a post-frame callback.
    AppKeys::install(nullptr, nullptr);
    tap(payloadFor(target.id));
    EXPECT_NE(state->selectedList()->id, target.id);
    ASSERT_TRUE(PostFrameCallbacks::hasPending());

    AppKeys::install(navigator, snackBars);
    // Once the navigator is back and a frame is reported drawn, the pending tap runs and selects
    // the list.
    PostFrameCallbacks::frameDrawn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->selectedList()->id == target.id; }, 5000));
    EXPECT_FALSE(PostFrameCallbacks::hasPending());
}

} // namespace
