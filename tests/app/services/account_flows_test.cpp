/*
 * Tests of the account page's flows (sign-in, account creation, switching accounts, password
 * reset, account deletion, device management, sign-out and sync now), run against a loopback
 * server. Yes/no questions are answered from a queue in the prompter, and the text dialogs are
 * answered by ScriptedAccountPrompts, which also records every recovery code it is shown. Each
 * test gets fresh settings and credentials, an empty store and a page that is already opened and
 * loaded, with the production server address pointing at the loopback server. Assertions read the
 * page's view, the requests the server recorded, the stored session and the row counts.
 */
#include "support/loopback_server.h"
#include "support/queued_prompter.h"
#include "support/store_fixture.h"
#include "support/test_host.h"

#include "services/account/account_flows.h"
#include "services/account/account_prompts.h"
#include "services/seams/app_snack_bar.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "services/sync/sync_service.h"

#include <QTest>

#include <deque>

namespace {

// Expected on the line after the server's own error text when a sign-in fails.
const QString kHint = QStringLiteral("If you haven't created an account yet, use 'Create account' below.");
// Expected as the page's error text whenever the server ends this device's session: during sync
// now, during a background sync, or on a 401 from the devices list.
const QString kSignedOutText = QStringLiteral(
    "This device has been signed out, from another device, by a password reset, or because the account was "
    "deleted. Your lists are still on this device. Sign in again, or create an account, to keep syncing.");

// The text dialogs, answered from a script: the code typed, the reset asked for, the passwords tried.
class ScriptedAccountPrompts : public AccountPrompts {
public:
    // Installs itself as the dialog implementation for as long as it lives, and keeps the flows so
    // it can read the page's state while a code is on screen. The fixture destroys this object
    // before the flows, so the reference never outlives its target.
    explicit ScriptedAccountPrompts(const AccountFlows& flows)
        : m_flows(flows)
    {
        AccountPrompts::install(this);
    }
    // Uninstalls on destruction, so no later test reaches a destroyed object through the installed
    // pointer.
    ~ScriptedAccountPrompts() override { AccountPrompts::install(nullptr); }

    // Called only while the dialog is running, so a lambda can read a signup code that the server
    // issues only after the create request.
    std::function<QString()> code; // none: the code dialog is cancelled
    // Copied out on each call, so one request can answer several resets and can be edited between
    // them.
    std::optional<ResetRequest> reset;
    // Used up from the front. Each wrong password is recorded and the next one is tried. An empty
    // deque means the dialog was cancelled.
    std::deque<QString> passwords;
    // Collects the error text from both the create action and the remove action, in the order they
    // come back.
    std::vector<QString> dialogErrors;
    // The recovery codes shown with their titles, and whether the page was signed in then.
    struct Shown {
        QString code;
        QString title;
        bool signedIn;
    };
    std::vector<Shown> shown;
    int codeDialogs = 0;

