/*
 * Shows one list's entries in a virtualised list and rebuilds its rows from three database
 * watches: the list, its tasks and all series. setInputs chooses the list and filter and opens the
 * watches. scheduleRebuild merges change signals and clock ticks into one rebuild per turn of the
 * event loop. rebuildRows turns the watched rows into a ListRows value, which the Delegate maps to
 * card, memo, header, gap and footer widgets. Selection, memo drag order, the open swipe pane and
 * fades are kept here by entry id and applied again whenever rows are bound. Multi-item actions
 * run as detached coroutines guarded by QPointer, so they finish even if the view is destroyed.
 */
#include "screens/tasks_list_screen.h"

#include "database/app_database.h"
#include "database/series_maintenance.h"
#include "domain/store_error.h"
#include "domain/timezone_utils.h"
#include "presentation/series_rule_lines.h"
#include "screens/first_frame_probe.h"
#include "services/animation/entry_fades.h"
#include "services/animation/task_animations.h"
#include "services/editing/list_operations.h"
#include "services/editing/move_operations.h"
#include "services/editing/selection_actions.h"
#include "widgets/app_messages.h"
#include "widgets/card_actions.h"
#include "widgets/card_icons.h"
#include "widgets/day_header.h"
#include "widgets/gap_marker.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/kit_icons.h"
#include "widgets/kit/list_keyboard_cursor.h"
#include "widgets/kit/page_states.h"
#include "widgets/kit/virtual_list.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Every 15 seconds a shown view is rebuilt, so that whatever depends on the clock stays current; a
// hidden view only records the missed tick, and showEvent makes up for it.
constexpr int kRepaintIntervalMs = 15000;
// A rebuild that arrives during a drag is retried after 100 ms, and again after that, until the
// drag has ended.
constexpr int kDragRetryMs = 100;
constexpr int kHeaderHeight = 48;
// A memo row's left edge is a 16-pixel gap, then the 24-pixel handle, and the card takes the rest.
// For example, a row 400 wide puts the card at x 40 with width 360.
constexpr int kMemoGap = 16;
constexpr int kMemoHandle = 24;
// Room below the last row, so that it can be scrolled clear of the home page's add buttons.
constexpr int kFooterHeight = 88;

const QString kEmptyText = QStringLiteral("This list is empty. Press the '+' button to add an entry, or the '=+'button "
                                          "to add multiple entries at the same time.");

// To-do and memo lists have their own icons; any other kind of list gets the bucket icon.
QString listIconAsset(const ListKind& type)
{
    if (type == ListKind::Todo)
        return QStringLiteral(":/assets/icon/list-icon-todo.png");
    if (type == ListKind::Memo)
        return QStringLiteral(":/assets/icon/list-icon-memo.png");
    return QStringLiteral(":/assets/icon/list-icon-bucket.png");
}

// A memo's row: a gap, the drag handle (a blank in selection mode) and the card.
class MemoRow : public QWidget {
public:
    explicit MemoRow(TaskCardWrapper* card)
        : m_card(card)
        , m_handle(new QLabel(this))
    {
        setObjectName(QStringLiteral("memoRow"));
        // The row becomes the card's parent, so the card is destroyed together with the row.
        card->setParent(this);
        m_handle->setObjectName(QStringLiteral("memoDragHandle"));
        m_handle->setPixmap(kitIcon(KitIcon::DragHandle).pixmap(kMemoHandle, kMemoHandle));
        m_handle->setAlignment(Qt::AlignCenter);
        m_handle->setToolTip(QStringLiteral("Drag to reorder"));
    }

    TaskCardWrapper* card() const { return m_card; }
    QLabel* handle() const { return m_handle; }

    void setHandleShown(bool shown) { m_handle->setVisible(shown); }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        m_handle->setGeometry(kMemoGap, 0, kMemoHandle, height());
        const int left = kMemoGap + kMemoHandle;
        // qMax keeps the card's width at 0 rather than negative on a row narrower than 40 pixels.
        m_card->setGeometry(left, 0, qMax(0, width() - left), height());
    }

private:
    TaskCardWrapper* m_card;
    QLabel* m_handle;
};

// Before the selection's move writes: while the view is shown, the move animation, then the moving
// cards fade out.
QCoro::Task<void> playMoveAndFade(QPointer<QWidget> view, QPointer<EntryFades> fades, QSet<QString> ids)
{
    // Returning early skips only the animation and the fade; the caller's move is not stopped by
    // it.
    if (!view || !view->isVisible())
        co_return;
    // A failing animation is swallowed, so the fade and the move after it still run.
    try {
        co_await showTaskAnimationMoved(view.data());
    } catch (const std::exception&) {
        // No animation: the items still go.
    }
    // Checked again after the await, because the view may have been hidden or destroyed while the
    // animation played.
    if (!view || !view->isVisible())
        co_return;
    co_await fadeOutTogether(fades, std::move(ids));
}

} // namespace

