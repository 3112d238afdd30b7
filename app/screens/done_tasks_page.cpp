/*
 * Shows a list's completed items in a virtual list whose delegate creates day-heading labels and
 * padded task cards on demand from m_rows. Two store watches feed rebuild: the completed-items
 * query supplies the rows, and the series watch supplies rule lines for series members. rebuild
 * waits for the items query, then switches the stacked body between progress, empty, error and
 * list. bindingFor builds each card's data from the texts gathered in the last rebuild and the
 * admin mode recorded then. Open swipe panes and entry fades are tracked by entry id, so they stay
 * with the right entry when a widget is bound to another row.
 */
#include "screens/done_tasks_page.h"

#include "database/app_database.h"
#include "database/series_maintenance.h"
#include "database/watch.h"
#include "domain/local_time.h"
#include "presentation/done_page_rows.h"
#include "presentation/series_rule_lines.h"
#include "screens/state_card_actions.h"
#include "services/animation/entry_fades.h"
#include "services/app_state.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/kit_icons.h"
#include "widgets/kit/list_keyboard_cursor.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/page_escape.h"
#include "widgets/kit/page_states.h"
#include "widgets/kit/virtual_list.h"
#include "widgets/main_app_bar.h"
#include "widgets/task_card.h"

#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kTitleSize = 24;
constexpr int kHeadingHeight = 32;
constexpr int kCardPadding = 4;
constexpr QRgb kHeadingGrey = 0xFF757575;

// Day heading, aligned to the bottom with a 4-pixel bottom margin so its text sits just above the
// first card inside the kHeadingHeight row. Plain text keeps a heading string from being read as
// rich text.
class DoneHeading : public QLabel {
public:
    DoneHeading()
    {
        setObjectName(QStringLiteral("doneGroupHeading"));
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        setContentsMargins(16, 0, 16, 4);
        QFont font = this->font();
        font.setPixelSize(13);
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        setFont(font);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, QColor(kHeadingGrey));
        setPalette(palette);
    }
};

// A card with 4 pixels above and below.
class DoneCardRow : public QWidget {
public:
    // Keeps the card pointer so bindWidget and the keyboard cursor reach the card directly. The
    // layout makes the card a child of this row.
    explicit DoneCardRow(TaskCardWrapper* card)
        : m_card(card)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, kCardPadding, 0, kCardPadding);
        layout->addWidget(card);
    }
    TaskCardWrapper* card() const { return m_card; }

private:
    TaskCardWrapper* m_card;
};

} // namespace

class DoneTasksPage::Delegate : public VirtualListDelegate {
public:
    // kindOf returns these values and the list passes them back to createWidget. A row holding a
    // QString is a heading; any other row holds an Occurrence and becomes a card.
    enum Kind { CardKindRow = 0, HeadingKind = 1 };

    explicit Delegate(DoneTasksPage& page)
        : m_page(page)
    {
    }

    int count() const override { return int(m_page.m_rows.size()); }
    int kindOf(int index) const override
    {
        return std::holds_alternative<QString>(m_page.m_rows[size_t(index)]) ? HeadingKind : CardKindRow;
    }

    QWidget* createWidget(int kind) override
    {
        if (kind == HeadingKind)
            return new DoneHeading;
        auto* card = new TaskCardWrapper;
        card->setEnvironment(m_page.m_actions.get(), m_page.m_fades, &m_page);
        // Every card joins the page's one swipe group, so a scroll can close all open panes with a
        // single closeAll.
        card->swipeRow()->setGroup(m_page.m_swipeGroup);
        // The open pane is recorded by entry id, not by row, because a widget may later be bound
        // to another entry. A close only clears the record when it comes from the recorded entry,
        // so a late close from one card cannot wipe a pane just opened on another.
        QObject::connect(card, &TaskCardWrapper::openPaneChanged, &m_page,
                         [page = &m_page](const QString& entryId, SwipeRow::Pane pane) {
                             if (pane != SwipeRow::Pane::None) {
                                 page->m_openPaneId = entryId;
                                 page->m_openPane = pane;
                             } else if (page->m_openPaneId == entryId) {
                                 page->m_openPaneId.clear();
                                 page->m_openPane = SwipeRow::Pane::None;
                             }
                         });
        // A long press starts no selection here.
        return new DoneCardRow(card);
    }

    void bindWidget(QWidget* widget, int index) override
    {
        const DonePageRow& row = m_page.m_rows[size_t(index)];
        if (const auto* heading = std::get_if<QString>(&row)) {
            static_cast<DoneHeading*>(widget)->setText(*heading);
            return;
        }
        const Occurrence& entry = std::get<Occurrence>(row);
        TaskCardWrapper* card = static_cast<DoneCardRow*>(widget)->card();
        card->bind(m_page.bindingFor(entry));
        // Every other entry gets None, so a widget that last showed an open pane comes back closed
        // when it is bound to a different entry.
        card->swipeRow()->restoreOpenPane(entry.id == m_page.m_openPaneId ? m_page.m_openPane : SwipeRow::Pane::None);
    }

