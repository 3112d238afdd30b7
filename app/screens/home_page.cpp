/*
 * Builds the home page: an app bar over a stacked body that shows the no-lists text, a busy bar,
 * an error text, or the content (side panel or edge tab, the list area, and the add buttons laid
 * over it). rebuild runs on every AppState change and on each change or failure of the page's own
 * lists watch. It picks the body page, makes a new list area only when the selected list's id
 * changes, and replaces the app bar only when its key changes. The list area reports filter,
 * selection and add-for-day events through callbacks that hold a QPointer, and SelectionTracker
 * turns selection reports into app-bar switches and snack-bar texts. Resizes re-run updateLayout,
 * and the first show queues the reopening of an editor kept from an earlier run.
 */
#include "screens/home_page.h"

#include "database/app_database.h"
#include "domain/detached_task.h"
#include "presentation/saved_draft.h"
#include "screens/done_tasks_page.h"
#include "screens/editor_sheets.h"
#include "screens/list_area.h"
#include "screens/main_menu.h"
#include "screens/multi_task_add_widget.h"
#include "screens/search_page.h"
#include "services/app_state.h"
#include "widgets/app_messages.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/drawer.h"
#include "widgets/kit/edge_tab.h"
#include "widgets/kit/kit_icons.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/overlay_widget.h"
#include "widgets/kit/page_states.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/widget_lookup.h"
#include "widgets/list_select_drawer.h"
#include "widgets/list_select_panel.h"
#include "widgets/main_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kFabSize = 56;
constexpr int kFabGap = 16;
const QString kEmptyText = QStringLiteral("No lists yet. Menu -> Manage lists to create one.");

// The add buttons, side by side at the bottom end of their host.
class AddButtons : public OverlayWidget {
public:
    AddButtons(QWidget* host, QToolButton* add, QToolButton* addMany)
        : OverlayWidget(host)
    {
        setObjectName(QStringLiteral("addButtons"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kFabGap);
        add->setParent(this);
        addMany->setParent(this);
        layout->addWidget(add);
        layout->addWidget(addMany);
        relayout();
    }

protected:
    void placeInHost(const QSize& hostSize) override
    {
        // Two buttons and the gap between them, 128 by 56, set kFabGap in from the bottom and the
        // trailing edge. For a 400 by 600 host in left-to-right this gives x = 400 - 16 - 128 =
        // 256 and y = 600 - 16 - 56 = 528; in right-to-left x is 16.
        const QSize size(2 * kFabSize + kFabGap, kFabSize);
        const int x = layoutDirection() == Qt::RightToLeft ? kFabGap : hostSize.width() - kFabGap - size.width();
        setGeometry(QRect(QPoint(x, hostSize.height() - kFabGap - size.height()), size));
        raise();
    }
};

// A fixed 56-pixel square with a 24-pixel icon. In the style sheet, %4 is the primary colour,
// passed last, so the focus border gets it even though it appears before %3.
QToolButton* fab(const QIcon& icon, const QString& toolTip, const QString& objectName)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolTip(toolTip);
    button->setFixedSize(kFabSize, kFabSize);
    // Its own shape, so the kit's ring too: a focused button is edged in the primary colour.
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 2px solid transparent; "
                                         "border-radius: 16px; }"
                                         "QToolButton:hover { background: %2; }"
                                         "QToolButton:focus { border-color: %4; }"
                                         "QToolButton:disabled { background: %3; }")
                              .arg(QColor(AppColors::primaryContainer).name(),
                                   QColor(AppColors::secondaryContainer).name(),
                                   QColor(AppColors::surfaceContainerHigh).name(), QColor(AppColors::primary).name()));
    return button;
}