// The list's icon and title: one line, cut with an ellipsis; a tap asks to rename the list.
class TaskListView::HeaderTitle : public QWidget {
public:
    explicit HeaderTitle(TaskListView* view)
        : m_view(view)
    {
        setObjectName(QStringLiteral("listHeaderTitle"));
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Rename this list"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void bind(const QString& title, const ListKind& type)
    {
        // The title is drawn in paintEvent rather than held by a label, so update() is what shows
        // a new title or icon.
        m_title = title;
        m_icon = tintedIconless(listIconAsset(type));
        update();
    }
    const QString& title() const { return m_title; }

    QSize sizeHint() const override { return {200, kHeaderHeight}; }
    QSize minimumSizeHint() const override { return {48, kHeaderHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int icon = 24;
        // The icon sits at x 16 and is centred vertically. The text starts 12 pixels after it, at
        // x 52, and leaves 8 pixels on the right: a title 200 wide gets a text box 140 wide,
        // elided to fit.
        painter.drawPixmap(QRect(16, (height() - icon) / 2, icon, icon), m_icon);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(QColor(AppColors::onSurface));
        const QRect text(16 + icon + 12, 0, qMax(0, width() - (16 + icon + 12) - 8), height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font).elidedText(m_title, Qt::ElideRight, text.width()));
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Only a release inside the title counts, so a press dragged off it does nothing; nothing
        // happens either before a list is shown or when no rename handler is set.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_view->m_shownList
            && m_view->onRenameRequested)
            m_view->onRenameRequested(*m_view->m_shownList);
    }

private:
    static QPixmap tintedIconless(const QString& asset)
    {
        // Each asset is loaded once per process and reused from this static cache on every later
        // bind.
        static QHash<QString, QPixmap> cache;
        auto found = cache.find(asset);
        if (found == cache.end())
            found = cache.insert(asset, QPixmap(asset));
        return *found;
    }

    TaskListView* m_view;
    QString m_title;
    QPixmap m_icon;
};

// The rows of the view for the virtualised list: cards, memo rows, day headers and gap markers.
class TaskListView::Delegate : public VirtualListDelegate {
public:
    enum Kind { CardKindRow = 0, HeaderKind = 1, GapKind = 2, MemoKind = 3, FooterKind = 4 };

    explicit Delegate(TaskListView& view)
        : m_view(view)
    {
    }

    // The rows, then a blank footer.
    int count() const override { return rowCount() + (rowCount() > 0 ? 1 : 0); }
    int rowCount() const { return int(m_view.m_rows.rows.size()); }

    // Indices past the rows are the footer. Otherwise the row's variant picks a header or a gap,
    // and an occurrence becomes a memo row only in the memo layout.
    int kindOf(int index) const override
    {
        if (index >= rowCount())
            return FooterKind;
        const TodoLayoutEntry& row = m_view.m_rows.rows[size_t(index)];
        if (std::holds_alternative<DayHeader>(row))
            return HeaderKind;
        if (std::holds_alternative<GapMarker>(row))
            return GapKind;
        return m_view.m_rows.layout == ListLayout::Memo ? MemoKind : CardKindRow;
    }

    QWidget* createWidget(int kind) override
    {
        switch (kind) {
        case HeaderKind: {
            auto* header = new DayHeaderRow;
            // Header rows and gap rows both ask the view to add a task on their day.
            QObject::connect(header, &DayHeaderRow::addRequested, &m_view, &TaskListView::addForDay);
            return header;
        }
        case GapKind: {
            auto* gap = new GapMarkerRow;
            QObject::connect(gap, &GapMarkerRow::addRequested, &m_view, &TaskListView::addForDay);
            return gap;
        }
        case MemoKind:
            return new MemoRow(makeCard());
        case FooterKind:
            return new QWidget;
        default:
            return makeCard();
        }
    }

    void bindWidget(QWidget* widget, int index) override
    {
        // The footer is never bound and stays a blank widget.
        if (index >= rowCount())
            return;
        const TodoLayoutEntry& row = m_view.m_rows.rows[size_t(index)];
        if (const auto* header = std::get_if<DayHeader>(&row)) {
            static_cast<DayHeaderRow*>(widget)->bind(*header);
        } else if (const auto* gap = std::get_if<GapMarker>(&row)) {
            static_cast<GapMarkerRow*>(widget)->bind(*gap);
        } else {
            const Occurrence& entry = std::get<Occurrence>(row);
            TaskCardWrapper* card = nullptr;
            if (auto* memo = dynamic_cast<MemoRow*>(widget)) {
                // The handle is hidden in selection mode, matching canDrag, which refuses drags
                // while a selection is active.
                memo->setHandleShown(!m_view.m_selection.isActive());
                card = memo->card();
            } else {
                card = static_cast<TaskCardWrapper*>(widget);
            }
            card->bind(m_view.bindingFor(entry));
            // A recycled card reopens a swipe pane only if it now shows the entry whose pane was
            // open; every other entry gets the pane closed.
            card->swipeRow()->restoreOpenPane(entry.id == m_view.m_openPaneId ? m_view.m_openPane
                                                                              : SwipeRow::Pane::None);
        }
    }

