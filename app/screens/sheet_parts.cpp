#include "screens/sheet_parts.h"

#include "presentation/editor_form_rules.h"

#include <QEvent>
#include <QPainter>

namespace {

constexpr QRgb kHandleGrey = 0xFFBDBDBD;

} // namespace

SheetDragHandle::SheetDragHandle(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(13);
}

void SheetDragHandle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kHandleGrey));
    p.drawRoundedRect(QRectF((width() - 36) / 2.0, 4, 36, 5), 2.5, 2.5);
}

SheetContentScrollArea::SheetContentScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

void SheetContentScrollArea::setContent(QWidget* content)
{
    content->setAutoFillBackground(false);
    setWidget(content);
    content->installEventFilter(this);
}

void SheetContentScrollArea::setReservedHeight(int height)
{
    if (height == m_reserved)
        return;
    m_reserved = height;
    updateGeometry();
}

QSize SheetContentScrollArea::sizeHint() const
{
    const QWidget* content = widget();
    const int wanted = (content ? content->sizeHint().height() : 0) + m_reserved;
    const int windowHeight = window() ? window()->height() : 600;
    return {content ? content->sizeHint().width() : 0, qMin(wanted, sheetContentHeightLimit(windowHeight))};
}

QSize SheetContentScrollArea::minimumSizeHint() const
{
    return {0, qMin(sizeHint().height(), 120)};
}

bool SheetContentScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // The content's height decides the sheet's: let it ask again when the content changes.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