// The restored editor of a stored item or a generated occurrence: it compares against the item as it is
// now (read by id, or the occurrence found among its series' current ones), with the draft as the
// working copy. An item gone meanwhile drops the draft without a word.
QCoro::Task<void> reopenStoredItemDraft(QPointer<AppHomePage> page, QPointer<AppState> state, EditorKey* editorKey,
                                        QString taskId, TaskEditorData data)
{
    // The state may have gone before this ran; nothing is opened or notified then.
    if (!state)
        co_return;
    ReopenedDraft draft;
    try {
        // The database decides whether the saved id still names a stored item or a current
        // generated occurrence.
        draft = resolveSavedDraft(state->database(), taskId, data);
    } catch (const std::exception&) {
        draft.kind = ReopenedDraft::Kind::dropped; // the store cannot be read: nothing to reopen on
    }
    // Any other outcome, including the read failure above, reopens nothing, so the state is told
    // that no editor is open.
    if (draft.kind != ReopenedDraft::Kind::storedItem) {
        co_await state->editorIsClosedNotify();
        co_return;
    }
    // A generated occurrence is edited as found; otherwise the stored row is wrapped as an
    // occurrence.
    const Occurrence opened = draft.occurrence ? *draft.occurrence : Occurrence::fromTask(*draft.stored);
    // The editor opens only while the page still exists and is shown.
    if (page && page->isVisible())
        reopenStoredItemEditor(*state, *editorKey, opened, draft.data);
}

} // namespace

// Singular only for one: 0 gives "0 items selected", 1 gives "1 item selected", 3 gives "3 items
// selected".
QString selectedItemsText(int count)
{
    return count == 1 ? QStringLiteral("1 item selected") : QStringLiteral("%1 items selected").arg(count);
}

// Stores the new mode and count and says what the page must do. After (false, 0), a report of
// (true, 1) gives modeChanged and "1 item selected"; a repeat of (true, 1) gives nothing; (false,
// 0) then gives only modeChanged, since no text is made outside selection mode.
SelectionTracker::Outcome SelectionTracker::report(bool mode, int count)
{
    Outcome outcome;
    const int previous = selectedCount;
    selectedCount = count;
    if (mode != selectionMode) {
        selectionMode = mode;
        outcome.modeChanged = true;
    }
    if (mode && count != previous)
        outcome.snackBarText = selectedItemsText(count);
    return outcome;
}

