/*
 * Paints the search page's result rows by hand instead of using child labels. SearchHeaderWidget
 * fills its band and draws one bold, letter-spaced title, cut short with an ellipsis to fit.
 * SearchResultWidget is filled all at once through bind with an icon, a title split into TextRun
 * pieces, and an optional detail line. Its paintEvent places these left to right, or mirrored when
 * the layout direction is right-to-left. Both widgets call update() whenever their data changes,
 * so the next paint shows the new content.
 */
#include "widgets/search_rows.h"

#include "widgets/kit/app_theme.h"

#include <QPainter>

namespace {

// Padding on both the leading and the trailing edge, shared by the header text and the result
// rows.
constexpr int kSide = 16;
constexpr int kIconSize = 24;
constexpr int kIconGap = 16;
constexpr int kTitleSize = 16;
constexpr int kDetailSize = 13;
constexpr int kHeaderSize = 13;
constexpr QRgb kGrey = 0xFF757575;

// Starts from a copy of the widget's font so its family carries over. Passing false clears any
// bold or italic that the base font had.
QFont sizedFont(const QFont& base, int pixelSize, bool bold = false, bool italic = false)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace

SearchHeaderWidget::SearchHeaderWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("searchGroupHeader"));
}

void SearchHeaderWidget::setTitle(const QString& title)
{
    m_title = title;
    update();
}

void SearchHeaderWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(AppColors::surfaceContainerHigh));
    QFont font = sizedFont(this->font(), kHeaderSize, true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    painter.setFont(font);
    painter.setPen(QColor(AppColors::onSurfaceVariant));
    // The text box is the band minus the side padding; anything wider than it is cut short with an
    // ellipsis.
    const QRect text = rect().adjusted(kSide, 0, -kSide, 0);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(m_title, Qt::ElideRight, text.width()));
}

SearchResultWidget::SearchResultWidget(QWidget* parent)
    : TapRow(parent)
{
    setObjectName(QStringLiteral("searchResultRow"));
    setAttribute(Qt::WA_Hover);
}

// The tooltip carries the whole title, because the painted title may be cut short. If the icon
// fails to load, the pixmap is null and paintEvent skips it.
void SearchResultWidget::bind(const QString& iconPath, std::vector<TextRun> title, const QString& detail)
{
    m_icon = QPixmap(iconPath);
    m_title = std::move(title);
    m_detail = detail;
    forgetPress();
    setToolTip(titleText());
    update();
}

QString SearchResultWidget::titleText() const
{
    QString text;
    for (const TextRun& run : m_title)
        text += run.text;
    return text;
}

void SearchResultWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isHovered() || hasFocus())
        painter.fillRect(rect(), QColor(AppColors::surfaceContainer));

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The icon sits at the leading edge and is centred vertically. For a 300×48 row it is at x=16
    // from the left, or x=300-16-24=260 from the left when right-to-left, and at y=(48-24)/2=12.
    const QRect iconRect(rtl ? width() - kSide - kIconSize : kSide, (height() - kIconSize) / 2, kIconSize, kIconSize);
    if (!m_icon.isNull())
        painter.drawPixmap(iconRect, m_icon);

    // Text gets whatever the padding, icon and gap leave: 300-32-24-16=228 pixels for a 300-wide
    // row. It starts at 56 from the left to right, or at 16 from right to left, so it ends at 244
    // just before the icon at 260.
    const int textLeft = rtl ? kSide : kSide + kIconSize + kIconGap;
    const int textWidth = width() - 2 * kSide - kIconSize - kIconGap;
    // Rows 72 pixels wide or narrower show only the icon.
    if (textWidth <= 0)
        return;

    const QFont plain = sizedFont(font(), kTitleSize);
    const QFont bold = sizedFont(font(), kTitleSize, true);
    const QFont detailFont = sizedFont(font(), kDetailSize, false, true);
    const int titleHeight = QFontMetrics(plain).height();
    const int detailHeight = m_detail.isEmpty() ? 0 : QFontMetrics(detailFont).height() + 2;
    // Centres the title and the detail line together as one block.
    const int top = (height() - titleHeight - detailHeight) / 2;

    // The title's runs one after the other; the run that does not fit is cut short and ends the line.
    painter.setPen(QColor(AppColors::onSurface));
    // x is how much of the text width the runs drawn so far have used. With runs 100 and 150 wide
    // in 228 pixels, the second run does not fit (250 > 228), so it is cut to 128 pixels and the
    // loop stops.
    int x = 0;
    for (const TextRun& run : m_title) {
        const QFont& runFont = run.bold ? bold : plain;
        const QFontMetrics metrics(runFont);
        const int advance = metrics.horizontalAdvance(run.text);
        QString shown = run.text;
        const bool fits = x + advance <= textWidth;
        if (!fits)
            shown = metrics.elidedText(run.text, Qt::ElideRight, textWidth - x);
        painter.setFont(runFont);
        const int shownWidth = metrics.horizontalAdvance(shown);
        // From right to left, each run is placed just before the ones already drawn, measured from
        // the right end of the text box.
        const QRect box = rtl ? QRect(textLeft + textWidth - x - shownWidth, top, shownWidth, titleHeight)
                              : QRect(textLeft + x, top, shownWidth, titleHeight);
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, shown);
        x += shownWidth;
        if (!fits)
            break;
    }

    if (!m_detail.isEmpty()) {
        painter.setFont(detailFont);
        painter.setPen(QColor(kGrey));
        // The box is detailHeight minus the gap, which is the detail font's height.
        const QRect box(textLeft, top + titleHeight + 2, textWidth, detailHeight - 2);
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                         QFontMetrics(detailFont).elidedText(m_detail, Qt::ElideRight, textWidth));
    }
}
