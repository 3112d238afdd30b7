/*
 * Runs a modal layer over the host. openOverlay and dismiss change m_open and emit their signals
 * at once, then animate m_progress between 0 and 1. Each animation step places the panel again
 * through the subclass's placePanel and repaints the scrim and the panel's background. The widget
 * covers the whole host and accepts every mouse, wheel and key event, and Tab cycles only among
 * the panel's focusable widgets. Focus is taken from where it was on open and handed back on
 * dismiss; the widget hides only when a closing animation ends.
 */
#include "widgets/kit/modal_overlay.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <utility>

namespace {

// Material's modal barrier: black at 54 %.
constexpr int kScrimAlpha = 138;
constexpr int kPanelCornerRadius = 16;

// A rectangle with its own radius at each corner (0: square).
QPainterPath roundedRectPath(const QRectF& r, qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft)
{
    QPainterPath path;
    // Starts just after the top-left corner's arc and runs clockwise. Each arcTo is bounded by a
    // square twice the radius and sweeps -90 degrees, so a radius of 16 rounds its corner within a
    // 32 x 32 box.
    path.moveTo(r.left() + topLeft, r.top());
    path.lineTo(r.right() - topRight, r.top());
    if (topRight > 0)
        path.arcTo(r.right() - 2 * topRight, r.top(), 2 * topRight, 2 * topRight, 90, -90);
    path.lineTo(r.right(), r.bottom() - bottomRight);
    if (bottomRight > 0)
        path.arcTo(r.right() - 2 * bottomRight, r.bottom() - 2 * bottomRight, 2 * bottomRight, 2 * bottomRight, 0, -90);
    path.lineTo(r.left() + bottomLeft, r.bottom());
    if (bottomLeft > 0)
        path.arcTo(r.left(), r.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft, 270, -90);
    path.lineTo(r.left(), r.top() + topLeft);
    if (topLeft > 0)
        path.arcTo(r.left(), r.top(), 2 * topLeft, 2 * topLeft, 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

ModalOverlay::ModalOverlay(QWidget* host, int animationMs)
    : OverlayWidget(host)
    , m_panel(new QFrame(this))
    , m_animation(new QVariantAnimation(this))
{
    // The overlay paints the panel's background (rounded where it faces the page).
    m_panel->setAutoFillBackground(false);
    m_panel->setFocusPolicy(Qt::StrongFocus);
    m_animation->setDuration(animationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each frame stores the progress, places the panel again and repaints, so placePanel sees
    // every value along the way.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        relayout();
        update();
    });
    // Opening again during a close sets m_open back to true, so the overlay is not hidden when
    // that animation ends.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_open) {
            hide();
            emit hiddenAfterClose();
        }
    });
    hide();
}

void ModalOverlay::openOverlay()
{
    if (m_open)
        return;
    m_open = true;
    m_closing = false;
    QWidget* focused = QApplication::focusWidget();
    // Focus already inside the overlay is not remembered, so dismiss never hands the keyboard back
    // into the panel it is closing.
    m_previousFocus = (focused && !isAncestorOf(focused)) ? focused : nullptr;
    relayout();
    show();
    raise();
    animateTo(1.0);
    if (QWidget* target = initialFocus())
        target->setFocus(Qt::PopupFocusReason);
    emit openChanged(true);
    emit opened();
}

void ModalOverlay::dismiss()
{
    if (!m_open)
        return;
    m_open = false;
    m_closing = true;
    // Read before the focus moves. Focus is handed back only when the overlay held it; otherwise
    // it stays wherever it already is.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    animateTo(0.0);
    // The remembered widget may have been deleted, which makes the QPointer null, or hidden; in
    // either case the panel only drops its focus.
    if (hadFocus && m_previousFocus && m_previousFocus->isVisible())
        m_previousFocus->setFocus(Qt::PopupFocusReason);
    else if (hadFocus)
        m_panel->clearFocus();
    emit openChanged(false);
    emit closed();
}

void ModalOverlay::setDismissHandler(QObject* owner, std::function<void()> handler)
{
    m_dismissHandlerOwner = owner;
    m_dismissHandler = std::move(handler);
}

void ModalOverlay::requestDismiss()
{
    if (!m_open)
        return;
    // A handler whose owner was destroyed is skipped, because the QPointer is null by then, and a
    // plain dismiss happens instead.
    if (m_dismissHandlerOwner && m_dismissHandler)
        m_dismissHandler();
    else
        dismiss();
}

void ModalOverlay::animateTo(qreal target)
{
    m_animation->stop();
    // Starting from the current progress rather than 0 or 1 lets a reversal continue smoothly: a
    // close at 0.5 that is reopened animates up from 0.5.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(target);
    m_animation->start();
}

QWidget* ModalOverlay::initialFocus() const
{
    // The list is never empty, since focusablesInPanel falls back to the panel itself, so
    // constFirst always has an element.
    return focusablesInPanel().constFirst();
}

