#pragma once

#include "widgets/card_content.h"

#include <QFont>
#include <QRect>

class QPainter;

// The drawing and the heights of the three cards' content. Heights come from font metrics and the
// content's shape alone, so a list can ask for thousands of them without a widget.

namespace CardMetrics {
constexpr int paddingStart = 16;
constexpr int paddingEnd = 12;
constexpr int paddingVertical = 10;
constexpr int iconGap = 8;
constexpr int tallTextGap = 4;
constexpr int bellSize = 20;
constexpr int bucketIconSize = 20;
constexpr int bucketIconGap = 6;
constexpr int memoIconSize = 24;
constexpr int divider = 1;
} // namespace CardMetrics

struct CardFonts {
    QFont todoTitle; // 16, bold
    QFont note; // 14, italic
    QFont lines; // 13
    QFont rule; // 13, italic
    QFont plainTitle; // 14
    QFont completed; // 12
    int todoTitleHeight = 0;
    int linesHeight = 0;
    int ruleHeight = 0;
    int plainTitleHeight = 0;
    int completedHeight = 0;

    // Made from the application font the first time they are needed.
    static const CardFonts& get();
};

// The application font at a pixel size.
QFont cardFont(int pixels, bool bold = false, bool italic = false);

// The title on one line from (left, baseline), cut to width, then the note preview in grey italics in
// what room the whole title leaves.
void drawTitleWithNote(QPainter& painter, const QFont& titleFont, const QColor& titleColour, const QString& title,
                       const QString& noteSuffix, int left, int baseline, int width);

int todoCardContentHeight(bool tall, int lineCount, bool hasRuleLine, bool hasAdminSeriesLine);
int bucketCardContentHeight(bool hasCompletedLine);
int memoCardContentHeight();

// rect: the card's area; throbScale: the icon's current scale.
void paintTodoCard(QPainter& painter, const QRect& rect, const TodoCardContent& content, double throbScale, qreal dpr);
void paintBucketCard(QPainter& painter, const QRect& rect, const PlainCardContent& content, bool done, qreal dpr);
void paintMemoCard(QPainter& painter, const QRect& rect, const PlainCardContent& content, qreal dpr);
// The to-do icon's area within rect, for repainting a throb alone.
QRect todoIconRect(const QRect& rect, const TodoCardContent& content);