    int heightFor(int index, int width) const override
    {
        if (index >= rowCount())
            return kFooterHeight;
        const TodoLayoutEntry& row = m_view.m_rows.rows[size_t(index)];
        if (std::holds_alternative<DayHeader>(row))
            return DayHeaderRow::kHeight;
        if (const auto* gap = std::get_if<GapMarker>(&row))
            return GapMarkerRow::heightFor(*gap, width);
        const Occurrence& entry = std::get<Occurrence>(row);
        // The measured height must match the card that bindWidget will show: the card kind under
        // the effective filter, admin mode, and whether the entry's series has a rule line.
        const CardKind kind = cardKindFor(entry.type(), m_view.effectiveFilter());
        // Only a non-empty rule text counts, so a series whose line is empty is measured as if it
        // had no rule.
        const bool hasRule = entry.seriesId() && !m_view.m_ruleTexts.value(*entry.seriesId()).isEmpty();
        return TaskCardWrapper::heightFor(entry, kind, false, m_view.m_adminMode, hasRule);
    }

    QWidget* dragHandleOf(QWidget* widget, int kind) const override
    {
        return kind == MemoKind ? static_cast<MemoRow*>(widget)->handle() : nullptr;
    }

    bool canDrag(int index) const override
    {
        // Only real rows in the memo layout can be dragged, and never during selection mode; the
        // footer is never dragged.
        return index < rowCount() && m_view.m_rows.layout == ListLayout::Memo && !m_view.m_selection.isActive();
    }

private:
    TaskCardWrapper* makeCard()
    {
        auto* card = new TaskCardWrapper;
        // Every card gets the current card actions, the fade source and the view, and joins the
        // view's swipe group.
        card->setEnvironment(m_view.m_actions, m_view.m_fades, &m_view);
        card->swipeRow()->setGroup(m_view.m_swipeGroup);
        QObject::connect(card, &TaskCardWrapper::enterSelectionRequested, &m_view, &TaskListView::enterSelection);
        QObject::connect(card, &TaskCardWrapper::selectionToggled, &m_view, &TaskListView::onCardSelectionToggled);
        // The open pane is recorded by entry id, so it outlives card recycling. A close reported
        // by another entry's card leaves the record alone.
        QObject::connect(card, &TaskCardWrapper::openPaneChanged, &m_view,
                         [view = &m_view](const QString& entryId, SwipeRow::Pane pane) {
                             if (pane != SwipeRow::Pane::None) {
                                 view->m_openPaneId = entryId;
                                 view->m_openPane = pane;
                             } else if (view->m_openPaneId == entryId) {
                                 view->m_openPaneId.clear();
                                 view->m_openPane = SwipeRow::Pane::None;
                             }
                         });
        // Cards are held through QPointer, so setCardActions skips any that have been destroyed.
        m_cards.append(card);
        return card;
    }

public:
    // Every card made so far, for a change of actions.
    QList<QPointer<TaskCardWrapper>> m_cards;

private:
    TaskListView& m_view;
};

