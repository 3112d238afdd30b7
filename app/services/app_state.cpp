/*
 * Implements AppState. The constructor builds the sync scheduler and the editing, move, list and
 * account services over the one database, and routes the scheduler's callbacks into
 * onBackgroundSyncResult and onBackgroundSyncError. bootstrap must run first: it loads the list
 * order, the lists and the selection, then subscribes to the lists watch, so that each later
 * emission reorders m_lists and refreshes the selection. Selection, order, admin mode and
 * editor-draft state live here and are persisted through SettingsManager; each mutation ends in
 * notify(). The reset and resync paths run under StoreWriteGate's write pass or SyncService's
 * exclusive section, and repeated conflict and account-full warnings are limited to one per hour.
 */
#include "services/app_state.h"

#include "database/app_database.h"
#include "database/series_maintenance.h"
#include "domain/clock.h"
#include "domain/detached_task.h"
#include "domain/time_format.h"
#include "engine/utf8_text.h"
#include "operations/default_lists.h"
#include "presentation/list_order.h"
#include "services/account/account_flows.h"
#include "services/desktop/install_binding.h"
#include "services/desktop/notification_manager.h"
#include "services/editing/list_operations.h"
#include "services/editing/move_operations.h"
#include "services/editing/multi_task_add_saver.h"
#include "services/editing/new_item_saver.h"
#include "services/editing/stored_item_saver.h"
#include "services/editing/task_operations.h"
#include "services/net/auth_api_exception.h"
#include "services/seams/app_dialogs.h"
#include "services/seams/app_snack_bar.h"
#include "services/settings/settings_manager.h"
#include "services/sync/sync_outcome.h"
#include "services/sync/sync_scheduler.h"
#include "services/sync/sync_service.h"
#include "services/work/store_write_gate.h"

#include <algorithm>

