#include "widgets/task_card.h"

#include "services/animation/entry_fades.h"
#include "services/seams/prompter.h"
#include "widgets/card_actions.h"
#include "widgets/card_icons.h"
#include "widgets/kit/app_theme.h"
#include "widgets/task_card_painters.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <variant>

namespace {

// 33 ms is about 30 redraws a second.
constexpr int kThrobFrameMs = 33;

// One timer drives every throbbing icon on screen.
class ThrobTicker : public QObject {
    Q_OBJECT
public:
    // Created on first use and parented to the application object, which then owns it. If it is
    // first called before the application object exists, the ticker gets no parent.
    static ThrobTicker& instance()
    {
        static auto* ticker = new ThrobTicker(QCoreApplication::instance());
        return *ticker;
    }
    // A receiver that has already joined keeps its first callback; a later join does nothing. The
    // timer runs only while there is at least one member.
    void join(QObject* receiver, const std::function<void()>& onTick)
    {
        if (m_members.contains(receiver))
            return;
        m_members.insert(receiver, connect(this, &ThrobTicker::tick, receiver, onTick));
        if (!m_timer.isActive())
            m_timer.start();
    }
    // Unknown receivers are ignored, so hide, rebind and destruction may all call this freely. The
    // timer stops when the last member leaves.
    void leave(QObject* receiver)
    {
        const auto found = m_members.find(receiver);
        if (found == m_members.end())
            return;
        disconnect(*found);
        m_members.erase(found);
        if (m_members.isEmpty())
            m_timer.stop();
    }

signals:
    void tick();

private:
    explicit ThrobTicker(QObject* parent)
        : QObject(parent)
    {
        m_timer.setInterval(kThrobFrameMs);
        connect(&m_timer, &QTimer::timeout, this, &ThrobTicker::tick);
    }
    QTimer m_timer;
    QHash<QObject*, QMetaObject::Connection> m_members;
};

// An ease-out cubic Bézier from (0,0) to (1,1) with control points (0,0) and (0.58,1). Values rise
// quickly at first and level off toward 1. The curve is built once and reused.
double easeOut(double t)
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve.valueForProgress(t);
}

} // namespace

// Reads the application font at each call. CardFonts::get caches its results on the first call, so
// later changes to the application font do not reach it.
QFont cardFont(int pixels, bool bold, bool italic)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The title is cut short to the width. The grey note follows it only when the whole title fits
// with room to spare, and the note is cut to what is left. With a width of 200 and a 150-pixel
// title, the note gets 50 pixels.
void drawTitleWithNote(QPainter& painter, const QFont& titleFont, const QColor& titleColour, const QString& title,
                       const QString& noteSuffix, int left, int baseline, int width)
{
    const QFontMetrics titleMetrics(titleFont);
    const QString shown = titleMetrics.elidedText(title, Qt::ElideRight, width);
    painter.setFont(titleFont);
    painter.setPen(titleColour);
    painter.drawText(left, baseline, shown);
    const int advance = titleMetrics.horizontalAdvance(shown);
    if (noteSuffix.isEmpty() || shown != title || advance >= width)
        return;
    const QFont& note = CardFonts::get().note;
    painter.setFont(note);
    painter.setPen(QColor(CardColors::grey));
    painter.drawText(left + advance, baseline,
                     QFontMetrics(note).elidedText(noteSuffix, Qt::ElideRight, width - advance));
}

// Built once. The line heights are cached with the fonts so that layout code does not measure them
// again.
const CardFonts& CardFonts::get()
{
    static const CardFonts fonts = [] {
        CardFonts f;
        f.todoTitle = cardFont(16, true);
        f.note = cardFont(14, false, true);
        f.lines = cardFont(13);
        f.rule = cardFont(13, false, true);
        f.plainTitle = cardFont(14);
        f.completed = cardFont(12);
        f.todoTitleHeight = QFontMetrics(f.todoTitle).height();
        f.linesHeight = QFontMetrics(f.lines).height();
        f.ruleHeight = QFontMetrics(f.rule).height();
        // Uses the taller of the regular and bold 14-pixel fonts, so the height holds either
        // weight.
        f.plainTitleHeight = qMax(QFontMetrics(f.plainTitle).height(), QFontMetrics(cardFont(14, true)).height());
        f.completedHeight = QFontMetrics(f.completed).height();
        return f;
    }();
    return fonts;
}