TaskListView::TaskListView(AppDatabase& database, EntryFades& fades, ListOperations& lists, QWidget* parent)
    : QWidget(parent)
    , m_database(database)
    , m_lists(lists)
    , m_fades(&fades)
    , m_delegate(std::make_unique<Delegate>(*this))
    , m_pages(new QStackedWidget(this))
    , m_message(makeCentredText(QStringLiteral("listMessage")))
    , m_progress(makeProgressIndicator(QStringLiteral("listProgress")))
    , m_content(new QWidget)
    , m_header(new QWidget)
    , m_headerTitle(new HeaderTitle(this))
    , m_filterBox(new QComboBox)
    , m_body(new QStackedWidget)
    , m_emptyText(makeCentredText(QStringLiteral("emptyListText")))
    , m_bodyError(makeCentredText(QStringLiteral("listBodyError")))
    , m_bodyProgress(makeProgressIndicator(QStringLiteral("listBodyProgress")))
    , m_list(new VirtualList)
    , m_swipeGroup(new SwipeGroup(this))
    , m_repaintTimer(new QTimer(this))
    , m_dragRetry(new QTimer(this))
{
    setObjectName(QStringLiteral("taskListView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);
    // Three pages: a message, a whole-view progress indicator and the list content; showMessage,
    // showProgress and rebuildRows switch between them.
    m_pages->addWidget(m_message);
    m_pages->addWidget(m_progress);
    m_pages->addWidget(m_content);

    // Header row: icon and title, and the filter of a to-do list at its end.
    m_header->setObjectName(QStringLiteral("listHeader"));
    m_header->setFixedHeight(kHeaderHeight);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 12, 0);
    header->addWidget(m_headerTitle, 1);
    m_filterBox->setObjectName(QStringLiteral("filterDropDown"));
    m_filterBox->addItem(QStringLiteral("All"), QStringLiteral("all"));
    m_filterBox->addItem(QStringLiteral("Tasks"), QStringLiteral("task"));
    m_filterBox->addItem(QStringLiteral("Appointments"), QStringLiteral("appointment"));
    m_filterBox->setFocusPolicy(Qt::StrongFocus);
    header->addWidget(m_filterBox);
    // activated fires only on the user's choice, not on setCurrentIndex in updateHeader, so
    // showing the current filter does not loop back here. The value goes to the owner's handler if
    // one is set, and otherwise applies straight to the current list.
    connect(m_filterBox, &QComboBox::activated, this, [this](int index) {
        const QString value = m_filterBox->itemData(index).toString();
        if (onFilterChanged)
            onFilterChanged(value);
        else
            setInputs(m_listId, value);
    });

    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(m_header);
    content->addWidget(m_body, 1);
    // Runs after the body is in the layout, because it takes the body's place and puts it back
    // under the calendar.
    setUpCalendar(content);
    QPalette hint = m_emptyText->palette();
    hint.setColor(QPalette::WindowText, hint.color(QPalette::PlaceholderText));
    m_emptyText->setPalette(hint);
    m_emptyText->setText(kEmptyText);
    m_body->addWidget(m_emptyText);
    m_body->addWidget(m_bodyError);
    m_body->addWidget(m_bodyProgress);
    m_body->addWidget(m_list);

    m_list->setObjectName(QStringLiteral("taskList"));
    m_list->setDelegate(m_delegate.get());
    m_list->setDropCallback([this](int from, int to) { onDrop(from, to); });
    // The viewport and the empty text are watched for paint events, so that eventFilter can report
    // the first frame drawn.
    m_list->viewport()->installEventFilter(this);
    m_emptyText->installEventFilter(this);
    // Tab into the list, the arrows from card to card, Enter opens the card (as a tap does).
    new ListKeyboardCursor(m_list, {[this] { return int(m_rows.rows.size()); },
                                    [this](int index) {
                                        // A row is a cursor stop only if it is an entry shown as a
                                        // card under the current filter; headers and gaps are
                                        // skipped.
                                        const Occurrence* entry = m_rows.entryAt(index);
                                        return entry && cardKindFor(entry->type(), effectiveFilter()) != CardKind::None;
                                    },
                                    [this](int index) {
                                        const Occurrence* entry = m_rows.entryAt(index);
                                        return entry ? entry->id : QString();
                                    },
                                    [this](int index) {
                                        // Enter activates the widget realised for that row, taking
                                        // the card out of a memo row first.
                                        QWidget* widget = m_list->widgetFor(index);
                                        if (auto* memo = dynamic_cast<MemoRow*>(widget))
                                            memo->card()->activate();
                                        else if (auto* card = qobject_cast<TaskCardWrapper*>(widget))
                                            card->activate();
                                    }});
    // A pane does not stay open while the list moves under it.
    connect(m_list, &VirtualList::scrolled, m_swipeGroup, [this] { m_swipeGroup->closeAll(); });
    // Once every pane is closed, the recorded open pane is forgotten, so rebinding does not reopen
    // it.
    connect(m_swipeGroup, &SwipeGroup::allClosed, this, [this] {
        m_openPaneId.clear();
        m_openPane = SwipeRow::Pane::None;
    });

    connect(m_fades, &EntryFades::fadeChanged, this, &TaskListView::onFadeChanged);

    m_repaintTimer->setObjectName(QStringLiteral("repaintTimer"));
    m_repaintTimer->setInterval(kRepaintIntervalMs);
    // A hidden view keeps no rows up to date on the clock; it only sets m_tickMissed.
    connect(m_repaintTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            rebuild();
        else
            m_tickMissed = true;
    });
    m_repaintTimer->start();
    m_dragRetry->setSingleShot(true);
    m_dragRetry->setInterval(kDragRetryMs);
    connect(m_dragRetry, &QTimer::timeout, this, &TaskListView::rebuild);

    // Until setInputs gives a list, the view shows this message.
    showMessage(QStringLiteral("No list selected"));
}

TaskListView::~TaskListView()
{
    // The list asks the delegate while its widgets go.
    m_list->setDelegate(nullptr);
}

void TaskListView::setCardActions(CardActions* actions)
{
    // Cards made earlier get the new actions as well; rebindVisible then binds the shown rows
    // again with them.
    m_actions = actions;
    for (const QPointer<TaskCardWrapper>& card : m_delegate->m_cards) {
        if (card)
            card->setEnvironment(actions, m_fades, this);
    }
    m_list->rebindVisible();
}

