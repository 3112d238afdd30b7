#pragma once

#include <QIcon>

// The account page's icons, shipped in the app's resources (no icon theme is needed).
enum class AccountIcon {
    ShowPassword,
    HidePassword,
    Account,
    Sync,
    SignOut,
    Refresh,
    DeleteForever,
    Phone,
    Computer,
    Device,
};

QIcon accountIcon(AccountIcon which);
