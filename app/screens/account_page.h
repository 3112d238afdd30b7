#pragma once

#include "services/account/auth_api.h"

#include <QWidget>

#include <vector>

class AccountFlows;
class AppBar;
class AppState;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The full page "Account": signed out, the sign-in form with "Create account" and "Forgot password?";
// signed in, the account, "Sync now", "Sign out", the account's devices and "Delete account". A view of
// the application state's account flows, which go on when the page is closed.
class AccountPage : public QWidget {
    Q_OBJECT
public:
    explicit AccountPage(AppState* state, QWidget* parent = nullptr);
    ~AccountPage() override;

    AppBar* appBar() const { return m_appBar; }

private:
    QWidget* buildSignedOut();
    QWidget* buildSignedIn();
    QWidget* buildDeviceTile(const DeviceInfo& device);
    void render();
    void renderDevices();
    void goBack();

    AccountFlows& m_flows;
    AppBar* m_appBar;
    QProgressBar* m_loading;
    QWidget* m_signedOut = nullptr;
    QWidget* m_signedIn = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_deviceName = nullptr;
    QLabel* m_signedOutError = nullptr;
    QPushButton* m_signIn = nullptr;
    QPushButton* m_createAccount = nullptr;
    QPushButton* m_forgotPassword = nullptr;
    QLabel* m_accountEmail = nullptr;
    QLabel* m_signedInError = nullptr;
    QPushButton* m_syncNow = nullptr;
    QPushButton* m_signOut = nullptr;
    QToolButton* m_refresh = nullptr;
    QProgressBar* m_devicesLoading = nullptr;
    QWidget* m_deviceList = nullptr;
    QVBoxLayout* m_deviceRows = nullptr;
    QPushButton* m_deleteAccount = nullptr;
    std::vector<DeviceInfo> m_shownDevices;
    bool m_shownBusy = false;
};

// Opens the account page on top of the app-wide navigator's pages; null without a navigator.
AccountPage* openAccountPage(AppState* state);
