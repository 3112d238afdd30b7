/*
 * Keeps the app-wide navigator and snack-bar host in two QPointer slots that install overwrites
 * and the getters read; a destroyed object reads back as null.
 */
#include "widgets/kit/app_keys.h"

#include "widgets/kit/navigator.h"
#include "widgets/kit/snack_bar_host.h"

#include <QPointer>

namespace {

QPointer<Navigator>& navigatorSlot()
{
    static QPointer<Navigator> slot;
    return slot;
}

QPointer<SnackBarHost>& snackBarSlot()
{
    static QPointer<SnackBarHost> slot;
    return slot;
}

} // namespace

Navigator* AppKeys::navigator()
{
    return navigatorSlot();
}

SnackBarHost* AppKeys::snackBarHost()
{
    return snackBarSlot();
}

void AppKeys::install(Navigator* navigator, SnackBarHost* snackBarHost)
{
    navigatorSlot() = navigator;
    snackBarSlot() = snackBarHost;
}
