/*
 * Builds the home page's body for one list: a widget holding a task list view, the card actions
 * the view's cards use, and the wiring from the view's callbacks to the home page's reports. The
 * view gets its list id and filter once, at the end of construction, after every callback is set.
 * The free functions hand the widget out as a plain QWidget and later reach its selection
 * operations and its wait state by casting it back.
 */
#include "screens/list_area.h"

#include "screens/state_card_actions.h"
#include "screens/tasks_list_screen.h"
#include "services/app_state.h"
#include "services/editing/list_operations.h"
#include "widgets/rename_list_dialog.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

// The task list view of the selected list, wired to the application state and the home page.
class TaskListArea : public QWidget, public ListAreaSelection {
public:
    // m_actions is declared before m_view, so it is built first and already exists when the view
    // is made and handed its address.
    TaskListArea(AppState* state, EditorKey* editorKey, const TaskList& list, const QString& filter,
                 ListAreaCallbacks callbacks)
        : m_actions(state, editorKey)
        , m_view(new TaskListView(state->database(), state->entryFades(), state->listOperations(), this))
    {
        setObjectName(QStringLiteral("listArea"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);

        m_view->setCardActions(&m_actions);
        m_view->setMoveOperations(&state->moveOperations());
        m_view->setAdminMode(state->adminMode());
        QPointer<AppState> guard(state);
        // On every state change the view reads the admin mode again and refreshes. The guard skips
        // the call once the state is gone.
        QObject::connect(state, &AppState::changed, m_view, [this, guard] {
            if (!guard)
                return;
            m_view->setAdminMode(guard->adminMode());
            m_view->refresh();
        });
        // The view shows the new filter at once (keeping its place); the home page keeps it for other lists.
        m_view->onFilterChanged = [this, report = callbacks.filterChanged](const QString& value) {
            // The list id stays the one shown and only the filter changes. An empty report
            // callback is skipped.
            m_view->setInputs(m_view->listId(), value);
            if (report)
                report(value);
        };
        m_view->onSelectionChange = callbacks.selectionChanged;
        m_view->onAddForDay = [report = callbacks.addForDay](const QDate& day, const ItemKind& type) {
            if (report)
                report(day, type);
        };
        m_view->onRenameRequested = [guard](const TaskList& shown) {
            if (!guard)
                return;
            // A coroutine that is started and left running. It takes the guard and a copy of the
            // shown list by value, so it does not depend on this area living on.
            [](QPointer<AppState> state, TaskList list) -> QCoro::Task<void> {
                try {
                    if (state)
                        co_await showRenameListDialog(&state->listOperations(), std::move(list));
                } catch (const std::exception&) {
                    // The dialog reports its own failures.
                }
            }(guard, shown);
        };
        // Without a rebuilt callback the view's signal stays unconnected.
        if (callbacks.rebuilt)
            QObject::connect(m_view, &TaskListView::rebuilt, this, callbacks.rebuilt);
        // Last, so every callback above is in place before the view takes its inputs.
        m_view->setInputs(list.id, filter);
    }

    // The view's cards refer to the actions: the view goes first.
    ~TaskListArea() override { delete m_view; }

    // Each selection operation passes straight to the view.
    void clearMultiSelection() override { m_view->clearMultiSelection(); }
    void moveMultiSelected() override { m_view->moveMultiSelected(); }
    void completeMultiSelected() override { m_view->completeMultiSelected(); }
    void deleteMultiSelected() override { m_view->deleteMultiSelected(); }

    bool isWaiting() const { return m_view->isWaiting(); }

private:
    StateCardActions m_actions;
    TaskListView* m_view;
};

} // namespace

QWidget* createListArea(AppState* state, EditorKey* editorKey, const TaskList& list, const QString& filter,
                        ListAreaCallbacks callbacks)
{
    return new TaskListArea(state, editorKey, list, filter, std::move(callbacks));
}

ListAreaSelection* listAreaSelection(QWidget* area)
{
    // Null for null and for any widget that is not a task list area.
    return dynamic_cast<ListAreaSelection*>(area);
}

bool listAreaIsWaiting(QWidget* area)
{
    const auto* taskArea = dynamic_cast<const TaskListArea*>(area);
    // False for null and for any other kind of widget.
    return taskArea && taskArea->isWaiting();
}