void TaskListView::setAdminMode(bool on)
{
    // An unchanged flag does nothing. A changed flag queues a rebuild, which collects the admin
    // series texts again or clears them.
    if (m_adminMode == on)
        return;
    m_adminMode = on;
    scheduleRebuild();
}

QString TaskListView::effectiveFilter() const
{
    // The filter belongs to to-do lists: other lists show every entry of their own kind.
    return m_rows.layout == ListLayout::DayGrouped || m_rows.layout == ListLayout::Calendar ? m_filter
                                                                                            : QStringLiteral("all");
}

void TaskListView::setInputs(std::optional<QString> listId, const QString& filter)
{
    // A change of list resets all state kept for the list (remembered place, scroll, open pane,
    // selection and rows) and reopens the watches before any rebuild. A filter change then records
    // the place to return to before the new filter takes effect. Either change, or both, leads to
    // exactly one rebuild.
    const bool listChanged = listId != m_listId;
    if (listChanged) {
        m_listId = std::move(listId);
        m_place.forget();
        m_calendarNeedsScroll = true;
        m_scrollToTop = true;
        m_openPaneId.clear();
        m_openPane = SwipeRow::Pane::None;
        // An action must never reach the items of a list no longer shown.
        if (m_selection.isActive() || m_selection.count() > 0)
            clearMultiSelection();
        // The rows are emptied before the list is reset, so the delegate never reads rows of the
        // previous list.
        m_rows = ListRows();
        m_shownList.reset();
        m_list->reset();
        openWatches();
    }
    if (filter != m_filter) {
        // Called while m_filter still holds the old filter, so the place of the layout being left
        // can be saved.
        keepPlaceOnFilterChange(m_filter, filter, listChanged);
        m_filter = filter;
        rebuild();
    } else if (listChanged) {
        rebuild();
    }
}

void TaskListView::openWatches()
{
    // The old watches are released first, so their signals stop reaching this view; with no list,
    // none are opened.
    m_listWatch.reset();
    m_tasksWatch.reset();
    m_seriesWatch.reset();
    if (!m_listId)
        return;
    m_listWatch = m_database.watchTaskListById(*m_listId);
    m_tasksWatch = m_database.watchTasksForList(*m_listId);
    m_seriesWatch = m_database.watchAllSeriess();
    for (WatchBase* watch : {static_cast<WatchBase*>(m_listWatch.get()), static_cast<WatchBase*>(m_tasksWatch.get()),
                             static_cast<WatchBase*>(m_seriesWatch.get())}) {
        // Both a change and a failure only queue a rebuild; rebuildRows reads each watch's error
        // text.
        connect(watch, &WatchBase::changed, this, &TaskListView::scheduleRebuild);
        connect(watch, &WatchBase::failed, this, &TaskListView::scheduleRebuild);
    }
}

void TaskListView::refresh()
{
    scheduleRebuild();
}

void TaskListView::scheduleRebuild()
{
    // Any number of signals in one turn of the event loop lead to one rebuild. A direct rebuild in
    // between clears the flag, so the queued call then does nothing.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildQueued)
            rebuild();
    });
}

void TaskListView::showMessage(const QString& text)
{
    m_message->setText(text);
    m_pages->setCurrentWidget(m_message);
}

bool TaskListView::isWaiting() const
{
    // The view counts as waiting while a rebuild is queued, or while either progress indicator is
    // shown.
    return m_rebuildQueued || m_pages->currentWidget() == m_progress
           || (m_pages->currentWidget() == m_content && m_body->currentWidget() == m_bodyProgress);
}

void TaskListView::showProgress()
{
    m_pages->setCurrentWidget(m_progress);
}

void TaskListView::updateHeader(const TaskList& list)
{
    m_headerTitle->bind(list.title, list.type);
    const bool todo = list.type == ListKind::Todo;
    m_filterBox->setVisible(todo);
    // A filter value not found in the box shows the first item, All.
    const int index = m_filterBox->findData(m_filter);
    m_filterBox->setCurrentIndex(index >= 0 ? index : 0);
}

void TaskListView::rebuild()
{
    // Cleared before the drag check, so a later change queues a new rebuild even while the retry
    // timer is pending.
    m_rebuildQueued = false;
    if (m_list->isDragging()) {
        // A drag in progress keeps its rows; the rebuild follows the drop.
        m_dragRetry->start();
        return;
    }
    rebuildRows();
    emit rebuilt();
}

