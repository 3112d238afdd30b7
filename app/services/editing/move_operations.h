#pragma once

#include "domain/rows.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include <qcoro/qcorotask.h>

class AppDatabase;
class EntryFades;
class TaskOperations;

// How a move from the editor ended.
enum class MoveOutcome {
    moved,
    notMoved, // no list picked, the confirmation cancelled, or no other list: the editor stays open
    refused, // the item belongs to a repeat series: "Cannot move" was shown
    itemGone, // the item was deleted meanwhile: the user was told
    listGone, // the picked list was deleted meanwhile: the user was told, nothing moved
};
// After a move the editor closes when there is nothing left to edit in it.
inline bool moveClosesEditor(MoveOutcome outcome)
{
    return outcome == MoveOutcome::moved || outcome == MoveOutcome::itemGone;
}

// How a move of selected items ended.
struct MultiMoveOutcome {
    int moved = 0;
    int seriesItems = 0; // selected items of repeat series, which never move
    bool cancelled = false;
};

// Moving items to another list: one item from the editor, several from the list view's selection. Owned
// by the application state, so a move the user has confirmed runs to its end whatever happens to the
// view. The list picker offers the live lists in the user's order. A move into another kind of list
// converts the item and drops what the kind cannot hold, after the user confirmed it; items of repeat
// series are never moved. The writes read the items and the list again: nothing deleted meanwhile is
// brought back, and the user is told.
class MoveOperations : public QObject {
    Q_OBJECT
public:
    // listOrder: the user's list order at the moment of asking.
    MoveOperations(AppDatabase& database, TaskOperations& operations, EntryFades& fades,
                   std::function<QStringList()> listOrder, QObject* parent = nullptr);

    // The editor's Move: `row` is the item as the editor opened it (unsaved edits are not moved). Plays
    // the move animation, fades the item's entry, then writes.
    QCoro::Task<MoveOutcome> moveTask(Task row);

    // The list view's selection. beforeMove is given the ids that will move once the user has picked and
    // confirmed (the list view animates them away) and is awaited; then the items move one after
    // another and clearSelection runs. Selected series items stay and are counted in a snack bar.
    using BeforeMove = std::function<QCoro::Task<void>(QSet<QString> ids)>;
    QCoro::Task<MultiMoveOutcome> moveMultipleTasks(QString currentListId, QStringList selectedIds,
                                                    BeforeMove beforeMove, std::function<void()> clearSelection);

private:
    AppDatabase& m_database;
    TaskOperations& m_operations;
    EntryFades& m_fades;
    std::function<QStringList()> m_listOrder;
};
