/*
 * Implements the settings page's actions: exporting, restoring and copying backups, switching auto
 * backup, pruning old completed tasks, deleting, resyncing and resetting the store, storing the
 * server URL and previewing alarm sounds. The page and AppState are held as QPointers and
 * rechecked after each co_await, because a prompt, file dialog or background write can outlive
 * either; once the page is gone nothing is told. Destructive steps first ask through Prompter with
 * a Cancel button mapped to kNo and a destructive one mapped to kYes. WorkProgress::Stopped is
 * caught and ignored, so stopping the work shows no message.
 */
#include "services/settings_actions.h"

#include "database/app_database.h"
#include "database/backup_body.h"
#include "database/backup_reader.h"
#include "database/store_snapshot.h"
#include "domain/alarm_sounds.h"
#include "domain/clock.h"
#include "domain/friendly_text.h"
#include "domain/local_time.h"
#include "domain/work_progress.h"
#include "engine/channel_client.h"
#include "engine/channels.h"
#include "presentation/settings_page_values.h"
#include "services/animation/task_animations.h"
#include "services/app_state.h"
#include "services/files/auto_backup_service.h"
#include "services/files/backup_import.h"
#include "services/files/backup_manager.h"
#include "services/platform/package_info.h"
#include "services/seams/app_snack_bar.h"
#include "services/seams/prompter.h"
#include "services/settings/settings_manager.h"
#include "services/work/store_write_gate.h"

#include <QFile>
#include <QPointer>

#include <stdexcept>