QList<QWidget*> ModalOverlay::focusablesInPanel() const
{
    // The panel's descendants in the window's tab order; the panel itself only when it holds none, so
    // that Escape still reaches the overlay.
    QList<QWidget*> result;
    // Walks the window's focus chain once, from the panel round to it again, keeping only its own
    // enabled, tab-focusable and visible descendants.
    QWidget* w = m_panel->nextInFocusChain();
    while (w && w != m_panel) {
        if (m_panel->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(m_panel))
            result.append(w);
        w = w->nextInFocusChain();
    }
    if (result.isEmpty())
        result.append(m_panel);
    return result;
}

bool ModalOverlay::focusNextPrevChild(bool next)
{
    // Tab cycles inside the panel; it never reaches the page under the scrim.
    const QList<QWidget*> focusables = focusablesInPanel();
    const int count = int(focusables.size());
    const int current = int(focusables.indexOf(QApplication::focusWidget()));
    const int step = next ? 1 : -1;
    // Wraps at both ends. With 3 focusables, Tab from index 2 goes to 0 and Backtab from 0 goes to
    // 2; focus outside the panel (-1) goes to the first.
    const int target = current < 0 ? 0 : (current + step + count) % count;
    focusables.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Returning true stops Qt from walking its own focus chain.
    return true;
}

void ModalOverlay::placeInHost(const QSize& hostSize)
{
    setGeometry(QRect(QPoint(0, 0), hostSize));
    // The panel is placed for the current progress, so a host resize during the animation keeps
    // the partial slide.
    placePanel(hostSize, m_progress);
    update();
}

void ModalOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The scrim fades with progress: at 0.5 its alpha is 69 of 138.
    painter.fillRect(rect(), QColor(0, 0, 0, int(kScrimAlpha * m_progress)));
    painter.setRenderHint(QPainter::Antialiasing);
    // The panel's background is painted here on the overlay, beneath the panel widget, which does
    // not fill its own.
    painter.fillPath(panelShape(), palette().color(QPalette::Window));
}

QPainterPath ModalOverlay::panelShape() const
{
    // Rounded where the panel faces the page. A corner on an overhanging side is square, and so is one in
    // a corner of the host: rounded there, it would show the scrim as dark corners of the window.
    const QRectF r = m_panel->geometry();
    const QMarginsF overhang = panelShapeOverhang();
    const QRectF host(rect());
    const auto radius = [&](qreal x, qreal y, qreal sideX, qreal sideY) {
        // A corner that lands exactly on a host corner stays square. A full-width sheet at the
        // bottom, for example, has its bottom corners on host.left() or host.right() and
        // host.bottom().
        const bool hostCorner = (x == host.left() || x == host.right()) && (y == host.top() || y == host.bottom());
        return (sideX > 0 || sideY > 0 || hostCorner) ? 0.0 : qreal(kPanelCornerRadius);
    };
    const qreal topLeft = radius(r.left(), r.top(), overhang.left(), overhang.top());
    const qreal topRight = radius(r.right(), r.top(), overhang.right(), overhang.top());
    const qreal bottomRight = radius(r.right(), r.bottom(), overhang.right(), overhang.bottom());
    const qreal bottomLeft = radius(r.left(), r.bottom(), overhang.left(), overhang.bottom());
    return roundedRectPath(r, topLeft, topRight, bottomRight, bottomLeft);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event)
{
    // Remembers where the press started, so a drag from the panel that ends on the scrim does not
    // close the overlay.
    m_pressOnScrim = !m_panel->geometry().contains(event->position().toPoint());
    event->accept();
}

void ModalOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    const bool onScrim = !m_panel->geometry().contains(event->position().toPoint());
    // Closes only when press and release are both on the scrim, the button is the left one and the
    // overlay is dismissible.
    if (m_pressOnScrim && onScrim && m_dismissible && event->button() == Qt::LeftButton)
        requestDismiss();
    m_pressOnScrim = false;
    event->accept();
}

void ModalOverlay::wheelEvent(QWheelEvent* event)
{
    // Swallowed, so the page under the scrim never scrolls.
    event->accept();
}

void ModalOverlay::hideEvent(QHideEvent* event)
{
    QWidget* focused = QApplication::focusWidget();
    // Remembered only while open and only for focus inside the panel; any other case clears it.
    m_focusWhenHidden = (m_open && m_panel->isAncestorOf(focused)) ? focused : nullptr;
    OverlayWidget::hideEvent(event);
}

void ModalOverlay::showEvent(QShowEvent* event)
{
    OverlayWidget::showEvent(event);
    if (!m_open || !m_focusWhenHidden)
        return;
    // After the page stack has handed the keyboard on.
    QTimer::singleShot(0, this, [this] {
        // std::exchange clears the remembered widget, so it is used once. Nothing happens if the
        // overlay closed, was hidden again, or the widget went away in between.
        QWidget* target = std::exchange(m_focusWhenHidden, nullptr);
        if (m_open && isVisible() && target && target->isVisible() && QApplication::focusWidget() != target)
            target->setFocus(Qt::OtherFocusReason);
    });
}

void ModalOverlay::keyPressEvent(QKeyEvent* event)
{
    // Without dismissible, Escape does nothing here but is still swallowed.
    if (event->key() == Qt::Key_Escape && m_dismissible)
        requestDismiss();
    // Keys the content did not take stop here, never at the page below.
    event->accept();
}