    // Counts every opening of the dialog. With a code it runs the create action exactly once, so a
    // wrong code closes the dialog with false after its error is recorded.
    QCoro::Task<bool> signupCode(QString, Action create, Action) override
    {
        ++codeDialogs;
        if (!code)
            co_return false;
        const std::optional<QString> error = co_await create(code());
        if (error)
            dialogErrors.push_back(*error);
        co_return !error;
    }
    QCoro::Task<std::optional<ResetRequest>> resetPassword(QString) override
    {
        std::optional<ResetRequest> answer = reset; // co_return of a member would move it away
        co_return answer;
    }
    // Mimics a dialog that stays open after each wrong password: it returns true on the first
    // password the action accepts, and false once every password has been tried.
    QCoro::Task<bool> deleteAccount(Action remove) override
    {
        while (!passwords.empty()) {
            const QString password = passwords.front();
            passwords.pop_front();
            const std::optional<QString> error = co_await remove(password);
            if (!error)
                co_return true;
            dialogErrors.push_back(*error);
        }
        co_return false;
    }
    // Records the page's signed-in flag at the moment the code is shown, so a test can check
    // whether the code comes before or after the session is stored.
    QCoro::Task<void> recoveryCode(QString c, QString title) override
    {
        shown.push_back({c, title, m_flows.view().signedIn});
        co_return;
    }

private:
    const AccountFlows& m_flows;
};

// The account flows of an open page over a store of their own, against the loopback server.
class AccountFlowsTest : public StoreFixture {
protected:
    // The order of these steps matters. Settings are reset before the server address is written.
    // The store is emptied before the flows are built over it. The prompts need the flows to
    // exist. The page is opened before it loads.
    void SetUp() override
    {
        StoreFixture::SetUp();
        SettingsManager::reset();
        CredentialStore::reset();
        runTask(SettingsManager::setProdServerUrl(m_server.url()));
        runTask(db().deleteAllData());
        m_flows = std::make_unique<AccountFlows>(db());
        m_prompts = std::make_unique<ScriptedAccountPrompts>(*m_flows);
        // Records each snack as its text followed by its duration in parentheses, for example
        // "Your account has been deleted. (4000)".
        AppSnackBar::install([this](const QString& text, bool, int duration) {
            m_snacks.push_back(text + QStringLiteral(" (") + QString::number(duration) + QStringLiteral(")"));
        });
        m_flows->pageOpened();
        runTask(m_flows->load());
    }
    void TearDown() override
    {
        // Waits up to five seconds for work the flows started in the background, so none of it
        // runs against objects torn down below. The prompts go before the flows because they hold
        // a reference to them.
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_flows->idle(); }, 5000));
        AppSnackBar::install({});
        m_prompts.reset();
        m_flows.reset();
        SettingsManager::reset();
        CredentialStore::reset();
        StoreFixture::TearDown();
    }

    // The device name is padded with spaces. The sign-in test expects it to be stored trimmed, as
    // "Laptop".
    static AccountForm form(const QString& email, const QString& password = QStringLiteral("secret-pw"))
    {
        return AccountForm{email, password, QStringLiteral(" Laptop ")};
    }
    // Pairs each recorded request's method with its path, with any query string cut off. For
    // example, "GET" with "/v1/devices?x=1" gives "GET /v1/devices".
    std::vector<std::string> targets() const
    {
        std::vector<std::string> result;
        for (const auto& request : m_server.requests())
            result.push_back(request.method + " " + request.target.substr(0, request.target.find('?')));
        return result;
    }
    int count(const std::string& target) const
    {
        const auto all = targets();
        return int(std::count(all.begin(), all.end(), target));
    }
    // Waits for the sync that a sign-in starts in the background.
    void waitForFirstSync()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return count("GET /v1/sync/pull") > 0; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return runTask(db().countUnsentChanges()) == UnsentChanges{}; }, 5000));
    }
    // Stores a session and then clears the account. This leaves a signed-out device that the flows
    // treat as last used by this email.
    void signedInEarlierAs(const QString& email)
    {
        runTask(SettingsManager::saveSession(QStringLiteral("old"), QStringLiteral("Old"), email, QStringLiteral("t")));
        runTask(SettingsManager::clearAccount());
    }
    // Marks the list as not dirty, so it counts as already synced rather than as an unsent change.
    // Returns the id of the inserted row.
    QString addCleanList(const QString& title)
    {
        TaskListsCompanion list = newList(title);
        list.dirty = false;
        return core().insert(list);
    }
    // Inserts a deleted list. The tests count each such tombstone as one "item deleted" in the
    // unsent-changes question.
    void addTombstone()
    {
        TaskListsCompanion list = newList(QStringLiteral("gone"));
        list.deleted = true;
        core().insert(list);
    }
    qint64 rows() { return runTask(db().liveRowCount()); }
    bool signedIn() { return runTask(SettingsManager::isLoggedIn()); }
    QStringList titlesAsked() const
    {
        QStringList titles;
        for (const PromptRequest& request : m_prompter.asked())
            titles << request.title;
        return titles;
    }

    TestHost m_host;
    LoopbackServer m_server;
    QueuedPrompter m_prompter;
    std::unique_ptr<AccountFlows> m_flows;
    std::unique_ptr<ScriptedAccountPrompts> m_prompts;
    QStringList m_snacks;
};

// A blank email is reported before a missing password is checked. Neither check sends a request.
TEST_F(AccountFlowsTest, TheFormIsCheckedForTheEmailFirstThenThePasswordBeforeAnyRequest)
{
    runTask(m_flows->signIn(form(QStringLiteral("  "), QString())));
    EXPECT_EQ(m_flows->view().errorText, QStringLiteral("Enter your email."));
    runTask(m_flows->createAccount(form(QStringLiteral("a@example.com"), QString())));
    EXPECT_EQ(m_flows->view().errorText, QStringLiteral("Enter your password."));
    EXPECT_TRUE(m_server.requests().empty());
}

