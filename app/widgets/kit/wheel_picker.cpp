/*
 * Drives a text wheel from two values: m_target, the whole row the wheel is headed for, and
 * m_position, the fractional row drawn in the middle band. Notches, keys and clicks all go through
 * step or moveTo, which rounds the target, commits the wrapped index and animates m_position
 * towards it. A drag moves m_position directly, and moveTo settles it on release. While looping,
 * both values may run outside 0..count-1, and wrap maps them back to items only for the committed
 * index and the text drawn.
 */
#include "widgets/kit/wheel_picker.h"

#include "widgets/kit/app_theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr int kAnimationMs = 150;
// One notch of a standard mouse wheel in Qt's angle-delta units (eighths of a degree), so 120 is
// 15 degrees.
constexpr int kNotch = 120;

} // namespace

WheelPicker::WheelPicker(QWidget* parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("wheelPicker"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // The animation only changes what is drawn; moveTo has already committed the index before it
    // starts.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toReal();
        update();
    });
}

QString WheelPicker::currentText() const
{
    return count() > 0 ? m_items.at(m_index) : QString();
}

int WheelPicker::wrap(int index) const
{
    // An empty list gives 0, so callers that index m_items must still check count first.
    if (count() == 0)
        return 0;
    // The double modulo maps negatives too: with 5 items, -1 gives ((-1 % 5) + 5) % 5 = 4, while
    // without looping -1 clamps to 0 and 7 to 4.
    if (m_looping)
        return ((index % count()) + count()) % count();
    return qBound(0, index, count() - 1);
}

void WheelPicker::setItems(const QStringList& items)
{
    m_items = items;
    m_animation->stop();
    // Clamps the old index into the new list: with 3 items an index of 7 becomes 2, and an empty
    // list gives 0. The position snaps there, dropping any motion towards a row of the old items.
    const int index = qBound(0, m_index, qMax(0, count() - 1));
    m_position = m_target = index;
    updateGeometry();
    update();
    // commit emits only when the clamped index differs, so new texts at the same index emit
    // nothing.
    commit(index);
}

void WheelPicker::setCurrentIndex(int index, bool animated)
{
    if (count() == 0)
        return;
    moveTo(wrap(index), animated);
}

void WheelPicker::setLooping(bool looping)
{
    m_looping = looping;
    update();
}

QSize WheelPicker::sizeHint() const
{
    int widest = 0;
    for (const QString& item : m_items)
        widest = qMax(widest, fontMetrics().horizontalAdvance(item));
    return {widest + 32, m_visibleRows * m_rowHeight};
}

QSize WheelPicker::minimumSizeHint() const
{
    return {32, m_visibleRows * m_rowHeight};
}

void WheelPicker::commit(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    emit currentIndexChanged(index);
}

void WheelPicker::moveTo(qreal target, bool animated)
{
    if (count() == 0)
        return;
    // With looping the target stays unbounded (12 with 5 items, say) so the wheel keeps rolling in
    // the direction moved, and only the committed index is wrapped (12 gives 2).
    if (!m_looping)
        target = qBound<qreal>(0, target, count() - 1);
    // A drag released at 2.6 settles on row 3; after rounding, int(m_target) below is exact.
    m_target = std::round(target);
    commit(wrap(int(m_target)));
    m_animation->stop();
    // An unanimated move, or one already at its target, snaps and repaints at once.
    if (animated && m_target != m_position) {
        m_animation->setStartValue(m_position);
        m_animation->setEndValue(m_target);
        m_animation->start();
    } else {
        m_position = m_target;
        update();
    }
}

void WheelPicker::step(int steps)
{
    // Steps add to where the wheel is going, so quick key repeats are not lost to the animation.
    moveTo(m_target + steps, true);
}

void WheelPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal centerY = height() / 2.0;
    const QRectF band(4, centerY - m_rowHeight / 2.0, width() - 8, m_rowHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(AppColors::surfaceContainerHigh));
    painter.drawRoundedRect(band, 8, 8);
    if (hasFocus()) {
        painter.setPen(QPen(QColor(AppColors::primary), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(band.adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    }
    if (count() == 0)
        return;

    // Half the visible rows plus one on each side, so rows partly scrolled in at the edges are
    // drawn: with 5 rows half is 3, and at position 2.4 rows -1 to 6 are tried.
    const int half = m_visibleRows / 2 + 1;
    const int first = int(std::floor(m_position)) - half;
    const int last = int(std::ceil(m_position)) + half;
    for (int i = first; i <= last; ++i) {
        // Without looping, rows past either end stay blank; with looping wrap repeats the items.
        if (!m_looping && (i < 0 || i >= count()))
            continue;
        const qreal distance = i - m_position;
        const qreal y = centerY + distance * m_rowHeight;
        // Opacity falls linearly with distance from the band: alpha 1 at distance 0, down to 0.25
        // at half + 0.5 rows (3.5 here) and beyond.
        const qreal fade = qMax(0.0, 1.0 - std::abs(distance) / (half + 0.5));
        QColor color(std::abs(distance) < 0.5 ? AppColors::onSurface : AppColors::onSurfaceVariant);
        color.setAlphaF(float(0.25 + 0.75 * fade));
        painter.setPen(color);
        const QRectF row(8, y - m_rowHeight / 2.0, width() - 16, m_rowHeight);
        const QString text = fontMetrics().elidedText(m_items.at(wrap(i)), Qt::ElideRight, int(row.width()));
        painter.drawText(row, Qt::AlignCenter, text);
    }
}

void WheelPicker::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    if (dy == 0 || count() == 0) {
        // Ignored, so the wheel event propagates to the parent when there is nothing to turn.
        event->ignore();
        return;
    }
    event->accept();
    // Whole notches move one row each; fine-grained wheels add up to notches. Rolling back moves up.
    m_wheelRemainder += dy;
    // Integer division truncates toward zero, so the remainder keeps its sign: deltas of 50 then
    // 80 make 130, one notch with 10 left; -130 makes -1 notch with -10 left.
    const int notches = m_wheelRemainder / kNotch;
    m_wheelRemainder -= notches * kNotch;
    if (notches != 0)
        step(-notches);
}

void WheelPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || count() == 0)
        return;
    m_pressed = true;
    m_dragging = false;
    m_pressY = event->position().y();
    // Stopping the animation freezes m_position mid-move, and the drag is measured from there.
    m_animation->stop();
    m_pressPosition = m_position;
}

void WheelPicker::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const qreal dy = event->position().y() - m_pressY;
    // Below the platform's drag distance the press stays a click, handled on release.
    if (!m_dragging && std::abs(dy) < QApplication::styleHints()->startDragDistance())
        return;
    m_dragging = true;
    // Dragging down moves towards earlier rows: 64 pixels at 32 per row goes back two rows.
    qreal position = m_pressPosition - dy / m_rowHeight;
    if (!m_looping)
        position = qBound<qreal>(-0.4, position, count() - 0.6);
    m_position = position;
    update();
}

void WheelPicker::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        moveTo(m_position, true);
        return;
    }
    // A click on a row above or below the band picks that row.
    const qreal rows = (event->position().y() - height() / 2.0) / m_rowHeight;
    moveTo(m_target + std::round(rows), true);
}

void WheelPicker::keyPressEvent(QKeyEvent* event)
{
    if (count() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // PageUp and PageDown move by as many rows as are visible.
    const int page = m_visibleRows;
    switch (event->key()) {
    case Qt::Key_Up:
        step(-1);
        break;
    case Qt::Key_Down:
        step(1);
        break;
    case Qt::Key_PageUp:
        step(-page);
        break;
    case Qt::Key_PageDown:
        step(page);
        break;
    case Qt::Key_Home:
        // Moves back by the wrapped row of the target, to item 0 of the same lap: target 12 with 5
        // items goes to 10, so a looping wheel rolls back rather than jumping; End adds count - 1
        // to that, reaching 14.
        moveTo(m_target - wrap(int(m_target)), true);
        break;
    case Qt::Key_End:
        moveTo(m_target - wrap(int(m_target)) + count() - 1, true);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
