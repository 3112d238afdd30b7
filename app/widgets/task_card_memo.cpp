/*
 * memoCardContentHeight and paintMemoCard both centre a single line against a 24-pixel icon; the
 * height uses the plain title height even when the painter bolds the title.
 */
#include "widgets/card_icons.h"
#include "widgets/kit/app_theme.h"
#include "widgets/task_card_painters.h"

#include <QPainter>

// The memo card: the memo icon and the title, bold when the memo says so, with its note.

namespace {

const QString kMemoAsset = QStringLiteral(":/assets/icon/list-icon-memo.png");

} // namespace

int memoCardContentHeight()
{
    return qMax(CardMetrics::memoIconSize, CardFonts::get().plainTitleHeight) + 2 * CardMetrics::paddingVertical;
}

void paintMemoCard(QPainter& painter, const QRect& rect, const PlainCardContent& content, qreal dpr)
{
    const CardFonts& fonts = CardFonts::get();
    const int size = CardMetrics::memoIconSize;
    const QRect icon(rect.left() + CardMetrics::paddingStart, rect.top() + (rect.height() - size) / 2, size, size);
    // The memo icon keeps its own colours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Loaded once, on the first paint, and drawn untinted, which is why dpr goes unused.
    static const QPixmap memo(kMemoAsset);
    painter.drawPixmap(icon, memo);
    Q_UNUSED(dpr);

    const int textLeft = icon.right() + 1 + CardMetrics::iconGap;
    // Clamped at zero so a narrow card elides the title rather than passing a negative width.
    const int textWidth = qMax(0, rect.right() + 1 - CardMetrics::paddingEnd - textLeft);
    QFont titleFont = fonts.plainTitle;
    titleFont.setBold(content.bold);
    const QFontMetrics titleMetrics(titleFont);
    // Centres the title by the bold or regular font's own height, then steps down to its baseline.
    const int baseline = rect.top() + (rect.height() - titleMetrics.height()) / 2 + titleMetrics.ascent();
    drawTitleWithNote(painter, titleFont, QColor(AppColors::onSurface), content.title, content.noteSuffix, textLeft,
                      baseline, textWidth);
}
