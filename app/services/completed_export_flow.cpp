#include "services/completed_export_flow.h"

#include "database/app_database.h"
#include "domain/clock.h"
#include "presentation/completed_export.h"
#include "services/app_snack_bar.h"
#include "services/app_state.h"
#include "services/backup_manager.h"
#include "services/export_dialogs.h"

#include <QPointer>

namespace {

void tell(const QString& text, bool isError = false)
{
    AppSnackBar::show(text, isError, AppSnackBar::kScreenDurationMs);
}

} // namespace

QCoro::Task<void> exportCompletedItems(AppState* stateArg, std::function<bool()> stillShown)
{
    QPointer<AppState> state(stateArg);
    const auto goesOn = [&] { return state && (!stillShown || stillShown()); };
    if (!goesOn())
        co_return;

    const std::optional<QSet<QString>> ids = co_await showExportListsDialog(state->lists());
    if (!ids || !goesOn())
        co_return;

    try {
        std::vector<Task> tasks = co_await state->database().getAllTasks();
        if (!hasCompletedIn(tasks, *ids)) {
            tell(QStringLiteral("Nothing completed in the chosen lists, so nothing to export."));
            co_return;
        }
        const std::optional<QString> format = co_await showExportFormatDialog();
        if (!format || !goesOn())
            co_return;

        std::vector<TaskList> chosen;
        for (const TaskList& list : state->lists()) {
            if (ids->contains(list.id))
                chosen.push_back(list);
        }
        const QByteArray content =
            co_await completedExportContent(state->database(), *format, std::move(chosen), std::move(tasks));
        const std::optional<QString> path = co_await BackupManager::saveFileWithDialog(
            content, exportFormat(*format).mimeType, exportFileName(Clock::nowUtc(), *format));
        if (path)
            tell(QStringLiteral("File '") + *path + QStringLiteral("' saved."));
    } catch (const std::exception& e) {
        tell(QStringLiteral("Export failed: ") + QString::fromUtf8(e.what()), true);
    }
}