// The server's message "Wrong email or password" is joined to the hint by a newline. After the
// failure the page is not busy and no session is stored.
TEST_F(AccountFlowsTest, AWrongPasswordShowsTheServersTextAndTheHintOnTheNextLine)
{
    m_server.createAccount("a@example.com", "right-pw");
    runTask(m_flows->signIn(form(QStringLiteral("a@example.com"), QStringLiteral("wrong-pw"))));
    EXPECT_EQ(m_flows->view().errorText, QStringLiteral("Wrong email or password\n") + kHint);
    EXPECT_FALSE(m_flows->view().busy);
    EXPECT_FALSE(signedIn());
}

// The stored email differs in case and the typed one has spaces around it, yet no switch is asked;
// only the unsent-changes question is asked. Answer 2 (Send) makes the local list reach the
// account, and the login body carries the platform.
TEST_F(AccountFlowsTest, SigningInToTheLastAccountInOtherCaseIsNoSwitchAndSendsTheLocalRows)
{
    m_server.createAccount("a@example.com", "secret-pw");
    signedInEarlierAs(QStringLiteral("A@Example.com"));
    core().insert(newList(QStringLiteral("Mine")));
    m_prompter.queue(2);

    runTask(m_flows->signIn(form(QStringLiteral(" a@example.com "))));

    EXPECT_EQ(titlesAsked(), QStringList{QStringLiteral("Unsent changes on this device")});
    EXPECT_TRUE(m_flows->view().signedIn);
    EXPECT_EQ(m_flows->view().accountEmail, QStringLiteral("a@example.com"));
    EXPECT_EQ(runTask(SettingsManager::getDeviceName()), QStringLiteral("Laptop"));
    ASSERT_FALSE(m_server.requests().empty());
    const auto login = m_server.requests().front();
    EXPECT_NE(login.body.find(R"("platform":"linux")"), std::string::npos);
    waitForFirstSync();
    EXPECT_EQ(m_server.rowsOf("a@example.com")["taskLists"].size(), 1u);
}

// The unsent-changes question on the last account's device with two tombstones, by answer.
TEST_F(AccountFlowsTest, UnsentChangesAreSentDiscardedOrTheSignInCancelled)
{
    struct Case {
        const char* name;
        int answer; // 0 Cancel, 1 Discard, 2 Send
        int logins;
        qint64 liveRowsLeft;
    };
    // Each case starts from an empty store and a clear request log, with a fresh email. It then
    // adds one clean list and two tombstones. Cancel sends no login and keeps the clean list.
    // Discard logs in and ends with no live rows. Send logs in and keeps the one row.
    for (const Case& c : {Case{"cancel", 0, 0, 1}, Case{"discard", 1, 1, 0}, Case{"send", 2, 1, 1}}) {
        SCOPED_TRACE(c.name);
        runTask(db().deleteAllData());
        m_server.clearRequests();
        const std::string email = std::string("u-") + c.name + "@example.com";
        m_server.createAccount(email, "secret-pw");
        signedInEarlierAs(QString::fromStdString(email));
        addCleanList(QStringLiteral("Kept"));
        addTombstone();
        addTombstone();
        m_prompter.queue(c.answer);

        runTask(m_flows->signIn(form(QString::fromStdString(email))));

        ASSERT_EQ(m_prompter.asked().size(), 1u);
        EXPECT_EQ(m_prompter.asked().back().text,
                  QStringLiteral("This device has changes that were never sent to your account: 2 items deleted.\n\n"
                                 "Send them to apply them to your account and your other devices, or discard them "
                                 "and download your account's data to this device instead."));
        EXPECT_EQ(count("POST /v1/login"), c.logins);
        if (c.logins)
            waitForFirstSync();
        EXPECT_EQ(rows(), c.liveRowsLeft);
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_flows->idle(); }, 5000));
        runTask(m_flows->signOut());
        // The prompter exposes only a const view of what it was asked, so the cast is what empties
        // it between cases.
        const_cast<std::vector<PromptRequest>&>(m_prompter.asked()).clear();
    }
}

