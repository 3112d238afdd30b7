/*
 * Keeps a stack of shown works, each under an id handed out by show, and displays the last one
 * pushed; end removes by id and brings back the one below. While any is shown, a timer runs
 * refresh every 100 ms to reread the shown work's text and progress. When any shown work blocks
 * input, followBlocking installs an application-wide event filter and takes the keyboard, and
 * event and eventFilter swallow input; once none blocks it removes the filter and returns the
 * keyboard. placeInHost covers the whole host with a scrim while blocking, or the card alone
 * otherwise.
 */
#include "widgets/kit/work_indicator.h"

#include "widgets/kit/app_theme.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kCardWidth = 360;
constexpr int kMargin = 12;
// Below the pages' app bars.
constexpr int kTopOffset = 72;
constexpr int kRefreshMs = 100;
// The bar runs from 0 to 1000, so progress shows in tenths of a percent.
constexpr int kSteps = 1000;
constexpr QRgb kScrim = 0x52000000;

// What no widget of the app but the scrim receives while blocking work runs.
bool isInput(QEvent::Type type)
{
    // Drag events are counted as input here, but callers ignore them rather than accept them.
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

bool isDrag(QEvent::Type type)
{
    // A drag event left ignored tells Qt the widget refuses the drop, so the drag source sees no
    // target.
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

} // namespace

WorkIndicator::WorkIndicator(QWidget* host)
    : OverlayWidget(host)
    , m_card(new QFrame(this))
    , m_text(new QLabel(m_card))
    , m_bar(new QProgressBar(m_card))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("workIndicator"));
    m_card->setObjectName(QStringLiteral("workIndicatorCard"));
    m_text->setObjectName(QStringLiteral("workIndicatorText"));
    m_bar->setObjectName(QStringLiteral("workIndicatorProgress"));
    // Plain text, so a work's text is never read as rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    // The snack bar's colours: the app's style sheet decides the colours of labels.
    m_card->setStyleSheet(
        QStringLiteral("QFrame#workIndicatorCard { background: %1; border-radius: 4px; }"
                       "QLabel#workIndicatorText { color: %2; }")
            .arg(QColor(AppColors::inverseSurface).name(), QColor(AppColors::onInverseSurface).name()));
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &WorkIndicator::refresh);
    // Hidden until the first show.
    hide();
}

std::function<void()> WorkIndicator::show(const LongWorkDisplay::Work& work)
{
    // Ids only increase, so an end function for a work already removed matches nothing and erases
    // nothing.
    const int id = m_nextId++;
    m_works.push_back({id, work});
    refresh();
    relayout();
    QWidget::show();
    raise();
    // After QWidget::show, since a hidden widget does not take the keyboard.
    followBlocking();
    m_timer->start();
    // The QPointer makes the returned function do nothing once the indicator is destroyed.
    return [self = QPointer<WorkIndicator>(this), id] {
        if (self)
            self->end(id);
    };
}

QString WorkIndicator::text() const
{
    return isShowing() ? m_text->text() : QString();
}

void WorkIndicator::end(int id)
{
    std::erase_if(m_works, [id](const Shown& shown) { return shown.id == id; });
    // The keyboard goes back before the scrim hides: hiding it with the focus would hand the focus on.
    followBlocking();
    if (m_works.empty()) {
        m_timer->stop();
        hide();
        return;
    }
    refresh();
    relayout();
}

