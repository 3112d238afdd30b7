/*
 * Read-only debug page that walks the database and shows its task lists, each list's tasks and the
 * repeat series in a virtual list. load reads the lists, then readAfterTurn chains one task read
 * per list and finally the series read, each after an event-loop turn. Every arrival rebuilds the
 * flat rows from the data read so far and the expanded groups. The Delegate turns those rows into
 * widgets and heights, and header clicks toggle groups and rebuild. Each coroutine holds QPointers
 * and stops if the page or state is gone after an await.
 */
#include "screens/debug_db_viewer.h"

#include "database/app_database.h"
#include "services/app_state.h"
#include "widgets/db_viewer_row.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/kit_icons.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/page_escape.h"
#include "widgets/kit/page_states.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/virtual_list.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Height of a gap row, and the indent for tasks, series and message rows.
constexpr int kGap = 16;
constexpr int kTaskIndent = 32;
constexpr int kSpinnerHeight = 40;

// A small bar while a group's rows are read.
QWidget* makeSpinnerRow()
{
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("dbViewerSpinner"));
    auto* layout = new QHBoxLayout(holder);
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(80, 4);
    layout->addWidget(bar, 0, Qt::AlignCenter);
    return holder;
}

} // namespace

// Draws rows for the virtual list from the page's rows and data. It holds a reference to the page,
// which owns it.
class DebugDbViewer::Delegate : public VirtualListDelegate {
public:
    // Widget kinds are the list's reuse keys. Waiting rows get a busy bar, gap rows an empty
    // widget, and every other row a text row.
    enum Kind { TextKind = 0, SpinnerKind = 1, GapKind = 2 };
    using RowKind = DbViewerRow::Kind;

    explicit Delegate(DebugDbViewer& page)
        : m_page(page)
    {
    }

    int count() const override { return int(m_page.m_rows.size()); }
    int kindOf(int index) const override
    {
        switch (row(index).kind) {
        case RowKind::taskWaiting:
        case RowKind::seriesWaiting:
            return SpinnerKind;
        case RowKind::gap:
            return GapKind;
        default:
            return TextKind;
        }
    }
    QWidget* createWidget(int kind) override
    {
        if (kind == SpinnerKind)
            return makeSpinnerRow();
        if (kind == GapKind)
            return new QWidget;
        auto* widget = new DbViewerRowWidget;
        // Widgets are reused for different rows, so the row is looked up from the index stored at
        // bind time. It is checked against count because the rows may have been rebuilt since
        // then.
        QObject::connect(widget, &DbViewerRowWidget::toggled, &m_page, [this, widget] {
            const int index = widget->property("rowIndex").toInt();
            if (index < 0 || index >= count())
                return;
            const DbViewerRow& toggled = row(index);
            // Only list and series headers toggle; clicks on other text rows do nothing.
            if (toggled.kind == RowKind::listHeader)
                m_page.toggleList(toggled.list);
            else if (toggled.kind == RowKind::seriesHeader)
                m_page.toggleSeries();
        });
        return widget;
    }
    void bindWidget(QWidget* widget, int index) override
    {
        auto* textRow = qobject_cast<DbViewerRowWidget*>(widget);
        if (!textRow)
            return;
        textRow->setProperty("rowIndex", index);
        const Text text = textOf(row(index));
        textRow->bind(text.style, text.title, text.body, text.indent, text.expanded);
    }
    // Heights use the same textOf as bindWidget, so each row is measured with the text it will
    // show.
    int heightFor(int index, int width) const override
    {
        switch (kindOf(index)) {
        case SpinnerKind:
            return kSpinnerHeight;
        case GapKind:
            return kGap;
        default: {
            const Text text = textOf(row(index));
            return DbViewerRowWidget::heightFor(text.style, text.title, text.body, text.indent, width);
        }
        }
    }

private:
    struct Text {
        DbViewerRowWidget::Style style;
        QString title;
        QString body;
        int indent = 0;
        bool expanded = false;
    };

    // No bounds check; callers pass an index below count.
    const DbViewerRow& row(int index) const { return m_page.m_rows[std::size_t(index)]; }

