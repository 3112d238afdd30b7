/*
 * The height function and the painter size the same block: the taller of the icon and the text
 * (title, plus the completion line when present), with vertical padding added for the height. The
 * painter centres that block in the rect, then centres the icon and the text within it, so both
 * stay centred however tall the rect is.
 */
#include "widgets/card_icons.h"
#include "widgets/kit/app_theme.h"
#include "widgets/task_card_painters.h"

#include <QPainter>

// The bucket card: the bucket icon in its importance colour, the title with its note, and on the done
// page the completion time.

namespace {

const QString kBucketAsset = QStringLiteral(":/assets/icon/list-icon-bucket.png");

} // namespace

int bucketCardContentHeight(bool hasCompletedLine)
{
    const CardFonts& fonts = CardFonts::get();
    const int texts = fonts.plainTitleHeight + (hasCompletedLine ? fonts.completedHeight : 0);
    // Say the title is 17 px and there is no completion line: max(20, 17) + 2 × 10 = 40.
    return qMax(CardMetrics::bucketIconSize, texts) + 2 * CardMetrics::paddingVertical;
}

void paintBucketCard(QPainter& painter, const QRect& rect, const PlainCardContent& content, bool done, qreal dpr)
{
    const CardFonts& fonts = CardFonts::get();
    const int size = CardMetrics::bucketIconSize;
    // This tests the line's text, so the caller's hasCompletedLine must match it for the height
    // and the drawing to agree.
    const int block = fonts.plainTitleHeight + (content.completedLine.isEmpty() ? 0 : fonts.completedHeight);
    const int top = rect.top() + (rect.height() - qMax(size, block)) / 2;
    const QRect icon(rect.left() + CardMetrics::paddingStart, top + (qMax(size, block) - size) / 2, size, size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(icon, tintedIcon(kBucketAsset, content.iconColour, size, dpr));

    // QRect::right() is the last pixel inside the icon, hence the +1.
    const int textLeft = icon.right() + 1 + CardMetrics::bucketIconGap;
    // Clamped at zero so a narrow card elides everything rather than passing a negative width.
    const int textWidth = qMax(0, rect.right() + 1 - CardMetrics::paddingEnd - textLeft);
    int y = top + (qMax(size, block) - block) / 2;
    drawTitleWithNote(painter, fonts.plainTitle, done ? QColor(CardColors::greyShade600) : QColor(AppColors::onSurface),
                      content.title, content.noteSuffix, textLeft, y + QFontMetrics(fonts.plainTitle).ascent(),
                      textWidth);
    if (!content.completedLine.isEmpty()) {
        y += fonts.plainTitleHeight;
        const QFontMetrics metrics(fonts.completed);
        painter.setFont(fonts.completed);
        painter.setPen(QColor(CardColors::greyShade600));
        painter.drawText(textLeft, y + metrics.ascent(),
                         metrics.elidedText(content.completedLine, Qt::ElideRight, textWidth));
    }
}