void TaskListView::rebuildRows()
{
    // The checks run in order: no list, a list error, the list not loaded yet, then the list
    // removed. Only after all four are the header and the body built, and the body has its own
    // error and loading states from the tasks and series watches.
    if (!m_listId) {
        m_rows = ListRows();
        m_list->reset();
        showMessage(QStringLiteral("No list selected"));
        return;
    }
    if (!m_listWatch->errorMessage().isEmpty()) {
        showMessage(QStringLiteral("Error: ") + m_listWatch->errorMessage());
        return;
    }
    if (!m_listWatch->hasRows()) {
        showProgress();
        return;
    }
    const std::optional<TaskList>& list = m_listWatch->rows();
    if (!list) {
        m_shownList.reset();
        m_rows = ListRows();
        m_list->reset();
        showMessage(QStringLiteral("This list was removed."));
        return;
    }
    m_shownList = list;
    updateHeader(*list);
    m_pages->setCurrentWidget(m_content);
    // Items that cannot be read are not shown as the last ones read, nor as an endless wait.
    const QString& bodyError =
        !m_tasksWatch->errorMessage().isEmpty() ? m_tasksWatch->errorMessage() : m_seriesWatch->errorMessage();
    if (!bodyError.isEmpty()) {
        m_rows = ListRows();
        m_list->reset();
        m_bodyError->setText(QStringLiteral("Error: ") + bodyError);
        m_body->setCurrentWidget(m_bodyError);
        return;
    }
    // The body waits until both the tasks and the series have loaded; the calendar stays hidden
    // meanwhile.
    if (!m_tasksWatch->hasRows() || !m_seriesWatch->hasRows()) {
        showCalendarParts(false);
        m_body->setCurrentWidget(m_bodyProgress);
        return;
    }

    // The former rows go first: a long list is not held twice while it is built again.
    const ListLayout shownLayout = m_rows.layout;
    m_rows = ListRows();
    // assembleRows picks calendar or ordinary rows and returns how many entries they hold. Rule
    // texts are collected afterwards, because the admin texts are read from m_rows.
    const int entryCount = assembleRows(*list);
    collectRuleTexts();
    // Fades are checked only after the new rows exist, because a fade is kept while its entry is
    // still shown.
    forgetFinishedFades();
    if (entryCount == 0) {
        m_list->reset();
        m_body->setCurrentWidget(m_emptyText);
        return;
    }
    m_body->setCurrentWidget(m_list);
    // Another layout starts at its top.
    m_list->reset(!m_scrollToTop && m_rows.layout == shownLayout);
    // A forced jump to the top applies to one rebuild only.
    m_scrollToTop = false;
    // The memo and calendar layouts take no remembered jump; only the other layouts go back to a
    // remembered place.
    if (m_rows.layout == ListLayout::Memo || m_rows.layout == ListLayout::Calendar)
        return;
    // The place remembered on a filter change becomes a row index of the new rows.
    if (const std::optional<int> jump = m_place.takeJump(m_rows.rows)) {
        const int index = *jump;
        // After the frame, and only while the view is still shown.
        QTimer::singleShot(0, this, [this, index] {
            // Checked again when the timer fires, because the rows may have changed or the view
            // may have been hidden in the meantime.
            if (isVisible() && m_body->currentWidget() == m_list && index < int(m_rows.rows.size()))
                m_list->jumpToIndex(index);
        });
    }
}

void TaskListView::collectRuleTexts()
{
    // A series' rule line changes only with its row, and with the app zone its time is shown in.
    const std::shared_ptr<const std::vector<RepeatSeries>> series = m_seriesWatch->sharedRows();
    const QByteArray zone = TimeZoneUtils::appZone().id();
    // The shared pointer tells apart a new series snapshot without comparing its contents; the
    // lines for every series are rebuilt only then.
    if (series != m_ruleTextsOf || zone != m_ruleTextsZone) {
        QSet<QString> seriesIds;
        for (const RepeatSeries& one : *series)
            seriesIds.insert(one.id);
        m_ruleTexts = seriesRuleLines(*series, seriesIds);
        m_ruleTextsOf = series;
        m_ruleTextsZone = zone;
    }
    m_adminSeriesTexts.clear();
    if (!m_adminMode)
        return;
    // Admin texts are read for each shown, stored row of a series; virtual occurrences and rows
    // without a task are skipped. Each read is a database call.
    for (const TodoLayoutEntry& row : m_rows.rows) {
        const Occurrence* entry = std::get_if<Occurrence>(&row);
        if (!entry || !entry->seriesId() || !entry->task || entry->isVirtual)
            continue;
        QString text;
        try {
            text = getTaskRecurrenceRuleWithExclusionsHR(m_database, *entry->task);
        } catch (const std::exception&) {
            // The series is gone: the admin line shows no rule.
        }
        // On failure an empty text is stored, so the card's admin line is blank rather than left
        // over from an earlier rebuild.
        m_adminSeriesTexts.insert(entry->id, text);
    }
}