    Text textOf(const DbViewerRow& row) const
    {
        using Style = DbViewerRowWidget::Style;
        const DbViewerData& data = m_page.m_data;
        switch (row.kind) {
        case RowKind::listHeader:
            return {Style::header, row.text, {}, 0, m_page.m_expandedLists.contains(row.list)};
        case RowKind::seriesHeader:
            return {Style::header, row.text, {}, 0, m_page.m_seriesExpanded};
        case RowKind::task: {
            // std::get throws if this list's read holds an error message. A task row therefore
            // relies on its list's tasks having been read as a vector.
            const auto& tasks = std::get<std::vector<Task>>(*data.tasks[std::size_t(row.list)]);
            const Task& task = tasks[std::size_t(row.item)];
            return {Style::item, dbViewerTaskTitle(task), dbViewerTaskLines(task).join(QLatin1Char('\n')), kTaskIndent};
        }
        case RowKind::series: {
            const RepeatSeries& series = std::get<std::vector<RepeatSeries>>(*data.series)[std::size_t(row.item)];
            return {Style::item, dbViewerSeriesTitle(series), dbViewerSeriesBody(series), kTaskIndent};
        }
        // Any other row kind shows its own text in message style, indented like the items.
        default:
            return {Style::message, row.text, {}, kTaskIndent};
        }
    }

    DebugDbViewer& m_page;
};