AppHomePage::AppHomePage(AppState* state, EditorKey* editorKey, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_editorKey(editorKey)
    , m_appBarHolder(new QWidget(this))
    , m_body(new QStackedWidget(this))
    , m_emptyText(makeCentredText(QStringLiteral("homeEmptyText")))
    , m_progress(new QWidget)
    , m_errorText(makeCentredText(QStringLiteral("homeErrorText")))
    , m_content(new QWidget)
    , m_mainArea(new QWidget(m_content))
    , m_edgeTab(new EdgeTab(m_mainArea))
    , m_addButtons(nullptr)
    , m_menuDrawer(new Drawer(this, Drawer::Side::Start))
{
    setObjectName(QStringLiteral("homePage"));
    // It takes the keyboard when shown or clicked, so that its shortcuts work with nothing else focused;
    // on the Tab path it would be a stop that shows nothing.
    setFocusPolicy(Qt::ClickFocus);

    auto* barLayout = new QVBoxLayout(m_appBarHolder);
    barLayout->setContentsMargins(0, 0, 0, 0);

    m_emptyText->setText(kEmptyText);
    m_progress->setObjectName(QStringLiteral("homeProgress"));
    auto* busy = new QProgressBar(m_progress);
    // A range of 0 to 0 makes the bar an indeterminate busy indicator.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    auto* progressLayout = new QVBoxLayout(m_progress);
    progressLayout->addWidget(busy, 0, Qt::AlignCenter);

    m_content->setObjectName(QStringLiteral("homeContent"));
    m_mainArea->setObjectName(QStringLiteral("homeMainArea"));
    auto* mainLayout = new QVBoxLayout(m_mainArea);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    auto* contentLayout = new QHBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(m_mainArea, 1);

    // The four body pages; rebuild chooses which one is current.
    m_body->addWidget(m_emptyText);
    m_body->addWidget(m_progress);
    m_body->addWidget(m_errorText);
    m_body->addWidget(m_content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBarHolder);
    layout->addWidget(m_body, 1);

    connect(m_edgeTab, &EdgeTab::clicked, this, &AppHomePage::openListDrawer);
    m_edgeTab->setToolTip(QStringLiteral("Select a list"));

    QToolButton* add = fab(kitIcon(KitIcon::Add), QStringLiteral("Add an item"), QStringLiteral("addItemButton"));
    QToolButton* addMany =
        fab(homeIcon(HomeIcon::ListAdd), QStringLiteral("Add many items"), QStringLiteral("addManyButton"));
    connect(add, &QToolButton::clicked, this, [this] { callDraftTaskEditWrapper(); });
    connect(addMany, &QToolButton::clicked, this, &AppHomePage::addMultiTasks);
    // AddButtons reparents both buttons into itself and lies over m_mainArea; their click
    // connections, made above, survive the reparenting.
    m_addButtons = new AddButtons(m_mainArea, add, addMany);

    // The menu's content (with its watched list counts) is made when the menu first opens: start-up
    // does not pay for a drawer nobody has opened.
    if (Navigator* navigator = AppKeys::navigator())
        navigator->track(m_menuDrawer);

    // Both Ctrl+F and Meta+F open search. WidgetWithChildrenShortcut makes them active only while
    // this page or one of its children has focus.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::META | Qt::Key_F)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &AppHomePage::searchFromKeyboard);
        m_searchShortcuts << shortcut;
    }

    // Connected before the first rebuild, so every later state change rebuilds the page.
    if (m_state)
        connect(m_state, &AppState::changed, this, &AppHomePage::rebuild);
    rebuild();
}

AppHomePage::~AppHomePage() = default;

bool AppHomePage::isWideLayout() const
{
    return width() >= kWideLayoutWidth;
}

void AppHomePage::rebuild()
{
    const std::optional<TaskList> selected = m_state ? m_state->selectedList() : std::nullopt;
    // The search shortcuts work only while a list is selected; searchFromKeyboard checks this
    // again.
    for (QShortcut* shortcut : m_searchShortcuts)
        shortcut->setEnabled(selected.has_value());

    // With no state or no selected list, the list area goes and the no-lists text shows, without
    // touching the lists watch.
    if (!selected) {
        dropListArea();
        m_body->setCurrentWidget(m_emptyText);
        rebuildAppBar();
        updateLayout();
        orderTabPath();
        emit contentRebuilt();
        return;
    }

    // The page's own subscription to the lists, made with the first selected list and kept.
    if (!m_listsWatch) {
        // A change clears the stored error and a failure stores its message; both then rebuild.
        m_listsWatch = m_state->database().watchAllTaskLists();
        connect(m_listsWatch.get(), &WatchBase::changed, this, [this] {
            m_listsError.clear();
            rebuild();
        });
        connect(m_listsWatch.get(), &WatchBase::failed, this, [this](const QString& message) {
            m_listsError = message;
            rebuild();
        });
    }

    // A stored failure takes precedence over rows; a watch that has not yet delivered rows shows
    // the busy bar.
    if (!m_listsError.isEmpty()) {
        m_errorText->setText(QStringLiteral("Error: ") + m_listsError);
        m_body->setCurrentWidget(m_errorText);
    } else if (!m_listsWatch->hasRows()) {
        m_body->setCurrentWidget(m_progress);
    } else {
        // The side panel is made once, the first time rows exist, and inserted at index 0 so that
        // it sits at the start side of the main area.
        if (!m_sidePanel) {
            m_sidePanel = new ListSidePanel(m_state, m_content);
            static_cast<QHBoxLayout*>(m_content->layout())->insertWidget(0, m_sidePanel);
        }
        ensureListArea(*selected);
        m_body->setCurrentWidget(m_content);
    }
    // These run on every path so that the bar, the layout and the tab order match the body page
    // just chosen.
    rebuildAppBar();
    updateLayout();
    orderTabPath();
    emit contentRebuilt();
}

