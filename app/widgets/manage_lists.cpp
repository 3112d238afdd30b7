/*
 * Implements the list management section of a drawer and the coroutines behind its row actions.
 * The section provides a VirtualList's rows from its own copy of the state's lists. Each row gets
 * a drag handle and a rename/delete menu, and binding gives it its list and its counts from a
 * ListCountsFollower. State changes rebuild the section, and a drop stores a new order through the
 * state. Each action runs as a detached coroutine that holds the state as a guarded pointer and
 * checks it again before using it after an await.
 */
#include "widgets/manage_lists.h"

#include "database/app_database.h"
#include "domain/detached_task.h"
#include "presentation/list_order.h"
#include "services/app_state.h"
#include "services/editing/list_operations.h"
#include "services/seams/prompter.h"
#include "services/settings/settings_manager.h"
#include "widgets/app_messages.h"
#include "widgets/kit/drawer.h"
#include "widgets/kit/kit_icons.h"
#include "widgets/list_labels.h"
#include "widgets/manage_lists_new_list_dialog.h"
#include "widgets/rename_list_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The prompt's answer for Delete. Cancel and dismissing the prompt both give 0.
constexpr int kDeleteAnswer = 1;

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

QCoro::Task<void> addListFromMenu(QPointer<AppState> state)
{
    if (!state)
        co_return;
    // The dialog writes the list itself and reports its own failures.
    co_await openAppDialog(new NewListDialog(&state->listOperations()));
}

QCoro::Task<void> renameListFromMenu(QPointer<AppState> state, TaskList list, QPointer<QObject> menu)
{
    if (!state)
        co_return;
    // Read before the dialog opens, so the comparison is against the list that was selected when
    // the rename started.
    const std::optional<TaskList> selected = state->selectedList();
    const std::optional<TaskList> renamed = co_await showRenameListDialog(&state->listOperations(), std::move(list));
    // Only the selected list is reselected under its new title, and only while the section that
    // started the rename still exists.
    if (renamed && menu && state && selected && renamed->id == selected->id)
        state->selectList(*renamed);
}

QCoro::Task<void> deleteListFromMenu(QPointer<AppState> state, TaskList list)
{
    if (!state)
        co_return;
    const std::optional<TaskList> selected = state->selectedList();
    PromptRequest question;
    question.title = QStringLiteral("Delete List");
    question.text = QStringLiteral("Are you sure you want to delete \"%1\"?").arg(list.title);
    question.buttons = {{QStringLiteral("Cancel"), 0}, {QStringLiteral("Delete"), kDeleteAnswer}};
    question.dismissResult = 0;
    // Any answer other than Delete ends here, and so does a state that went away while the prompt
    // was open.
    if (co_await Prompter::instance().ask(std::move(question)) != kDeleteAnswer || !state)
        co_return;
    try {
        // deleteList is told whether the list was selected, and it reports whether the selection
        // must move and to which list, if any.
        const bool wasSelected = selected && selected->id == list.id;
        const ListDeletion deletion = state->listOperations().deleteList(list.id, wasSelected);
        if (!deletion.selectionChanges)
            co_return;
        if (deletion.nextSelection) {
            // The next list is saved as last used before it is selected. If that save throws, the
            // selection is left as it was and the catch below shows the error.
            co_await SettingsManager::saveLastUsedListId(deletion.nextSelection->id);
            if (state)
                state->selectList(*deletion.nextSelection);
        } else if (state) {
            state->unsetList();
        }
    } catch (const std::exception& e) {
        showAppSnackBar(QStringLiteral("Could not delete \"%1\": %2").arg(list.title, errorText(e)), true);
    }
}

