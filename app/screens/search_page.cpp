/*
 * A search page: the text typed in the app bar's field goes to a SearchRunner, which holds what
 * the body shows (progress, a message, a failure or grouped result rows), and each change it
 * reports is drawn by switching the stacked body. A query waits for a short pause in typing, a
 * blank field is asked at once, and every change of the application state asks again. A
 * VirtualList draws the rows through the nested Delegate, and a keyboard cursor walks only the
 * matches. Down, Return or Enter in the field move into the results or open the first match, held
 * back until the results belong to the text typed. Choosing or going back leaves the page once and
 * keeps its query for the next page.
 */
#include "screens/search_page.h"

#include "database/app_database.h"
#include "screens/editor_sheets.h"
#include "services/app_state.h"
#include "services/seams/app_snack_bar.h"
#include "services/search/search_runner.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/kit_icons.h"
#include "widgets/kit/list_keyboard_cursor.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/page_escape.h"
#include "widgets/kit/page_states.h"
#include "widgets/kit/virtual_list.h"
#include "widgets/search_rows.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// How long typing pauses before the text typed is searched.
constexpr int kTypingPauseMs = 150;

// The query of the page last left, shared by every search page; a new page starts with it, all
// selected, so typing replaces it.
QString& lastQueryText()
{
    static QString query;
    return query;
}

} // namespace

// Reads its rows from the runner's content on every call, so counts and kinds follow the latest
// content. Widgets are reused across rows: bindWidget stores each result widget's current index in
// its "rowIndex" property, and a tap reads it back.
class SearchPage::Delegate : public VirtualListDelegate {
public:
    enum Kind { HeaderKind = 0, ResultKind = 1 };

    explicit Delegate(SearchPage& page)
        : m_page(page)
    {
    }

    int count() const override { return int(m_page.content().rows.size()); }
    int kindOf(int index) const override
    {
        return std::holds_alternative<SearchGroupHeader>(row(index)) ? HeaderKind : ResultKind;
    }
    QWidget* createWidget(int kind) override
    {
        if (kind == HeaderKind)
            return new SearchHeaderWidget;
        auto* widget = new SearchResultWidget;
        // The list's keyboard cursor reaches the matches: Tab does not stop at each one.
        widget->setFocusPolicy(Qt::NoFocus);
        // The index is checked against the current count because a tap may come after the content
        // changed and the row it was bound to is gone.
        QObject::connect(widget, &SearchResultWidget::tapped, &m_page, [this, widget] {
            const int index = widget->property("rowIndex").toInt();
            if (index >= 0 && index < count())
                if (const auto* result = std::get_if<SearchResultRow>(&row(index)))
                    m_page.choose(result->entry);
        });
        return widget;
    }
    void bindWidget(QWidget* widget, int index) override
    {
        if (const auto* header = std::get_if<SearchGroupHeader>(&row(index))) {
            static_cast<SearchHeaderWidget*>(widget)->setTitle(header->title);
            return;
        }
        const SearchResultRow& result = std::get<SearchResultRow>(row(index));
        widget->setProperty("rowIndex", index);
        static_cast<SearchResultWidget*>(widget)->bind(result.iconPath, result.title, result.detail);
    }
    int heightFor(int index, int) const override
    {
        // Headers have one height; a result's height depends on its detail text.
        if (std::holds_alternative<SearchGroupHeader>(row(index)))
            return SearchHeaderWidget::kHeight;
        return SearchResultWidget::heightFor(std::get<SearchResultRow>(row(index)).detail);
    }

private:
    const SearchPageRow& row(int index) const { return m_page.content().rows[std::size_t(index)]; }

    SearchPage& m_page;
};

