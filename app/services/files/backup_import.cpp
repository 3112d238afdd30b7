#include "services/files/backup_import.h"

#include "database/app_database.h"
#include "database/backup_reader.h"
#include "database/store_core.h"
#include "services/platform/package_info.h"
#include "services/seams/app_snack_bar.h"
#include "services/seams/long_work_display.h"
#include "services/seams/prompter.h"
#include "services/sync/sync_service.h"
#include "services/work/background_work.h"
#include "services/work/store_write_gate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace {

constexpr int kCancel = 0;
constexpr int kOk = 1;
constexpr int kDismissed = -1;

} // namespace

QCoro::Task<bool> importDatabaseFromJSON(QObject* context, AppDatabase& database, std::shared_ptr<ParsedBackup> backup,
                                         QString sourceName)
{
    const QPointer<QObject> screen(context);
    const QPointer<AppDatabase> store(&database);
    PromptRequest request;
    request.title = QStringLiteral("Restore backup?");
    request.text = QStringLiteral("This restore from ") + sourceName
                   + QStringLiteral(" will replace all lists and tasks on this device and any others logged in to "
                                    "this account. If you're not sure this is what you want, you might want to make "
                                    "a backup first.");
    request.buttons = {PromptButton{QStringLiteral("Cancel"), kCancel}, PromptButton{QStringLiteral("OK"), kOk}};
    request.dismissResult = kDismissed;
    const int answer = co_await Prompter::instance().ask(std::move(request));
    if (answer != kOk || !screen || !store)
        co_return false;

    // From the answer on the window takes no other input: nothing beneath starts a write or a second
    // restore while this one waits for its turn and runs.
    auto progress = std::make_shared<WorkProgress>();
    const LongWorkDisplay::Showing shown =
        LongWorkDisplay::show({QStringLiteral("Restoring the backup…"), progress, true});
    const PackageInfo package = co_await PackageInfo::fromPlatform();
    if (!screen || !store)
        co_return false;
    const QString databasePath = store->core().path();
    const std::chrono::milliseconds busyTimeout = store->core().busyTimeout();
    bool ok = false;
    // A sync run in between would push or pull against a store being replaced. The writes under way end
    // first; those asked for meanwhile wait until the app's readers know of the restored store.
    const std::function<QCoro::Task<void>()> restore = [&]() -> QCoro::Task<void> {
        StoreWriteGate::RestoreHold hold = co_await StoreWriteGate::restore();
        const std::function<bool(WorkProgress&)> import = [databasePath, busyTimeout, backup,
                                                           package](WorkProgress& p) {
            // Each message is shown in turn, before what the awaiting code shows once the import is done.
            const auto tell = [](const QString& message) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [message] { AppSnackBar::show(message, false, AppSnackBar::kScreenDurationMs); },
                    Qt::QueuedConnection);
            };
            try {
                StoreCore core;
                core.setBusyTimeout(busyTimeout);
                core.open(databasePath);
                return importParsedBackup(core, *backup, package.buildNumber, tell, package.version, &p);
            } catch (const WorkProgress::Stopped&) {
                throw;
            } catch (const BackupReadFailure&) {
                throw; // told by the caller, as a read before would have been
            } catch (const std::exception& e) {
                tell(QStringLiteral("Import failed: ") + QString::fromUtf8(e.what()));
                return false;
            }
        };
        ok = co_await BackgroundWork::run(import, progress);
        if (ok) {
            hold.replacedStore();
            if (store)
                store->core().reportWrittenElsewhere();
        }
    };
    co_await SyncService::exclusively(restore);
    co_return ok;
}
