#pragma once

#include "services/account/auth_api.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class AppDatabase;
class AuthApiException;

// What the account page's fields hold when a flow starts; the password as typed.
struct AccountForm {
    QString email;
    QString password;
    QString deviceName;
};

// What the account page shows.
struct AccountView {
    bool loading = true;
    // An account request runs: every account button is disabled.
    bool busy = false;
    bool signedIn = false;
    QString accountEmail;
    QString errorText;
    std::vector<DeviceInfo> devices;
    bool devicesLoading = false;
};

// The account flows behind the account page: signing in and out, creating an account, resetting a
// password, deleting the account, syncing on demand and the device list. Owned by the application state,
// so a flow outlives the page that started it: the view changes only while a page is shown, but a wipe, a
// stored session and the first sync the user asked for always run to their end. One flow runs at a time;
// a second press meanwhile starts nothing. Questions go through the Prompter, the text dialogs through
// AccountPrompts. No flow throws: every failure ends in the error line (or the dialog's error text).
class AccountFlows : public QObject {
    Q_OBJECT
public:
    // Sent as the platform at sign-in and sign-up, and the device name offered when none is stored.
    static const QString kPlatform;
    static const QString kDefaultDeviceName;

    // afterWipe: told after every local row was deleted, so that what is shown of them goes too.
    explicit AccountFlows(AppDatabase& database, std::function<void()> afterWipe = {}, QObject* parent = nullptr);

    const AccountView& view() const { return m_view; }
    const QString& serverUrl() const { return m_serverUrl; }
    bool flowRunning() const { return m_flowRunning; }
    // No work started without being awaited (the device list, the first sync) is still running.
    bool idle() const { return m_detached == 0; }

    // The page's life: the view follows the flows only between these.
    void pageOpened();
    void pageClosed();
    bool pageShown() const { return m_pagesShown > 0; }

    // Reads the server address and the session; the device name arrives through deviceNameLoaded.
    QCoro::Task<void> load();
    QCoro::Task<void> signIn(AccountForm form);
    QCoro::Task<void> signOut();
    QCoro::Task<void> syncNow();
    QCoro::Task<void> refreshDevices();
    QCoro::Task<void> revokeDevice(DeviceInfo device);
    QCoro::Task<void> forgetDevice(DeviceInfo device);
    QCoro::Task<void> createAccount(AccountForm form);
    QCoro::Task<void> forgotPassword(QString email);
    QCoro::Task<void> deleteAccount();

signals:
    void changed();
    // The stored device name (or the default) for the device-name field.
    void deviceNameLoaded(const QString& name);
    // The password field is to be emptied (after signing in).
    void passwordCleared();
    // The e-mail field takes this when it is empty (signed out by the server).
    void emailOffered(const QString& email);

private:
    using Action = std::function<QCoro::Task<void>()>;

    // Runs flow unless another runs; any failure that escapes it ends in the error line.
    QCoro::Task<void> exclusiveFlow(QString failure, Action flow);
    QCoro::Task<bool> run(Action action, QString failure, std::optional<QString> hint401 = std::nullopt);
    QCoro::Task<std::optional<QString>> errorOf(Action action, QString failure);
    bool validateForm(const AccountForm& form);
    QCoro::Task<bool> isAccountSwitch(QString email);
    QCoro::Task<bool> confirmAccountSwitch(QString email);
    QCoro::Task<bool> confirm(QString title, QString text, QString confirmLabel);
    QCoro::Task<std::optional<bool>> askDiscardUnsent(QString email);
    QCoro::Task<std::optional<bool>> askUseAccountLists(Session session);
    // Between sync runs: wipes (or marks every live row unsent when keep), then stores the session.
    QCoro::Task<void> storeSession(Session session, QString deviceName, bool wipe, bool markUnsent);
    QCoro::Task<void> wipeLocalData();
    QCoro::Task<void> enterLoggedIn();
    QCoro::Task<bool> ifSignedOutElsewhere(const AuthApiException& error);
    void showSignedOutElsewhere();
    void onSignedOutByServer();
    void showSignedOut();
    QCoro::Task<void> deleteAccountFlow();
    // The form checked and trimmed, and a switch to another account confirmed; nothing when the user
    // stops there.
    struct FlowStart {
        QString email;
        QString deviceName;
        bool switching = false;
    };
    QCoro::Task<std::optional<FlowStart>> startAccountFlow(AccountForm form);
    QCoro::Task<void> signInFlow(AccountForm form);
    QCoro::Task<void> createAccountFlow(AccountForm form);
    QCoro::Task<void> changeDevice(DeviceInfo device, bool revoke);

    void detach(QCoro::Task<void> task);
    // Applies change to the view and tells the page, while one is shown.
    void update(const std::function<void(AccountView&)>& change);
    void setError(const QString& text);

    AppDatabase& m_database;
    std::function<void()> m_afterWipe;
    AccountView m_view;
    QString m_serverUrl;
    int m_pagesShown = 0;
    bool m_flowRunning = false;
    // A sign-out or the account's deletion is under way: what a device-list request meets then says
    // nothing of this device's session.
    bool m_endingSession = false;
    int m_detached = 0;
};
