/*
 * Runs the account page's flows: most public actions wrap a private flow in exclusiveFlow, which
 * holds m_flowRunning so only one runs at a time and turns any exception that escapes into the
 * error line. Server calls go through run, which drives the busy flag and error text and reads a
 * 401 while signed in as a sign-out elsewhere, or through errorOf, which hands the text back to a
 * dialog instead. m_view changes only through update, and only while a page is shown, but stored
 * sessions, wipes and the background sync still run to their end. Steps that touch local rows or
 * the session run inside SyncService::exclusively so that no sync run interleaves with them. Work
 * that is not awaited goes through detach, and idle() reports when that work has ended.
 */
#include "services/account/account_flows.h"

#include "database/app_database.h"
#include "domain/detached_task.h"
#include "services/account/account_prompts.h"
#include "services/account/device_list.h"
#include "services/net/auth_api_exception.h"
#include "services/seams/app_dialogs.h"
#include "services/seams/app_snack_bar.h"
#include "services/seams/prompter.h"
#include "services/settings/settings_manager.h"
#include "services/sync/sync_service.h"

#include <QPointer>

#include <exception>

const QString AccountFlows::kPlatform = QStringLiteral("linux");
const QString AccountFlows::kDefaultDeviceName = QStringLiteral("Linux");

namespace {

// Appended by run to the server's text on a 401 at sign-in, when the view is not signed in and so
// the 401 means wrong credentials.
const QString kLoginHint = QStringLiteral("If you haven't created an account yet, use 'Create account' below.");
// Set as the error line by showSignedOutElsewhere after a 401 met a signed-in session, or when the
// server's sign-out counter changes.
const QString kSignedOutText = QStringLiteral(
    "This device has been signed out, from another device, by a password reset, or because the account was "
    "deleted. Your lists are still on this device. Sign in again, or create an account, to keep syncing.");
// Thrown as an AuthApiException with code 0 when the server address is blank, so it is reported
// like a server error but never takes the 401 path.
const QString kNoServer = QStringLiteral("No sync server address is set.");

// The text of a failure that is not the server's: what was being done, and why it failed.
QString failureText(const QString& failure, const std::exception_ptr& error)
{
    // Rethrows only to read the message: a std::exception gives "failure: what()", anything else
    // gives "failure.". For example, "Couldn't sync" with runtime_error("disk full") gives
    // "Couldn't sync: disk full".
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return failure + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
        return failure + QStringLiteral(".");
    }
}

// Drops a session on the server; whatever the answer, the caller goes on.
QCoro::Task<void> dropSession(QString server, QString token)
{
    // Every exception is swallowed because callers are already failing or abandoning the session
    // and must not be stopped by the logout.
    try {
        co_await AuthApi::logout(server, token);
    } catch (...) {
    }
}

// Resets a flag when the flow that set it ends, however it ends.
struct FlagGuard {
    // The flag must outlive the guard. In a coroutine the guard lives in the frame, so the flag
    // drops when the coroutine ends, even by an exception. The destructor sets false rather than
    // the earlier value.
    bool& flag;
    explicit FlagGuard(bool& f)
        : flag(f)
    {
        flag = true;
    }
    ~FlagGuard() { flag = false; }
};

} // namespace