void AppHomePage::orderTabPath()
{
    QList<QWidget*> top{this};
    if (m_appBar) {
        top << m_appBar->leading();
        top << m_appBar->actions();
    }
    chainTabOrder(top);
    // The page's last stop in the list: of the page, not laid over it (the edge tab at the list's edge, the
    // add buttons below it, the drawers), which follow it.
    QWidget* last = nullptr;
    // The whole chain is walked back to the page, so the last qualifying widget is kept, not the
    // first.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || w == m_edgeTab || m_addButtons->isAncestorOf(w)
            || enclosingWidget<ModalOverlay>(w))
            continue;
        last = w;
    }
    if (last) {
        chainTabOrder(QList<QWidget*>{last, m_edgeTab}
                      + m_addButtons->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }
}

bool AppHomePage::isWaiting() const
{
    // Waiting while the busy bar shows, or while the content shows and the list area reports that
    // it is waiting.
    return m_body->currentWidget() == m_progress
           || (m_body->currentWidget() == m_content && m_listArea && listAreaIsWaiting(m_listArea));
}

void AppHomePage::rebuildAppBar()
{
    const std::optional<TaskList> selected = m_state ? m_state->selectedList() : std::nullopt;
    const bool selecting = selected && m_selection.selectionMode;
    // The bar is replaced only when the selection mode or the selected list's id changes. A rename
    // keeps the old bar, which is why openDonePageOf looks the list up again.
    const std::pair<bool, QString> key{selecting, selected ? selected->id : QString()};
    if (m_appBar && m_appBarKey == key)
        return;
    m_appBarKey = key;

    AppBar* bar;
    if (selecting) {
        bar = new AppBar;
        bar->setObjectName(QStringLiteral("selectionAppBar"));
        bar->setTitle(QStringLiteral("Select tasks"));
        bar->setSelectionMode(true);
        QToolButton* close = AppBar::iconButton(kitIcon(KitIcon::Close), QStringLiteral("End selection"),
                                                QStringLiteral("selectionCloseButton"));
        bar->setLeading(close);
        QToolButton* move = AppBar::textButton(QStringLiteral("Move"), QStringLiteral("selectionMoveButton"));
        QToolButton* complete =
            AppBar::textButton(QStringLiteral("Complete"), QStringLiteral("selectionCompleteButton"));
        QToolButton* remove = AppBar::textButton(QStringLiteral("Delete"), QStringLiteral("selectionDeleteButton"));
        bar->setActions({move, complete, remove});
        // Each handler looks up the current list area's selection on click, so it reaches a list
        // area made after the bar; with no list area the click does nothing.
        const auto onSelection = [this](void (ListAreaSelection::*operation)()) {
            return [this, operation] {
                if (ListAreaSelection* selection = listAreaSelection(m_listArea))
                    (selection->*operation)();
            };
        };
        connect(close, &QToolButton::clicked, this, onSelection(&ListAreaSelection::clearMultiSelection));
        connect(move, &QToolButton::clicked, this, onSelection(&ListAreaSelection::moveMultiSelected));
        connect(complete, &QToolButton::clicked, this, onSelection(&ListAreaSelection::completeMultiSelected));
        connect(remove, &QToolButton::clicked, this, onSelection(&ListAreaSelection::deleteMultiSelected));
    } else {
        bar = buildMainAppBar(
            selected, [this] { openMenu(); }, [this] { openSearchPage(m_state, m_editorKey); },
            [this](const TaskList& shown) { openDonePageOf(shown); });
    }
    // The old bar is hidden at once but deleted later, because a click on one of its own buttons
    // can be what led here.
    if (m_appBar) {
        m_appBar->hide();
        m_appBar->deleteLater();
    }
    m_appBar = bar;
    m_appBarHolder->layout()->addWidget(bar);
}

