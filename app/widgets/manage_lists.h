#pragma once

#include "domain/rows.h"
#include "widgets/kit/virtual_list.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class AppState;
class ListCountsFollower;
class ListLabelRow;
class QPushButton;
class QToolButton;

// The list operations of the main menu. Each one reports a failed write in an error snack bar.
//
// Adding: the "New List" dialog. The new list comes in through the state's lists subscription.
QCoro::Task<void> addListFromMenu(QPointer<AppState> state);
// Renaming: the rename dialog; when the selected list was renamed and `menu` still exists, it is
// selected again with its new title.
QCoro::Task<void> renameListFromMenu(QPointer<AppState> state, TaskList list, QPointer<QObject> menu);
// Deleting, after the "Delete List" question: when the selected list was deleted, the first remaining
// list in the store's order is remembered and selected, or no list when none is left.
QCoro::Task<void> deleteListFromMenu(QPointer<AppState> state, TaskList list);
// A tapped row: remembers the list, closes the drawer that holds `origin`, and selects the list when
// another one was selected.
QCoro::Task<void> pickListFromMenu(QPointer<AppState> state, TaskList list, QPointer<QWidget> origin);

// The body of the menu's "Manage Lists" section: one row per list in the user's order, with a drag
// handle, the list's icon and label, and a menu with "Rename" and "Delete"; dropping a dragged row
// stores the new order. Below the rows, "Add New List". The rows do not scroll themselves: the section
// is as tall as all of them; the rows take the keyboard themselves, their list does not.
class ManageListsSection : public QWidget, private VirtualListDelegate {
    Q_OBJECT
public:
    explicit ManageListsSection(AppState* state, QWidget* parent = nullptr);
    ~ManageListsSection() override;

    VirtualList* rowList() const { return m_list; }
    // The realized row of a list (objectName "manageListRow"), or null.
    ListLabelRow* rowFor(const QString& listId) const;
    QPushButton* addButton() const { return m_addButton; }
    // Its stops on the Tab path in reading order: each row and its menu button, then "Add New List".
    QList<QWidget*> tabStops() const;

    // The row menu's actions, as the menu runs them.
    void renameList(const TaskList& list);
    void deleteList(const TaskList& list);
    void pickList(const TaskList& list);
    void addList();

signals:
    // The rows were placed again: their order on the Tab path is to be set again (tabStops).
    void tabStopsChanged();

private:
    // VirtualListDelegate
    int count() const override;
    QWidget* createWidget(int kind) override;
    void bindWidget(QWidget* widget, int index) override;
    int heightFor(int index, int width) const override;
    QWidget* dragHandleOf(QWidget* widget, int kind) const override;
    bool canDrag(int index) const override { return true; }

    void rebuild();
    void refreshCounts();
    void onDrop(int from, int to);

    QPointer<AppState> m_state;
    std::vector<TaskList> m_lists;
    ListCountsFollower* m_counts;
    VirtualList* m_list;
    QPushButton* m_addButton;
};
