#pragma once

#include "services/account/account_prompts.h"
#include "widgets/kit/app_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Check your email": the e-mailed sign-up code. "Create account" runs the create action and closes the
// dialog (Accepted) once it succeeds; "Resend" asks for another code. While an action runs every button
// is disabled and neither Escape nor a click outside closes the dialog.
class SignupCodeDialog : public AppDialog {
    Q_OBJECT
public:
    SignupCodeDialog(const QString& email, AccountPrompts::Action create, AccountPrompts::Action resend,
                     QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    QLineEdit* codeField() const { return m_code; }
    QLabel* message() const { return m_message; }

    void create();
    void resend();

private:
    void setBusy(bool busy, QPushButton* spinning = nullptr);
    void showMessage(const QString& text, bool isError);

    AccountPrompts::Action m_createAction;
    AccountPrompts::Action m_resendAction;
    QLineEdit* m_code;
    QLabel* m_message;
    QPushButton* m_resend;
    QPushButton* m_cancel;
    QPushButton* m_create;
    bool m_busy = false;
};

// "Reset password": e-mail, recovery code and new password; it checks nothing itself.
class ResetPasswordDialog : public AppDialog {
    Q_OBJECT
public:
    explicit ResetPasswordDialog(const QString& email, QWidget* parent = nullptr);

    // The e-mail and code trimmed, the new password as typed.
    ResetRequest request() const;

private:
    QLineEdit* m_email;
    QLineEdit* m_recoveryCode;
    QLineEdit* m_newPassword;
};

// "Delete your account?": the password, then the delete action; closes (Accepted) once it succeeded.
class DeleteAccountDialog : public AppDialog {
    Q_OBJECT
public:
    explicit DeleteAccountDialog(AccountPrompts::Action remove, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    void deleteAccount();

private:
    void setBusy(bool busy);

    AccountPrompts::Action m_removeAction;
    QLineEdit* m_password;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_delete;
    bool m_busy = false;
};

// A recovery code shown once: "Copy" puts it on the clipboard, "I've saved it" closes; nothing else does.
class RecoveryCodeDialog : public AppDialog {
    Q_OBJECT
public:
    RecoveryCodeDialog(const QString& code, const QString& title, QWidget* parent = nullptr);
};

// The account dialogs opened over the window through its navigator.
class WindowAccountPrompts : public AccountPrompts {
public:
    QCoro::Task<bool> signupCode(QString email, Action create, Action resend) override;
    QCoro::Task<std::optional<ResetRequest>> resetPassword(QString email) override;
    QCoro::Task<bool> deleteAccount(Action remove) override;
    QCoro::Task<void> recoveryCode(QString code, QString title) override;
};