void AppHomePage::ensureListArea(const TaskList& list)
{
    // The same list id keeps the existing list area; another list replaces it, which also resets
    // the selection tracker.
    if (m_listArea && m_listAreaListId == list.id)
        return;
    dropListArea();
    ListAreaCallbacks callbacks;
    // The callbacks hold a QPointer, so one that fires after the page is deleted does nothing.
    QPointer<AppHomePage> self(this);
    callbacks.filterChanged = [self](std::optional<QString> filter) {
        if (self)
            self->onFilterChanged(std::move(filter));
    };
    callbacks.selectionChanged = [self](bool mode, int count) {
        if (self)
            self->onSelectionChanged(mode, count);
    };
    callbacks.addForDay = [self](QDate day, ItemKind type) {
        if (self)
            self->callDraftTaskEditWrapper(day, std::move(type));
    };
    callbacks.rebuilt = [self] {
        if (self)
            emit self->contentRebuilt();
    };
    // m_filter carries the last reported filter into the new list area.
    m_listArea = createListArea(m_state, m_editorKey, list, m_filter, std::move(callbacks));
    m_listAreaListId = list.id;
    m_mainArea->layout()->addWidget(m_listArea);
    // Raised so that the edge tab and the add buttons stay above the list area just added.
    m_edgeTab->raise();
    m_addButtons->raise();
}

void AppHomePage::dropListArea()
{
    if (!m_listArea)
        return;
    // Hidden now and deleted later, as with the app bar.
    m_listArea->hide();
    m_listArea->deleteLater();
    m_listArea = nullptr;
    m_listAreaListId.clear();
    // A new list starts without a selection.
    m_selection = SelectionTracker{};
}

void AppHomePage::updateLayout()
{
    const bool showingContent = m_body->currentWidget() == m_content;
    const bool wide = isWideLayout();
    // Wide means a width of at least kWideLayoutWidth. Wide content shows the side panel; narrow
    // content shows the edge tab; no content shows neither.
    if (m_sidePanel)
        m_sidePanel->setVisible(showingContent && wide);
    const bool withEdgeTab = showingContent && !wide;
    m_edgeTab->setVisible(withEdgeTab);
    // The tab gets a strip of its own: over the list it would cover a day header's "+" and the scroll bar.
    const int strip = withEdgeTab ? EdgeTab::kWidth : 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The strip is on the trailing side: the right margin in left-to-right, the left margin in
    // right-to-left.
    m_mainArea->layout()->setContentsMargins(rtl ? strip : 0, 0, rtl ? 0 : strip, 0);
    // The add buttons show only once the watch has delivered a non-empty set of lists.
    const bool anyList = m_listsWatch && m_listsWatch->hasRows() && !m_listsWatch->rows().empty();
    m_addButtons->setVisible(showingContent && anyList);

    const bool wantsListDrawer = showingContent && !wide;
    // The list drawer is made when narrow content first shows. It is dismissed and destroyed when
    // the page goes wide or leaves the content.
    if (wantsListDrawer && !m_listDrawer) {
        m_listDrawer = new Drawer(this, Drawer::Side::End);
        m_listDrawer->setContent(new ListSelectDrawer(m_state));
        m_listDrawer->setFitContentWidth(ListSelectDrawer::kMaxWidth);
        if (Navigator* navigator = AppKeys::navigator())
            navigator->track(m_listDrawer);
    } else if (!wantsListDrawer && m_listDrawer) {
        m_listDrawer->dismiss();
        m_listDrawer->hide();
        m_listDrawer->deleteLater();
        m_listDrawer = nullptr;
    }
}

