/*
 * Keeps one process-wide record, in a function-local static, of whether settings writes are
 * failing and whether that failure has reached the user. A good write wipes the record, so the
 * next failure is told again, while repeat failures before then return early and stay quiet.
 * Refused values bypass the record and are shown every time.
 */
#include "services/settings/settings_write_status.h"

#include "services/seams/app_snack_bar.h"

#include <QDebug>

namespace {

struct Status {
    std::optional<QString> failure;
    bool told = false;
};

Status& status()
{
    static Status s;
    return s;
}

// The texts carry a path and a cause: they need longer than an app-wide message.
bool showSnackBar(const QString& text)
{
    if (!AppSnackBar::hasSink())
        return false;
    AppSnackBar::show(text, true, AppSnackBar::kScreenDurationMs);
    return true;
}

} // namespace

void SettingsWriteStatus::writeSucceeded()
{
    status() = Status{};
}

void SettingsWriteStatus::writeFailed(const QString& message)
{
    if (status().failure)
        return;
    status().failure = message;
    qWarning().noquote() << message;
    // `told` stays false when no snack bar sink exists yet, which is what lets `showUntold` show
    // the same message once a window can take it.
    status().told = showSnackBar(message);
}

void SettingsWriteStatus::valueRefused(const QString& message)
{
    qWarning().noquote() << message;
    showSnackBar(message);
}

std::optional<QString> SettingsWriteStatus::failure()
{
    return status().failure;
}

void SettingsWriteStatus::showUntold()
{
    if (status().failure && !status().told)
        status().told = showSnackBar(*status().failure);
}

void SettingsWriteStatus::reset()
{
    status() = Status{};
}