// Answer 0 cancels the switch before any request is sent. On the second try, answer 1 accepts it:
// the old account's unsent list is wiped locally, and nothing of it is uploaded to the new
// account.
TEST_F(AccountFlowsTest, AnotherAccountIsASwitchThatWipesTheOldAccountsRowsBeforeTheSessionIsStored)
{
    m_server.createAccount("b@example.com", "secret-pw");
    signedInEarlierAs(QStringLiteral("a@example.com"));
    core().insert(newList(QStringLiteral("A's unsent list")));
    m_prompter.queue(0);
    runTask(m_flows->signIn(form(QStringLiteral("b@example.com"))));
    EXPECT_TRUE(m_server.requests().empty());
    EXPECT_EQ(m_prompter.asked().back().text,
              QStringLiteral("This device was last used by a@example.com. Signing in as b@example.com will remove that "
                             "account's lists and tasks from this device. They stay on the server for a@example.com."));

    m_prompter.queue(1);
    runTask(m_flows->signIn(form(QStringLiteral("b@example.com"))));
    EXPECT_EQ(titlesAsked(), (QStringList{QStringLiteral("Switch account?"), QStringLiteral("Switch account?")}));
    waitForFirstSync();
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(m_server.rowsOf("b@example.com")["taskLists"].empty());
}

// The page is closed after the flow starts and before it runs to the end. The test expects the
// login, the local wipe and the stored session to complete anyway.
TEST_F(AccountFlowsTest, ASwitchWhosePageClosesDuringTheLoginStillWipesAndNoOldRowReachesTheNewAccount)
{
    m_server.createAccount("b@example.com", "secret-pw");
    signedInEarlierAs(QStringLiteral("a@example.com"));
    core().insert(newList(QStringLiteral("A's unsent list")));
    m_prompter.queue(1);
    QCoro::Task<void> flow = m_flows->signIn(form(QStringLiteral("b@example.com")));
    m_flows->pageClosed();
    runTask(std::move(flow));
    EXPECT_TRUE(signedIn());
    waitForFirstSync();
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(m_server.rowsOf("b@example.com")["taskLists"].empty());
}