    int heightFor(int index, int width) const override
    {
        const DonePageRow& row = m_page.m_rows[size_t(index)];
        if (std::holds_alternative<QString>(row))
            return kHeadingHeight;
        // The height comes from the same bindingFor that bindWidget uses, so the measured height
        // matches what is drawn. Example: a card 72 high at this width gives 72 + 2 × 4 = 80.
        return TaskCardWrapper::heightFor(m_page.bindingFor(std::get<Occurrence>(row)), width) + 2 * kCardPadding;
    }

private:
    DoneTasksPage& m_page;
};

DoneTasksPage::DoneTasksPage(AppState* state, TaskList list, EditorKey* editorKey, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_list(std::move(list))
    , m_editorKey(editorKey)
    , m_fades(&state->entryFades())
    , m_actions(std::make_unique<StateCardActions>(state, editorKey))
    , m_delegate(std::make_unique<Delegate>(*this))
    , m_appBar(new AppBar)
    , m_body(new QStackedWidget)
    , m_progress(makeProgressIndicator(QStringLiteral("doneProgress")))
    , m_emptyText(makeCentredText(QStringLiteral("doneEmptyText")))
    , m_errorText(makeCentredText(QStringLiteral("doneErrorText")))
    , m_taskList(new VirtualList)
    , m_swipeGroup(new SwipeGroup(this))
{
    setObjectName(QStringLiteral("doneTasksPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_appBar->setObjectName(QStringLiteral("doneAppBar"));
    // The title is taken from the copy made when the page opened.
    m_appBar->setTitle(QStringLiteral("Done: ") + m_list.title);
    m_appBar->setTitleFont(appTitleFont(kTitleSize));
    QToolButton* back =
        AppBar::iconButton(kitIcon(KitIcon::Back), QStringLiteral("Back"), QStringLiteral("doneBackButton"));
    connect(back, &QToolButton::clicked, this, &DoneTasksPage::goBack);
    m_appBar->setLeading(back);
    leavePageOnEscape(this, [this] { goBack(); });
    layout->addWidget(m_appBar);
    layout->addWidget(m_body, 1);

    m_emptyText->setText(QStringLiteral("No completed tasks"));
    QPalette errorPalette = m_errorText->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(AppColors::error));
    m_errorText->setPalette(errorPalette);
    m_body->addWidget(m_progress);
    m_body->addWidget(m_emptyText);
    m_body->addWidget(m_errorText);
    m_body->addWidget(m_taskList);
    // The progress indicator shows until the first rebuild answers.
    m_body->setCurrentWidget(m_progress);

    m_taskList->setObjectName(QStringLiteral("doneTaskList"));
    m_taskList->setDelegate(m_delegate.get());
    // Tab into the list, the arrows from card to card, Enter opens the card (as a tap does).
    const auto entry = [this](int index) { return std::get_if<Occurrence>(&m_rows[size_t(index)]); };
    new ListKeyboardCursor(m_taskList, {[this] { return int(m_rows.size()); },
                                        [entry](int index) { return entry(index) != nullptr; },
                                        [entry](int index) {
                                            const Occurrence* e = entry(index);
                                            return e ? e->id : QString();
                                        },
                                        [this](int index) {
                                            // dynamic_cast yields null unless the widget at that
                                            // index is a card row, so Enter on anything else does
                                            // nothing.
                                            if (auto* row = dynamic_cast<DoneCardRow*>(m_taskList->widgetFor(index)))
                                                row->card()->activate();
                                        }});
    // A pane does not stay open while the list moves under it.
    connect(m_taskList, &VirtualList::scrolled, m_swipeGroup, [this] { m_swipeGroup->closeAll(); });
    // Once every pane is closed, the record is cleared too, so bindWidget reopens nothing.
    connect(m_swipeGroup, &SwipeGroup::allClosed, this, [this] {
        m_openPaneId.clear();
        m_openPane = SwipeRow::Pane::None;
    });
    connect(m_fades, &EntryFades::fadeChanged, this, &DoneTasksPage::onFadeChanged);
    // The admin mode changes what the cards show and how tall they are.
    connect(state, &AppState::changed, this, [this] {
        // Before the items query answers there is nothing to rebuild. After that, only a change of
        // admin mode away from the mode the rows were built for causes a rebuild.
        if (m_watch->hasRows() && m_state && m_state->adminMode() != m_builtForAdmin)
            rebuild();
    });

    // The database is read once; the page follows its query, not the state's later changes.
    m_watch = state->database().watchCompletedTasksGroupedByDate(m_list.id);
    connect(m_watch.get(), &WatchBase::changed, this, &DoneTasksPage::rebuild);
    // A failure also goes through rebuild, which checks the error first and shows the error text.
    connect(m_watch.get(), &WatchBase::failed, this, &DoneTasksPage::rebuild);
    // Only for the series members' rule lines: without it the cards show none.
    m_seriesWatch = state->database().watchAllSeriess();
    // A series change also calls rebuild, which returns early while the items have not arrived.
    connect(m_seriesWatch.get(), &WatchBase::changed, this, &DoneTasksPage::rebuild);
}

DoneTasksPage::~DoneTasksPage()
{
    // The list asks the delegate while its widgets go; the cards refer to the actions.
    m_taskList->setDelegate(nullptr);
    delete m_taskList;
}

void DoneTasksPage::rebuild()
{
    // The error is checked before anything else, so a failed query shows its message even if rows
    // were shown before.
    const QString& error = m_watch->errorMessage();
    if (!error.isEmpty()) {
        m_errorText->setText(QStringLiteral("Couldn't load the completed items: ") + error);
        m_body->setCurrentWidget(m_errorText);
        emit rebuilt();
        return;
    }
    if (!m_watch->hasRows())
        return; // the series came first: still waiting for the items
    // The current local day is read at every rebuild and passed in with the query's rows.
    m_rows = donePageRows(m_watch->rows(), todayLocal());
    // This must be set before collectSeriesTexts, which reads it. The state-change handler also
    // compares against it.
    m_builtForAdmin = m_state && m_state->adminMode();
    collectSeriesTexts();
    forgetFinishedFades();
    if (m_rows.empty()) {
        m_body->setCurrentWidget(m_emptyText);
    } else {
        // The list is reset before it is shown, so its widgets are bound again to the new rows.
        m_taskList->reset(true);
        m_body->setCurrentWidget(m_taskList);
    }
    emit rebuilt();
}

void DoneTasksPage::collectSeriesTexts()
{
    // Collects every series id that appears on the page, so rule lines are built only for those.
    // Admin texts are keyed per entry.
    QSet<QString> seriesIds;
    m_adminSeriesTexts.clear();
    for (const DonePageRow& row : m_rows) {
        const auto* entry = std::get_if<Occurrence>(&row);
        if (!entry || !entry->seriesId())
            continue;
        seriesIds.insert(*entry->seriesId());
        if (m_builtForAdmin && entry->task) {
            QString text;
            try {
                // If this throws, the caught exception leaves the text empty. The entry is still
                // inserted, so its admin line shows no rule.
                text = getTaskRecurrenceRuleWithExclusionsHR(m_state->database(), *entry->task);
            } catch (const std::exception&) {
                // The series is gone: the admin line shows no rule.
            }
            m_adminSeriesTexts.insert(entry->id, text);
        }
    }
    // Example: entries from series s1 and s2 give {s1, s2}; rule lines for any other stored series
    // are not built.
    m_ruleTexts = seriesRuleLines(m_seriesWatch->rows(), seriesIds);
}

CardBinding DoneTasksPage::bindingFor(const Occurrence& entry) const
{
    CardBinding binding;
    binding.entry = entry;
    binding.filter = QStringLiteral("all");
    binding.done = true;
    binding.adminMode = m_builtForAdmin;
    // An entry with no series leaves ruleText empty. The value lookups return an empty QString for
    // a missing key.
    if (entry.seriesId())
        binding.ruleText = m_ruleTexts.value(*entry.seriesId());
    binding.adminSeriesText = m_adminSeriesTexts.value(entry.id);
    return binding;
}

// Clears fade state for entries that are no longer in the rows and whose fade has ended. Example:
// faded {a, b}, rows now show only a, and b is done fading, so b is cleared and erased while a
// stays for a later pass.
void DoneTasksPage::forgetFinishedFades()
{
    if (!m_fades)
        return;
    QSet<QString> shown;
    for (const DonePageRow& row : m_rows) {
        if (const auto* entry = std::get_if<Occurrence>(&row))
            shown.insert(entry->id);
    }
    // erase returns the next iterator, so the loop advances only in the else branch.
    for (auto it = m_fadedIds.begin(); it != m_fadedIds.end();) {
        if (!shown.contains(*it) && !m_fades->isFading(*it)) {
            m_fades->clear(*it);
            it = m_fadedIds.erase(it);
        } else {
            ++it;
        }
    }
}

void DoneTasksPage::onFadeChanged(const QString& entryId)
{
    // Only rows in the visible range have widgets to tell. The isEmpty test skips the loop when
    // the range is empty.
    const VirtualList::Range range = m_taskList->visibleRange();
    for (int i = range.first; !range.isEmpty() && i <= range.last; ++i) {
        const auto* entry = std::get_if<Occurrence>(&m_rows[size_t(i)]);
        if (!entry || entry->id != entryId)
            continue;
        // The id is remembered so forgetFinishedFades can clear its fade later.
        m_fadedIds.insert(entryId);
        if (auto* row = dynamic_cast<DoneCardRow*>(m_taskList->widgetFor(i)))
            row->card()->fadeChanged();
    }
}

// The page pops only when it is on top, so a repeated Back or Escape cannot pop a page above or
// below it.
void DoneTasksPage::goBack()
{
    Navigator* navigator = AppKeys::navigator();
    if (navigator && navigator->currentPage() == this)
        navigator->pop();
}

DoneTasksPage* openDonePage(AppState* state, const TaskList& list, EditorKey* editorKey)
{
    Navigator* navigator = AppKeys::navigator();
    // Returns null and creates nothing when there is no navigator or no state.
    if (!navigator || !state)
        return nullptr;
    auto* page = new DoneTasksPage(state, list, editorKey);
    navigator->push(page);
    return page;
}
