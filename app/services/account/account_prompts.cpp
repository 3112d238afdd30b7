/*
 * Keeps one process-wide slot for the installed prompts, which instance() returns. Until prompts
 * are installed, or after null is installed, a static fallback answers every dialog as cancelled.
 */
#include "services/account/account_prompts.h"

namespace {

class CancelledPrompts : public AccountPrompts {
public:
    QCoro::Task<bool> signupCode(QString, Action, Action) override { co_return false; }
    QCoro::Task<std::optional<ResetRequest>> resetPassword(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> deleteAccount(Action) override { co_return false; }
    QCoro::Task<void> recoveryCode(QString, QString) override { co_return; }
};

// A function-local static, so install() and instance() share the same slot.
AccountPrompts*& installed()
{
    static AccountPrompts* prompts = nullptr;
    return prompts;
}

} // namespace

AccountPrompts& AccountPrompts::instance()
{
    static CancelledPrompts cancelled;
    return installed() ? *installed() : cancelled;
}

void AccountPrompts::install(AccountPrompts* prompts)
{
    installed() = prompts;
}
