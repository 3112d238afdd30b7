/*
 * SwipeRow keeps one offset, m_offset, and every way of moving the row (a drag seen through its
 * filter on the content's widgets, a horizontal wheel, the animation, a resize) ends in setOffset.
 * setOffset clamps the offset to the sides that have actions, then placeChildren lays out the
 * content and both panes. A gesture ends in settle, which opens a pane or closes it by whether
 * half the pane's extent was passed. setOpenPane records the pane, has the group close other rows,
 * moves the offset and starts or drops the window-wide PaneDismissal filter. restoreOpenPane sets
 * the same state at once, without the group or a signal. SwipeGroup holds weak pointers to its
 * rows and closes the open ones when another starts to open.
 */
#include "widgets/kit/swipe_row.h"

#include "widgets/kit/widget_lookup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <utility>

namespace {

constexpr int kAnimationMs = 200;
// A wheel gesture counts as ended after this pause.
constexpr int kWheelSettleMs = 200;
constexpr int kIconSize = 24;
// Between icon and label.
constexpr int kIconGap = 4;

// A square-cornered pane button: a coloured ground, an optional icon over a label, in white.
class SwipeActionButton : public QAbstractButton {
public:
    SwipeActionButton(const SwipeAction& action, QWidget* parent)
        : QAbstractButton(parent)
        , m_background(action.background)
    {
        setText(action.label);
        setIcon(action.icon);
        // An action without its own objectName gets "swipeAction" plus its label, for example
        // "swipeActionDelete" for the label "Delete".
        setObjectName(action.objectName.isEmpty() ? QStringLiteral("swipeAction") + action.label : action.objectName);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // Expanding both ways, the buttons share the pane's width in its zero-spacing layout and
        // fill its height.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override { return {64, 48}; }
    // A zero minimum lets a narrow pane squeeze its buttons below the 64-pixel hint, since a pane
    // is only a quarter of the row and at most 140 wide; the label is elided to fit.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), isDown() ? m_background.darker(115) : m_background);
        const QFontMetrics fm(font());
        const bool withIcon = !icon().isNull();
        // Icon, gap and label are centred as one block: with a font height of 16, a 48-high button
        // gives 16 + 24 + 4 = 44, so y = 2, the icon spans 2 to 26 and the label starts at 30.
        const int contentHeight = fm.height() + (withIcon ? kIconSize + kIconGap : 0);
        int y = (height() - contentHeight) / 2;
        if (withIcon) {
            icon().paint(&painter, QRect((width() - kIconSize) / 2, y, kIconSize, kIconSize));
            y += kIconSize + kIconGap;
        }
        painter.setPen(Qt::white);
        // Leaves 2 pixels free at each side of the label.
        const QString label = fm.elidedText(text(), Qt::ElideRight, width() - 4);
        painter.drawText(QRect(0, y, width(), fm.height()), Qt::AlignCenter, label);
    }

private:
    QColor m_background;
};

// While a row's pane is open: Escape, or a press anywhere in its window outside the row, closes it. Escape
// is taken; the press goes on to what was pressed.
class PaneDismissal : public QObject {
public:
    // Parented to the row so it dies with it; watchForDismissal installs it on the application and
    // removes it again.
    explicit PaneDismissal(SwipeRow* row)
        : QObject(row)
        , m_row(row)
    {
    }

protected:
    // As an application filter it sees every object's events; only key and mouse presses on
    // widgets in the row's own window count, so other windows leave the pane open.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress)
            return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != m_row->window())
            return false;
        if (type == QEvent::KeyPress) {
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
                return false;
            m_row->closePane();
            // Returning true keeps Escape from also reaching the focused widget.
            return true;
        }
        // A press inside the row, on its content or a pane button, leaves the pane open; a
        // button's own click handler closes it.
        if (widget != m_row && !m_row->isAncestorOf(widget))
            m_row->closePane();
        return false;
    }

private:
    SwipeRow* m_row;
};

} // namespace

SwipeRow::SwipeRow(QWidget* parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
    , m_wheelSettle(new QTimer(this))
{
    setObjectName(QStringLiteral("swipeRow"));
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Animated frames go through setOffset, so they are clamped and laid out exactly like a drag.
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOffset(value.toInt()); });
    m_wheelSettle->setSingleShot(true);
    m_wheelSettle->setInterval(kWheelSettleMs);
    // A wheel has no release: each wheel event restarts this single-shot timer, so it fires 200 ms
    // after the last one, ends the gesture and settles.
    connect(m_wheelSettle, &QTimer::timeout, this, [this] {
        m_wheelMoving = false;
        settle();
    });
}