// The card's content: draws the card of the bound entry and turns presses into taps and long presses.
class TaskCardFace : public QWidget {
    Q_OBJECT
public:
    // The timeout sets m_longPressed before calling the wrapper, so the release that follows is
    // not also taken as a tap.
    explicit TaskCardFace(TaskCardWrapper* card)
        : QWidget(nullptr)
        , m_card(card)
    {
        setObjectName(QStringLiteral("taskCardFace"));
        // The face paints with the fade opacity and fills its background only when selected, so it
        // must not be marked opaque.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        m_longPress.setSingleShot(true);
        m_longPress.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
        connect(&m_longPress, &QTimer::timeout, this, [this] {
            m_longPressed = true;
            m_card->onLongPress();
        });
    }
    // Leaving the ticker here keeps its callback from running on a destroyed face.
    ~TaskCardFace() override { ThrobTicker::instance().leave(this); }

    // Stopping the long-press timer and clearing the press state keeps a press begun on the
    // previous entry from becoming a tap or long press on the new one. updateThrobbing then joins
    // or leaves the ticker to match the new content.
    void bind(const CardBinding& b)
    {
        m_kind = b.kind();
        switch (m_kind) {
        case CardKind::Todo:
            m_content = todoCardContent(b.entry, b.headerDay, b.done, b.adminMode, b.ruleText, b.adminSeriesText);
            break;
        case CardKind::Bucket:
            m_content = bucketCardContent(b.entry, b.done);
            break;
        case CardKind::Memo:
            m_content = memoCardContent(b.entry);
            break;
        case CardKind::None:
            m_content = std::monostate();
            break;
        }
        m_longPress.stop();
        m_pressed = false;
        updateThrobbing();
        update();
    }

    const TodoCardContent* todo() const { return std::get_if<TodoCardContent>(&m_content); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_kind == CardKind::None)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The wrapper's fade opacity applies to everything drawn on the face, including the
        // selection fill.
        painter.setOpacity(m_card->opacity());
        if (m_card->binding().selected)
            painter.fillRect(rect(), QColor(AppColors::primaryContainer));
        const qreal dpr = devicePixelRatioF();
        // A throbbing icon is drawn at the shared current scale for its period; otherwise it is
        // drawn at scale 1.
        if (const auto* todo = std::get_if<TodoCardContent>(&m_content))
            paintTodoCard(painter, rect(), *todo,
                          todo->throbbing ? ThrobbingImage::currentScale(todo->throbPeriodMs) : 1.0, dpr);
        else if (const auto* plain = std::get_if<PlainCardContent>(&m_content))
            m_kind == CardKind::Bucket ? paintBucketCard(painter, rect(), *plain, m_card->binding().done, dpr)
                                       : paintMemoCard(painter, rect(), *plain, dpr);
    }

    // Ignoring other buttons, and presses on an empty card, passes the event on to the parent
    // widget.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || m_kind == CardKind::None) {
            event->ignore();
            return;
        }
        m_pressed = true;
        m_longPressed = false;
        m_pressPos = event->position().toPoint();
        m_longPress.start();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Moving farther than the drag distance cancels the long press. The release then finds no
        // pending timer and reports no tap.
        if (m_pressed
            && (event->position().toPoint() - m_pressPos).manhattanLength() > QApplication::startDragDistance())
            m_longPress.stop();
    }

    // A tap requires that the press-and-hold interval had not run out, that the press was not
    // cancelled by movement, and that the release lands inside the face.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_pressed)
            return;
        m_pressed = false;
        const bool wasPending = m_longPress.isActive();
        m_longPress.stop();
        // A release outside (also the swipe row's cancel) is no tap.
        if (wasPending && !m_longPressed && rect().contains(event->position().toPoint()))
            m_card->onTap();
    }

    void showEvent(QShowEvent*) override { updateThrobbing(); }
    void hideEvent(QHideEvent*) override { ThrobTicker::instance().leave(this); }

