/*
 * Maps each AccountIcon to a file stem under the account icon resource folder, then builds a QIcon
 * from two PNGs: one for the normal mode and a separate "-disabled" file for the disabled mode, so
 * disabled buttons show that file's artwork instead of a pixmap Qt greys out itself.
 */
#include "widgets/account_icons.h"

namespace {

QString fileOf(AccountIcon which)
{
    switch (which) {
    case AccountIcon::ShowPassword:
        return QStringLiteral("visibility");
    case AccountIcon::HidePassword:
        return QStringLiteral("visibility-off");
    case AccountIcon::Account:
        return QStringLiteral("account");
    case AccountIcon::Sync:
        return QStringLiteral("sync");
    case AccountIcon::SignOut:
        return QStringLiteral("logout");
    case AccountIcon::Refresh:
        return QStringLiteral("refresh");
    case AccountIcon::DeleteForever:
        return QStringLiteral("delete-forever");
    case AccountIcon::Phone:
        return QStringLiteral("device-phone");
    case AccountIcon::Computer:
        return QStringLiteral("device-computer");
    case AccountIcon::Device:
        return QStringLiteral("device-other");
    }
    // Reached only for a value outside the enumerators listed above.
    return {};
}

} // namespace

QIcon accountIcon(AccountIcon which)
{
    const QString stem = QStringLiteral(":/assets/icon/account/") + fileOf(which);
    QIcon icon;
    // For AccountIcon::Sync this adds "…/account/sync.png" as Normal and
    // "…/account/sync-disabled.png" as Disabled; the empty size registers each file for any
    // requested size.
    icon.addFile(stem + QStringLiteral(".png"), {}, QIcon::Normal);
    icon.addFile(stem + QStringLiteral("-disabled.png"), {}, QIcon::Disabled);
    return icon;
}
