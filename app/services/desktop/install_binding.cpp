/*
 * Compares this device's key with the one saved in settings and acts on the result. No key skips,
 * and no saved key binds. A different saved key signs the account out and resets the install id
 * before rebinding. installCheckFor holds the decision as a pure function, and checkInstallBinding
 * applies it.
 */
#include "services/desktop/install_binding.h"

#include "services/settings/settings_manager.h"

QString installCheckText(InstallCheck check)
{
    switch (check) {
    case InstallCheck::skip:
        return QStringLiteral("InstallCheck.skip");
    case InstallCheck::bind:
        return QStringLiteral("InstallCheck.bind");
    case InstallCheck::same:
        return QStringLiteral("InstallCheck.same");
    case InstallCheck::copied:
        return QStringLiteral("InstallCheck.copied");
    }
    // Reached only for a value outside the enumerators, which gives empty text.
    return {};
}

InstallCheck installCheckFor(const std::optional<QString>& deviceKey, const std::optional<QString>& boundKey)
{
    // An empty key counts as no key, so it is never bound.
    if (!deviceKey || deviceKey->isEmpty())
        return InstallCheck::skip;
    if (!boundKey)
        return InstallCheck::bind;
    return *boundKey == *deviceKey ? InstallCheck::same : InstallCheck::copied;
}

QCoro::Task<std::optional<QString>> phoneKey()
{
    co_return std::nullopt;
}

QCoro::Task<void> checkInstallBinding()
{
    const std::optional<QString> deviceKey = co_await phoneKey();
    const std::optional<QString> boundKey = co_await SettingsManager::getBoundDeviceKey();
    const InstallCheck check = installCheckFor(deviceKey, boundKey);
    if (check == InstallCheck::skip || check == InstallCheck::same)
        co_return;
    if (check == InstallCheck::copied) {
        co_await SettingsManager::clearAccount();
        co_await SettingsManager::resetInstallId();
    }
    // Reached only for bind and copied, where deviceKey is present and non-empty.
    co_await SettingsManager::setBoundDeviceKey(*deviceKey);
}