private:
    void updateThrobbing()
    {
        const TodoCardContent* content = todo();
        if (content && content->throbbing && isVisible()) {
            ThrobTicker::instance().join(this, [this] {
                if (const TodoCardContent* c = todo()) {
                    // The icon swells up to 1.2 times its size.
                    const QRect icon = todoIconRect(rect(), *c);
                    // The repainted area extends beyond the icon on every side. For a 24-pixel
                    // icon, grow = 24/10+2 = 4, which covers the 2.4 pixels per side that a 1.2×
                    // swell needs.
                    const int grow = c->iconSize / 10 + 2;
                    update(icon.adjusted(-grow, -grow, grow, grow));
                }
            });
        } else {
            ThrobTicker::instance().leave(this);
        }
    }

    TaskCardWrapper* m_card;
    CardKind m_kind = CardKind::None;
    std::variant<std::monostate, TodoCardContent, PlainCardContent> m_content;
    QTimer m_longPress;
    bool m_pressed = false;
    bool m_longPressed = false;
    QPoint m_pressPos;
};

TaskCardWrapper::TaskCardWrapper(QWidget* parent)
    : QWidget(parent)
    , m_row(new SwipeRow(this))
    , m_face(new TaskCardFace(this))
{
    setObjectName(QStringLiteral("taskCard"));
    m_row->setContent(m_face);
    // Re-emitted with the id of the entry bound at that moment.
    connect(m_row, &SwipeRow::openPaneChanged, this,
            [this](SwipeRow::Pane pane) { emit openPaneChanged(m_binding.entry.id, pane); });
}

TaskCardWrapper::~TaskCardWrapper() = default;

QWidget* TaskCardWrapper::face() const
{
    return m_face;
}

// Setting m_paneKey to -1 forces updatePanes to rebuild, because a new CardActions may offer
// different panes while the key stays the same.
void TaskCardWrapper::setEnvironment(CardActions* actions, EntryFades* fades, QWidget* context)
{
    m_actions = actions;
    m_fades = fades;
    m_context = context;
    m_paneKey = -1;
    updatePanes();
}

void TaskCardWrapper::bind(const CardBinding& binding)
{
    m_binding = binding;
    m_face->bind(binding);
    // Swiping is off in selection mode and on empty cards; empty cards are also hidden.
    m_row->setSwipeEnabled(!binding.selectionMode && binding.kind() != CardKind::None);
    updatePanes();
    setVisible(binding.kind() != CardKind::None);
    update();
}

void TaskCardWrapper::updatePanes()
{
    const TodoCardContent* todo = m_face->todo();
    const bool withIcons = todo && todo->tall;
    const bool panes = m_actions && m_actions->offersPanes();
    const int key = (panes ? 1 : 0) | (m_binding.done ? 2 : 0) | (withIcons ? 4 : 0);
    if (key == m_paneKey)
        return;
    m_paneKey = key;
    if (!panes) {
        m_row->setStartActions({});
        m_row->setEndActions({});
        return;
    }
    // Each action works on the entry bound when it is pressed, and touches nothing of the card after.
    const auto run = [this](void (CardActions::*action)(QWidget*, const Occurrence&)) {
        return [this, action] {
            CardActions* actions = m_actions;
            const Occurrence entry = m_binding.entry;
            QWidget* context = m_context ? m_context.data() : this;
            if (actions)
                (actions->*action)(context, entry);
        };
    };
    const QColor deleteColour(CardColors::paneDelete);
    m_row->setStartActions({{QStringLiteral("Delete"), deleteColour, withIcons ? paneIcon(PaneIcon::Delete) : QIcon(),
                             run(&CardActions::remove), QStringLiteral("cardDelete")}});
    if (m_binding.done) {
        m_row->setEndActions({{QStringLiteral("Re-alive"), QColor(CardColors::paneRealive),
                               withIcons ? paneIcon(PaneIcon::Realive) : QIcon(), run(&CardActions::realive),
                               QStringLiteral("cardRealive")}});
    } else {
        m_row->setEndActions({{QStringLiteral("Complete"), QColor(CardColors::paneComplete),
                               withIcons ? paneIcon(PaneIcon::Complete) : QIcon(), run(&CardActions::complete),
                               QStringLiteral("cardComplete")}});
    }
}

// Without fades the card is fully opaque; otherwise the fade value goes through the ease-out
// curve.
double TaskCardWrapper::opacity() const
{
    if (!m_fades)
        return 1.0;
    return easeOut(m_fades->opacity(m_binding.entry.id));
}

// Both are repainted because the face draws its content and the wrapper draws the divider, each
// with the fade opacity.
void TaskCardWrapper::fadeChanged()
{
    m_face->update();
    update();
}