CardBinding TaskListView::bindingFor(const Occurrence& entry) const
{
    CardBinding binding;
    binding.entry = entry;
    binding.filter = effectiveFilter();
    binding.selectionMode = m_selection.isActive();
    binding.selected = m_selection.contains(entry.id);
    binding.adminMode = m_adminMode;
    // The header day depends on the layout, so the same entry can bind differently in the calendar
    // and in the day-grouped list.
    binding.headerDay = headerDayFor(entry, m_rows.layout);
    if (entry.seriesId())
        binding.ruleText = m_ruleTexts.value(*entry.seriesId());
    binding.adminSeriesText = m_adminSeriesTexts.value(entry.id);
    return binding;
}

void TaskListView::forgetFinishedFades()
{
    // A faded entry that is still shown keeps its fade. One no longer shown has its fade cleared,
    // and leaves m_fadedIds once it has stopped fading; otherwise it is checked again at the next
    // rebuild.
    if (!m_fades || m_fadedIds.isEmpty())
        return;
    QSet<QString> shown;
    for (const TodoLayoutEntry& row : m_rows.rows) {
        if (const Occurrence* entry = std::get_if<Occurrence>(&row); entry && m_fadedIds.contains(entry->id))
            shown.insert(entry->id);
    }
    for (auto it = m_fadedIds.begin(); it != m_fadedIds.end();) {
        if (!shown.contains(*it)) {
            m_fades->clear(*it);
            if (!m_fades->isFading(*it)) {
                it = m_fadedIds.erase(it);
                continue;
            }
        }
        ++it;
    }
}

void TaskListView::onFadeChanged(const QString& entryId)
{
    // Recorded first, so forgetFinishedFades can clear the fade later even when no row is visible
    // now.
    m_fadedIds.insert(entryId);
    const VirtualList::Range range = m_list->visibleRange();
    if (range.isEmpty())
        return;
    // The loop does not stop at the first match, so every realised row showing that entry is told.
    for (int i = range.first; i <= range.last; ++i) {
        const Occurrence* entry = m_rows.entryAt(i);
        if (!entry || entry->id != entryId)
            continue;
        QWidget* widget = m_list->widgetFor(i);
        if (auto* memo = dynamic_cast<MemoRow*>(widget))
            memo->card()->fadeChanged();
        else if (auto* card = qobject_cast<TaskCardWrapper*>(widget))
            card->fadeChanged();
    }
}

void TaskListView::onDrop(int from, int to)
{
    // A drop onto the footer is a drop at the end.
    to = qMin(to, int(m_rows.rows.size()) - 1);
    if (m_selection.isActive() || m_rows.layout != ListLayout::Memo || from == to || from >= int(m_rows.rows.size()))
        return;
    std::vector<Occurrence> memos;
    memos.reserve(m_rows.rows.size());
    for (const TodoLayoutEntry& row : m_rows.rows) {
        if (const Occurrence* entry = std::get_if<Occurrence>(&row))
            memos.push_back(*entry);
    }
    // The order changes are computed from the order before the move; only then are the shown rows
    // moved in place.
    std::vector<SortOrderChange> changes = memoOrderChanges(memos, from, to);
    // Shown in its new place at once; the watched query confirms it after the write.
    TodoLayoutEntry moved = std::move(m_rows.rows[size_t(from)]);
    m_rows.rows.erase(m_rows.rows.begin() + from);
    m_rows.rows.insert(m_rows.rows.begin() + to, std::move(moved));
    // true keeps the list's place, as the same argument does in rebuildRows.
    m_list->reset(true);
    // With no changes the shown order stays as it is and nothing is written.
    if (changes.empty())
        return;
    try {
        m_lists.reorderMemos(changes);
    } catch (const std::exception& e) {
        showAppSnackBar(QStringLiteral("Could not save the new order: ") + QString::fromUtf8(e.what()), true);
        // Nothing was written: show the stored order again.
        scheduleRebuild();
    }
}

void TaskListView::enterSelection(const QString& entryId)
{
    m_selection.enter(entryId);
    selectionChanged();
}

void TaskListView::onCardSelectionToggled(const QString& entryId, bool selected)
{
    m_selection.setSelected(entryId, selected);
    selectionChanged();
}

void TaskListView::clearMultiSelection()
{
    m_selection.clear();
    selectionChanged();
}

void TaskListView::selectionChanged()
{
    // Selection mode turns the panes off and hides the memo handles: every shown row is bound again.
    if (m_selection.isActive())
        m_swipeGroup->closeAll(false);
    m_list->rebindVisible();
    notifySelection();
}

void TaskListView::notifySelection()
{
    if (onSelectionChange)
        onSelectionChange(m_selection.isActive(), m_selection.count());
}

void TaskListView::completeMultiSelected()
{
    runMultiSelectionAction(SelectionAction::complete);
}

void TaskListView::deleteMultiSelected()
{
    runMultiSelectionAction(SelectionAction::remove);
}

