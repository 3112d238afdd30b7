#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

class AppDatabase;
class EntryFades;

// What the list view's selection bar does to all the selected items at once (its move is
// MoveOperations::moveMultipleTasks).
enum class SelectionAction {
    complete,
    remove,
};

// Completes or deletes the items: the animation the settings choose for the action (while `context`, the
// view the action comes from, still exists), one fade of all their cards, then one write of them all.
// Returns the message for a failed write, empty when written; after a failure nothing was written and
// the cards show again. The write waits for a restore under way, and fails once one has replaced the
// items since the action began. The caller shows the message and ends the selection either way.
QCoro::Task<QString> runSelectionAction(AppDatabase& database, QPointer<EntryFades> fades, QPointer<QObject> context,
                                        SelectionAction action, QSet<QString> ids);