// Open slides are closed first. Outside selection mode a tap opens the entry; inside it, the tap
// either refuses entries that cannot be selected or flips the selection and reports it.
void TaskCardWrapper::onTap()
{
    SwipeRow::closeOpenSlides(m_face);
    const CardKind kind = m_binding.kind();
    if (!m_binding.selectionMode) {
        if (m_actions) {
            CardActions* actions = m_actions;
            const Occurrence entry = m_binding.entry;
            actions->open(m_context ? m_context.data() : this, entry);
        }
        return;
    }
    if (!isSelectableEntry(m_binding.entry, kind)) {
        showCantMultiSelectDialog();
        return;
    }
    m_binding.selected = !m_binding.selected;
    m_face->update();
    emit selectionToggled(m_binding.entry.id, m_binding.selected);
}

// A long press does not select anything itself; it only asks for selection mode with this entry.
void TaskCardWrapper::onLongPress()
{
    if (!isSelectableEntry(m_binding.entry, m_binding.kind())) {
        showCantMultiSelectDialog();
        return;
    }
    emit enterSelectionRequested(m_binding.entry.id);
}

int TaskCardWrapper::heightFor(const Occurrence& entry, CardKind kind, bool done, bool adminMode, bool hasRuleLine)
{
    int content = 0;
    switch (kind) {
    case CardKind::None:
        return 0;
    case CardKind::Todo: {
        // The subtitle is empty exactly when there is no deadline; admin mode adds three lines.
        const int lines = (entry.deadlineUtc ? 1 : 0) + (adminMode ? 3 : 0);
        const bool member = entry.seriesId().has_value();
        content = todoCardContentHeight(lines > 0, lines, hasRuleLine && member, adminMode && member);
        break;
    }
    case CardKind::Bucket:
        content = bucketCardContentHeight(done && entry.dateTimeCompleted());
        break;
    case CardKind::Memo:
        content = memoCardContentHeight();
        break;
    }
    return content + CardMetrics::divider;
}

// The width is ignored, since no card's height depends on it. A rule line is counted whenever
// ruleText is not empty.
int TaskCardWrapper::heightFor(const CardBinding& b, int)
{
    return heightFor(b.entry, b.kind(), b.done, b.adminMode, !b.ruleText.isEmpty());
}

QSize TaskCardWrapper::sizeHint() const
{
    return {320, heightFor(m_binding, width())};
}

int TaskCardWrapper::heightForWidth(int width) const
{
    return heightFor(m_binding, width);
}

void TaskCardWrapper::resizeEvent(QResizeEvent*)
{
    // The swipe row fills everything above the divider strip. qMax keeps its height from going
    // negative when the card is shorter than the divider.
    m_row->setGeometry(0, 0, width(), qMax(0, height() - CardMetrics::divider));
}

void TaskCardWrapper::paintEvent(QPaintEvent*)
{
    if (m_binding.kind() == CardKind::None)
        return;
    QPainter painter(this);
    painter.setOpacity(opacity());
    painter.fillRect(QRect(0, height() - CardMetrics::divider, width(), CardMetrics::divider),
                     QColor(CardColors::divider));
}

// True only when a descendant card shows this entry, is visible, and has some part that is not
// clipped or covered.
bool showsCardOf(const QWidget* root, const QString& entryId)
{
    const QList<TaskCardWrapper*> cards = root->findChildren<TaskCardWrapper*>();
    return std::any_of(cards.begin(), cards.end(), [&entryId](const TaskCardWrapper* card) {
        return card->entryId() == entryId && card->isVisible() && !card->visibleRegion().isEmpty();
    });
}

void showCantMultiSelectDialog()
{
    // The coroutine is started and its task is not kept, so the caller does not wait for the
    // notice.
    []() -> QCoro::Task<void> {
        PromptRequest request;
        request.title = QStringLiteral("Repeating item");
        request.text = QStringLiteral("This is a member of a repeat sequence and cannot be multi-selected.");
        request.buttons = {PromptButton{QStringLiteral("OK"), 1}};
        // The answer is not used, so OK and dismissal end the notice the same way.
        request.dismissResult = 0;
        // Exceptions are caught inside the coroutine, so none escapes from it, since nothing
        // awaits its task.
        try {
            co_await Prompter::instance().ask(std::move(request));
        } catch (const std::exception&) {
            // Nothing to report: the notice itself could not be shown.
        }
    }();
}

#include "task_card.moc"