void SwipeRow::setContent(QWidget* content)
{
    // The former content belongs to the row and goes with it.
    delete m_content;
    m_content = content;
    content->setParent(this);
    // The row filters the content and every descendant, so a press anywhere in it can start a
    // drag; ChildAdded in eventFilter extends this to widgets added later.
    watch(content);
    content->show();
    // Kept above the panes; placePane stacks each new pane under it.
    content->raise();
    placeChildren();
    // The row's size hints come from the content.
    updateGeometry();
}

void SwipeRow::watch(QWidget* widget)
{
    widget->installEventFilter(this);
    for (QObject* child : widget->children()) {
        if (child->isWidgetType())
            watch(static_cast<QWidget*>(child));
    }
}

QWidget* SwipeRow::buildPane(const QList<SwipeAction>& actions, const QString& name)
{
    // No actions, no pane: placePane then leaves that side empty.
    if (actions.isEmpty())
        return nullptr;
    auto* pane = new QWidget(this);
    pane->setObjectName(name);
    auto* layout = new QHBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const SwipeAction& action : actions) {
        auto* button = new SwipeActionButton(action, pane);
        // The callback is copied into the handler so it does not depend on the action list, which
        // setStartActions or setEndActions may replace.
        const auto onTriggered = action.onTriggered;
        connect(button, &QAbstractButton::clicked, this, [this, onTriggered] {
            closePane();
            // The action may delete this row: nothing of it is touched afterwards.
            if (onTriggered)
                onTriggered();
        });
        layout->addWidget(button);
    }
    // Hidden until placePane reveals it.
    pane->hide();
    return pane;
}

void SwipeRow::setStartActions(const QList<SwipeAction>& actions)
{
    // The old pane is dropped; placePane builds a new one from the new actions the next time this
    // side shows, straight away if it is open now.
    delete m_startPane;
    m_startPane = nullptr;
    m_startActions = actions;
    // A side losing all its actions while open closes at once, without openPaneChanged.
    if (actions.isEmpty() && m_pane == Pane::Start)
        restoreOpenPane(Pane::None);
    placeChildren();
}

void SwipeRow::setEndActions(const QList<SwipeAction>& actions)
{
    delete m_endPane;
    m_endPane = nullptr;
    m_endActions = actions;
    if (actions.isEmpty() && m_pane == Pane::End)
        restoreOpenPane(Pane::None);
    placeChildren();
}

void SwipeRow::setSwipeEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled && m_pane != Pane::None) {
        // Unlike a plain restoreOpenPane, disabling tells listeners that the pane closed.
        restoreOpenPane(Pane::None);
        emit openPaneChanged(Pane::None);
    }
}

void SwipeRow::setGroup(SwipeGroup* group)
{
    if (m_group == group)
        return;
    // Leaves the old group before joining the new one; m_group reads null if its group was
    // deleted.
    if (m_group)
        m_group->remove(this);
    m_group = group;
    if (group)
        group->add(this);
}

int SwipeRow::direction() const
{
    return layoutDirection() == Qt::RightToLeft ? -1 : 1;
}

int SwipeRow::paneExtent() const
{
    // For example, 400 wide gives 100, and 800 wide gives 200, capped at 140.
    return qMin(int(width() * m_extentRatio), kMaxPaneExtent);
}

int SwipeRow::maxOffset() const
{
    // A side without actions has bound 0, so setOffset never lets the content slide that way.
    return m_startActions.isEmpty() ? 0 : paneExtent();
}

int SwipeRow::minOffset() const
{
    return m_endActions.isEmpty() ? 0 : -paneExtent();
}

int SwipeRow::offsetFor(Pane pane) const
{
    switch (pane) {
    case Pane::Start:
        return maxOffset();
    case Pane::End:
        return minOffset();
    case Pane::None:
        break;
    }
    return 0;
}

void SwipeRow::setOffset(int offset)
{
    // For example, a 400-wide row with only end actions allows -100 to 0, so setOffset(50) gives
    // 0.
    m_offset = qBound(minOffset(), offset, maxOffset());
    placeChildren();
}

void SwipeRow::placeChildren()
{
    const int w = width();
    const int h = height();
    const int extent = paneExtent();
    const bool ltr = direction() == 1;
    // The content gives the pane the room it slides by and draws itself in what is left, so that at any
    // width what it shows stays in view beside the pane.
    if (m_content) {
        const int shift = qAbs(m_offset);
        const bool leftEdgeMoves = (m_offset > 0) == ltr;
        // Left to right, 400 wide, offset 60: the content stands at x 60, 340 wide; offset -60
        // keeps it at x 0, 340 wide; right to left, offset 60 also keeps it at x 0, since the
        // start pane is then on the right.
        m_content->setGeometry(leftEdgeMoves ? shift : 0, 0, w - shift, h);
    }
    // Each pane rides on the content's edge, like a drawer sliding in.
    const int startShown = qMax(0, m_offset);
    placePane(m_startPane, m_startActions, QStringLiteral("swipeStartPane"), startShown,
              ltr ? startShown - extent : w - startShown);
    const int endShown = qMax(0, -m_offset);
    placePane(m_endPane, m_endActions, QStringLiteral("swipeEndPane"), endShown,
              ltr ? w - endShown : endShown - extent);
}