void WorkIndicator::followBlocking()
{
    const bool blocking = blocks();
    // Acts only on a change, so a second blocking work neither installs the filter again nor
    // overwrites the saved focus widget.
    if (blocking == m_blocking)
        return;
    m_blocking = blocking;
    if (blocking) {
        // The widget of this window that has the keyboard, or had it last (a dialog above has it now).
        QWidget* focused = QApplication::focusWidget();
        if (!focused || focused->window() != window())
            focused = window()->focusWidget();
        // The scrim or one of its parts holding the focus leaves nothing to return to.
        m_returnFocus = isElsewhere(focused) ? focused : nullptr;
        setFocusPolicy(Qt::StrongFocus);
        // An application-wide filter sees events for every widget of every window, dialogs
        // included.
        qApp->installEventFilter(this);
        setFocus(Qt::OtherFocusReason);
        return;
    }
    qApp->removeEventFilter(this);
    setFocusPolicy(Qt::NoFocus);
    // Cleared, so a later blocking spell starts with no stale target; the QPointer is null if that
    // widget was deleted meanwhile.
    const QPointer<QWidget> target = std::exchange(m_returnFocus, nullptr);
    // A hidden or disabled widget cannot take the keyboard, so the scrim then just lets go of it.
    if (target && target->isVisible() && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
    else if (hasFocus())
        clearFocus();
}

bool WorkIndicator::isElsewhere(const QObject* object) const
{
    if (!object || !object->isWidgetType())
        return false;
    const auto* widget = static_cast<const QWidget*>(object);
    // The card, text and bar count as the scrim, since it is their ancestor.
    return widget != this && !isAncestorOf(widget);
}

bool WorkIndicator::blocks() const
{
    for (const Shown& shown : m_works) {
        if (shown.work.blocksInput)
            return true;
    }
    return false;
}

void WorkIndicator::refresh()
{
    if (m_works.empty())
        return;
    const LongWorkDisplay::Work& work = m_works.back().work;
    m_text->setText(work.text);
    // No progress object, or a total of 0 or less, leaves the bar busy.
    const qint64 total = work.progress ? work.progress->total() : 0;
    if (total <= 0) {
        m_bar->setRange(0, 0); // busy until the size is known
        return;
    }
    m_bar->setRange(0, kSteps);
    // Multiplied before dividing, in 64 bits: 250 done of 1000 gives 250, a quarter bar; the clamp
    // keeps done beyond total, or below 0, within the bar.
    m_bar->setValue(int(std::clamp<qint64>(work.progress->done() * kSteps / total, 0, kSteps)));
}

void WorkIndicator::placeInHost(const QSize& hostSize)
{
    // The card is 360 wide or the host width less 12 on each side, whichever is smaller: a
    // 300-pixel host gives 276.
    const int width = qMin(kCardWidth, qMax(0, hostSize.width() - 2 * kMargin));
    // Asks height-for-width, for the word-wrapped label, and falls back to the size hint when the
    // layout gives none.
    const int height = m_card->layout()->heightForWidth(width) > 0 ? m_card->layout()->heightForWidth(width)
                                                                   : m_card->sizeHint().height();
    // Centred horizontally, with its top at 72 unless the host is too short; then it sits as low
    // as fits, never above 0.
    const QRect card((hostSize.width() - width) / 2, qMin(kTopOffset, qMax(0, hostSize.height() - height)), width,
                     height);
    if (blocks()) {
        setGeometry(0, 0, hostSize.width(), hostSize.height());
        // Blocking moves the card to the vertical middle: the translation replaces its y with
        // (host height - height) / 2, e.g. (600 - 80) / 2 = 260.
        m_card->setGeometry(card.translated(0, (hostSize.height() - height) / 2 - card.y()));
    } else {
        setGeometry(card);
        m_card->setGeometry(0, 0, width, height);
    }
}

void WorkIndicator::paintEvent(QPaintEvent*)
{
    // Without blocking the widget is the card alone, so there is nothing to dim.
    if (!blocks())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kScrim));
}

bool WorkIndicator::event(QEvent* event)
{
    if (m_blocking && isInput(event->type())) {
        // Taken here, so that nothing beneath gets it: an accepted shortcut override keeps a shortcut's
        // key here too, and Tab moves the focus nowhere.
        if (isDrag(event->type()))
            event->ignore(); // nothing is dropped here either
        else
            event->accept();
        // Returning true marks the event handled, so it is not delivered further.
        return true;
    }
    return OverlayWidget::event(event);
}

bool WorkIndicator::eventFilter(QObject* watched, QEvent* event)
{
    if (m_blocking) {
        const QEvent::Type type = event->type();
        // A shortcut goes to its QShortcut or QAction, not to a widget.
        if (type == QEvent::Shortcut)
            return true;
        // Focus moving within another window is let through; only its input is swallowed below.
        if (type == QEvent::FocusIn && isElsewhere(watched) && static_cast<QWidget*>(watched)->window() == window()) {
            // It gets the keyboard once the work has ended, not before.
            m_returnFocus = static_cast<QWidget*>(watched);
            setFocus(Qt::OtherFocusReason);
            return true;
        }
        // Input to the scrim or its parts passes through here to event above.
        if (isInput(type) && isElsewhere(watched)) {
            if (isDrag(type))
                event->ignore();
            return true;
        }
    }
    return OverlayWidget::eventFilter(watched, event);
}

bool WorkIndicator::focusNextPrevChild(bool next)
{
    if (m_blocking)
        return true; // the keyboard stays here
    return OverlayWidget::focusNextPrevChild(next);
}