namespace {

// One hour in milliseconds, the window that withinTheHour uses to limit repeated warnings.
constexpr qint64 kHourMs = 3600LL * 1000;

// Less than an hour since `last` (UTC instants).
bool withinTheHour(const std::optional<QDateTime>& last, const QDateTime& now)
{
    // No instant yet means never shown, so false. Example: last 10:00:00 and now 10:59:59 gives
    // 3,599,000 < 3,600,000, which is true; at 11:00:00 it is false. A now earlier than last gives
    // a negative difference, which also counts as within the hour.
    return last && last->msecsTo(now) < kHourMs;
}

// The selection falls back to the first list in the current order, or to none when there are no
// lists.
std::optional<TaskList> firstOf(const std::vector<TaskList>& lists)
{
    if (lists.empty())
        return std::nullopt;
    return lists.front();
}

// The pointer points into the vector and is valid only until that vector is changed or reassigned.
const TaskList* findById(const std::vector<TaskList>& lists, const QString& id)
{
    const auto found = std::find_if(lists.begin(), lists.end(), [&](const TaskList& list) { return list.id == id; });
    return found == lists.end() ? nullptr : &*found;
}

// Rethrows to recover the exception's type: AuthApiException gives its own toString, other std
// exceptions give what(), and anything else gives a fixed text.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AuthApiException& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// notSignedIn has fixed text with no message; pullFailed falls through to the message, so
// "timeout" becomes "Resync failed: timeout".
QString ResyncResult::snackBarText() const
{
    switch (kind) {
    case Kind::resynced:
        return QStringLiteral("Resynced from server");
    case Kind::notSignedIn:
        return QStringLiteral("Sign in to resync.");
    case Kind::pullFailed:
        break;
    }
    return QStringLiteral("Resync failed: ") + message;
}

AppState::AppState(std::unique_ptr<AppDatabase> database, QObject* parent)
    : QObject(parent)
    , m_database(std::move(database))
{
    // initialize runs before the check, so the constructor throws rather than build an AppState
    // without a notification manager.
    NotificationManager::initialize();
    if (!NotificationManager::instance())
        throw std::runtime_error("AlarmPollingService not initialized!");
    // The callbacks capture this. The scheduler is owned here, so it is destroyed together with
    // this object.
    m_syncScheduler = std::make_unique<SyncScheduler>(
        *m_database,
        [this](const SyncOutcome& outcome, bool fromLocalChange) { onBackgroundSyncResult(outcome, fromLocalChange); },
        [this](std::exception_ptr error) { onBackgroundSyncError(std::move(error)); });
    // TaskOperations is built before StoredItemSaver and MoveOperations, which take references to
    // it; m_entryFades is shared with the views.
    m_taskOperations = std::make_unique<TaskOperations>(*m_database, m_entryFades);
    m_newItemSaver = std::make_unique<NewItemSaver>(*m_database);
    m_multiTaskAddSaver = std::make_unique<MultiTaskAddSaver>(*m_database);
    m_storedItemSaver = std::make_unique<StoredItemSaver>(*m_database, *m_taskOperations);
    // The order is passed as a lambda, so MoveOperations always reads the current m_listOrder, not
    // a copy taken at construction.
    m_moveOperations =
        std::make_unique<MoveOperations>(*m_database, *m_taskOperations, m_entryFades, [this] { return m_listOrder; });
    m_listOperations = std::make_unique<ListOperations>(*m_database);
    // The callback empties the lists and the selection and emits changed().
    m_accountFlows = std::make_unique<AccountFlows>(*m_database, [this] {
        m_selectedList.reset();
        m_lists.clear();
        notify();
    });
}

// Defined here, where the forward-declared types are complete. Members are destroyed in reverse
// declaration order, so every service holding *m_database is gone before the database itself.
AppState::~AppState() = default;

QCoro::Task<void> AppState::bootstrap()
{
    // The install check and the orphaned-series maintenance run before any list is read.
    co_await checkInstallBinding();
    co_await tombstoneOrphanedSeries(*m_database);
    // The order is loaded before the lists because inListOrder needs it to sort them.
    m_listOrder = co_await SettingsManager::getListOrder();
    std::vector<TaskList> lists = inListOrder(co_await m_database->getAllTaskLists(), m_listOrder);
    const std::optional<QString> lastId = co_await SettingsManager::getLastUsedListId();

    std::optional<TaskList> selection;
    // A remembered id that no longer matches a list (for example, a deleted one) falls back to the
    // first list, and to none when there are no lists.
    if (lastId) {
        const TaskList* last = findById(lists, *lastId);
        selection = last ? std::optional<TaskList>(*last) : firstOf(lists);
    } else {
        selection = firstOf(lists);
    }
    m_lists = std::move(lists);
    m_selectedList = std::move(selection);
    notify();

    m_listsWatch = m_database->watchAllTaskLists();
    // The subscription starts only after the first state is published, so later store changes go
    // through onListsEmitted.
    m_listsWatch->subscribe(this, [this](const std::vector<TaskList>& rows) { onListsEmitted(rows); });
}

void AppState::onListsEmitted(const std::vector<TaskList>& rows)
{
    // Each emission is re-sorted by the saved order, since the rows arrive in the store's own
    // order.
    m_lists = inListOrder(rows, m_listOrder);
    // The newer row of the selected list, so that a rename shows everywhere; the first list when it is
    // gone. Not remembered as the last used list.
    const TaskList* current = m_selectedList ? findById(m_lists, m_selectedList->id) : nullptr;
    m_selectedList = current ? std::optional<TaskList>(*current) : firstOf(m_lists);
    notify();
}

QCoro::Task<void> AppState::restoreUiState()
{
    const std::optional<nlohmann::ordered_json> saved = co_await SettingsManager::loadAppState();
    if (!saved)
        co_return;
    const auto data = saved->find("taskEditorData");
    // A missing or null draft leaves the editor fields as they are.
    if (data == saved->end() || data->is_null())
        co_return;

    // co_await is not allowed inside a catch handler, so the failure is recorded in a flag and the
    // stored state is cleared after the try block. This way an unreadable draft is not read again
    // at the next start.
    bool unreadable = false;
    try {
        std::optional<QString> taskId;
        const auto id = saved->find("taskId");
        if (id != saved->end() && !id->is_null())
            taskId = engine::utf8Text(id->get_ref<const std::string&>());
        // Both values are parsed into locals before either member is assigned.
        TaskEditorData restored = TaskEditorData::fromJson(*data);
        m_editingTaskId = std::move(taskId);
        m_restoredEditorData = std::move(restored);
    } catch (const std::exception&) {
        unreadable = true;
    }
    if (unreadable) {
        m_editingTaskId.reset();
        m_restoredEditorData.reset();
        co_await SettingsManager::clearAppState();
    }
}

QCoro::Task<void> AppState::persistUiState(TaskEditorData data)
{
    // The draft is saved with the current editingTaskId; none means the draft is for a new item.
    co_await SettingsManager::saveAppState(data.toJson(), m_editingTaskId);
}

void AppState::editorIsOpenNotify(std::optional<QString> taskId)
{
    m_editingTaskId = std::move(taskId);
    notify();
}

QCoro::Task<void> AppState::editorIsClosedNotify()
{
    m_editingTaskId.reset();
    m_restoredEditorData.reset();
    // Only the editor part of the saved state is cleared; changed() is emitted after that write.
    co_await SettingsManager::clearAppStateTaskEditData();
    notify();
}

void AppState::selectList(TaskList list)
{
    // The id is copied first because list is moved into the member.
    const QString id = list.id;
    m_selectedList = std::move(list);
    // The save runs detached, so the selection and changed() happen at once without waiting for
    // the settings write.
    runDetached(SettingsManager::saveLastUsedListId(id));
    notify();
}

void AppState::unsetList()
{
    m_selectedList.reset();
    runDetached(SettingsManager::deleteLastUsedListId());
    notify();
}

QCoro::Task<void> AppState::setListOrder(QStringList ids)
{
    // The views are reordered and notified before the order is persisted; ids is copied into the
    // member before it is moved into the settings call.
    m_listOrder = ids;
    m_lists = inListOrder(m_lists, ids);
    notify();
    co_await SettingsManager::setListOrder(std::move(ids));
}

void AppState::setAdminMode(bool value)
{
    m_adminMode = value;
    notify();
}

void AppState::toggleAdminMode()
{
    m_adminMode = !m_adminMode;
    notify();
}

void AppState::setTimeFormat(const QString& format)
{
    TimeFormat::set(format);
    notify();
}

QCoro::Task<void> AppState::resetDatabase()
{
    {
        // The pass lasts until the end of the block, so the tombstoning and the default lists
        // happen under one write pass; changed() follows after it is released.
        const StoreWriteGate::WritePass pass = co_await StoreWriteGate::write();
        co_await m_database->tombstoneAllData();
        co_await makeDefaultLists(*m_database);
    }
    notify();
}

QCoro::Task<void> AppState::deleteDatabaseContent()
{
    {
        const StoreWriteGate::WritePass pass = co_await StoreWriteGate::write();
        co_await m_database->tombstoneAllData();
    }
    // The last-used id and the in-memory lists are cleared only after the tombstoning write has
    // finished.
    co_await SettingsManager::deleteLastUsedListId();
    m_selectedList.reset();
    m_lists.clear();
    notify();
}

QCoro::Task<ResyncResult> AppState::resyncRepair()
{
    // Signed out, nothing deleted here could be downloaded again.
    if (!co_await SettingsManager::isLoggedIn())
        co_return ResyncResult{ResyncResult::Kind::notSignedIn, {}};

    // Between sync runs: a run in between would push or pull against a half-wiped store.
    ResyncResult result;
    std::exception_ptr wipeFailure;
    // The lambda captures result and wipeFailure by reference; they stay alive because exclusively
    // is awaited here.
    co_await SyncService::exclusively([&]() -> QCoro::Task<void> {
        try {
            co_await m_database->deleteAllData();
            // The cursor is set back to 0 so that the following pull downloads every row from the
            // start.
            co_await SettingsManager::setSyncCursor(0);
            m_selectedList.reset();
            m_lists.clear();
            notify();
        } catch (...) {
            // A wipe failure ends the lambda without pulling and is rethrown after the exclusive
            // section, so the caller gets an exception, while a pull failure becomes a pullFailed
            // result.
            wipeFailure = std::current_exception();
            co_return;
        }
        try {
            // If the pull fails, the store stays empty and the zero cursor remains, so the next
            // sync downloads everything.
            co_await SyncService::syncNowExclusive(*m_database);
        } catch (const AuthApiException& e) {
            result = ResyncResult{ResyncResult::Kind::pullFailed, e.error()};
        } catch (const std::exception& e) {
            result = ResyncResult{ResyncResult::Kind::pullFailed, QString::fromUtf8(e.what())};
        }
    });
    if (wipeFailure)
        std::rethrow_exception(wipeFailure);
    // When nothing failed, result keeps its default kind, resynced.
    co_return result;
}

void AppState::onBackgroundSyncResult(const SyncOutcome& outcome, bool afterLocalChange)
{
    // The dialogs run detached, so the scheduler's callback returns at once.
    if (!outcome.overwritten.isEmpty())
        runDetached(AppDialogs::instance().overwritten(outcome.overwritten));
    if (outcome.limitReached)
        runDetached(warnAccountFull(outcome.rowLimit, afterLocalChange));
    if (m_adminMode) {
        // Example: 2 lists, 5 tasks and 1 series pulled give "received 8".
        const int received = outcome.pulledLists + outcome.pulledTasks + outcome.pulledSeries;
        AppSnackBar::show(QStringLiteral("Synced — sent %1, received %2").arg(outcome.pushed).arg(received));
    }
}

void AppState::onBackgroundSyncError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AuthApiException& e) {
        // A 401 shows the signed-out dialog every time, with no hourly limit.
        if (e.code() == 401) {
            runDetached(AppDialogs::instance().message(
                QStringLiteral("Signed out"),
                QStringLiteral("This device has been signed out, from another device, by a password reset, or "
                               "because the account was deleted. Your lists are still on this device. Sign in "
                               "again, or create an account, to keep syncing.")));
            return;
        }
        if (e.code() == 409) {
            const QDateTime now = Clock::nowUtc();
            // At most one conflict snack bar per hour; a 409 inside the window is dropped, even in
            // admin mode.
            if (withinTheHour(m_last409At, now))
                return;
            m_last409At = now;
            AppSnackBar::show(e.error(), true);
            return;
        }
    } catch (...) {
    }
    // Any other error, including a non-std exception or an AuthApiException other than 401 or 409,
    // is shown only in admin mode.
    if (m_adminMode)
        AppSnackBar::show(QStringLiteral("Sync failed — ") + errorText(error), true);
}

