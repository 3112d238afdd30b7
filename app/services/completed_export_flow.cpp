/*
 * Runs the export of completed items as a chain of awaited steps: the lists, a background check
 * that anything in them is completed, the format, the save path, then a background write. The
 * application state is held through a QPointer, and stillShown is polled after each question, so
 * the flow stops quietly once either is gone. The background steps capture only copies (the
 * database path, the ids, the format and the chosen lists). They open their own StoreSnapshot from
 * that path rather than reaching into the state. Outcomes reach the user through tell.
 */
#include "services/completed_export_flow.h"

#include "database/app_database.h"
#include "database/store_snapshot.h"
#include "domain/clock.h"
#include "domain/work_progress.h"
#include "presentation/completed_export.h"
#include "services/app_state.h"
#include "services/files/backup_manager.h"
#include "services/files/export_dialogs.h"
#include "services/seams/app_snack_bar.h"
#include "services/work/background_work.h"

#include <QPointer>

namespace {

void tell(const QString& text, bool isError = false)
{
    // Success and failure messages stay for the same screen duration; only the error flag differs.
    AppSnackBar::show(text, isError, AppSnackBar::kScreenDurationMs);
}

} // namespace

QCoro::Task<void> exportCompletedItems(AppState* stateArg, std::function<bool()> stillShown)
{
    // The QPointer becomes null if the state is destroyed while the coroutine is suspended in a
    // dialog, which is what goesOn tests.
    QPointer<AppState> state(stateArg);
    const auto goesOn = [&] { return state && (!stillShown || stillShown()); };
    if (!goesOn())
        co_return;

    const std::optional<QSet<QString>> ids = co_await showExportListsDialog(state->lists());
    if (!ids || !goesOn())
        co_return;

    try {
        const QString databasePath = state->database().core().path();
        // Copied so the background lambda owns its own set; ids itself is used again below for
        // filtering the lists.
        const QSet<QString> chosenIds = *ids;
        const std::function<bool(WorkProgress&)> check = [databasePath, chosenIds](WorkProgress&) {
            StoreSnapshot snapshot(databasePath);
            return hasCompletedIn(snapshot.core(), chosenIds);
        };
        if (!co_await BackgroundWork::run(check)) {
            tell(QStringLiteral("Nothing completed in the chosen lists, so nothing to export."));
            co_return;
        }
        if (!goesOn())
            co_return;
        const std::optional<QString> format = co_await showExportFormatDialog();
        if (!format || !goesOn())
            co_return;

        // Keeps the state's list order, and drops chosen ids whose list is no longer in the state.
        std::vector<TaskList> chosen;
        for (const TaskList& list : state->lists()) {
            if (ids->contains(list.id))
                chosen.push_back(list);
        }
        const std::optional<QString> path = co_await BackupManager::askSavePath(
            exportFormat(*format).mimeType, exportFileName(Clock::nowUtc(), *format));
        if (!path)
            co_return;
        // Written from one snapshot of the store, off the window's thread: the app goes on meanwhile.
        const QString formatId = *format;
        const std::function<void(const ByteSink&, WorkProgress&)> write =
            [databasePath, formatId, chosen](const ByteSink& sink, WorkProgress& progress) {
                StoreSnapshot snapshot(databasePath);
                writeCompletedExport(snapshot.core(), formatId, chosen, sink, &progress);
            };
        co_await BackupManager::writeFileInBackground(*path, engine::FileAccess::Usual,
                                                      QStringLiteral("Exporting completed items…"), write);
        tell(QStringLiteral("File '") + *path + QStringLiteral("' saved."));
    } catch (const WorkProgress::Stopped&) {
    } catch (const std::exception& e) {
        // A WorkProgress::Stopped ends the export with no message. Any other std::exception from
        // any step, including the background work, lands here and is shown with its what() text
        // decoded as UTF-8.
        tell(QStringLiteral("Export failed: ") + QString::fromUtf8(e.what()), true);
    }
}
