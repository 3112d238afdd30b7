/*
 * Builds the account dialogs (signup code entry, password reset, account deletion, the recovery
 * code display) and the WindowAccountPrompts coroutines that open each and turn its result into a
 * value. The signup and delete dialogs run their server actions without closing: actionButton
 * drops the button's close-on-click, runAction runs the action detached and reports an error text
 * or none, and each dialog's setBusy locks its buttons and dismissal while an action is out. The
 * reset dialog only collects input, which its prompt reads as the dialog finishes.
 */
#include "widgets/account_dialogs.h"

#include "domain/detached_task.h"
#include "widgets/account_fields.h"
#include "widgets/app_messages.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/button_spinner.h"
#include "widgets/kit/snack_bar_host.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

constexpr int kCodeLength = 6;
constexpr int kRecoveryCodePixels = 20;

// A button of the dialog's row that runs work instead of closing the dialog.
QPushButton* actionButton(AppDialog* dialog, const QString& text, const QString& objectName, bool isDefault)
{
    // Added with Rejected to take its place in the row, then every connection from its clicked
    // signal to the dialog is dropped so a click no longer finishes it; callers connect their own
    // handler afterwards.
    QPushButton* button = dialog->addButton(text, QDialog::Rejected, objectName, isDefault);
    QObject::disconnect(button, &QPushButton::clicked, dialog, nullptr);
    return button;
}

// Runs action on input; the answer reaches the dialog only while it still exists.
template <class Dialog, class Done>
void runAction(Dialog* dialog, AccountPrompts::Action action, QString input, Done done)
{
    // Arguments are taken by value so they live in the coroutine frame after runAction returns;
    // the QPointer lets the coroutine see that the dialog was deleted while the action ran.
    runDetached([](QPointer<Dialog> self, AccountPrompts::Action act, QString text, Done finish) -> QCoro::Task<void> {
        std::optional<QString> error;
        try {
            // An action answers nullopt on success or an error text; a thrown std::exception
            // becomes its what() text, so done hears of that failure too.
            error = co_await act(text);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // Skipped once the dialog is gone, so every done callback can use the dialog without
        // checking it.
        if (self)
            finish(self.data(), error);
    }(QPointer<Dialog>(dialog), std::move(action), std::move(input), std::move(done)));
}

} // namespace

SignupCodeDialog::SignupCodeDialog(const QString& email, AccountPrompts::Action create, AccountPrompts::Action resend,
                                   QWidget* parent)
    : AppDialog(QStringLiteral("Check your email"), parent)
    , m_createAction(std::move(create))
    , m_resendAction(std::move(resend))
    , m_code(new QLineEdit)
    , m_message(messageLine(QStringLiteral("signupCodeMessage")))
{
    setObjectName(QStringLiteral("signupCodeDialog"));
    // The code is typed from another window (the mail): a click back on the app must not lose it.
    setClosesOnClickOutside(false);
    addText(QStringLiteral("We've emailed a code to ") + email
            + QStringLiteral(". If it isn't there, check your spam folder."));
    m_code->setObjectName(QStringLiteral("signupCodeField"));
    m_code->setMaxLength(kCodeLength);
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    addBodyWidget(labelledField(QStringLiteral("Code"), m_code));
    addBodyWidget(m_message);
    m_resend = actionButton(this, QStringLiteral("Resend"), QStringLiteral("signupResendButton"), false);
    m_cancel = addButton(QStringLiteral("Cancel"), QDialog::Rejected, QStringLiteral("signupCancelButton"));
    // The default button: Enter in the code field creates the account, never resends or cancels.
    m_create = actionButton(this, QStringLiteral("Create account"), QStringLiteral("signupCreateButton"), true);
    AppDialog::makeTonal(m_create);
    connect(m_resend, &QPushButton::clicked, this, &SignupCodeDialog::resend);
    connect(m_create, &QPushButton::clicked, this, &SignupCodeDialog::create);
    m_code->setFocus();
}

