/*
 * Keeps the installed AppDialogs. instance() falls back to a static DroppedDialogs, whose calls
 * finish at once without showing anything, and install(nullptr) restores that fallback.
 */
#include "services/seams/app_dialogs.h"

namespace {

class DroppedDialogs : public AppDialogs {
public:
    QCoro::Task<void> message(QString, QString) override { co_return; }
    QCoro::Task<void> overwritten(QStringList) override { co_return; }
};

AppDialogs*& installed()
{
    static AppDialogs* dialogs = nullptr;
    return dialogs;
}

} // namespace

AppDialogs& AppDialogs::instance()
{
    static DroppedDialogs dropped;
    return installed() ? *installed() : dropped;
}

void AppDialogs::install(AppDialogs* dialogs)
{
    installed() = dialogs;
}
