/*
 * Asks the user through the Prompter to confirm a restore, then gets the app's version and build
 * and passes the text to importDatabaseFromJsonIntoDb, which shows each import message as a snack
 * bar. Two QPointers watch the asking screen and the database across both awaits. If either is
 * gone, or the user does not press OK, it returns false without importing.
 */
#include "services/backup_import.h"

#include "database/app_database.h"
#include "database/backup_reader.h"
#include "services/app_snack_bar.h"
#include "services/package_info.h"
#include "services/prompter.h"

#include <QPointer>

namespace {

// Dismissing gives kDismissed, which matches neither button; any answer other than kOk counts as a
// no.
constexpr int kCancel = 0;
constexpr int kOk = 1;
constexpr int kDismissed = -1;

} // namespace

QCoro::Task<bool> importDatabaseFromJSON(QObject* context, AppDatabase& database, QString text, QString sourceName)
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
    // Checked again after each co_await, because the screen or the database can be destroyed while
    // the prompt or the platform query is pending.
    if (answer != kOk || !screen || !store)
        co_return false;

    const PackageInfo package = co_await PackageInfo::fromPlatform();
    if (!screen || !store)
        co_return false;
    // The import's own result is returned; each of its messages stays on screen for
    // kScreenDurationMs.
    co_return importDatabaseFromJsonIntoDb(
        *store, text, package.buildNumber,
        [](const QString& message) { AppSnackBar::show(message, false, AppSnackBar::kScreenDurationMs); },
        package.version);
}
