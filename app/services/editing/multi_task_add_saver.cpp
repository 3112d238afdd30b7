/*
 * Stores a batch of titles as new items of one list, each insert awaited under one store write
 * pass, and reports how many went in. `save` refuses to run while `m_saving` is set. It sets the
 * flag through `setSaving`, which announces each change. A local guard object clears the flag
 * again on every way out of the coroutine.
 */
#include "services/editing/multi_task_add_saver.h"

#include "database/app_database.h"
#include "database/store_queries.h"
#include "services/seams/app_snack_bar.h"
#include "services/work/store_write_gate.h"

MultiTaskAddSaver::MultiTaskAddSaver(AppDatabase& database, QObject* parent)
    : QObject(parent)
    , m_database(database)
{
}

void MultiTaskAddSaver::setSaving(bool saving)
{
    // Only a real change emits `savingChanged`, so a repeated call with the same value sends no
    // signal.
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged(saving);
}

QCoro::Task<MultiAddOutcome> MultiTaskAddSaver::save(QString listId, MultiAddChoices choices, QStringList titles)
{
    MultiAddOutcome outcome;
    if (m_saving) {
        outcome.kind = MultiAddOutcome::Kind::busy;
        co_return outcome;
    }
    setSaving(true);
    // Done's destructor runs when the coroutine's scope ends, whether by `co_return` or by an
    // escaping exception, so `isSaving()` does not stay true after a save.
    struct Done {
        MultiTaskAddSaver* saver;
        ~Done() { saver->setSaving(false); }
    } done{this};

    // The count is taken before the pass is awaited. If a restore finishes while waiting, the
    // counts differ and the list is then looked up in the restored store.
    const int restoresNoted = StoreWriteGate::restoresDone();
    try {
        // After a restore the items still go into their list when the restored store has it live.
        const StoreWriteGate::WritePass pass = co_await StoreWriteGate::write();
        if (StoreWriteGate::restoresDone() != restoresNoted && !getTaskListById(m_database.core(), listId))
            throw RestoredMeanwhile();
        for (const QString& title : titles) {
            std::optional<qint64> sortOrder;
            // The highest sort order is read again for each title after the previous insert was
            // awaited. With a highest order of 5, two memos get 6 and then 7.
            if (multiAddNeedsSortOrder(choices))
                sortOrder = co_await m_database.getMaxSortOrderForList(listId) + 1;
            co_await m_database.insertTask(multiAddRow(listId, choices, title, sortOrder));
            ++outcome.stored;
        }
    } catch (const std::exception& e) {
        outcome.kind = MultiAddOutcome::Kind::failed;
        outcome.error = QString::fromUtf8(e.what());
    }
    // An exception derived from std::exception stops the loop at its title. Three titles failing
    // on the second give `stored` 1 and `kind` failed.
    if (outcome.kind == MultiAddOutcome::Kind::failed)
        AppSnackBar::show(QStringLiteral("Adding items failed: ") + outcome.error, true);
    co_return outcome;
}
