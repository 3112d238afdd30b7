/*
 * Wraps a rows widget in a frameless scroll area that has no horizontal scroll bar and reports
 * size hints bounded by maxHeight and minShownHeight.
 */
#include "widgets/kit/bounded_scroll_area.h"

#include <QScrollBar>

namespace {

// Narrower than this, a row's text is cut too short to read.
constexpr int kMinWidth = 200;

} // namespace

BoundedScrollArea::BoundedScrollArea(QWidget* rows, int maxHeight, int minShownHeight, QWidget* parent)
    : QScrollArea(parent)
    , m_maxHeight(maxHeight)
    , m_minShownHeight(minShownHeight)
{
    setWidget(rows);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
}

QSize BoundedScrollArea::sizeHint() const
{
    const QSize rows = widget()->sizeHint();
    // For example, rows 500 high with maxHeight 300 give a hint of width plus the scroll bar's
    // width and a height of 300. Rows 200 high give exactly their own size.
    const int scrollBar = rows.height() > m_maxHeight ? verticalScrollBar()->sizeHint().width() : 0;
    return {rows.width() + scrollBar, qMin(rows.height(), m_maxHeight)};
}

QSize BoundedScrollArea::minimumSizeHint() const
{
    const QSize rows = widget()->sizeHint();
    // The width may shrink to 200 but no further, and the height may shrink to minShownHeight.
    return {qMin(rows.width(), kMinWidth), qMin(rows.height(), m_minShownHeight)};
}
