/*
 * Tracks hover and press for painting and emits tapped for a left press released inside the row or
 * an activation key.
 */
#include "widgets/kit/tap_row.h"

#include <QKeyEvent>
#include <QMouseEvent>

TapRow::TapRow(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TapRow::mousePressEvent(QMouseEvent* event)
{
    // Every button is accepted so presses never go on to the parent.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    update();
}

void TapRow::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    update();
    // A release outside the row, after a press inside, only clears the pressed look.
    if (rect().contains(event->position().toPoint()))
        emit tapped();
}

void TapRow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        emit tapped();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TapRow::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void TapRow::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}