QCoro::Task<void> AppState::warnAccountFull(qint64 rowLimit, bool afterLocalChange)
{
    // The live row count is read before the hourly check, because both the dialog and the snack
    // bar show it.
    const qint64 count = co_await m_database->liveRowCount();
    const QDateTime now = Clock::nowUtc();
    // The first warning in an hour is the full dialog. Inside the hour, only a snack bar is shown,
    // and only when the sync followed a local change; otherwise nothing is shown.
    if (!withinTheHour(m_lastAccountFullAt, now)) {
        m_lastAccountFullAt = now;
        // A limit below 1 is written as "its maximum" instead of a number.
        const QString limit = rowLimit < 1 ? QStringLiteral("its maximum") : QString::number(rowLimit);
        const QString text =
            QStringLiteral("It has reached its limit of %1 items, so anything new is staying on this device only — "
                           "nothing is lost, but it is not syncing.")
                .arg(limit)
            + QStringLiteral("\n\n") + QStringLiteral("Sync maximum: %1. On this device: %2.").arg(limit).arg(count)
            + QStringLiteral("\n\n")
            + QStringLiteral("To free space, delete items you no longer need, or use \"Remove old tasks\" in Settings "
                             "to clear out old completed ones.");
        runDetached(AppDialogs::instance().message(QStringLiteral("This account is full"), text));
    } else if (afterLocalChange) {
        AppSnackBar::show(QStringLiteral("Account full: %1 items, max %2. Not syncing.").arg(count).arg(rowLimit),
                          true);
    }
}
