#include "widgets/card_icons.h"
#include "widgets/kit/app_theme.h"
#include "widgets/task_card_painters.h"

#include <QPainter>

// The to-do card: an urgency-coloured, possibly throbbing icon, the title with its note, the subtitle and
// admin lines when tall, a series member's rule line, and the alarm bell at the end.

namespace {

const QString kBellAsset = QStringLiteral(":/assets/icon/alarm-bell.png");

int textBlockHeight(const TodoCardContent& content)
{
    const CardFonts& fonts = CardFonts::get();
    int height = fonts.todoTitleHeight;
    if (content.tall && !content.lines.isEmpty())
        height += CardMetrics::tallTextGap + int(content.lines.size()) * fonts.linesHeight;
    if (!content.ruleLine.isEmpty())
        height += fonts.ruleHeight;
    if (!content.adminSeriesLine.isEmpty())
        height += fonts.linesHeight;
    return height;
}

} // namespace

int todoCardContentHeight(bool tall, int lineCount, bool hasRuleLine, bool hasAdminSeriesLine)
{
    const CardFonts& fonts = CardFonts::get();
    int texts = fonts.todoTitleHeight;
    if (tall && lineCount > 0)
        texts += CardMetrics::tallTextGap + lineCount * fonts.linesHeight;
    if (hasRuleLine)
        texts += fonts.ruleHeight;
    if (hasAdminSeriesLine)
        texts += fonts.linesHeight;
    // A floor of 48 (tall) or 28 (short) before padding: a short card whose title is 20 px gets
    // max(28, 20) + 20 = 48.
    return qMax(tall ? 48 : 28, texts) + 2 * CardMetrics::paddingVertical;
}

QRect todoIconRect(const QRect& rect, const TodoCardContent& content)
{
    const int size = content.iconSize;
    const int y = content.tall ? rect.top() + CardMetrics::paddingVertical : rect.top() + (rect.height() - size) / 2;
    return QRect(rect.left() + CardMetrics::paddingStart, y, size, size);
}

void paintTodoCard(QPainter& painter, const QRect& rect, const TodoCardContent& content, double throbScale, qreal dpr)
{
    const CardFonts& fonts = CardFonts::get();
    const QRect icon = todoIconRect(rect, content);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn at its largest so that a swell stays sharp.
    const int pixmapSize = content.throbbing ? qRound(content.iconSize * 1.2) : content.iconSize;
    ThrobbingImage::draw(painter, icon, tintedIcon(content.iconAsset, content.colour, pixmapSize, dpr),
                         content.throbbing ? throbScale : 1.0);

    const int textLeft = icon.right() + 1 + CardMetrics::iconGap;
    // Reserves 20 + 8 = 28 pixels at the end for the bell, so the text elides before reaching it.
    const int bellSpace = content.hasBell ? CardMetrics::bellSize + CardMetrics::iconGap : 0;
    const int textWidth = qMax(0, rect.right() + 1 - CardMetrics::paddingEnd - bellSpace - textLeft);
    const int block = textBlockHeight(content);
    int y = content.tall ? rect.top() + CardMetrics::paddingVertical : rect.top() + (rect.height() - block) / 2;

    drawTitleWithNote(painter, fonts.todoTitle, content.colour, content.title, content.noteSuffix, textLeft,
                      y + QFontMetrics(fonts.todoTitle).ascent(), textWidth);
    // Advanced by the cached title height, the same figure the height sum uses, not by the metrics
    // of the font just drawn.
    y += fonts.todoTitleHeight;

    const QFontMetrics lineMetrics(fonts.lines);
    if (content.tall && !content.lines.isEmpty()) {
        y += CardMetrics::tallTextGap;
        painter.setFont(fonts.lines);
        painter.setPen(QColor(AppColors::onSurfaceVariant));
        for (const QString& line : content.lines) {
            painter.drawText(textLeft, y + lineMetrics.ascent(),
                             lineMetrics.elidedText(line, Qt::ElideRight, textWidth));
            y += fonts.linesHeight;
        }
    }
    if (!content.ruleLine.isEmpty()) {
        const QFontMetrics ruleMetrics(fonts.rule);
        painter.setFont(fonts.rule);
        painter.setPen(QColor(CardColors::greyShade600));
        painter.drawText(textLeft, y + ruleMetrics.ascent(),
                         ruleMetrics.elidedText(content.ruleLine, Qt::ElideRight, textWidth));
        // ruleHeight, not linesHeight, matching the height sum.
        y += fonts.ruleHeight;
    }
    // This is the last line, so y is not advanced after it.
    if (!content.adminSeriesLine.isEmpty()) {
        painter.setFont(fonts.lines);
        painter.setPen(QColor(AppColors::onSurfaceVariant));
        painter.drawText(textLeft, y + lineMetrics.ascent(),
                         lineMetrics.elidedText(content.adminSeriesLine, Qt::ElideRight, textWidth));
    }

    if (content.hasBell) {
        const int size = CardMetrics::bellSize;
        // The same top-or-centre choice as the icon, so on a tall card the bell and the icon share
        // a top edge.
        const int bellY =
            content.tall ? rect.top() + CardMetrics::paddingVertical : rect.top() + (rect.height() - size) / 2;
        painter.drawPixmap(QRect(rect.right() + 1 - CardMetrics::paddingEnd - size, bellY, size, size),
                           tintedIcon(kBellAsset, content.bellColour, size, dpr));
    }
}
