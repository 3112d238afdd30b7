/*
 * Implements the list selector and the home page's side panel that wraps it. The selector keeps
 * one reusable row per list of the state and rebuilds on every state change. A ListCountsFollower
 * feeds the rows their counts. A tap starts a detached coroutine that stores the list as last
 * used, runs the callback and selects the list. The side panel loads its stored width and
 * visibility asynchronously and saves each of them again when it changes.
 */
#include "widgets/list_select_panel.h"

#include "domain/detached_task.h"
#include "services/app_state.h"
#include "services/settings/settings_manager.h"
#include "widgets/app_messages.h"
#include "widgets/list_labels.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Remembers the picked list, then (while the panel still exists) runs its onPicked and selects the list.
QCoro::Task<void> pickList(QPointer<ListSelectPanel> panel, QPointer<AppState> state, TaskList list,
                           std::function<void()> onPicked)
{
    try {
        // A failed save only shows a snack bar, and the pick still goes on.
        co_await SettingsManager::saveLastUsedListId(list.id);
    } catch (const std::exception& e) {
        showAppSnackBar(QStringLiteral("Could not remember the list: %1").arg(QString::fromUtf8(e.what())), true);
    }
    // The await can outlive the panel. When the panel is gone, neither the callback nor the
    // selection runs, though the id may already be saved.
    if (!panel)
        co_return;
    if (onPicked)
        onPicked();
    // Re-selecting the list that is already selected is skipped. A missing selection counts as
    // different, so the list is then selected.
    if (state && (!state->selectedList() || state->selectedList()->id != list.id))
        state->selectList(list);
}

} // namespace

ListSelectPanel::ListSelectPanel(AppState* state, bool highlightCurrent, std::function<void()> onPicked,
                                 QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_highlightCurrent(highlightCurrent)
    , m_onPicked(std::move(onPicked))
    , m_counts(new ListCountsFollower(state ? &state->database() : nullptr, this))
    , m_layout(new QVBoxLayout(this))
    , m_emptyText(new QLabel(QStringLiteral("There are no lists. Add one using 'Manage lists' in the menu."), this))
{
    setObjectName(QStringLiteral("listSelectPanel"));
    m_layout->setContentsMargins(0, 4, 0, 4);
    m_layout->setSpacing(0);
    m_emptyText->setObjectName(QStringLiteral("listSelectEmptyText"));
    m_emptyText->setWordWrap(true);
    m_emptyText->setContentsMargins(12, 8, 12, 8);
    m_layout->addWidget(m_emptyText);
    m_layout->addStretch(1);
    connect(m_counts, &ListCountsFollower::countsChanged, this, &ListSelectPanel::refreshCounts);
    if (m_state)
        connect(m_state, &AppState::changed, this, &ListSelectPanel::rebuild);
    rebuild();
}

ListLabelRow* ListSelectPanel::rowFor(const QString& listId) const
{
    for (ListLabelRow* row : m_rows) {
        if (row->list().id == listId)
            return row;
    }
    return nullptr;
}

void ListSelectPanel::rebuild()
{
    // Without a selected list no rows are shown at all, even when the state has lists. The hint
    // label takes their place.
    const bool hasSelection = m_state && m_state->selectedList();
    m_emptyText->setVisible(!hasSelection);
    const std::vector<TaskList> lists = hasSelection ? m_state->lists() : std::vector<TaskList>{};

    // Rows are reused in place; only the surplus is removed.
    while (m_rows.size() > qsizetype(lists.size()))
        delete m_rows.takeLast();
    QStringList ids;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        ListLabelRow* row;
        // Existing rows are rebound to the list at their index. New rows go before the trailing
        // stretch (count() - 1), so rows stay on top. For example, with 3 rows and 5 lists, rows
        // 0..2 are reused and two rows are appended.
        if (qsizetype(i) < m_rows.size()) {
            row = m_rows[qsizetype(i)];
        } else {
            row = new ListLabelRow(this);
            row->setObjectName(QStringLiteral("listSelectRow"));
            // The slot reads the row's list at tap time, because a reused row may show another
            // list later.
            connect(row, &ListLabelRow::tapped, this, [this, row] { pick(row->list().id); });
            m_layout->insertWidget(m_layout->count() - 1, row);
            m_rows.append(row);
        }
        row->setList(lists[i]);
        row->setCounts(m_counts->counts(lists[i].id));
        // This is reached only when hasSelection holds, so selectedList() has a value here.
        row->setSelected(m_highlightCurrent && lists[i].id == m_state->selectedList()->id);
        ids << lists[i].id;
    }
    // Called on every rebuild. The follower renews its watch only for changed ids, and its
    // countsChanged then drives refreshCounts.
    m_counts->setListIds(ids);
}

void ListSelectPanel::refreshCounts()
{
    for (ListLabelRow* row : m_rows)
        row->setCounts(m_counts->counts(row->list().id));
}

void ListSelectPanel::pick(const QString& listId)
{
    ListLabelRow* row = rowFor(listId);
    if (!row)
        return;
    runDetached(pickList(this, m_state, row->list(), m_onPicked));
}

ListSidePanel::ListSidePanel(AppState* state, QWidget* parent)
    : SidePanel(QStringLiteral("Lists"), parent)
{
    setObjectName(QStringLiteral("listSidePanel"));
    setContent(new ListSelectPanel(state, true));
    // Each setting is written in a detached task that is not awaited. The width is written only at
    // the end of a divider drag.
    connect(this, &SidePanel::widthDragFinished, this,
            [](int width) { runDetached(SettingsManager::setListPanelWidth(width)); });
    connect(this, &SidePanel::visibilityToggled, this,
            [](bool visible) { runDetached(SettingsManager::setListPanelVisible(visible)); });
    load();
}

void ListSidePanel::load()
{
    // The coroutine starts at once and holds the panel only as a guarded pointer, because the
    // settings may arrive after the panel is gone.
    [](QPointer<ListSidePanel> panel) -> QCoro::Task<void> {
        std::optional<double> width;
        std::optional<bool> visible;
        // If the width read throws, visibility is not read. If the visibility read throws, a width
        // already read is still applied.
        try {
            width = co_await SettingsManager::getListPanelWidth();
            visible = co_await SettingsManager::getListPanelVisible();
        } catch (const std::exception&) {
            // The panel keeps its start width and stays visible.
        }
        if (!panel)
            co_return;
        // A non-finite width is dropped. Other widths are bounded to ±1e6 before rounding, so 1e12
        // becomes 1000000 and 217.6 becomes 218.
        if (width && std::isfinite(*width))
            panel->setPanelWidth(int(std::lround(qBound(-1e6, *width, 1e6))));
        if (visible)
            panel->setPanelVisible(*visible);
        // Marked and emitted even after a failed read, so anyone waiting on loaded() is not left
        // waiting.
        panel->m_loaded = true;
        emit panel->loaded();
    }(this);
}