DebugDbViewer::DebugDbViewer(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_delegate(std::make_unique<Delegate>(*this))
    , m_appBar(new AppBar)
    , m_body(new QStackedWidget)
    , m_progress(makeProgressIndicator(QStringLiteral("dbViewerProgress")))
    , m_errorText(makeCentredText(QStringLiteral("dbViewerErrorText")))
    , m_rowList(new VirtualList)
{
    setObjectName(QStringLiteral("debugDbViewer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_appBar->setObjectName(QStringLiteral("dbViewerAppBar"));
    m_appBar->setTitle(QStringLiteral("Debug DB Viewer"));
    QToolButton* back =
        AppBar::iconButton(kitIcon(KitIcon::Back), QStringLiteral("Back"), QStringLiteral("dbViewerBackButton"));
    connect(back, &QToolButton::clicked, this, &DebugDbViewer::goBack);
    m_appBar->setLeading(back);
    leavePageOnEscape(this, [this] { goBack(); });
    layout->addWidget(m_appBar);
    layout->addWidget(m_body, 1);

    QPalette errorPalette = m_errorText->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(AppColors::error));
    m_errorText->setPalette(errorPalette);
    m_rowList->setObjectName(QStringLiteral("dbViewerRows"));
    // The group rows take the keyboard themselves; the list around them would be a stop that shows nothing.
    m_rowList->setFocusPolicy(Qt::NoFocus);
    m_rowList->setDelegate(m_delegate.get());
    connect(m_rowList, &VirtualList::laidOut, this, &DebugDbViewer::orderTabStops);
    m_body->addWidget(m_progress);
    m_body->addWidget(m_errorText);
    m_body->addWidget(m_rowList);
    // The progress view stays until the first rebuild or an error switches away from it.
    m_body->setCurrentWidget(m_progress);
    // Loading starts only after every widget the coroutines touch exists.
    load();
}

DebugDbViewer::~DebugDbViewer()
{
    // Disconnecting first keeps laidOut during teardown from calling orderTabStops on a page being
    // destroyed.
    m_rowList->disconnect(this);
    // The list asks the delegate while its widgets go.
    m_rowList->setDelegate(nullptr);
    // The list is deleted here, while the page's members still exist, instead of later in the
    // QWidget teardown.
    delete m_rowList;
}

void DebugDbViewer::toggleList(int list)
{
    // Each list id is in the set or not, and a click flips it.
    if (m_expandedLists.contains(list))
        m_expandedLists.remove(list);
    else
        m_expandedLists.insert(list);
    rebuild();
}

void DebugDbViewer::toggleSeries()
{
    m_seriesExpanded = !m_seriesExpanded;
    rebuild();
}

void DebugDbViewer::load()
{
    // The QPointers are copied into the coroutine, so each check after an await sees whether the
    // page or state has been deleted.
    [](QPointer<DebugDbViewer> page, QPointer<AppState> state) -> QCoro::Task<void> {
        if (!state || !page)
            co_return;
        try {
            std::vector<TaskList> lists = co_await state->database().getAllTaskLists();
            if (!page)
                co_return;
            page->m_data.lists = std::move(lists);
            // One empty slot per list marks its tasks as not yet read.
            page->m_data.tasks.assign(page->m_data.lists.size(), std::nullopt);
            // rebuild does nothing until this is set, so toggles made before the lists arrive
            // change nothing.
            page->m_listsRead = true;
        } catch (const std::exception& e) {
            if (page) {
                page->m_errorText->setText(QStringLiteral("Couldn't read the lists: ") + QString::fromUtf8(e.what()));
                page->m_body->setCurrentWidget(page->m_errorText);
                // rebuilt is emitted on failure too, so anything waiting for it also hears about a
                // failed read.
                emit page->rebuilt();
            }
            co_return;
        }
        page->rebuild();
        // Starts the task reads at the first list. With no lists, it goes straight to the series.
        page->readAfterTurn(0);
    }(QPointer<DebugDbViewer>(this), m_state);
}

void DebugDbViewer::readAfterTurn(std::size_t list)
{
    // The store answers at once: a turn of the event loop between reads lets what arrived be drawn.
    QTimer::singleShot(0, this, [this, list] {
        // Indices past the last list end the chain with the series: two lists give readTasks(0),
        // readTasks(1), then readSeries.
        if (list < m_data.lists.size())
            readTasks(list);
        else
            readSeries();
    });
}

void DebugDbViewer::readTasks(std::size_t list)
{
    [](QPointer<DebugDbViewer> page, QPointer<AppState> state, std::size_t list) -> QCoro::Task<void> {
        if (!page || !state)
            co_return;
        DbViewerRead<Task> read;
        try {
            read = co_await state->database().getTasksForList(page->m_data.lists[list].id);
        } catch (const std::exception& e) {
            // A failed read stores its message in place of the tasks, and the chain still goes on
            // to the next list.
            read = QStringLiteral("Couldn't read the tasks: ") + QString::fromUtf8(e.what());
        }
        if (!page)
            co_return;
        page->m_data.tasks[list] = std::move(read);
        page->rebuild();
        page->readAfterTurn(list + 1);
    }(QPointer<DebugDbViewer>(this), m_state, list);
}

void DebugDbViewer::readSeries()
{
    [](QPointer<DebugDbViewer> page, QPointer<AppState> state) -> QCoro::Task<void> {
        if (!page || !state)
            co_return;
        DbViewerRead<RepeatSeries> series;
        try {
            series = co_await state->database().getAllSeriesRowsIncludingDeleted();
        } catch (const std::exception& e) {
            series = QStringLiteral("Couldn't read the repeat series: ") + QString::fromUtf8(e.what());
        }
        if (!page)
            co_return;
        page->m_data.series = std::move(series);
        page->rebuild();
    }(QPointer<DebugDbViewer>(this), m_state);
}

void DebugDbViewer::orderTabStops()
{
    // The rows made are those on screen and a few beyond.
    constexpr int kBeyond = 32;
    const VirtualList::Range shown = m_rowList->visibleRange();
    if (shown.isEmpty())
        return;
    QList<QWidget*> stops;
    // Clamped on both ends: shown rows 100 to 120 of 500 give tab stops for rows 68 to 152.
    const int last = qMin(shown.last + kBeyond, int(m_rows.size()) - 1);
    for (int i = qMax(0, shown.first - kBeyond); i <= last; ++i)
        stops << m_rowList->widgetFor(i);
    chainTabOrder(stops);
}

void DebugDbViewer::rebuild()
{
    if (!m_listsRead)
        return;
    // Rows are derived again from the data and the expanded groups; the list is then reset to show
    // them.
    m_rows = dbViewerRows(m_data, m_expandedLists, m_seriesExpanded);
    m_rowList->reset(true);
    m_body->setCurrentWidget(m_rowList);
    emit rebuilt();
}

void DebugDbViewer::goBack()
{
    Navigator* navigator = AppKeys::navigator();
    // Pops only when this page is on top.
    if (navigator && navigator->currentPage() == this)
        navigator->pop();
}

DebugDbViewer* openDebugDbViewer(AppState* state)
{
    Navigator* navigator = AppKeys::navigator();
    // Without a navigator or state no page is built and null is returned.
    if (!navigator || !state)
        return nullptr;
    auto* page = new DebugDbViewer(state);
    navigator->push(page);
    return page;
}