void TaskListView::runMultiSelectionAction(SelectionAction action)
{
    // Copied before anything plays: the write reaches exactly these, whatever the view shows meanwhile.
    QSet<QString> ids = m_selection.ids();
    if (ids.isEmpty())
        return;
    // The action runs on its own: the database and the fades outlive the view, the view may not.
    [](QPointer<TaskListView> view, AppDatabase* database, QPointer<EntryFades> fades, QSet<QString> ids,
       SelectionAction action) -> QCoro::Task<void> {
        // runSelectionAction gives an empty text on success, or otherwise the message to show.
        const QString failure = co_await runSelectionAction(*database, fades, view.data(), action, std::move(ids));
        if (!failure.isEmpty())
            showAppSnackBar(failure, true);
        // While the view exists, its selection is cleared in any case; after a failure the shown
        // rows are bound again, so the cards show their state as stored.
        if (view) {
            view->clearMultiSelection();
            if (!failure.isEmpty())
                view->m_list->rebindVisible();
        }
    }(QPointer<TaskListView>(this), &m_database, m_fades, std::move(ids), action);
}

void TaskListView::setMoveOperations(MoveOperations* moves)
{
    m_moves = moves;
}

void TaskListView::moveMultiSelected()
{
    const QSet<QString> selected = m_selection.ids();
    if (selected.isEmpty() || !m_moves)
        return;
    // Ordered, so that items moved into a memo list keep the order they were shown in.
    QStringList ids;
    // Ids come in shown order first, followed by any selected ids not among the current rows.
    for (int i = 0; i < int(m_rows.rows.size()); ++i) {
        const Occurrence* entry = m_rows.entryAt(i);
        if (entry && selected.contains(entry->id))
            ids.append(entry->id);
    }
    for (const QString& id : selected) {
        if (!ids.contains(id))
            ids.append(id);
    }
    // The move belongs to the application state and runs to its end; the view may be gone by then.
    [](QPointer<TaskListView> view, QPointer<MoveOperations> moves, QPointer<EntryFades> fades, QString listId,
       QStringList ids) -> QCoro::Task<void> {
        // beforeMove plays the animation and the fade through the guarded view; clearSelection
        // does nothing once the view is gone.
        MoveOperations::BeforeMove beforeMove = [view, fades](QSet<QString> moving) {
            return playMoveAndFade(view.data(), fades, std::move(moving));
        };
        std::function<void()> clearSelection = [view] {
            if (view)
                view->clearMultiSelection();
        };
        try {
            // Once the MoveOperations object is gone, nothing moves and no error is shown.
            if (moves)
                co_await moves->moveMultipleTasks(listId, ids, std::move(beforeMove), std::move(clearSelection));
        } catch (const std::exception& e) {
            // On failure every fade of these ids is cleared, so the items do not stay faded out.
            if (fades) {
                for (const QString& id : ids)
                    fades->clear(id);
            }
            showAppSnackBar(QStringLiteral("Could not move the selected items: ") + QString::fromUtf8(e.what()), true);
            if (view)
                view->clearMultiSelection();
        }
    }(QPointer<TaskListView>(this), m_moves, m_fades, m_listId.value_or(QString()), std::move(ids));
}

void TaskListView::addForDay(const QDate& day)
{
    // Header rows and gap rows add a task; the calendar adds appointments through its own
    // handlers.
    if (onAddForDay)
        onAddForDay(day, ItemKind::Task);
}

void TaskListView::jumpToIndex(int index)
{
    m_list->jumpToIndex(index);
}

std::pair<int, int> TaskListView::visibleRange() const
{
    const VirtualList::Range range = m_list->visibleRange();
    return {range.first, range.last};
}

void TaskListView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Whatever the clock did while hidden shows at once. Rows built while hidden (the first ones, before
    // the window shows) are as current as the clock's rebuilds would have kept them.
    if (m_listId && std::exchange(m_tickMissed, false))
        scheduleRebuild();
}

bool TaskListView::eventFilter(QObject* watched, QEvent* event)
{
    // Only paint events of the list viewport or of the empty text count, and only while the probe
    // is requested.
    if ((watched == m_list->viewport() || watched == m_emptyText) && event->type() == QEvent::Paint
        && FirstFrameProbe::isRequested())
        checkBenchExit();
    return QWidget::eventFilter(watched, event);
}

void TaskListView::checkBenchExit()
{
    // The first frame that counts for the start-up benchmark holds this list: its cards, or the words
    // of an empty list.
    const QWidget* shown = m_pages->currentWidget() == m_content ? m_body->currentWidget() : nullptr;
    // A list counts only once it has realised at least one row; the empty text counts as soon as
    // it paints.
    if ((shown == m_list && m_list->realizedCount() > 0) || shown == m_emptyText)
        FirstFrameProbe::listDrawn();
}