void AppHomePage::onFilterChanged(std::optional<QString> filter)
{
    // A report without a value keeps the stored filter.
    if (filter)
        m_filter = *filter;
}

void AppHomePage::onSelectionChanged(bool mode, int count)
{
    // A mode switch swaps the app bar and redoes the tab order because the buttons changed; a
    // count change in selection mode shows a snack bar.
    const SelectionTracker::Outcome outcome = m_selection.report(mode, count);
    if (outcome.modeChanged) {
        rebuildAppBar();
        orderTabPath();
    }
    if (outcome.snackBarText)
        showAppSnackBar(*outcome.snackBarText);
}

void AppHomePage::callDraftTaskEditWrapper(std::optional<QDate> allDayOn, std::optional<ItemKind> type)
{
    // Returns without a word when there is no state, no selected list or no editor key. The add
    // button passes neither a day nor a type.
    if (!m_state || !m_state->selectedList())
        return;
    if (!m_editorKey)
        return;
    NewItemDefaults defaults;
    defaults.allDayOn = allDayOn;
    defaults.type = std::move(type);
    openNewItemEditor(*m_state, *m_editorKey, *m_state->selectedList(), defaults);
}

void AppHomePage::addMultiTasks()
{
    if (!m_state || !m_state->selectedList())
        return;
    openMultiTaskAddSheet(*m_state, *m_state->selectedList());
}

void AppHomePage::searchFromKeyboard()
{
    // Ignored in selection mode and while the navigator has a modal open, so the shortcut never
    // opens search over a sheet or dialog.
    if (!m_state || !m_state->selectedList() || m_selection.selectionMode)
        return;
    if (Navigator* navigator = AppKeys::navigator(); navigator && navigator->hasModalOpen())
        return;
    openSearchPage(m_state, m_editorKey);
}

void AppHomePage::openDonePageOf(const TaskList& shown)
{
    if (!m_state)
        return;
    // The list as it is now: a rename since the app bar was made shows in the page's title.
    const std::optional<TaskList>& selected = m_state->selectedList();
    openDonePage(m_state, selected && selected->id == shown.id ? *selected : shown, m_editorKey);
}

void AppHomePage::openMenu()
{
    // The menu's content is made on the first open and reused after that; without state nothing
    // opens.
    if (!m_menuDrawer->content()) {
        if (!m_state)
            return;
        m_menuDrawer->setContent(new MainMenuDrawer(m_state));
    }
    m_menuDrawer->openOverlay();
}

void AppHomePage::openListDrawer()
{
    // Null in the wide layout, where the side panel takes the drawer's place and the edge tab is
    // hidden.
    if (m_listDrawer)
        m_listDrawer->openOverlay();
}

void AppHomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

void AppHomePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Takes focus only when nothing inside has it, so the shortcuts work without taking focus from
    // a child.
    if (!focusWidget())
        setFocus();
    // Only the first show schedules the draft reopening.
    if (!m_firstShowSeen) {
        m_firstShowSeen = true;
        // After the first frame has been drawn.
        QTimer::singleShot(0, this, &AppHomePage::reopenSavedDraft);
    }
}

void AppHomePage::reopenSavedDraft()
{
    // Needs a restored working copy, a visible page and an editor key.
    if (!m_state || !m_state->restoredEditorData() || !isVisible() || !m_editorKey)
        return;
    const TaskEditorData data = *m_state->restoredEditorData();
    const std::optional<QString> taskId = m_state->editingTaskId();
    // Without an editing task id, the copy was a new item and reopens as a restored draft that
    // starts as changed. With an id, the entry is looked up in reopenStoredItemDraft, which runs
    // detached.
    if (!taskId) {
        openDraftEditor(*m_state, *m_editorKey, data, true);
        return;
    }
    runDetached(reopenStoredItemDraft(this, m_state, m_editorKey, *taskId, data));
}