void SwipeRow::placePane(QWidget*& pane, const QList<SwipeAction>& actions, const QString& name, int shown, int x)
{
    // Built only when first revealed, then stacked under the content.
    if (!pane && shown > 0) {
        pane = buildPane(actions, name);
        if (pane && m_content)
            pane->stackUnder(m_content);
    }
    if (!pane)
        return;
    pane->setGeometry(x, 0, paneExtent(), height());
    // At offset 0 both panes are hidden.
    pane->setVisible(shown > 0);
}

void SwipeRow::animateOffsetTo(int offset)
{
    // Stopping first makes a new target start from the current offset rather than the old start
    // value.
    m_animation->stop();
    if (offset == m_offset)
        return;
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(offset);
    m_animation->start();
}

void SwipeRow::setOpenPane(Pane pane, bool animated)
{
    // Opening is refused silently when swiping is off or that side has no actions; closing always
    // proceeds.
    if (pane != Pane::None && (!m_enabled || offsetFor(pane) == 0))
        return;
    // The group closes other rows before this one's state changes.
    if (pane != Pane::None && m_group)
        m_group->opening(this);
    // m_pane takes the target at once, even while the animation still runs; resizeEvent checks the
    // animation state for that reason.
    const bool changed = pane != m_pane;
    m_pane = pane;
    watchForDismissal();
    if (animated) {
        animateOffsetTo(offsetFor(pane));
    } else {
        m_animation->stop();
        setOffset(offsetFor(pane));
    }
    if (changed)
        emit openPaneChanged(pane);
}

void SwipeRow::restoreOpenPane(Pane pane)
{
    // The gesture in progress is dropped so a later settle does not undo the restored state.
    m_animation->stop();
    m_wheelSettle->stop();
    m_wheelMoving = false;
    // Falls back to None when the side cannot open or swiping is off.
    m_pane = (offsetFor(pane) != 0 && m_enabled) ? pane : Pane::None;
    watchForDismissal();
    setOffset(offsetFor(m_pane));
}

void SwipeRow::watchForDismissal()
{
    const bool watch = m_pane != Pane::None;
    // The early return keeps repeated calls from stacking filters: one exists exactly while m_pane
    // is not None.
    if (watch == (m_dismissal != nullptr))
        return;
    if (watch) {
        m_dismissal = new PaneDismissal(this);
        QCoreApplication::instance()->installEventFilter(m_dismissal);
    } else {
        // It may be the one asking for the close: it goes once the event it is filtering is done.
        QObject* done = std::exchange(m_dismissal, nullptr);
        QCoreApplication::instance()->removeEventFilter(done);
        done->deleteLater();
    }
}

void SwipeRow::settle()
{
    // With extent 100, half is 50: offset 50 opens the start pane, 49 closes it, and -70 opens the
    // end pane; setOpenPane then animates to the full extent or to 0.
    const int half = paneExtent() / 2;
    if (m_offset > 0 && m_offset >= half)
        setOpenPane(Pane::Start);
    else if (m_offset < 0 && -m_offset >= half)
        setOpenPane(Pane::End);
    else
        setOpenPane(Pane::None);
}

void SwipeRow::closeOpenSlides(const QWidget* context)
{
    SwipeRow* row = enclosingWidget<SwipeRow>(context);
    if (!row)
        return;
    // closeAll also emits allClosed; a lone row only closes its own pane.
    if (row->m_group)
        row->m_group->closeAll();
    else
        row->closePane();
}

QSize SwipeRow::sizeHint() const
{
    return m_content ? m_content->sizeHint() : QSize(0, 0);
}

QSize SwipeRow::minimumSizeHint() const
{
    return m_content ? m_content->minimumSizeHint() : QSize(0, 0);
}

bool SwipeRow::hasHeightForWidth() const
{
    return m_content && m_content->hasHeightForWidth();
}

int SwipeRow::heightForWidth(int width) const
{
    return m_content ? m_content->heightForWidth(width) : -1;
}

void SwipeRow::resizeEvent(QResizeEvent*)
{
    // The panes follow the width: an open pane keeps its full extent.
    if (!m_dragging && !m_wheelMoving && m_animation->state() != QAbstractAnimation::Running)
        m_offset = offsetFor(m_pane);
    setOffset(m_offset);
}

