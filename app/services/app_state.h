#pragma once

#include "domain/rows.h"
#include "presentation/task_editor_data.h"
#include "services/animation/entry_fades.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class AccountFlows;
class AppDatabase;
class ListOperations;
class MoveOperations;
class MultiTaskAddSaver;
class NewItemSaver;
class StoredItemSaver;
class SyncScheduler;
class TaskOperations;
struct SyncOutcome;
template <class T>
class Watch;

// What a full resync did: the caller tells the user.
struct ResyncResult {
    enum class Kind {
        // Local data replaced by a full download from the server.
        resynced,
        // Not signed in: nothing was deleted, since nothing could be downloaded again.
        notSignedIn,
        // Local data deleted, but the download failed (message says why); the next sync tries again.
        pullFailed,
    };
    Kind kind = Kind::resynced;
    QString message;

    // The snack bar that reports it, and whether that is an error.
    QString snackBarText() const;
    bool isError() const { return kind != Kind::resynced; }
};

// The one shared object of the user interface: it owns the store and the sync scheduler, holds the lists
// in the user's order and the selected list, admin mode and the editor draft kept across restarts, and
// turns background sync results and errors into dialogs and snack bars. Every change emits changed().
// Made once by main and handed to every screen by pointer.
class AppState : public QObject {
    Q_OBJECT
public:
    // Creates the notification manager and the (stopped) sync scheduler. Throws when the manager
    // cannot be made.
    explicit AppState(std::unique_ptr<AppDatabase> database, QObject* parent = nullptr);
    ~AppState() override;

    AppDatabase& database() const { return *m_database; }
    // The cards' fades before a write, keyed by entry id: shared by the list views and the operations.
    EntryFades& entryFades() { return m_entryFades; }
    SyncScheduler& syncScheduler() const { return *m_syncScheduler; }
    // The item operations and the new-item save rule: they outlive every view, so a confirmed operation
    // always reaches its write.
    TaskOperations& taskOperations() const { return *m_taskOperations; }
    NewItemSaver& newItemSaver() const { return *m_newItemSaver; }
    // The save rule of an edited stored item, and the moves between lists (their picker follows listOrder).
    StoredItemSaver& storedItemSaver() const { return *m_storedItemSaver; }
    MoveOperations& moveOperations() const { return *m_moveOperations; }
    ListOperations& listOperations() const { return *m_listOperations; }
    // The save of the sheet that adds many items at once.
    MultiTaskAddSaver& multiTaskAddSaver() const { return *m_multiTaskAddSaver; }
    // The account page's flows: they outlive the page, so a sign-in runs to its end.
    AccountFlows& accountFlows() const { return *m_accountFlows; }
    bool adminMode() const { return m_adminMode; }
    const std::vector<TaskList>& lists() const { return m_lists; }
    const std::optional<TaskList>& selectedList() const { return m_selectedList; }
    const QStringList& listOrder() const { return m_listOrder; }
    // UTC instants of the last conflict snack bar and the last "This account is full" dialog.
    const std::optional<QDateTime>& last409At() const { return m_last409At; }
    const std::optional<QDateTime>& lastAccountFullAt() const { return m_lastAccountFullAt; }
    // The editor draft restored at start, and the stored item an open editor edits (none for a new item).
    const std::optional<TaskEditorData>& restoredEditorData() const { return m_restoredEditorData; }
    const std::optional<QString>& editingTaskId() const { return m_editingTaskId; }

    // Start-up: install check, series of deleted lists, list order, selection, the lists subscription.
    QCoro::Task<void> bootstrap();
    // Start-up: the editor draft saved when the app was last paused.
    QCoro::Task<void> restoreUiState();
    // Saves an open editor's working copy with editingTaskId.
    QCoro::Task<void> persistUiState(TaskEditorData data);
    // Before every editor sheet opens (taskId: the stored item, none for a new one).
    void editorIsOpenNotify(std::optional<QString> taskId);
    // After every editor sheet has closed.
    QCoro::Task<void> editorIsClosedNotify();

    void selectList(TaskList list);
    void unsetList();
    QCoro::Task<void> setListOrder(QStringList ids);
    // Display modes; the settings are stored by their callers.
    void setAdminMode(bool value);
    void toggleAdminMode();
    void setTimeFormat(const QString& format);

    // Tombstones everything (sent at the next sync) and makes the first lists again. This and the next
    // wait for a restore under way, then act on the restored store.
    QCoro::Task<void> resetDatabase();
    // Tombstones everything; no list is left.
    QCoro::Task<void> deleteDatabaseContent();
    // Deletes every local row for good and downloads everything again from the server, between sync
    // runs (none starts meanwhile). Signed out it deletes nothing.
    QCoro::Task<ResyncResult> resyncRepair();

    // The scheduler's callbacks.
    void onBackgroundSyncResult(const SyncOutcome& outcome, bool afterLocalChange);
    void onBackgroundSyncError(std::exception_ptr error);
    QCoro::Task<void> warnAccountFull(qint64 rowLimit, bool afterLocalChange);

signals:
    void changed();

private:
    void onListsEmitted(const std::vector<TaskList>& rows);
    void notify() { emit changed(); }

    std::unique_ptr<AppDatabase> m_database;
    EntryFades m_entryFades;
    std::unique_ptr<SyncScheduler> m_syncScheduler;
    std::unique_ptr<TaskOperations> m_taskOperations;
    std::unique_ptr<NewItemSaver> m_newItemSaver;
    std::unique_ptr<StoredItemSaver> m_storedItemSaver;
    std::unique_ptr<MoveOperations> m_moveOperations;
    std::unique_ptr<ListOperations> m_listOperations;
    std::unique_ptr<MultiTaskAddSaver> m_multiTaskAddSaver;
    std::unique_ptr<AccountFlows> m_accountFlows;
    std::unique_ptr<Watch<std::vector<TaskList>>> m_listsWatch;
    bool m_adminMode = false;
    std::vector<TaskList> m_lists;
    std::optional<TaskList> m_selectedList;
    QStringList m_listOrder;
    std::optional<QDateTime> m_last409At;
    std::optional<QDateTime> m_lastAccountFullAt;
    std::optional<TaskEditorData> m_restoredEditorData;
    std::optional<QString> m_editingTaskId;
};