// The runner is asked with the restored text before load is called, and focus goes to the field
// through the focus proxy.
SearchPage::SearchPage(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_runner(new SearchRunner(this))
    , m_pause(new QTimer(this))
    , m_delegate(std::make_unique<Delegate>(*this))
    , m_appBar(new AppBar)
    , m_field(new QLineEdit)
    , m_clear(AppBar::iconButton(kitIcon(KitIcon::Close), QStringLiteral("Clear"), QStringLiteral("searchClearButton")))
    , m_body(new QStackedWidget)
    , m_progress(makeProgressIndicator(QStringLiteral("searchProgress")))
    , m_message(makeCentredText(QStringLiteral("searchMessage")))
    , m_results(new VirtualList)
{
    setObjectName(QStringLiteral("searchPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_appBar->setObjectName(QStringLiteral("searchAppBar"));
    QToolButton* back =
        AppBar::iconButton(kitIcon(KitIcon::Back), QStringLiteral("Back"), QStringLiteral("searchBackButton"));
    connect(back, &QToolButton::clicked, this, &SearchPage::goBack);
    m_appBar->setLeading(back);

    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(QStringLiteral("Search"));
    m_field->setFrame(false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    QFont fieldFont = m_field->font();
    fieldFont.setPixelSize(18);
    m_field->setFont(fieldFont);
    m_field->setText(lastQueryText());
    m_field->selectAll();
    m_appBar->setTitleWidget(m_field);
    m_clear->setVisible(!m_field->text().isEmpty());
    connect(m_clear, &QToolButton::clicked, m_field, [this] {
        m_field->clear();
        m_field->setFocus(Qt::OtherFocusReason);
    });
    m_appBar->setActions({m_clear});
    m_pause->setSingleShot(true);
    m_pause->setInterval(kTypingPauseMs);
    connect(m_pause, &QTimer::timeout, this, &SearchPage::askNow);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        // A key held for the results belonged to the earlier text, so it is dropped.
        m_keyForResults.reset();
        // A blank field says what to do at once; a query waits for a pause in typing.
        if (text.trimmed().isEmpty())
            askNow();
        else
            m_pause->start();
    });
    connect(m_runner, &SearchRunner::contentChanged, this, &SearchPage::redraw);

    m_results->setObjectName(QStringLiteral("searchResults"));
    m_results->setDelegate(m_delegate.get());
    // Tab from the field into the matches, the arrows from match to match, Enter opens one.
    const auto result = [this](int index) { return std::get_if<SearchResultRow>(&content().rows[std::size_t(index)]); };
    m_cursor = new ListKeyboardCursor(m_results, {[this] { return int(content().rows.size()); },
                                                  [result](int index) { return result(index) != nullptr; },
                                                  [result](int index) {
                                                      const SearchResultRow* row = result(index);
                                                      return row ? row->entry.id : QString();
                                                  },
                                                  [this, result](int index) {
                                                      if (const SearchResultRow* row = result(index))
                                                          choose(row->entry);
                                                  }});
    m_body->addWidget(m_progress);
    m_body->addWidget(m_message);
    m_body->addWidget(m_results);
    layout->addWidget(m_appBar);
    layout->addWidget(m_body, 1);
    setTabOrder(m_field, m_clear);
    setTabOrder(m_clear, m_results);

    m_field->installEventFilter(this);
    leavePageOnEscape(this, [this] { goBack(); });

    // Any change of the application state asks again with the field's text, so the results follow
    // edits made elsewhere.
    if (m_state)
        connect(m_state, &AppState::changed, this, &SearchPage::askNow);
    setFocusProxy(m_field);
    askNow();
    load();
}

SearchPage::~SearchPage()
{
    // Keeps the query even when the page goes without goBack or choose.
    leave();
    // The list asks the delegate while its widgets go.
    m_results->setDelegate(nullptr);
    // Deleted here, before the delegate member is destroyed, so the list does not outlive the
    // page's members.
    delete m_results;
}

QString SearchPage::lastQuery()
{
    return lastQueryText();
}

void SearchPage::setLastQuery(const QString& query)
{
    lastQueryText() = query;
}

const SearchPageContent& SearchPage::content() const
{
    return m_runner->content();
}

bool SearchPage::isLoaded() const
{
    return m_runner->isLoaded();
}

bool SearchPage::isSettled() const
{
    // True only when no pause is pending, the runner is current and its content was built for
    // exactly the field's text. Example: results shown for "a", then "ab" typed: the pause is
    // active, so false until "ab" is asked and drawn.
    return !m_pause->isActive() && m_runner->isCurrent() && m_runner->contentFieldText() == m_field->text();
}

void SearchPage::load()
{
    if (m_state)
        m_runner->load(m_state->database());
}

void SearchPage::askNow()
{
    static const std::vector<TaskList> noLists;
    // Stops a pending pause so its timeout does not ask a second time.
    m_pause->stop();
    m_runner->ask(m_state ? m_state->lists() : noLists, m_field->text());
}

void SearchPage::redraw()
{
    const SearchPageContent& content = m_runner->content();
    switch (content.kind) {
    case SearchPageContent::Kind::loading:
        m_body->setCurrentWidget(m_progress);
        break;
    case SearchPageContent::Kind::failed:
    case SearchPageContent::Kind::message: {
        QPalette palette = m_message->palette();
        // A failure is drawn in the error colour, an ordinary message in the field's placeholder
        // colour.
        palette.setColor(QPalette::WindowText, content.kind == SearchPageContent::Kind::failed
                                                   ? QColor(AppColors::error)
                                                   : m_field->palette().color(QPalette::PlaceholderText));
        m_message->setPalette(palette);
        m_message->setText(content.message);
        m_body->setCurrentWidget(m_message);
        break;
    }
    case SearchPageContent::Kind::results:
        m_results->reset();
        m_body->setCurrentWidget(m_results);
        break;
    }
    emit redrawn();
    // A key held by the field's filter runs only once the drawn content is for the field's text;
    // std::exchange clears it first, so it runs once.
    if (m_keyForResults && isSettled())
        moveIntoResults(*std::exchange(m_keyForResults, std::nullopt));
}

// The first result row, skipping group headers; null unless the content is results.
const SearchResultRow* SearchPage::firstMatch() const
{
    if (content().kind != SearchPageContent::Kind::results)
        return nullptr;
    for (const SearchPageRow& row : content().rows) {
        if (const auto* result = std::get_if<SearchResultRow>(&row))
            return result;
    }
    return nullptr;
}

bool SearchPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // A key with any modifier but the keypad's passes to the field, so Shift+Down still selects
    // text.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        break;
    default:
        return false;
    }
    if (!isSettled()) {
        // The key goes to the results of the text typed: search it now, and move once it is found.
        m_keyForResults = key->key();
        // Without a pending pause the text has already been asked; the held key waits for its
        // redraw.
        if (m_pause->isActive())
            askNow();
        return true;
    }
    // With no match the key is not taken, and the field handles it itself.
    if (!firstMatch())
        return false;
    moveIntoResults(key->key());
    return true;
}

