#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// What the password-reset dialog hands back: the e-mail and recovery code trimmed, the new password as typed.
struct ResetRequest {
    QString email;
    QString recoveryCode;
    QString newPassword;
};

// The seam for the account dialogs that take text (the e-mailed code, the reset, the deletion) and the one
// that shows a recovery code. The root view installs the window's dialogs; tests install scripted ones.
// Without any installed, every dialog is cancelled at once.
class AccountPrompts {
public:
    // An action of a dialog: answers the error text to show in the dialog, or none when it succeeded.
    using Action = std::function<QCoro::Task<std::optional<QString>>(QString input)>;

    virtual ~AccountPrompts() = default;
    // The code dialog for email; true once `create` succeeded (the dialog then closes), false when cancelled.
    virtual QCoro::Task<bool> signupCode(QString email, Action create, Action resend) = 0;
    // The reset dialog starting with email; none when cancelled.
    virtual QCoro::Task<std::optional<ResetRequest>> resetPassword(QString email) = 0;
    // The deletion dialog; true once `remove` succeeded with the typed password.
    virtual QCoro::Task<bool> deleteAccount(Action remove) = 0;
    // Shows a recovery code until the user closes it.
    virtual QCoro::Task<void> recoveryCode(QString code, QString title) = 0;

    static AccountPrompts& instance();
    static void install(AccountPrompts* prompts);
};
