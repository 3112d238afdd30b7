/*
 * Drives the account dialogs through `WindowAccountPrompts` over a test window and checks what
 * each one shows and hands back. The sign-up code and delete dialogs call actions built by
 * `heldAction`: each call is recorded, then waits until the test stores an answer. This lets a
 * test check the dialog while it is busy before letting it finish. A dialog's result task is
 * finished with `runTask` after the last click or key. Tests find widgets by their object names,
 * so renaming one in the dialogs breaks the lookups here.
 */
#include "kit_test_window.h"

#include "support/run_task.h"
#include "widgets/account_dialogs.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/button_spinner.h"
#include "widgets/kit/snack_bar_host.h"
#include "widgets/kit/widget_lookup.h"

#include <qcoro/qcorotimer.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The account dialogs over a window, with actions that answer what the test says, when it says.
class AccountDialogsTest : public KitWindowTest {
protected:
    // Polls for up to two seconds until the window has a visible child of the given dialog type.
    // On timeout the expectation fails and the pointer may be null or an unshown dialog, which is
    // why callers assert it is not null.
    template <class Dialog>
    Dialog* openedDialog()
    {
        Dialog* dialog = nullptr;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (dialog = window->findChild<Dialog*>()) && dialog->isVisible(); }, 2000));
        return dialog;
    }
    // An action whose answer waits until `release` holds a value.
    AccountPrompts::Action heldAction(std::vector<QString>* inputs, std::optional<std::optional<QString>>* release)
    {
        // The lambda captures only the two pointers, so the vectors and optionals must outlive
        // every call. Each call polls every 5 ms until the outer optional is set. It then takes
        // the inner value and resets the outer one, so the next call waits again instead of
        // reusing the same answer.
        return [inputs, release](QString input) -> QCoro::Task<std::optional<QString>> {
            inputs->push_back(input);
            while (!release->has_value())
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            std::optional<QString> answer = **release;
            release->reset();
            co_return answer;
        };
    }
    static QLabel* label(QWidget* dialog, const char* name)
    {
        return dialog->findChild<QLabel*>(QString::fromLatin1(name));
    }
    static QPushButton* button(QWidget* dialog, const char* name)
    {
        return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Opens each dialog on the window the `KitWindowTest` base provides.
    WindowAccountPrompts prompts;
    std::vector<QString> created, resent;
    // Outer optional empty: the action is still waiting. Inner empty: the action succeeded. Inner
    // holding text: the action failed with that text, which the dialog shows as an error.
    std::optional<std::optional<QString>> createAnswer, resendAnswer;
};

TEST_F(AccountDialogsTest, TheCodeMustHaveSixCharactersAfterTrimmingAndEnterCreatesTheAccount)
{
    auto closed = prompts.signupCode(QStringLiteral("a@example.com"), heldAction(&created, &createAnswer),
                                     heldAction(&resent, &resendAnswer));
    auto* dialog = openedDialog<SignupCodeDialog>();
    ASSERT_NE(dialog, nullptr);
    QLineEdit* field = dialog->codeField();
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 1000));
    // " 12345" is six characters as typed, but trimming leaves five, so it is refused like
    // "12345".
    for (const char* typed : {"12345", " 12345"}) {
        field->setText(QString::fromLatin1(typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(dialog->message()->text(), QStringLiteral("Enter the 6-digit code from the email."));
        EXPECT_TRUE(dialog->message()->property("isError").toBool());
    }
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(resent.empty());

    field->setText(QStringLiteral("123456"));
    QTest::keyClick(field, Qt::Key_Return);
    // Exactly one call proves that the refused attempts never reached the action.
    ASSERT_EQ(created, std::vector<QString>{QStringLiteral("123456")});
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_FALSE(button(dialog, "signupResendButton")->isEnabled());
    EXPECT_TRUE(ButtonSpinner::isBusy(button(dialog, "signupCreateButton")));
    // Neither Enter nor Escape does anything while the account is being made.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(created.size(), 1u);

    // Releasing with a text makes the create action fail. The dialog leaves its busy state, shows
    // the server's text and keeps the code, so the user can retry without retyping.
    createAnswer = std::optional<QString>(QStringLiteral("Invalid code"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isBusy(); }, 2000));
    EXPECT_EQ(dialog->message()->text(), QStringLiteral("Invalid code"));
    EXPECT_EQ(field->text(), QStringLiteral("123456"));

    // A second Enter starts another create call. Releasing it with an empty answer counts as
    // success, so the dialog's task yields true.
    QTest::keyClick(field, Qt::Key_Return);
    createAnswer = std::optional<QString>();
    EXPECT_TRUE(runTask(std::move(closed)));
}