void SearchPage::moveIntoResults(int key)
{
    const SearchResultRow* match = firstMatch();
    if (!match)
        return;
    // Down puts the cursor on the first match and focus on the list; Return or Enter opens that
    // match.
    if (key == Qt::Key_Down) {
        m_cursor->setCurrentToFirst();
        m_results->setFocus(Qt::TabFocusReason);
    } else {
        choose(match->entry);
    }
}

void SearchPage::choose(const Occurrence& match)
{
    // Once the page is left, a second choice (a tap after Enter) neither pops again nor emits
    // again.
    if (m_left)
        return;
    const Occurrence chosen = match; // the rows go with the page
    leave();
    Navigator* navigator = AppKeys::navigator();
    // The page pops only itself, not a page pushed above it.
    if (navigator && navigator->currentPage() == this)
        navigator->pop();
    emit matchChosen(chosen);
}

void SearchPage::goBack()
{
    leave();
    Navigator* navigator = AppKeys::navigator();
    if (navigator && navigator->currentPage() == this)
        navigator->pop();
}

void SearchPage::leave()
{
    // Runs once, so the query saved is the text at the first leave.
    if (m_left)
        return;
    m_left = true;
    lastQueryText() = m_field->text();
}

SearchPage* openSearchPage(AppState* state, EditorKey* editorKey)
{
    Navigator* navigator = AppKeys::navigator();
    // Returns null without a navigator, state or editor key; the choice is handled with the state
    // as the connection's context.
    if (!navigator || !state || !editorKey)
        return nullptr;
    auto* page = new SearchPage(state);
    QObject::connect(page, &SearchPage::matchChosen, state,
                     [state, editorKey](const Occurrence& match) { openSearchMatch(*state, *editorKey, match); });
    navigator->push(page);
    page->setFocus(Qt::OtherFocusReason);
    return page;
}

void openSearchMatch(AppState& state, EditorKey& editorKey, const Occurrence& match)
{
    std::optional<Occurrence> current;
    try {
        // The match is read again from the database before opening, since the item may have
        // changed or gone since the search. An error becomes an error snack bar.
        current = currentSearchMatch(state.database(), match);
    } catch (const std::exception& e) {
        AppSnackBar::show(QStringLiteral("Couldn't open the item: ") + QString::fromUtf8(e.what()), true);
        return;
    }
    if (!current) {
        AppSnackBar::show(QStringLiteral("This item no longer exists."));
        return;
    }
    // The match's list is selected only when it is among the state's lists; the editor opens
    // either way.
    for (const TaskList& list : state.lists()) {
        if (list.id == current->listId()) {
            state.selectList(list);
            break;
        }
    }
    openStoredItemEditor(state, editorKey, *current);
}