namespace SettingsActions {

namespace {

// Prompt results; a dismissed prompt also yields kNo, so only the destructive button counts as
// consent.
constexpr int kNo = 0;
constexpr int kYes = 1;

void tell(const QString& text, bool isError = false)
{
    AppSnackBar::show(text, isError, AppSnackBar::kScreenDurationMs);
}

QString whatOf(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// The file's bytes to sink, a megabyte at a time.
void copyInPieces(const QString& path, const ByteSink& sink, WorkProgress& progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Could not read " + path + ": " + file.errorString()).toStdString());
    // The total is the size at opening, so progress runs from zero to that size as pieces are
    // passed on.
    progress.setTotal(file.size());
    // One reused buffer of 1 << 20 = 1,048,576 bytes, left unzeroed since only the first `read`
    // bytes are handed on. A 2.5 MiB file takes reads of 1 MiB, 1 MiB and 0.5 MiB, then a fourth
    // read returns 0 and ends the loop.
    QByteArray piece(1 << 20, Qt::Uninitialized);
    while (true) {
        const qint64 read = file.read(piece.data(), piece.size());
        // A negative count means a read error and throws, while zero means end of file.
        if (read < 0)
            throw std::runtime_error(("Could not read " + path + ": " + file.errorString()).toStdString());
        if (read == 0)
            break;
        sink(QByteArrayView(piece.constData(), read));
        progress.advance(read);
    }
}

PromptButton cancelButton()
{
    PromptButton button;
    button.label = QStringLiteral("Cancel");
    button.result = kNo;
    return button;
}

PromptButton destructiveButton(QString label)
{
    PromptButton button;
    button.label = std::move(label);
    button.result = kYes;
    button.destructive = true;
    return button;
}

QCoro::Task<bool> confirm(QString title, QString text, QString yes)
{
    PromptRequest request;
    request.title = std::move(title);
    request.text = std::move(text);
    request.buttons = {cancelButton(), destructiveButton(std::move(yes))};
    request.dismissResult = kNo;
    // Only an answer of kYes is true, so Cancel, dismissal or any other result reads as no.
    co_return co_await Prompter::instance().ask(std::move(request)) == kYes;
}

// `playSoundPreview` starts this task without awaiting it, so the caller never waits for playback
// or sees its failure.
QCoro::Task<void> playOnce(QString path)
{
    engine::ValueMap args{{QStringLiteral("path"), path}};
    try {
        co_await engine::ChannelClient::invoke(engine::channels::Audio, QStringLiteral("play"), std::move(args));
    } catch (const std::exception&) {
        // A preview that cannot play is just silent.
    }
}

} // namespace

QString shownAnimationName(const std::optional<QString>& stored)
{
    // A name is shown only when it maps to an animation asset; no stored name, or one without an
    // asset, shows as "None".
    return stored && taskAnimationAssetPath(*stored) ? *stored : QStringLiteral("None");
}

QCoro::Task<void> exportBackup(QObject* context, AppState* stateArg)
{
    const QPointer<QObject> page(context);
    const QPointer<AppState> state(stateArg);
    try {
        const PackageInfo package = co_await PackageInfo::fromPlatform();
        // The AppState may have gone while the platform was queried, and the database path below
        // needs it.
        if (!state)
            co_return;
        // The writer lambda captures only this path and the package info by value, never the
        // state, and opens its own StoreSnapshot from the path.
        const QString databasePath = state->database().core().path();
        const std::optional<QString> path = co_await BackupManager::askSavePath(
            QStringLiteral("application/json"), manualBackupFileName(toLocal(Clock::nowUtc())));
        // An empty answer from the save dialog ends the action with no message.
        if (!path)
            co_return;
        // Written from one snapshot of the store, off the window's thread: the app goes on meanwhile.
        const std::function<void(const ByteSink&, WorkProgress&)> write =
            [databasePath, package](const ByteSink& sink, WorkProgress& progress) {
                StoreSnapshot snapshot(databasePath);
                BackupManager::writeBackupJson(snapshot.core(), package.version, package.buildNumber, sink, &progress);
            };
        co_await BackupManager::writeFileInBackground(*path, engine::FileAccess::Usual,
                                                      QStringLiteral("Saving the backup…"), write);
        // The page is rechecked because the background write was awaited.
        if (page)
            tell(QStringLiteral("Backup '") + *path + QStringLiteral("' saved."));
    } catch (const WorkProgress::Stopped&) {
    } catch (const std::exception& e) {
        if (page)
            tell(QStringLiteral("Backup failed: ") + whatOf(e), true);
    }
}

QCoro::Task<bool> restoreBackup(QObject* context, AppState* state)
{
    const QPointer<QObject> page(context);
    const bool ok = co_await BackupManager::restoreBackupFile(context, state->database());
    // A gone page returns false even after a successful restore, matching that no message was
    // shown.
    if (!page)
        co_return false;
    if (ok)
        tell(QStringLiteral("Restore OK!"));
    else
        tell(QStringLiteral("Error restoring backup"), true);
    co_return ok;
}

std::optional<QList<QFileInfo>> autoBackupsToChoose()
{
    QList<QFileInfo> backups;
    try {
        // Also makes the folder, and says why when it cannot.
        BackupManager::getAutoBackupDir();
        backups = BackupManager::listAutoBackups();
    } catch (const std::exception& e) {
        // Failing to make the folder or to list it both end here, so the caller gets no list and
        // only sees this message.
        tell(QStringLiteral("Could not read auto backups: ") + whatOf(e), true);
        return std::nullopt;
    }
    // An empty folder also returns nothing, so a returned list always has at least one backup.
    if (backups.isEmpty()) {
        tell(QStringLiteral("No auto backups yet."));
        return std::nullopt;
    }
    return backups;
}

QCoro::Task<bool> restoreAutoBackup(QObject* context, AppState* stateArg, QFileInfo file)
{
    const QPointer<QObject> page(context);
    const QPointer<AppState> state(stateArg);
    try {
        std::shared_ptr<ParsedBackup> backup = co_await BackupManager::readBackup(file.filePath());
        // The backup is parsed before these checks, so a page closed during the read drops the
        // parsed data unused.
        if (!page || !state)
            co_return false;
        const bool ok = co_await importDatabaseFromJSON(page, state->database(), std::move(backup),
                                                        BackupManager::autoBackupLabel(file));
        // A failed import returns false without a message of its own here.
        if (!page || !ok)
            co_return false;
        tell(QStringLiteral("Restore OK!"));
        co_return true;
    } catch (const WorkProgress::Stopped&) {
    } catch (const std::exception& e) {
        if (page)
            tell(QStringLiteral("Restore failed: ") + whatOf(e), true);
    }
    co_return false;
}

QCoro::Task<void> exportAutoBackup(QObject* context, QFileInfo file)
{
    const QPointer<QObject> page(context);
    try {
        const std::optional<QString> path =
            co_await BackupManager::askSavePath(QStringLiteral("application/json"), file.fileName());
        if (!path || !page)
            co_return;
        // Copied in pieces: a backup of a large store is never held whole.
        const QString from = file.filePath();
        const std::function<void(const ByteSink&, WorkProgress&)> copy =
            [from](const ByteSink& sink, WorkProgress& progress) { copyInPieces(from, sink, progress); };
        co_await BackupManager::writeFileInBackground(*path, engine::FileAccess::Usual,
                                                      QStringLiteral("Saving a copy of the backup…"), copy);
        if (page)
            tell(QStringLiteral("Backup '") + *path + QStringLiteral("' saved."));
    } catch (const WorkProgress::Stopped&) {
    } catch (const std::exception& e) {
        if (page)
            tell(QStringLiteral("Export failed: ") + whatOf(e), true);
    }
}

QCoro::Task<void> setAutoBackupEnabled(AppState* stateArg, bool on)
{
    const QPointer<AppState> state(stateArg);
    // The setting is saved before `maybeAutoBackup` runs; turning it off only saves the setting.
    co_await SettingsManager::setAutoBackupEnabled(on);
    if (on && state)
        co_await AutoBackupService::instance().maybeAutoBackup(state->database());
}

QCoro::Task<void> removeOldTasks(QObject* context, AppState* stateArg, QDate picked)
{
    const QPointer<QObject> page(context);
    const QPointer<AppState> state(stateArg);
    const QDateTime cutoff = removeOldCutoff(picked);
    // The picked date itself: the cutoff in local time names the day before west of UTC.
    const QString dayText = formatFriendlyDateTimeDay(localMidnight(picked));

    std::optional<qint64> count;
    QString countFailure;
    // A counting error is kept, not shown, because the page may be gone after the await; it is
    // told only after the check below.
    try {
        count = co_await state->database().countCompletedOlderThan(cutoff);
    } catch (const std::exception& e) {
        countFailure = whatOf(e);
    }
    if (!page || !state)
        co_return;
    // The count is empty only when counting threw, so the kept message explains it.
    if (!count) {
        tell(QStringLiteral("Remove failed: ") + countFailure, true);
        co_return;
    }

    PromptRequest request;
    request.title = QStringLiteral("Delete completed tasks?");
    request.dismissResult = kNo;
    // With no matching tasks the prompt still opens, but its Delete button is disabled, so only
    // Cancel or dismissal can answer and the action ends.
    if (*count > 0) {
        request.text = QStringLiteral("This will permanently delete ") + QString::number(*count)
                       + QStringLiteral(" completed task(s) older than ") + dayText
                       + QStringLiteral(".\n\nIf you want to keep them, export them or make a backup first.");
        request.buttons = {cancelButton(), destructiveButton(QStringLiteral("Delete"))};
    } else {
        request.text =
            QStringLiteral("There are no completed tasks older than ") + dayText + QStringLiteral(". Nothing to do.");
        PromptButton none = destructiveButton(QStringLiteral("Delete"));
        none.disabled = true;
        request.buttons = {cancelButton(), none};
    }
    // The state is rechecked after the prompt; the page is checked later, only where a message is
    // shown.
    if (co_await Prompter::instance().ask(std::move(request)) != kYes || !state)
        co_return;
    try {
        // `deleted` lives outside the inner block so that the WritePass ends with that block,
        // before the message is shown.
        int deleted = 0;
        {
            // After a restore meanwhile, the restored store's old tasks go.
            const StoreWriteGate::WritePass pass = co_await StoreWriteGate::write();
            // Waiting for the write gate can take long enough for the state to be destroyed.
            if (!state)
                co_return;
            deleted = co_await state->database().deleteCompletedOlderThan(cutoff);
        }
        if (page)
            tell(QString::number(deleted) + QStringLiteral(" old completed tasks deleted."));
    } catch (const std::exception& e) {
        if (page)
            tell(QStringLiteral("Remove failed: ") + whatOf(e), true);
    }
}

QCoro::Task<void> deleteDatabase(QObject* context, AppState* stateArg)
{
    const QPointer<QObject> page(context);
    const QPointer<AppState> state(stateArg);
    const bool yes = co_await confirm(
        QStringLiteral("Delete Database"),
        QStringLiteral("This will permanently delete all lists, tasks, memos etc from this device and any linked "
                       "devices too, so if there's anything you want to keep, you might want to do a 'Backup "
                       "tasks' first.\n\nThis action will delete your lists too, so the next thing after doing "
                       "this is to create at least one new, empty list.\n\nGo ahead and delete everything?"),
        QStringLiteral("Delete"));
    if (!yes || !page || !state)
        co_return;
    try {
        state->unsetList();
        co_await state->deleteDatabaseContent();
        if (page)
            tell(QStringLiteral("Lists and tasks deleted"));
    } catch (const std::exception& e) {
        if (page)
            tell(QStringLiteral("Delete failed: ") + whatOf(e), true);
    }
}

QCoro::Task<void> resync(QObject* context, AppState* stateArg)
{
    const QPointer<QObject> page(context);
    const QPointer<AppState> state(stateArg);
    // Signed out nothing could be downloaded again: say so before asking anything.
    if (!co_await SettingsManager::isLoggedIn()) {
        if (page)
            tell(ResyncResult{ResyncResult::Kind::notSignedIn, {}}.snackBarText(), true);
        co_return;
    }
    const bool yes = co_await confirm(
        QStringLiteral("Resync / Repair"),
        QStringLiteral("This clears the lists and tasks on THIS device and re-downloads them from the server, in "
                       "case the two have got out of step. It does NOT delete anything from the server or your "
                       "other devices.\n\nAny changes on this device that haven't synced yet will be lost. "
                       "Continue?"),
        QStringLiteral("Resync"));
    if (!yes || !page || !state)
        co_return;
    try {
        // The result's own text and error flag decide the message, while a thrown exception gets
        // the generic "Resync failed" text.
        const ResyncResult result = co_await state->resyncRepair();
        if (page)
            tell(result.snackBarText(), result.isError());
    } catch (const std::exception& e) {
        if (page)
            tell(QStringLiteral("Resync failed: ") + whatOf(e), true);
    }
}

QCoro::Task<void> resetDatabase(QObject* context, AppState* stateArg)
{
    const QPointer<QObject> page(context);
    const QPointer<AppState> state(stateArg);
    const bool yes = co_await confirm(
        QStringLiteral("Reset Database"),
        QStringLiteral("This will permanently delete any lists, tasks, memos etc from this device and any linked "
                       "devices too, and reset to the default 'startup' content as though the app had just been "
                       "installed. So if there's anything you want to keep, you might want to do an 'Export "
                       "backup' first.\n\nGo ahead and reset everything?"),
        QStringLiteral("Reset"));
    if (!yes || !page || !state)
        co_return;
    try {
        co_await state->resetDatabase();
        if (page)
            tell(QStringLiteral("Database recreated"));
    } catch (const std::exception& e) {
        if (page)
            tell(QStringLiteral("Reset failed: ") + whatOf(e), true);
    }
}

QCoro::Task<bool> storeProdServerUrl(QString text)
{
    const QString url = text.trimmed();
    if (!isAcceptableServerUrl(url))
        co_return false;
    const QString before = co_await SettingsManager::getProdServerUrl();
    // An unchanged URL returns true without touching the account; a different one is saved and
    // then the account is cleared.
    if (before == url)
        co_return true;
    co_await SettingsManager::setProdServerUrl(url);
    co_await SettingsManager::clearAccount();
    co_return true;
}

void playSoundPreview(const QString& fileStem)
{
    // The returned task is neither awaited nor kept, so the preview plays, or stays silent, on its
    // own.
    playOnce(alarmSoundResourcePath(fileStem));
}

} // namespace SettingsActions