AccountFlows::AccountFlows(AppDatabase& database, std::function<void()> afterWipe, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_afterWipe(std::move(afterWipe))
{
    // The handler acts only while a page is shown and the view is signed in.
    connect(&SyncService::signedOutByServer(), &SignedOutCounter::changed, this, &AccountFlows::onSignedOutByServer);
}

void AccountFlows::pageOpened()
{
    // A count, not a bool, so two overlapping opens need two closes before updates stop.
    ++m_pagesShown;
}

void AccountFlows::pageClosed()
{
    // Clamped so that an unmatched close cannot drive the count below zero and hide a later open.
    if (m_pagesShown > 0)
        --m_pagesShown;
}

void AccountFlows::detach(QCoro::Task<void> task)
{
    // The count rises before the task starts, so idle() is false from the moment of detaching.
    ++m_detached;
    // The wrapper swallows every exception the work throws, since nothing awaits it to hear of
    // one.
    runDetached([](QPointer<AccountFlows> self, QCoro::Task<void> work) -> QCoro::Task<void> {
        try {
            co_await std::move(work);
        } catch (...) {
        }
        // QPointer: if this object was destroyed before the work ended, the decrement is skipped
        // rather than touching freed memory.
        if (self)
            --self->m_detached;
    }(QPointer<AccountFlows>(this), std::move(task)));
}

void AccountFlows::update(const std::function<void(AccountView&)>& change)
{
    // With no page shown the change is dropped, not deferred, so m_view can be stale when a page
    // opens; load resets it for that reason.
    if (!pageShown())
        return;
    change(m_view);
    emit changed();
}

void AccountFlows::setError(const QString& text)
{
    update([&](AccountView& v) { v.errorText = text; });
}

QCoro::Task<void> AccountFlows::load()
{
    // Back to the defaults, with loading true, before the reads; like every update this is skipped
    // without a page.
    update([](AccountView& v) { v = AccountView{}; });
    bool signedIn = false;
    QString email;
    QString deviceName;
    std::exception_ptr failure;
    // The first failing read stops the rest, so values after it stay empty or false while earlier
    // ones are kept.
    try {
        m_serverUrl = co_await SettingsManager::getActiveServerUrl();
        signedIn = co_await SettingsManager::isLoggedIn();
        email = (co_await SettingsManager::getAccountEmail()).value_or(QString());
        deviceName = (co_await SettingsManager::getDeviceName()).value_or(QString());
    } catch (...) {
        failure = std::current_exception();
    }
    // m_serverUrl is already set, but nothing is emitted to a page that closed during the reads.
    if (!pageShown())
        co_return;
    // An empty or missing stored name offers kDefaultDeviceName ("Linux").
    emit deviceNameLoaded(deviceName.isEmpty() ? kDefaultDeviceName : deviceName);
    update([&](AccountView& v) {
        v.loading = false;
        v.signedIn = signedIn;
        v.accountEmail = email;
        if (failure)
            v.errorText = failureText(QStringLiteral("Couldn't read the account settings"), failure);
    });
    // Detached so that load ends without waiting for the network.
    if (signedIn)
        detach(refreshDevices());
}

QCoro::Task<void> AccountFlows::exclusiveFlow(QString failure, Action flow)
{
    // A second press while a flow runs returns at once; nothing is queued.
    if (m_flowRunning)
        co_return;
    FlagGuard running(m_flowRunning);
    std::exception_ptr error;
    try {
        co_await flow();
    } catch (...) {
        error = std::current_exception();
    }
    // busy is cleared too, since the failing flow may have set it through run or update and never
    // reached its reset.
    if (error) {
        update([&](AccountView& v) {
            v.busy = false;
            v.errorText = failureText(failure, error);
        });
    }
}

// Returns true only when action finished. It sets busy and clears the error first, and on any
// outcome it leaves busy false.
QCoro::Task<bool> AccountFlows::run(Action action, QString failure, std::optional<QString> hint401)
{
    update([](AccountView& v) {
        v.busy = true;
        v.errorText.clear();
    });
    // Errors are kept and handled after the try, because co_await cannot appear inside a catch
    // handler.
    std::optional<AuthApiException> apiError;
    std::exception_ptr otherError;
    try {
        if (m_serverUrl.trimmed().isEmpty())
            throw AuthApiException(0, kNoServer);
        co_await action();
        update([](AccountView& v) { v.busy = false; });
        co_return true;
    } catch (const AuthApiException& e) {
        apiError = e;
    } catch (...) {
        otherError = std::current_exception();
    }
    // A 401 while signed in clears the account and shows kSignedOutText. The caller gets false
    // with no further text.
    if (apiError && co_await ifSignedOutElsewhere(*apiError)) {
        update([](AccountView& v) { v.busy = false; });
        co_return false;
    }
    QString text;
    if (apiError) {
        text = apiError->error();
        // Signing in with a wrong password gives a 401 while the view is signed out, so the text
        // is the server's message, a line break, then kLoginHint.
        if (apiError->code() == 401 && hint401)
            text += QStringLiteral("\n") + *hint401;
    } else {
        text = failureText(failure, otherError);
    }
    update([&](AccountView& v) {
        v.busy = false;
        v.errorText = text;
    });
    co_return false;
}

// For dialogs that show errors themselves. The view is left untouched and there is no 401
// handling. It returns nullopt on success, the server's message for an AuthApiException, or
// failureText otherwise.
QCoro::Task<std::optional<QString>> AccountFlows::errorOf(Action action, QString failure)
{
    try {
        if (m_serverUrl.trimmed().isEmpty())
            throw AuthApiException(0, kNoServer);
        co_await action();
        co_return std::nullopt;
    } catch (const AuthApiException& e) {
        co_return e.error();
    } catch (...) {
        co_return failureText(failure, std::current_exception());
    }
}

bool AccountFlows::validateForm(const AccountForm& form)
{
    // Only the email is trimmed for the check; a password of spaces passes, and the device name is
    // not checked.
    if (form.email.trimmed().isEmpty()) {
        setError(QStringLiteral("Enter your email."));
        return false;
    }
    if (form.password.isEmpty()) {
        setError(QStringLiteral("Enter your password."));
        return false;
    }
    return true;
}

QCoro::Task<bool> AccountFlows::isAccountSwitch(QString email)
{
    const std::optional<QString> last = co_await SettingsManager::getLastAccountEmail();
    if (!last)
        co_return false;
    co_return last->toLower() != email.toLower();
}

QCoro::Task<bool> AccountFlows::confirmAccountSwitch(QString email)
{
    const QString last = (co_await SettingsManager::getLastAccountEmail()).value_or(QString());
    co_return co_await confirm(QStringLiteral("Switch account?"),
                               QStringLiteral("This device was last used by ") + last
                                   + QStringLiteral(". Signing in as ") + email
                                   + QStringLiteral(" will remove that account's lists and tasks from this device. "
                                                    "They stay on the server for ")
                                   + last + QStringLiteral("."),
                               QStringLiteral("Switch"));
}

// Dismissal maps to Cancel (0), so only the confirm button (1) gives true.
QCoro::Task<bool> AccountFlows::confirm(QString title, QString text, QString confirmLabel)
{
    PromptRequest request;
    request.title = std::move(title);
    request.text = std::move(text);
    request.buttons = {PromptButton{QStringLiteral("Cancel"), 0}, PromptButton{std::move(confirmLabel), 1}};
    request.dismissResult = 0;
    co_return co_await Prompter::instance().ask(request) == 1;
}

// Returns true to discard unsent changes, false to keep them, and nullopt when the user cancels or
// the page closed. It asks only when signing back into the last account; any other email, or no
// last account, gives false.
QCoro::Task<std::optional<bool>> AccountFlows::askDiscardUnsent(QString email)
{
    const std::optional<QString> last = co_await SettingsManager::getLastAccountEmail();
    if (!last || last->toLower() != email.toLower())
        co_return false;
    if (!pageShown())
        co_return std::nullopt;
    const UnsentChanges unsent = co_await m_database.countUnsentChanges();
    // Nothing unsent: no question, keep.
    if (unsent.deleted == 0 && unsent.other == 0)
        co_return false;
    QStringList parts;
    // Two deletions and no other changes read "2 items deleted"; both kinds are joined with ", ".
    if (unsent.deleted > 0)
        parts << QString::number(unsent.deleted) + QStringLiteral(" items deleted");
    if (unsent.other > 0)
        parts << QString::number(unsent.other) + QStringLiteral(" items added or changed");
    enum { kCancel, kDiscard, kSend };
    PromptRequest request;
    request.title = QStringLiteral("Unsent changes on this device");
    request.text = QStringLiteral("This device has changes that were never sent to your account: ")
                   + parts.join(QStringLiteral(", "))
                   + QStringLiteral(".\n\nSend them to apply them to your account and your other devices, or discard "
                                    "them and download your account's data to this device instead.");
    request.buttons = {PromptButton{QStringLiteral("Cancel"), kCancel},
                       PromptButton{QStringLiteral("Discard"), kDiscard}, PromptButton{QStringLiteral("Send"), kSend}};
    request.dismissResult = kCancel;
    const int answer = co_await Prompter::instance().ask(request);
    if (answer == kDiscard)
        co_return true;
    if (answer == kSend)
        co_return false;
    co_return std::nullopt;
}

// Returns true to delete local lists, false to merge them, and nullopt to stop. The question is
// asked only on a device that never had an account, where both sides hold rows.
QCoro::Task<std::optional<bool>> AccountFlows::askUseAccountLists(Session session)
{
    if (co_await SettingsManager::getLastAccountEmail())
        co_return false;
    // The account is known to hold no live rows, so there is nothing to merge into. An unknown
    // count (nullopt) still goes on to ask.
    if (session.liveRows && *session.liveRows == 0)
        co_return false;
    if (!pageShown())
        co_return std::nullopt;
    // An empty local database has nothing to merge or delete.
    if (co_await m_database.liveRowCount() == 0)
        co_return false;
    enum { kCancel, kMerge, kDelete };
    PromptRequest request;
    request.title = QStringLiteral("Your account already has lists");
    request.text = QStringLiteral("The account '") + session.email
                   + QStringLiteral("' already has some lists. They will appear on this device.\n\nDo you want to add "
                                    "the lists on this device to those pre-existing ones (merge), or ignore (delete) "
                                    "the lists already on this device?");
    request.buttons = {PromptButton{QStringLiteral("Cancel"), kCancel}, PromptButton{QStringLiteral("Merge"), kMerge},
                       PromptButton{QStringLiteral("Delete"), kDelete}};
    request.dismissResult = kCancel;
    const int answer = co_await Prompter::instance().ask(request);
    if (answer == kDelete)
        co_return true;
    if (answer == kMerge)
        co_return false;
    co_return std::nullopt;
}

QCoro::Task<void> AccountFlows::wipeLocalData()
{
    co_await m_database.deleteAllData();
    // The cursor goes back to 0 so that the next sync pulls the account's data in full into the
    // emptied database.
    co_await SettingsManager::setSyncCursor(0);
    if (m_afterWipe)
        m_afterWipe();
}

// The step runs between sync runs. A failure is captured rather than thrown in place so the new
// session can be dropped on the server outside the exclusive section, then rethrown to the caller.
QCoro::Task<void> AccountFlows::storeSession(Session session, QString deviceName, bool wipe, bool markUnsent)
{
    std::exception_ptr failure;
    co_await SyncService::exclusively([&]() -> QCoro::Task<void> {
        try {
            // wipe wins over markUnsent when both are set.
            if (wipe)
                co_await wipeLocalData();
            else if (markUnsent)
                co_await m_database.markAllLiveRowsUnsent();
            co_await SettingsManager::saveSession(session.deviceId, deviceName, session.email, session.token);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) {
        // Nothing of the new session stays: the server forgets it too.
        co_await dropSession(m_serverUrl, session.token);
        std::rethrow_exception(failure);
    }
}

// The email comes from settings, where storeSession just saved it. The view and device list follow
// only with a page shown, but the background sync starts regardless.
QCoro::Task<void> AccountFlows::enterLoggedIn()
{
    const QString email = (co_await SettingsManager::getAccountEmail()).value_or(QString());
    if (pageShown()) {
        update([&](AccountView& v) {
            v.signedIn = true;
            v.accountEmail = email;
        });
        emit passwordCleared();
        detach(refreshDevices());
    }
    detach(SyncService::syncInBackground(m_database));
}

// Only a 401 while m_view says signed in counts. Since m_view changes only with a page shown, a
// 401 with no page shown is not treated here. A clearAccount failure propagates to the caller.
QCoro::Task<bool> AccountFlows::ifSignedOutElsewhere(const AuthApiException& error)
{
    if (error.code() != 401 || !m_view.signedIn)
        co_return false;
    co_await SettingsManager::clearAccount();
    showSignedOutElsewhere();
    co_return true;
}

void AccountFlows::showSignedOutElsewhere()
{
    if (!pageShown())
        return;
    // Emitted before the view forgets the email, so the e-mail field can be refilled with it.
    emit emailOffered(m_view.accountEmail);
    update([](AccountView& v) {
        v.signedIn = false;
        v.accountEmail.clear();
        v.devices.clear();
        v.errorText = kSignedOutText;
    });
}

void AccountFlows::onSignedOutByServer()
{
    if (pageShown() && m_view.signedIn)
        showSignedOutElsewhere();
}

// Unlike showSignedOutElsewhere, the error line is cleared.
void AccountFlows::showSignedOut()
{
    update([](AccountView& v) {
        v.signedIn = false;
        v.accountEmail.clear();
        v.devices.clear();
        v.errorText.clear();
    });
}

QCoro::Task<void> AccountFlows::signIn(AccountForm form)
{
    return exclusiveFlow(QStringLiteral("Couldn't sign in"),
                         [this, form]() -> QCoro::Task<void> { co_await signInFlow(form); });
}

QCoro::Task<std::optional<AccountFlows::FlowStart>> AccountFlows::startAccountFlow(AccountForm form)
{
    if (!validateForm(form))
        co_return std::nullopt;
    // Email and device name are trimmed here; the password stays as typed.
    FlowStart start{form.email.trimmed(), form.deviceName.trimmed(), false};
    start.switching = co_await isAccountSwitch(start.email);
    if (start.switching && !co_await confirmAccountSwitch(start.email))
        co_return std::nullopt;
    co_return start;
}

// Steps in order: check the form and confirm a switch, ask about unsent changes, log in, ask merge
// or delete, store the session, then enter the signed-in state. Any step that is cancelled ends
// the flow with nothing stored.
QCoro::Task<void> AccountFlows::signInFlow(AccountForm form)
{
    const std::optional<FlowStart> start = co_await startAccountFlow(form);
    if (!start)
        co_return;
    const QString email = start->email;
    const QString deviceName = start->deviceName;
    const bool switching = start->switching;
    bool discard = false;
    // A switch wipes anyway, so the unsent-changes question applies only to the same or no
    // previous account.
    if (!switching) {
        const std::optional<bool> answer = co_await askDiscardUnsent(email);
        if (!answer)
            co_return;
        discard = *answer;
    }

    const QString installId = co_await SettingsManager::getInstallId();
    Session session;
    const bool loggedIn = co_await run(
        [&]() -> QCoro::Task<void> {
            session = co_await AuthApi::login(m_serverUrl, deviceName, email, installId, form.password, kPlatform);
        },
        QStringLiteral("Couldn't sign in"), kLoginHint);
    if (!loggedIn)
        co_return;

    // Switching or discarding already implies a wipe, so the merge question is skipped.
    bool wipe = switching || discard;
    if (!wipe) {
        const std::optional<bool> answer = co_await askUseAccountLists(session);
        if (!answer) {
            // Cancelling after the login succeeded drops that server session, so it leaves no
            // device behind on the account.
            co_await dropSession(m_serverUrl, session.token);
            co_return;
        }
        wipe = *answer;
    }
    // Rows kept in an account that holds none may be clean from an earlier account: send them all again.
    const bool markUnsent = !wipe && session.liveRows && *session.liveRows == 0;
    co_await storeSession(session, deviceName, wipe, markUnsent);
    co_await enterLoggedIn();
}

QCoro::Task<void> AccountFlows::signOut()
{
    return exclusiveFlow(QStringLiteral("Couldn't sign out"), [this]() -> QCoro::Task<void> {
        // Held across the whole sign-out so that refreshDevices does not read its own 401s as a
        // sign-out elsewhere.
        FlagGuard ending(m_endingSession);
        std::exception_ptr clearFailure;
        // No sync meets the end of the session: one under way finishes first (its requests would meet the
        // ended session and tell of a sign-out elsewhere), and none starts meanwhile.
        co_await SyncService::exclusively([&]() -> QCoro::Task<void> {
            std::optional<QString> token;
            try {
                // If the token cannot be read, the server logout is skipped.
                token = co_await SettingsManager::getAuthToken();
            } catch (...) {
                // Signed out all the same: the session is cleared below.
            }
            if (token && !token->isEmpty()) {
                const QString t = *token;
                // The local session is cleared below, whatever the server logout's outcome.
                co_await run([&]() -> QCoro::Task<void> { co_await AuthApi::logout(m_serverUrl, t); },
                             QStringLiteral("Couldn't sign out on the server"));
            }
            try {
                co_await SettingsManager::clearAccount();
            } catch (...) {
                clearFailure = std::current_exception();
            }
        });
        // Runs after the exclusive section, so the view changes only once the session is cleared.
        showSignedOut();
        if (clearFailure)
            setError(failureText(QStringLiteral("Couldn't forget the session on this device"), clearFailure));
    });
}

QCoro::Task<void> AccountFlows::syncNow()
{
    return exclusiveFlow(QStringLiteral("Couldn't sync"), [this]() -> QCoro::Task<void> {
        update([](AccountView& v) {
            v.busy = true;
            v.errorText.clear();
        });
        std::optional<AuthApiException> apiError;
        std::exception_ptr otherError;
        try {
            const SyncOutcome outcome = co_await SyncService::syncNow(m_database);
            // With pushed 3 and pulled lists 1, tasks 4, series 0, the snack bar reads "Synced —
            // sent 3, received 5".
            const int received = outcome.pulledLists + outcome.pulledTasks + outcome.pulledSeries;
            AppSnackBar::show(QStringLiteral("Synced — sent ") + QString::number(outcome.pushed)
                                  + QStringLiteral(", received ") + QString::number(received),
                              false, AppSnackBar::kScreenDurationMs);
            if (!outcome.overwritten.isEmpty())
                co_await AppDialogs::instance().overwritten(outcome.overwritten);
        } catch (const AuthApiException& e) {
            apiError = e;
        } catch (...) {
            otherError = std::current_exception();
        }
        if (apiError) {
            // A 401 sets no error of its own: if the view is not signed in, nothing is shown for
            // it.
            if (apiError->code() == 401)
                co_await ifSignedOutElsewhere(*apiError);
            else
                setError(apiError->error());
        } else if (otherError) {
            setError(failureText(QStringLiteral("Couldn't sync"), otherError));
        }
        // Reached on every outcome, so busy never stays set after a sync.
        update([](AccountView& v) { v.busy = false; });
    });
}

// Not exclusive: load and enterLoggedIn detach it, and changeDevice awaits it. With no readable
// token it does nothing, silently.
QCoro::Task<void> AccountFlows::refreshDevices()
{
    std::optional<QString> token;
    try {
        token = co_await SettingsManager::getAuthToken();
    } catch (...) {
        co_return;
    }
    if (!token || token->isEmpty())
        co_return;
    update([](AccountView& v) { v.devicesLoading = true; });
    std::optional<AuthApiException> apiError;
    std::exception_ptr otherError;
    try {
        if (m_serverUrl.trimmed().isEmpty())
            throw AuthApiException(0, kNoServer);
        std::vector<DeviceInfo> devices = co_await AuthApi::listDevices(m_serverUrl, *token);
        DeviceList::sort(devices);
        // The list is kept only if the view is still signed in, so a sign-out during the request
        // leaves no devices shown.
        if (m_view.signedIn)
            update([&](AccountView& v) { v.devices = std::move(devices); });
    } catch (const AuthApiException& e) {
        apiError = e;
    } catch (...) {
        otherError = std::current_exception();
    }
    if (!m_view.signedIn) {
        // Signed out meanwhile: what the list request met no longer matters.
    } else if (apiError) {
        bool signedOut = false;
        try {
            // A session this device is ending (a sign-out under way) or has ended is not ended elsewhere.
            if (!m_endingSession && co_await SettingsManager::getAuthToken() == token)
                signedOut = co_await ifSignedOutElsewhere(*apiError);
        } catch (...) {
        }
        // Signed out while that was asked: nothing to tell either.
        if (!signedOut && m_view.signedIn && !m_endingSession)
            setError(apiError->error());
    } else if (otherError) {
        setError(failureText(QStringLiteral("Couldn't load the devices"), otherError));
    }
    // Reached on every path past the token check, so the loading indicator always ends.
    update([](AccountView& v) { v.devicesLoading = false; });
}

QCoro::Task<void> AccountFlows::revokeDevice(DeviceInfo device)
{
    return exclusiveFlow(QStringLiteral("Couldn't log the device out"),
                         [this, device]() -> QCoro::Task<void> { co_await changeDevice(device, true); });
}

QCoro::Task<void> AccountFlows::forgetDevice(DeviceInfo device)
{
    return exclusiveFlow(QStringLiteral("Couldn't forget the device"),
                         [this, device]() -> QCoro::Task<void> { co_await changeDevice(device, false); });
}

// Asks with text matching revoke or forget, and stops on cancel or a missing token. On success the
// list is reloaded within the flow, so the page shows the change before the next flow can start.
QCoro::Task<void> AccountFlows::changeDevice(DeviceInfo device, bool revoke)
{
    const bool confirmed =
        revoke
            ? co_await confirm(QStringLiteral("Log out device?"),
                               QStringLiteral("Log '") + device.name
                                   + QStringLiteral("' out? It will need to sign in again."),
                               QStringLiteral("Log out"))
            : co_await confirm(QStringLiteral("Forget device?"),
                               QStringLiteral("Remove '") + device.name
                                   + QStringLiteral("' from the list? It will be signed out, and won't reappear unless "
                                                    "it signs in again. Nothing on that device is deleted."),
                               QStringLiteral("Forget"));
    if (!confirmed)
        co_return;
    const std::optional<QString> token = co_await SettingsManager::getAuthToken();
    if (!token || token->isEmpty())
        co_return;
    const QString t = *token;
    const bool done = co_await run(
        [&]() -> QCoro::Task<void> {
            if (revoke)
                co_await AuthApi::revokeDevice(m_serverUrl, t, device.id);
            else
                co_await AuthApi::forgetDevice(m_serverUrl, t, device.id);
        },
        revoke ? QStringLiteral("Couldn't log the device out") : QStringLiteral("Couldn't forget the device"));
    if (done)
        co_await refreshDevices();
}

QCoro::Task<void> AccountFlows::createAccount(AccountForm form)
{
    return exclusiveFlow(QStringLiteral("Couldn't create the account"),
                         [this, form]() -> QCoro::Task<void> { co_await createAccountFlow(form); });
}

QCoro::Task<void> AccountFlows::createAccountFlow(AccountForm form)
{
    const std::optional<FlowStart> start = co_await startAccountFlow(form);
    if (!start)
        co_return;
    const QString email = start->email;
    const QString deviceName = start->deviceName;
    const bool switching = start->switching;
    // No code was sent, or the page closed: the sign-up dialog is not opened.
    const bool requested =
        co_await run([&]() -> QCoro::Task<void> { co_await AuthApi::requestSignupCode(m_serverUrl, email); },
                     QStringLiteral("Couldn't request a sign-up code"));
    if (!requested || !pageShown())
        co_return;

    // Written by the create callback while the dialog runs, and read once the dialog returns.
    QString recoveryCode;
    std::optional<QString> localFailure;
    // Copied so the dialog's callbacks keep using the server this flow started with.
    const QString server = m_serverUrl;
    // Called by the dialog with each code entered. Error text keeps the dialog open with that
    // message; nullopt ends it.
    auto create = [&, server](QString code) -> QCoro::Task<std::optional<QString>> {
        std::optional<SignupResult> result;
        const std::optional<QString> error = co_await errorOf(
            [&]() -> QCoro::Task<void> {
                const QString installId = co_await SettingsManager::getInstallId();
                result = co_await AuthApi::signup(server, code, deviceName, email, installId, form.password, kPlatform);
            },
            QStringLiteral("Couldn't create the account"));
        if (error)
            co_return error;
        // result is set here, since errorOf gave no error.
        recoveryCode = result->recoveryCode;
        try {
            // A new account holds nothing: what stays here is sent by the first sync.
            co_await storeSession(result->session, deviceName, switching, !switching);
        } catch (...) {
            localFailure = failureText(QStringLiteral("Your account was created, but this device couldn't sign in to "
                                                      "it"),
                                       std::current_exception())
                           + QStringLiteral(". Sign in with your email and password.");
        }
        co_return std::nullopt;
    };
    auto resend = [this, server, email](QString) -> QCoro::Task<std::optional<QString>> {
        co_return co_await errorOf([&]() -> QCoro::Task<void> { co_await AuthApi::requestSignupCode(server, email); },
                                   QStringLiteral("Couldn't send a new code"));
    };
    const bool created = co_await AccountPrompts::instance().signupCode(email, create, resend);
    // Shown even when this device failed to store the session, since the account now exists and
    // the code is needed.
    if (!recoveryCode.isEmpty())
        co_await AccountPrompts::instance().recoveryCode(recoveryCode, QStringLiteral("Your recovery code"));
    if (localFailure) {
        setError(*localFailure);
        co_return;
    }
    // Only when the dialog reports success and the session was stored.
    if (created)
        co_await enterLoggedIn();
}

QCoro::Task<void> AccountFlows::forgotPassword(QString email)
{
    return exclusiveFlow(QStringLiteral("Couldn't reset the password"), [this, email]() -> QCoro::Task<void> {
        // The dialog starts from the trimmed email; nullopt means it was cancelled.
        const std::optional<ResetRequest> request = co_await AccountPrompts::instance().resetPassword(email.trimmed());
        if (!request)
            co_return;
        if (request->email.isEmpty() || request->recoveryCode.isEmpty() || request->newPassword.isEmpty()) {
            setError(QStringLiteral("Email, recovery code and new password are all required."));
            co_return;
        }
        QString newCode;
        const bool done = co_await run(
            [&]() -> QCoro::Task<void> {
                newCode = co_await AuthApi::resetPassword(m_serverUrl, request->email, request->newPassword,
                                                          request->recoveryCode);
            },
            QStringLiteral("Couldn't reset the password"));
        // The new recovery code is shown only when the server returned one.
        if (done && !newCode.isEmpty())
            co_await AccountPrompts::instance().recoveryCode(newCode, QStringLiteral("New recovery code"));
    });
}

QCoro::Task<void> AccountFlows::deleteAccount()
{
    return exclusiveFlow(QStringLiteral("Couldn't delete the account"),
                         [this]() -> QCoro::Task<void> { co_await deleteAccountFlow(); });
}

QCoro::Task<void> AccountFlows::deleteAccountFlow()
{
    // Held from the start, through the password dialog, until the flow ends.
    FlagGuard ending(m_endingSession);
    const std::optional<QString> token = co_await SettingsManager::getAuthToken();
    // No token or no page: nothing to delete, or nobody to ask.
    if (!token || token->isEmpty() || !pageShown())
        co_return;
    const QString server = m_serverUrl;
    const QString t = *token;
    // Its error text keeps the dialog open with the message.
    auto remove = [this, server, t](QString password) -> QCoro::Task<std::optional<QString>> {
        co_return co_await errorOf([&]() -> QCoro::Task<void> { co_await AuthApi::deleteAccount(server, t, password); },
                                   QStringLiteral("Couldn't delete the account"));
    };
    if (!co_await AccountPrompts::instance().deleteAccount(remove))
        co_return;
    // As at a sign-out, no sync meets the end of the session: a run under way would mark rows as sent again.
    auto endSession = [this]() -> QCoro::Task<void> {
        try {
            // Rows kept here are then sent by the first sync of whatever account this device signs
            // into next.
            co_await m_database.markAllLiveRowsUnsent();
        } catch (...) {
            // The account is gone on the server: this device is signed out all the same.
        }
        co_await SettingsManager::clearAccount();
        // With no last account, the next sign-in is not treated as a switch and nothing is wiped
        // without asking.
        co_await SettingsManager::clearLastAccountEmail();
    };
    co_await SyncService::exclusively(endSession);
    // The session is already cleared; only the view and the snack bar need a page.
    if (!pageShown())
        co_return;
    showSignedOut();
    AppSnackBar::show(QStringLiteral("Your account has been deleted."), false, AppSnackBar::kScreenDurationMs);
}