void SignupCodeDialog::create()
{
    if (m_busy)
        return;
    const QString code = m_code->text().trimmed();
    // Only the length of the trimmed text is checked here; whether the code is right is the
    // action's answer.
    if (code.size() != kCodeLength) {
        showMessage(QStringLiteral("Enter the 6-digit code from the email."), true);
        return;
    }
    // Naming m_create starts its spinner; resend names no button, so only the buttons are
    // disabled.
    setBusy(true, m_create);
    showMessage({}, false);
    runAction(this, m_createAction, code, [](SignupCodeDialog* dialog, const std::optional<QString>& error) {
        // Busy is cleared on both paths, before closing with Accepted or before showing the error.
        if (!error) {
            dialog->setBusy(false);
            dialog->done(QDialog::Accepted);
            return;
        }
        dialog->setBusy(false);
        dialog->showMessage(*error, true);
    });
}

void SignupCodeDialog::resend()
{
    if (m_busy)
        return;
    setBusy(true);
    showMessage({}, false);
    // Resend takes no input, so an empty string is passed to the action.
    runAction(this, m_resendAction, QString(), [](SignupCodeDialog* dialog, const std::optional<QString>& error) {
        dialog->setBusy(false);
        if (error)
            dialog->showMessage(*error, true);
        else
            dialog->showMessage(QStringLiteral("A new code is on its way."), false);
    });
}

void SignupCodeDialog::setBusy(bool busy, QPushButton* spinning)
{
    m_busy = busy;
    setDismissible(!busy);
    // Cancel is disabled too, and dismissal is turned off, so the dialog can't be left while an
    // action is out.
    for (QPushButton* button : {m_resend, m_cancel, m_create})
        button->setEnabled(!busy);
    // The spinner starts only when a button is named, but is stopped on every clear: a resend
    // leaves none spinning, and create's stops whichever way it ended.
    if (spinning || !busy)
        ButtonSpinner::setBusy(m_create, busy);
}

void SignupCodeDialog::showMessage(const QString& text, bool isError)
{
    setMessage(m_message, text, isError);
}