QCoro::Task<void> pickListFromMenu(QPointer<AppState> state, TaskList list, QPointer<QWidget> origin)
{
    if (!state)
        co_return;
    const std::optional<TaskList> selected = state->selectedList();
    try {
        co_await SettingsManager::saveLastUsedListId(list.id);
    } catch (const std::exception& e) {
        showAppSnackBar(QStringLiteral("Could not remember the list: %1").arg(errorText(e)), true);
    }
    // Closes the drawer holding the section, if there is one, even when the picked list is already
    // selected.
    if (origin) {
        if (Drawer* drawer = Drawer::containing(origin))
            drawer->dismiss();
    }
    // Unlike the selector panel, this selects nothing while no list is selected.
    if (state && selected && selected->id != list.id)
        state->selectList(list);
}

ManageListsSection::ManageListsSection(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_counts(new ListCountsFollower(state ? &state->database() : nullptr, this))
    , m_list(new VirtualList(this))
    , m_addButton(new QPushButton(kitIcon(KitIcon::Add), QStringLiteral("Add New List"), this))
{
    setObjectName(QStringLiteral("manageListsSection"));
    m_list->setObjectName(QStringLiteral("manageListsRows"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setFocusPolicy(Qt::NoFocus);
    // The section serves as the list's delegate, providing the row count, the rows, their binding,
    // their height and their drag handle. Drops come back through onDrop.
    m_list->setDelegate(this);
    m_list->setDropCallback([this](int from, int to) { onDrop(from, to); });
    // A layout of the list can create or drop row widgets, so the tab stops must be gathered
    // again.
    connect(m_list, &VirtualList::laidOut, this, &ManageListsSection::tabStopsChanged);

    m_addButton->setObjectName(QStringLiteral("addNewListButton"));
    m_addButton->setFlat(true);
    m_addButton->setMinimumHeight(44);
    m_addButton->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px;"));
    connect(m_addButton, &QPushButton::clicked, this, &ManageListsSection::addList);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_list);
    // Inset, so the button's rounded focus ring stays inside the drawer.
    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(8, 2, 8, 2);
    addRow->addWidget(m_addButton);
    layout->addLayout(addRow);

    connect(m_counts, &ListCountsFollower::countsChanged, this, &ManageListsSection::refreshCounts);
    if (m_state)
        connect(m_state, &AppState::changed, this, &ManageListsSection::rebuild);
    rebuild();
}

ManageListsSection::~ManageListsSection()
{
    // The list lays out once more as it lets go of its rows: the menu around is being taken down.
    m_list->disconnect(this);
    m_list->setDelegate(nullptr);
}

ListLabelRow* ManageListsSection::rowFor(const QString& listId) const
{
    // Returns the widget the list holds at that list's index, cast to a row. The result is null
    // for an unknown id or when no widget exists.
    for (int i = 0; i < count(); ++i) {
        if (m_lists[std::size_t(i)].id == listId)
            return qobject_cast<ListLabelRow*>(m_list->widgetFor(i));
    }
    return nullptr;
}

QList<QWidget*> ManageListsSection::tabStops() const
{
    QList<QWidget*> stops;
    // Tab order runs row by row: each row, then its menu button, and finally the add button.
    // Indices without a widget are skipped.
    for (int i = 0; i < count(); ++i) {
        QWidget* row = m_list->widgetFor(i);
        if (!row)
            continue;
        stops << row;
        if (auto* more = row->findChild<QToolButton*>(QStringLiteral("manageListMenuButton")))
            stops << more;
    }
    stops << m_addButton;
    return stops;
}

void ManageListsSection::rebuild()
{
    std::vector<TaskList> lists = m_state ? m_state->lists() : std::vector<TaskList>{};
    QStringList ids;
    for (const TaskList& list : lists)
        ids << list.id;
    // Rows are reset only when the ids or their order differ. A change in titles alone, such as a
    // rename, rebinds the visible rows in place.
    const bool sameRows = lists.size() == m_lists.size()
                          && std::equal(lists.begin(), lists.end(), m_lists.begin(),
                                        [](const TaskList& a, const TaskList& b) { return a.id == b.id; });
    // m_lists must be replaced before the reset or rebind, because binding reads it by index.
    m_lists = std::move(lists);
    // The list is made exactly tall enough for every row, so 5 lists give 5 × 48 = 240 pixels.
    m_list->setFixedHeight(int(m_lists.size()) * ListLabelRow::kHeight);
    if (sameRows)
        m_list->rebindVisible();
    else
        m_list->reset();
    m_counts->setListIds(ids);
}

void ManageListsSection::refreshCounts()
{
    // New counts change no row's list, so rebinding the visible rows is enough.
    m_list->rebindVisible();
}

int ManageListsSection::count() const
{
    return int(m_lists.size());
}

QWidget* ManageListsSection::createWidget(int)
{
    // The index is unused. Every row is built alike and only gets its list in bindWidget.
    auto* row = new ListLabelRow;
    row->setObjectName(QStringLiteral("manageListRow"));

    auto* handle = new QLabel(row);
    handle->setObjectName(QStringLiteral("manageListDragHandle"));
    handle->setPixmap(kitIcon(KitIcon::DragHandle).pixmap(QSize(24, 24)));
    handle->setFixedSize(24, 24);
    handle->setCursor(Qt::OpenHandCursor);
    handle->setToolTip(QStringLiteral("Drag to reorder"));
    row->addLeading(handle);

    auto* more = new QToolButton(row);
    more->setObjectName(QStringLiteral("manageListMenuButton"));
    more->setIcon(kitIcon(KitIcon::MoreVertical));
    more->setIconSize(QSize(20, 20));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(more);
    menu->setObjectName(QStringLiteral("manageListMenu"));
    QAction* rename = menu->addAction(QStringLiteral("Rename"));
    rename->setObjectName(QStringLiteral("manageListRenameAction"));
    QAction* remove = menu->addAction(QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("manageListDeleteAction"));
    more->setMenu(menu);
    row->addTrailing(more);

    // The row is rebound to other lists: every action reads the list it shows now.
    connect(rename, &QAction::triggered, this, [this, row] { renameList(row->list()); });
    connect(remove, &QAction::triggered, this, [this, row] { deleteList(row->list()); });
    connect(row, &ListLabelRow::tapped, this, [this, row] { pickList(row->list()); });
    return row;
}

void ManageListsSection::bindWidget(QWidget* widget, int index)
{
    // The static_cast relies on each widget coming from createWidget, which makes only
    // ListLabelRows.
    auto* row = static_cast<ListLabelRow*>(widget);
    const TaskList& list = m_lists[std::size_t(index)];
    row->setList(list);
    row->setCounts(m_counts->counts(list.id));
}

int ManageListsSection::heightFor(int, int) const
{
    return ListLabelRow::kHeight;
}

QWidget* ManageListsSection::dragHandleOf(QWidget* widget, int) const
{
    return widget->findChild<QLabel*>(QStringLiteral("manageListDragHandle"));
}

void ManageListsSection::onDrop(int from, int to)
{
    if (!m_state)
        return;
    // The new order is computed from the section's copy of the lists. The rows are not moved here
    // and change only on a later rebuild.
    const QStringList ids = movedListIds(m_lists, from, to);
    runDetached([](QPointer<AppState> state, QStringList order) -> QCoro::Task<void> {
        try {
            if (state)
                co_await state->setListOrder(std::move(order));
        } catch (const std::exception& e) {
            showAppSnackBar(QStringLiteral("Could not store the order of the lists: %1").arg(errorText(e)), true);
        }
    }(m_state, ids));
}

void ManageListsSection::renameList(const TaskList& list)
{
    // The section is passed as the menu guard, so a rename that finishes after the section is gone
    // leaves the selection alone.
    runDetached(renameListFromMenu(m_state, list, this));
}

void ManageListsSection::deleteList(const TaskList& list)
{
    runDetached(deleteListFromMenu(m_state, list));
}

void ManageListsSection::pickList(const TaskList& list)
{
    // The section is the origin used to find and close its drawer.
    runDetached(pickListFromMenu(m_state, list, this));
}

void ManageListsSection::addList()
{
    runDetached(addListFromMenu(m_state));
}