TEST_F(AccountDialogsTest, ResendSaysANewCodeIsComingOrShowsTheServersTextAsAnError)
{
    auto closed = prompts.signupCode(QStringLiteral("a@example.com"), heldAction(&created, &createAnswer),
                                     heldAction(&resent, &resendAnswer));
    auto* dialog = openedDialog<SignupCodeDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(label(dialog, "dialogText")->text(),
              QStringLiteral("We've emailed a code to a@example.com. If it isn't there, check your spam folder."));
    // A successful resend shows a notice that is not marked as an error, unlike a failing one
    // below.
    button(dialog, "signupResendButton")->click();
    resendAnswer = std::optional<QString>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isBusy(); }, 2000));
    EXPECT_EQ(dialog->message()->text(), QStringLiteral("A new code is on its way."));
    EXPECT_FALSE(dialog->message()->property("isError").toBool());

    button(dialog, "signupResendButton")->click();
    resendAnswer = std::optional<QString>(QStringLiteral("Too many requests"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isBusy(); }, 2000));
    EXPECT_EQ(dialog->message()->text(), QStringLiteral("Too many requests"));
    EXPECT_TRUE(dialog->message()->property("isError").toBool());

    // Escape closes the dialog without an account, so the task yields false and the create action
    // was never called.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(runTask(std::move(closed)));
    EXPECT_TRUE(created.empty());
}

TEST_F(AccountDialogsTest, AClickOutsideTheCodeDialogKeepsItAndTheTypedCode)
{
    auto closed = prompts.signupCode(QStringLiteral("a@example.com"), heldAction(&created, &createAnswer),
                                     heldAction(&resent, &resendAnswer));
    auto* dialog = openedDialog<SignupCodeDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->codeField()->setText(QStringLiteral("1234"));

    // The click lands on the window at (30, 25), outside the dialog, which neither closes the
    // dialog nor clears its field.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->codeField()->text(), QStringLiteral("1234"));

    button(dialog, "signupCancelButton")->click();
    EXPECT_FALSE(runTask(std::move(closed)));
}

TEST_F(AccountDialogsTest, DeletingNeedsThePasswordAndKeepsItAfterTheServerRefuses)
{
    std::vector<QString> tried;
    std::optional<std::optional<QString>> answer;
    auto closed = prompts.deleteAccount(heldAction(&tried, &answer));
    auto* dialog = openedDialog<DeleteAccountDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("deletePasswordField"));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    // An empty password is stopped before the action runs, so `tried` stays empty.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(label(dialog, "deleteAccountError")->text(), QStringLiteral("Enter your password."));
    EXPECT_TRUE(tried.empty());

    // The password is handed over with its spaces, unlike the sign-up code, which is trimmed.
    field->setText(QStringLiteral(" wrong "));
    QTest::keyClick(field, Qt::Key_Return);
    answer = std::optional<QString>(QStringLiteral("Wrong password"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isBusy(); }, 2000));
    EXPECT_EQ(tried, std::vector<QString>{QStringLiteral(" wrong ")});
    EXPECT_EQ(label(dialog, "deleteAccountError")->text(), QStringLiteral("Wrong password"));
    EXPECT_EQ(field->text(), QStringLiteral(" wrong "));

    // Clicking the button re-sends the kept password. The empty answer is success, so the task
    // yields true.
    button(dialog, "deleteAccountButton")->click();
    answer = std::optional<QString>();
    EXPECT_TRUE(runTask(std::move(closed)));
}

TEST_F(AccountDialogsTest, TheResetHandsBackTrimmedFieldsAndThePasswordAsTyped)
{
    auto request = prompts.resetPassword(QStringLiteral("a@example.com"));
    auto* dialog = openedDialog<ResetPasswordDialog>();
    ASSERT_NE(dialog, nullptr);
    // The recovery code is typed with spaces around it, to show below that it comes back trimmed
    // while the password does not.
    dialog->findChild<QLineEdit*>(QStringLiteral("resetCodeField"))->setText(QStringLiteral(" recovery-1 "));
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("resetPasswordField"));
    password->setText(QStringLiteral(" new pw "));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The show/hide toggle is an action on the password field, found by object name. Triggering it
    // switches the echo mode and its tooltip together.
    QAction* toggle = password->findChild<QAction*>(QStringLiteral("resetPasswordToggle"));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Show password"));
    toggle->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Hide password"));
    button(dialog, "resetButton")->click();
    const std::optional<ResetRequest> sent = runTask(std::move(request));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->email, QStringLiteral("a@example.com"));
    EXPECT_EQ(sent->recoveryCode, QStringLiteral("recovery-1"));
    EXPECT_EQ(sent->newPassword, QStringLiteral(" new pw "));

    // Escape on a second reset dialog gives no request at all. The empty email does not open the
    // dialog any differently.
    auto cancelled = prompts.resetPassword(QString());
    QTest::keyClick(openedDialog<ResetPasswordDialog>(), Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(cancelled)), std::nullopt);
}

TEST_F(AccountDialogsTest, CopyPutsTheRecoveryCodeOnTheClipboardAndOnlyISavedItCloses)
{
    auto closed = prompts.recoveryCode(QStringLiteral("recovery-7"), QStringLiteral("New recovery code"));
    auto* dialog = openedDialog<RecoveryCodeDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(label(dialog, "dialogTitle")->text(), QStringLiteral("New recovery code"));
    EXPECT_EQ(label(dialog, "recoveryCodeText")->text(), QStringLiteral("recovery-7"));
    button(dialog, "recoveryCopyButton")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("recovery-7"));
    EXPECT_EQ(snackBars->currentText(), QStringLiteral("Recovery code copied"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    button(dialog, "recoverySavedButton")->click();
    runTask(std::move(closed));
}

} // namespace