ResetPasswordDialog::ResetPasswordDialog(const QString& email, QWidget* parent)
    : AppDialog(QStringLiteral("Reset password"), parent)
    , m_email(new QLineEdit(email))
    , m_recoveryCode(new QLineEdit)
    , m_newPassword(new QLineEdit)
{
    setObjectName(QStringLiteral("resetPasswordDialog"));
    addText(QStringLiteral("Enter your recovery code and a new password. This signs out all your devices and gives "
                           "you a fresh recovery code."));
    m_email->setObjectName(QStringLiteral("resetEmailField"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_recoveryCode->setObjectName(QStringLiteral("resetCodeField"));
    m_recoveryCode->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_newPassword->setObjectName(QStringLiteral("resetPasswordField"));
    addPasswordToggle(m_newPassword, QStringLiteral("resetPasswordToggle"));
    addBodyWidget(labelledField(QStringLiteral("Email"), m_email));
    addBodyWidget(labelledField(QStringLiteral("Recovery code"), m_recoveryCode));
    addBodyWidget(labelledField(QStringLiteral("New password"), m_newPassword));
    addButton(QStringLiteral("Cancel"), QDialog::Rejected, QStringLiteral("resetCancelButton"));
    AppDialog::makeTonal(addButton(QStringLiteral("Reset"), QDialog::Accepted, QStringLiteral("resetButton"), true));
    (email.isEmpty() ? m_email : m_recoveryCode)->setFocus();
}

ResetRequest ResetPasswordDialog::request() const
{
    // Email and code are trimmed; the password is kept as typed, spaces included.
    return ResetRequest{m_email->text().trimmed(), m_recoveryCode->text().trimmed(), m_newPassword->text()};
}

DeleteAccountDialog::DeleteAccountDialog(AccountPrompts::Action remove, QWidget* parent)
    : AppDialog(QStringLiteral("Delete your account?"), parent)
    , m_removeAction(std::move(remove))
    , m_password(new QLineEdit)
    , m_error(messageLine(QStringLiteral("deleteAccountError")))
{
    setObjectName(QStringLiteral("deleteAccountDialog"));
    addText(QStringLiteral("This permanently deletes your account and everything synced to it from the server, and "
                           "signs out all your devices. The lists on each device stay where they are. This can't be "
                           "undone."));
    m_password->setObjectName(QStringLiteral("deletePasswordField"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    addBodyWidget(labelledField(QStringLiteral("Password"), m_password));
    addBodyWidget(m_error);
    m_cancel = addButton(QStringLiteral("Cancel"), QDialog::Rejected, QStringLiteral("deleteCancelButton"));
    m_delete = actionButton(this, QStringLiteral("Delete account"), QStringLiteral("deleteAccountButton"), true);
    AppDialog::makeDestructive(m_delete);
    connect(m_delete, &QPushButton::clicked, this, &DeleteAccountDialog::deleteAccount);
    m_password->setFocus();
}

void DeleteAccountDialog::deleteAccount()
{
    if (m_busy)
        return;
    const QString password = m_password->text();
    // Only emptiness is checked here; a wrong password comes back as the action's error.
    if (password.isEmpty()) {
        setMessage(m_error, QStringLiteral("Enter your password."));
        return;
    }
    setBusy(true);
    setMessage(m_error, {});
    runAction(this, m_removeAction, password, [](DeleteAccountDialog* dialog, const std::optional<QString>& error) {
        dialog->setBusy(false);
        if (!error) {
            dialog->done(QDialog::Accepted);
            return;
        }
        // The dialog stays open, unlocked, with the error shown, so the password can be corrected
        // and tried again.
        setMessage(dialog->m_error, *error);
    });
}

void DeleteAccountDialog::setBusy(bool busy)
{
    m_busy = busy;
    setDismissible(!busy);
    m_cancel->setEnabled(!busy);
    m_delete->setEnabled(!busy);
    ButtonSpinner::setBusy(m_delete, busy);
}

RecoveryCodeDialog::RecoveryCodeDialog(const QString& code, const QString& title, QWidget* parent)
    : AppDialog(title, parent)
{
    setObjectName(QStringLiteral("recoveryCodeDialog"));
    setDismissible(false);
    addText(QStringLiteral("Write this down and keep it safe. It is shown only once and is the only way to recover "
                           "your account if you forget your password."));
    auto* codeLabel = new QLabel(code);
    codeLabel->setObjectName(QStringLiteral("recoveryCodeText"));
    codeLabel->setTextFormat(Qt::PlainText);
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    codeLabel->setWordWrap(true);
    QFont f = codeLabel->font();
    f.setPixelSize(kRecoveryCodePixels);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    codeLabel->setFont(f);
    addBodyWidget(codeLabel);
    // Copy runs without closing, so the code stays on screen after copying.
    QPushButton* copy = actionButton(this, QStringLiteral("Copy"), QStringLiteral("recoveryCopyButton"), false);
    // The code is captured by value; the snack bar shows only when a host is found.
    connect(copy, &QPushButton::clicked, this, [code] {
        QApplication::clipboard()->setText(code);
        if (SnackBarHost* host = AppKeys::snackBarHost())
            host->show(QStringLiteral("Recovery code copied"), false, SnackBarHost::kScreenDurationMs);
    });
    QPushButton* saved =
        addButton(QStringLiteral("I've saved it"), QDialog::Accepted, QStringLiteral("recoverySavedButton"));
    AppDialog::makeTonal(saved);
    saved->setFocus();
}

QCoro::Task<bool> WindowAccountPrompts::signupCode(QString email, Action create, Action resend)
{
    // True only when the create action succeeded, the one path that finishes with Accepted; Cancel
    // or any other close gives false.
    co_return co_await openAppDialog(new SignupCodeDialog(email, std::move(create), std::move(resend)))
        == QDialog::Accepted;
}

QCoro::Task<std::optional<ResetRequest>> WindowAccountPrompts::resetPassword(QString email)
{
    auto* dialog = new ResetPasswordDialog(email);
    // Shared with the slot so the answer outlives the dialog; it stays empty on any result but
    // Accepted.
    auto request = std::make_shared<std::optional<ResetRequest>>();
    // Read before the navigator lets the dialog go.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, request](int result) {
        if (result == QDialog::Accepted)
            *request = dialog->request();
    });
    co_await openAppDialog(dialog);
    // Empty when the dialog was cancelled or closed in any way other than Reset.
    co_return *request;
}

QCoro::Task<bool> WindowAccountPrompts::deleteAccount(Action remove)
{
    // True only when the remove action succeeded, since only that path finishes with Accepted.
    co_return co_await openAppDialog(new DeleteAccountDialog(std::move(remove))) == QDialog::Accepted;
}

QCoro::Task<void> WindowAccountPrompts::recoveryCode(QString code, QString title)
{
    // The result is ignored: whichever way it closes, the prompt just ends.
    co_await openAppDialog(new RecoveryCodeDialog(code, title));
}
