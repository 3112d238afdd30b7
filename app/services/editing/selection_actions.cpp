/*
 * Runs the selection bar's complete or delete. It plays the chosen animation, fades all cards out,
 * then makes one gated write. A failing animation is swallowed so the write still happens. A
 * failing write clears the fades and yields a prefixed message.
 */
#include "services/editing/selection_actions.h"

#include "database/app_database.h"
#include "services/animation/entry_fades.h"
#include "services/animation/task_animations.h"
#include "services/work/store_write_gate.h"

#include <exception>

QCoro::Task<QString> runSelectionAction(AppDatabase& database, QPointer<EntryFades> fades, QPointer<QObject> context,
                                        SelectionAction action, QSet<QString> ids)
{
    const bool complete = action == SelectionAction::complete;
    // Taken before the animation and fade awaits, so a restore finishing during them makes
    // `requireNoRestoreSince` throw.
    const int restoresNoted = StoreWriteGate::restoresDone();
    try {
        if (complete)
            co_await showTaskAnimationCompleted(context.data());
        else
            co_await showTaskAnimationDeleted(context.data());
    } catch (const std::exception&) {
        // No animation: the items still go.
    }
    // The fade is awaited before the write pass is requested.
    co_await fadeOutTogether(fades, ids);
    QString failure;
    try {
        const StoreWriteGate::WritePass pass = co_await StoreWriteGate::write();
        StoreWriteGate::requireNoRestoreSince(restoresNoted);
        if (complete)
            co_await database.completeMultiSelected(ids);
        else
            co_await database.deleteMultiSelected(ids);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure.isEmpty())
        co_return QString();
    // Nothing was written: the cards come back.
    if (fades) {
        for (const QString& id : ids)
            fades->clear(id);
    }
    co_return (complete ? QStringLiteral("Could not complete the selected items: ")
                        : QStringLiteral("Could not delete the selected items: "))
        + failure;
}
