/*
 * Paints the gap between to-do groups, either as one grey italic label when the marker has no days
 * or as one chip per day. chipRects is the single layout used for painting, hover, clicks and
 * heightFor, so a chip's painted and clickable areas always agree. Mouse tracking makes
 * mouseMoveEvent run with no button held, which sets the hand cursor over chips and repaints the
 * hover fill. A left-button release on a chip emits addRequested with that chip's date.
 */
#include "widgets/gap_marker.h"

#include "widgets/card_content.h"
#include "widgets/kit/app_theme.h"
#include "widgets/task_card_painters.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kPaddingVertical = 6;
constexpr int kPaddingHorizontal = 16;
constexpr int kChipSpacing = 6;
constexpr int kRunSpacing = 4;
constexpr int kChipPaddingHorizontal = 8;
constexpr int kChipPaddingVertical = 3;

QFont chipFont()
{
    return cardFont(12);
}

QFont labelFont()
{
    return cardFont(12, false, true);
}

int chipHeight()
{
    // Computed once, since the chip font never changes.
    static const int height = QFontMetrics(chipFont()).height() + 2 * kChipPaddingVertical;
    return height;
}

} // namespace

GapMarkerRow::GapMarkerRow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("gapMarker"));
    setMouseTracking(true);
}

void GapMarkerRow::bind(const GapMarker& marker)
{
    m_marker = marker;
    update();
}

QList<QRect> GapMarkerRow::chipRects(const GapMarker& marker, int width)
{
    const QFontMetrics metrics(chipFont());
    const int available = qMax(1, width - 2 * kPaddingHorizontal);
    // Lay the chips out in runs, then centre each run.
    QList<QList<QRect>> runs(1);
    // x is measured inside the padded area and shifted later; y is already absolute from the top
    // padding.
    int x = 0;
    int y = kPaddingVertical;
    for (const QDate& day : marker.days) {
        const int w = metrics.horizontalAdvance(GapMarker::chipText(day)) + 2 * kChipPaddingHorizontal;
        // x > 0 puts a chip wider than the whole area alone on its run instead of opening an empty
        // one. For example, with 288 px available and 60-px chips, four chips end at 258 and a
        // fifth would reach 324, so it wraps.
        if (x > 0 && x + w > available) {
            runs.append(QList<QRect>());
            x = 0;
            y += chipHeight() + kRunSpacing;
        }
        runs.last().append(QRect(x, y, w, chipHeight()));
        x += w + kChipSpacing;
    }
    QList<QRect> rects;
    for (const QList<QRect>& run : runs) {
        // A run is empty only when there are no days, since the list starts with one empty run.
        if (run.isEmpty())
            continue;
        const int used = run.last().right() + 1;
        // For the run above, the shift is 16 + (288 - 258) / 2 = 31. qMax keeps a run wider than
        // the area at the left padding.
        const int shift = kPaddingHorizontal + qMax(0, (available - used) / 2);
        for (const QRect& r : run)
            rects.append(r.translated(shift, 0));
    }
    return rects;
}

int GapMarkerRow::heightFor(const GapMarker& marker, int width)
{
    if (marker.days.isEmpty())
        return QFontMetrics(labelFont()).height() + 2 * kPaddingVertical;
    const QList<QRect> rects = chipRects(marker, width);
    // QRect::bottom is inclusive, hence the + 1 before the bottom padding.
    return rects.isEmpty() ? 2 * kPaddingVertical : rects.last().bottom() + 1 + kPaddingVertical;
}

QSize GapMarkerRow::sizeHint() const
{
    // Before the widget has a width, a width of 320 is used.
    return {320, heightFor(m_marker, width() > 0 ? width() : 320)};
}

void GapMarkerRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey(CardColors::greyShade600);
    if (m_marker.days.isEmpty()) {
        painter.setFont(labelFont());
        painter.setPen(grey);
        painter.drawText(rect(), Qt::AlignCenter, m_marker.labelText());
        return;
    }
    painter.setFont(chipFont());
    const QList<QRect> rects = chipRects(m_marker, width());
    // The loop is bounded by both counts, so a days list and a rects list of different sizes
    // cannot index past either.
    for (int i = 0; i < rects.size() && i < m_marker.days.size(); ++i) {
        const QRectF chip = QRectF(rects[i]).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(QColor(CardColors::grey), 1));
        // Paint gets no mouse position, so the cursor is read globally. underMouse stops the fill
        // from lingering once the pointer has left.
        painter.setBrush(rects[i].contains(mapFromGlobal(QCursor::pos())) && underMouse()
                             ? QColor(AppColors::surfaceContainerHigh)
                             : QColor(Qt::transparent));
        painter.drawRoundedRect(chip, 8, 8);
        painter.setPen(grey);
        painter.drawText(rects[i], Qt::AlignCenter, GapMarker::chipText(m_marker.days[i]));
    }
}

void GapMarkerRow::mouseMoveEvent(QMouseEvent* event)
{
    bool overChip = false;
    for (const QRect& r : chipRects(m_marker, width()))
        overChip = overChip || r.contains(event->position().toPoint());
    setCursor(overChip ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Repainting on each move lets the hover fill follow the pointer from chip to chip.
    update();
}

void GapMarkerRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Only left-button releases add an item; other buttons are ignored here.
    if (event->button() != Qt::LeftButton)
        return;
    const QList<QRect> rects = chipRects(m_marker, width());
    for (int i = 0; i < rects.size() && i < m_marker.days.size(); ++i) {
        if (rects[i].contains(event->position().toPoint())) {
            emit addRequested(m_marker.days[i]);
            return;
        }
    }
}