void SwipeRow::wheelEvent(QWheelEvent* event)
{
    QPoint delta = event->pixelDelta();
    if (delta.isNull())
        delta = event->angleDelta() / 2;
    // Ignored so a parent gets the event, such as a scroll area, when swiping is off, the motion
    // is mostly vertical or neither side can open.
    if (!m_enabled || qAbs(delta.x()) <= qAbs(delta.y()) || maxOffset() - minOffset() == 0) {
        event->ignore();
        return;
    }
    event->accept();
    m_animation->stop();
    // The group closes other rows once per gesture, at its first event.
    if (!m_wheelMoving && m_group)
        m_group->opening(this);
    m_wheelMoving = true;
    // direction() makes the same physical motion move the content the same visual way in
    // right-to-left rows.
    setOffset(m_offset + delta.x() * direction());
    m_wheelSettle->start();
}

void SwipeRow::beginDrag(QWidget* pressedChild)
{
    m_dragging = true;
    m_animation->stop();
    if (m_group)
        m_group->opening(this);
    // The child saw the press: a release far outside cancels its click or long press.
    const QPointF outside(-100000, -100000);
    QMouseEvent cancel(QEvent::MouseButtonRelease, outside, pressedChild->mapToGlobal(outside), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
    // This flag lets the synthetic release through filterMouse without it ending the drag.
    m_cancellingChild = true;
    QApplication::sendEvent(pressedChild, &cancel);
    m_cancellingChild = false;
}

bool SwipeRow::filterMouse(QWidget* child, QMouseEvent* event)
{
    if (m_cancellingChild)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton) {
            m_pressed = true;
            m_dragging = false;
            // Global positions are used because the content moves under the pointer as it slides,
            // so local coordinates would drift.
            m_pressGlobal = event->globalPosition();
            m_pressOffset = m_offset;
        }
        // The press always reaches the child; only later moves decide whether this is a drag.
        return false;
    case QEvent::MouseMove: {
        if (!m_pressed || !(event->buttons() & Qt::LeftButton))
            return false;
        const QPointF moved = event->globalPosition() - m_pressGlobal;
        if (!m_dragging) {
            // A drag begins only past the platform's drag distance and with more horizontal than
            // vertical motion, so vertical moves are left to the child or a scroll area.
            const bool horizontal =
                qAbs(moved.x()) > QApplication::styleHints()->startDragDistance() && qAbs(moved.x()) > qAbs(moved.y());
            if (!m_enabled || !horizontal || maxOffset() - minOffset() == 0)
                return false;
            beginDrag(child);
        }
        // Relative to where the press began: pressed with the start pane open at 100 and moved 30
        // the other way, the offset is 70.
        setOffset(m_pressOffset + int(moved.x()) * direction());
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (event->button() != Qt::LeftButton)
            return m_dragging;
        m_pressed = false;
        if (!m_dragging)
            return false;
        m_dragging = false;
        settle();
        return true;
    default:
        return false;
    }
}

bool SwipeRow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // Widgets added to the content later are watched too.
        if (child->isWidgetType())
            watch(static_cast<QWidget*>(child));
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (watched->isWidgetType())
            return filterMouse(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SwipeGroup::add(SwipeRow* row)
{
    // Rows that were deleted read null and are pruned here.
    m_rows.removeAll(nullptr);
    if (!m_rows.contains(row))
        m_rows.append(row);
}

void SwipeGroup::remove(SwipeRow* row)
{
    m_rows.removeAll(row);
    m_rows.removeAll(nullptr);
}

void SwipeGroup::opening(SwipeRow* row)
{
    // A copy, so rows that join or leave from the handlers of closePane's signal do not disturb
    // the loop; rows that are still sliding are closed too.
    const auto rows = m_rows;
    for (const QPointer<SwipeRow>& other : rows) {
        if (other && other != row && (other->openPane() != SwipeRow::Pane::None || other->contentOffset() != 0))
            other->closePane();
    }
}

void SwipeGroup::closeAll(bool animated)
{
    const auto rows = m_rows;
    for (const QPointer<SwipeRow>& row : rows) {
        if (row && (row->openPane() != SwipeRow::Pane::None || row->contentOffset() != 0))
            row->closePane(animated);
    }
    // Emitted even when nothing was open.
    emit allClosed();
}

SwipeRow* SwipeGroup::openRow() const
{
    for (const QPointer<SwipeRow>& row : m_rows) {
        // The first row with a pane open; a row mid-slide with no pane set does not count.
        if (row && row->openPane() != SwipeRow::Pane::None)
            return row;
    }
    return nullptr;
}