// A first sign-in on a device with lists, by the server's liveRows and the answer to the lists question.
TEST_F(AccountFlowsTest, TheListsQuestionMergesDeletesOrCancelsAndIsSkippedForAnEmptyAccount)
{
    struct Case {
        const char* name;
        std::optional<int> liveRows; // none: the server does not say
        std::optional<int> answer; // 0 Cancel, 1 Merge, 2 Delete; none: not asked
        bool stored;
        qint64 localRowsAfterWipe;
    };
    // The login reply is replaced with a 200 carrying the chosen liveRows. Absent or 5 asks the
    // question; answer 1 merges, answer 2 deletes the local list, answer 0 cancels. 0 skips the
    // question and leaves the local list unsent. A cancel sends a logout and stores no session.
    const std::vector<Case> cases = {
        {"absent-merge", std::nullopt, 1, true, 1},
        {"five-delete", 5, 2, true, 0},
        {"five-cancel", 5, 0, false, 1},
        {"zero", 0, std::nullopt, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the last account email and the session are cleared, so each case is a first sign-in
        // and not a switch.
        runTask(SettingsManager::clearLastAccountEmail());
        runTask(SettingsManager::clearAccount());
        runTask(db().deleteAllData());
        m_server.clearRequests();
        const_cast<std::vector<PromptRequest>&>(m_prompter.asked()).clear();
        const std::string email = std::string("l-") + c.name + "@example.com";
        m_server.createAccount(email, "secret-pw");
        std::string reply = R"({"email":")" + email + R"(","deviceId":"d1","token":"tok-)" + c.name + R"(")";
        if (c.liveRows)
            reply += R"(,"liveRows":)" + std::to_string(*c.liveRows);
        m_server.failPath("/v1/login", LoopbackServer::Fault::status(200, reply + "}"));
        addCleanList(QStringLiteral("Local"));
        if (c.answer)
            m_prompter.queue(*c.answer);

        runTask(m_flows->signIn(form(QString::fromStdString(email))));
        m_server.clearFaults();

        EXPECT_EQ(titlesAsked().size(), c.answer ? 1 : 0);
        EXPECT_EQ(signedIn(), c.stored);
        EXPECT_EQ(count("POST /v1/logout"), c.stored ? 0 : 1);
        EXPECT_EQ(rows(), c.localRowsAfterWipe);
        if (c.stored) {
            EXPECT_EQ(runTask(db().countUnsentChanges()).other, c.liveRows == 0 ? 1 : 0);
            // Runs an empty task through SyncService::exclusively, so the case ends only after
            // that task gets its turn at the sync.
            runTask(SyncService::exclusively([]() -> QCoro::Task<void> { co_return; }));
        }
    }
}

TEST_F(AccountFlowsTest, ADoubleClickSendsOneLogin)
{
    m_server.createAccount("a@example.com", "secret-pw");
    // Both sign-ins are started before either one is run. The test expects exactly one login
    // request and a stored session.
    QCoro::Task<void> first = m_flows->signIn(form(QStringLiteral("a@example.com")));
    QCoro::Task<void> second = m_flows->signIn(form(QStringLiteral("a@example.com")));
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(count("POST /v1/login"), 1);
    EXPECT_TRUE(signedIn());
}

// Signing out signs out, whatever the logout request meets.
TEST_F(AccountFlowsTest, SignOutClearsTheSessionWhenTheServerFailsIsGoneOrTheAddressIsBad)
{
    // Three logout outcomes are tested: a 500 from the loopback server, a closed port, and an
    // address that cannot be parsed. Each round stores a session and reloads the page. Signing out
    // must clear the session and show no error, while the last account email is kept.
    for (const QString& server :
         {QStringLiteral("fail"), QStringLiteral("http://127.0.0.1:1"), QStringLiteral("::bad")}) {
        SCOPED_TRACE(server.toStdString());
        runTask(SettingsManager::saveSession(QStringLiteral("d"), QStringLiteral("Laptop"),
                                             QStringLiteral("a@example.com"), QStringLiteral("tok")));
        runTask(SettingsManager::setProdServerUrl(server == QStringLiteral("fail") ? m_server.url() : server));
        m_server.failNext(LoopbackServer::Fault::status(500, R"({"error":"boom"})"));
        runTask(m_flows->load());
        ASSERT_TRUE(m_flows->view().signedIn);

        runTask(m_flows->signOut());

        EXPECT_FALSE(signedIn());
        EXPECT_FALSE(m_flows->view().signedIn);
        EXPECT_EQ(m_flows->view().errorText, QString());
        EXPECT_EQ(runTask(SettingsManager::getLastAccountEmail()), QStringLiteral("a@example.com"));
        // The devices list the page asked for when it loaded ends in this round, not in the next one.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_flows->view().devicesLoading; }, 5000));
        m_server.clearFaults();
    }
}

// The first sync now reports its counts in a snack with a 4000 duration. After the token is
// revoked, the next sync now signs the page out, offers the email through emailOffered, empties
// the devices list and keeps the local row.
TEST_F(AccountFlowsTest, SyncNowReportsWhatWasSentAndASignOutByTheServerTurnsThePageSignedOut)
{
    const std::string token = m_server.createAccount("a@example.com", "secret-pw");
    runTask(SettingsManager::saveSession(QStringLiteral("d"), QStringLiteral("Laptop"), QStringLiteral("a@example.com"),
                                         QString::fromStdString(token)));
    core().insert(newList(QStringLiteral("Mine")));
    runTask(m_flows->load());

    runTask(m_flows->syncNow());
    EXPECT_EQ(m_snacks, QStringList{QStringLiteral("Synced — sent 1, received 1 (4000)")});
    EXPECT_FALSE(m_flows->view().busy);

    QString offered;
    QObject::connect(m_flows.get(), &AccountFlows::emailOffered, [&](const QString& email) { offered = email; });
    m_server.revokeToken(token);
    runTask(m_flows->syncNow());
    EXPECT_FALSE(m_flows->view().signedIn);
    EXPECT_EQ(m_flows->view().errorText, kSignedOutText);
    EXPECT_EQ(offered, QStringLiteral("a@example.com"));
    EXPECT_TRUE(m_flows->view().devices.empty());
    EXPECT_FALSE(m_flows->view().busy);
    EXPECT_EQ(rows(), 1);
}

TEST_F(AccountFlowsTest, ABackgroundSignOutByTheServerTurnsTheOpenPageSignedOut)
{
    // The server never issued this token, so the background sync it starts is refused. The open
    // page is expected to turn signed out without any action on it.
    runTask(SettingsManager::saveSession(QStringLiteral("d"), QStringLiteral("Laptop"), QStringLiteral("a@example.com"),
                                         QStringLiteral("unknown-token")));
    runTask(m_flows->load());
    ASSERT_TRUE(m_flows->view().signedIn);
    runTask(SyncService::syncInBackground(db()));
    EXPECT_FALSE(m_flows->view().signedIn);
    EXPECT_EQ(m_flows->view().errorText, kSignedOutText);
}

// The earlier account with this email left a clean list behind. Creating the account asks no
// question and shows the recovery code before the session is stored. The test then expects the
// clean list on the new account after the first sync.
TEST_F(AccountFlowsTest, CreatingAnAccountShowsTheRecoveryCodeBeforeSigningInAndKeepsEveryRowToSend)
{
    // An earlier account with this e-mail was deleted elsewhere: its rows here are clean.
    signedInEarlierAs(QStringLiteral("a@example.com"));
    addCleanList(QStringLiteral("Synced before"));
    m_prompts->code = [this] { return QString::fromStdString(m_server.signupCode("a@example.com")); };

    runTask(m_flows->createAccount(form(QStringLiteral("a@example.com"))));

    EXPECT_TRUE(m_prompter.asked().empty());
    ASSERT_EQ(m_prompts->shown.size(), 1u);
    EXPECT_TRUE(m_prompts->shown[0].code.startsWith(QStringLiteral("recovery-")));
    EXPECT_EQ(m_prompts->shown[0].title, QStringLiteral("Your recovery code"));
    EXPECT_FALSE(m_prompts->shown[0].signedIn);
    EXPECT_TRUE(m_flows->view().signedIn);
    waitForFirstSync();
    EXPECT_EQ(m_server.rowsOf("a@example.com")["taskLists"].size(), 1u);
}

// The first attempt records one "Invalid code" error. The second attempt cancels the dialog.
// Across both, two dialogs open, no session is stored and no code is shown.
TEST_F(AccountFlowsTest, AWrongCodeStaysInTheDialogAndACancelledDialogStoresNothing)
{
    m_prompts->code = [] { return QStringLiteral("000000"); };
    runTask(m_flows->createAccount(form(QStringLiteral("a@example.com"))));
    EXPECT_EQ(m_prompts->dialogErrors, std::vector<QString>{QStringLiteral("Invalid code")});
    m_prompts->code = nullptr;
    runTask(m_flows->createAccount(form(QStringLiteral("a@example.com"))));
    EXPECT_EQ(m_prompts->codeDialogs, 2);
    EXPECT_FALSE(signedIn());
    EXPECT_FALSE(m_flows->view().signedIn);
    EXPECT_TRUE(m_prompts->shown.empty());
}

// Signing up as an email other than the last account's asks "Switch account?". Answer 1 wipes the
// old account's unsent list before the first sync, so nothing of it reaches the new account.
TEST_F(AccountFlowsTest, SigningUpAsAnotherAccountAsksToSwitchAndWipesTheLocalRows)
{
    signedInEarlierAs(QStringLiteral("old@example.com"));
    core().insert(newList(QStringLiteral("Old's")));
    m_prompter.queue(1);
    m_prompts->code = [this] { return QString::fromStdString(m_server.signupCode("new@example.com")); };
    runTask(m_flows->createAccount(form(QStringLiteral("new@example.com"))));
    EXPECT_EQ(titlesAsked(), QStringList{QStringLiteral("Switch account?")});
    waitForFirstSync();
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(m_server.rowsOf("new@example.com")["taskLists"].empty());
}

// A reset missing its recovery code fails the form check and sends no request. A wrong code shows
// the server's error. A reset with the code shown at signup shows a new code titled "New recovery
// code" and leaves the page signed out, with no error text.
TEST_F(AccountFlowsTest, AResetNeedsEveryFieldAndShowsTheNewRecoveryCode)
{
    m_server.createAccount("a@example.com", "secret-pw");
    m_prompts->reset = ResetRequest{QStringLiteral("a@example.com"), QString(), QStringLiteral("new-password")};
    runTask(m_flows->forgotPassword(QStringLiteral("a@example.com")));
    EXPECT_EQ(m_flows->view().errorText, QStringLiteral("Email, recovery code and new password are all required."));
    EXPECT_TRUE(m_server.requests().empty());

    m_prompts->reset->recoveryCode = QStringLiteral("wrong");
    runTask(m_flows->forgotPassword(QStringLiteral("a@example.com")));
    EXPECT_EQ(m_flows->view().errorText, QStringLiteral("Invalid recovery code"));

    m_prompts->code = [this] { return QString::fromStdString(m_server.signupCode("b@example.com")); };
    runTask(m_flows->createAccount(form(QStringLiteral("b@example.com"))));
    runTask(m_flows->signOut());
    m_prompts->reset =
        ResetRequest{QStringLiteral("b@example.com"), m_prompts->shown.back().code, QStringLiteral("pw2")};
    runTask(m_flows->forgotPassword(QStringLiteral("b@example.com")));
    ASSERT_EQ(m_prompts->shown.size(), 2u);
    EXPECT_EQ(m_prompts->shown[1].title, QStringLiteral("New recovery code"));
    EXPECT_FALSE(m_flows->view().signedIn);
    EXPECT_TRUE(m_flows->view().errorText.isEmpty());
}

// The first password is refused and recorded. The second deletes the account. Afterwards no
// session and no last email remain, every live row counts as unsent, and a deletion snack is
// shown.
TEST_F(AccountFlowsTest, DeletingTheAccountAfterAWrongPasswordLeavesEveryRowUnsentAndNoLastEmail)
{
    core().insert(newList(QStringLiteral("Mine")));
    m_prompts->code = [this] { return QString::fromStdString(m_server.signupCode("a@example.com")); };
    runTask(m_flows->createAccount(form(QStringLiteral("a@example.com"))));
    waitForFirstSync();
    m_prompts->passwords = {QStringLiteral("wrong"), QStringLiteral("secret-pw")};

    runTask(m_flows->deleteAccount());

    ASSERT_EQ(m_prompts->dialogErrors.size(), 1u);
    EXPECT_FALSE(m_flows->view().signedIn);
    EXPECT_FALSE(signedIn());
    EXPECT_EQ(runTask(SettingsManager::getLastAccountEmail()), std::nullopt);
    EXPECT_EQ(runTask(db().countUnsentChanges()).other, rows());
    EXPECT_EQ(m_snacks.back(), QStringLiteral("Your account has been deleted. (4000)"));
}

TEST_F(AccountFlowsTest, AFailedRefreshAfterADeviceIsLoggedOutOrForgottenIsTold)
{
    m_server.createAccount("a@example.com", "secret-pw");
    runTask(m_flows->signIn(form(QStringLiteral("a@example.com"))));
    // The list is expected to hold two devices once the page is idle. The last entry is not this
    // device, and it is the one logged out and then forgotten.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_flows->idle() && m_flows->view().devices.size() == 2; }, 5000));
    const DeviceInfo other = m_flows->view().devices.back();
    ASSERT_FALSE(other.current);

    // The list's request fails after the device was logged out: its error line, as "Refresh" shows it.
    m_server.failPath("/v1/devices", LoopbackServer::Fault::status(500, R"({"error":"Devices unavailable"})"));
    // Answer 1 confirms the revoke. The refresh that follows fails with a 500, so its message
    // becomes the page's error while the session stays.
    m_prompter.queue(1);
    runTask(m_flows->revokeDevice(other));
    EXPECT_EQ(m_flows->view().errorText, QStringLiteral("Devices unavailable"));
    EXPECT_TRUE(m_flows->view().signedIn);

    // A 401 after a Forget: this device was signed out elsewhere.
    m_server.failPath("/v1/devices", LoopbackServer::Fault::status(401, R"({"error":"Signed out"})"));
    // Answer 1 confirms the forget. A 401 on the refresh that follows signs this device out and
    // clears the stored session.
    m_prompter.queue(1);
    runTask(m_flows->forgetDevice(other));
    EXPECT_FALSE(m_flows->view().signedIn);
    EXPECT_EQ(m_flows->view().errorText, kSignedOutText);
    EXPECT_FALSE(signedIn());
}

TEST_F(AccountFlowsTest, NoServerAddressIsAClearError)
{
    // An empty server address makes the sign-in stop with its own error text, and the page is not
    // left busy.
    runTask(SettingsManager::setProdServerUrl(QString()));
    runTask(m_flows->load());
    runTask(m_flows->signIn(form(QStringLiteral("a@example.com"))));
    EXPECT_EQ(m_flows->view().errorText, QStringLiteral("No sync server address is set."));
    EXPECT_FALSE(m_flows->view().busy);
}

} // namespace
