/*
 * Paints database viewer rows and works out their heights from the texts and the width alone.
 * heightFor and paintEvent share textLeft, titleMetrics and lineHeight, so the height a list
 * reserves for a row matches the lines later painted into it. The fonts and metrics are built once
 * in a function-local static and shared by every row. bind stores the texts and sets focus and
 * cursor by style, and header rows turn a left click or Enter, Return or Space into toggled.
 */
#include "widgets/db_viewer_row.h"

#include "widgets/kit/app_style.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/kit_icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// kSide is the margin at both ends of the text; kArrow and kArrowGap make up the arrow slot, which
// is reserved only for header rows.
constexpr int kSide = 16;
constexpr int kArrow = 24;
constexpr int kArrowGap = 8;
constexpr int kVertical = 8;
constexpr int kTitleSize = 14;
constexpr int kHeaderSize = 15;
constexpr int kBodySize = 12;
constexpr int kTitleGap = 2;
constexpr int kMinHeaderHeight = 48;
// TextWrapAnywhere breaks inside words, so ids and JSON with no spaces still wrap to the width.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;

QFont pixelFont(int size, bool bold)
{
    QFont font;
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

// The fonts and their metrics, made once: heights are asked for every row of a long list.
struct RowFonts {
    QFont header = pixelFont(kHeaderSize, true);
    QFont title = pixelFont(kTitleSize, true);
    QFont message = pixelFont(kTitleSize, false);
    QFont body = pixelFont(kBodySize, false);
    QFontMetrics headerMetrics{header};
    QFontMetrics titleMetrics{title};
    QFontMetrics messageMetrics{message};
    QFontMetrics bodyMetrics{body};
};

const RowFonts& fonts()
{
    // Built on the first call and then shared by every row and by the static heightFor.
    static const RowFonts made;
    return made;
}

// Header and item titles are bold, at 15 and 14 px; message falls through to the regular 14 px
// font, which is also what any other value gets.
const QFont& titleFont(DbViewerRowWidget::Style style)
{
    switch (style) {
    case DbViewerRowWidget::Style::header:
        return fonts().header;
    case DbViewerRowWidget::Style::item:
        return fonts().title;
    case DbViewerRowWidget::Style::message:
        break;
    }
    return fonts().message;
}

// Must pick the same case as titleFont, or the measured heights would not match the painted text.
const QFontMetrics& titleMetrics(DbViewerRowWidget::Style style)
{
    switch (style) {
    case DbViewerRowWidget::Style::header:
        return fonts().headerMetrics;
    case DbViewerRowWidget::Style::item:
        return fonts().titleMetrics;
    case DbViewerRowWidget::Style::message:
        break;
    }
    return fonts().messageMetrics;
}

// For example, a header at indent 20 starts its text at 16 + 20 + 24 + 8 = 68, and an item at the
// same indent starts at 36.
int textLeft(DbViewerRowWidget::Style style, int indent)
{
    return kSide + indent + (style == DbViewerRowWidget::Style::header ? kArrow + kArrowGap : 0);
}

// One line of text, wrapped anywhere when it is wider than width.
int lineHeight(const QFontMetrics& metrics, const QString& line, int width)
{
    // Most lines are short Latin-1 text (ids, dates): no character of the font is wider than maxWidth, so
    // they fit without being measured. Other scripts may come from a wider fallback font.
    const bool latin1 = std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x100; });
    // For example, with width 200 and maxWidth 10, a 20-character Latin-1 line gives 200 <= 200
    // and takes one line height without being measured; otherwise the real advance decides.
    if ((latin1 && line.size() * qsizetype(metrics.maxWidth()) <= width) || metrics.horizontalAdvance(line) <= width)
        return metrics.height();
    // The huge height leaves the bounding rect unbounded downward, so only the width makes it
    // wrap.
    return metrics.boundingRect(QRect(0, 0, width, 1 << 20), kTextFlags, line).height();
}

int textHeight(const QFontMetrics& metrics, const QString& text, int width)
{
    // An empty text adds no height. A trailing '\n' yields an empty last piece, which lineHeight
    // still counts as one full line.
    if (text.isEmpty())
        return 0;
    int height = 0;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n')))
        height += lineHeight(metrics, line.toString(), width);
    return height;
}

// Paints text line by line at the heights textHeight counts; returns the height used.
int drawLines(QPainter& painter, const QFontMetrics& metrics, const QString& text, int left, int top, int width)
{
    // Each line gets a rect exactly lineHeight tall, so wrapped lines land where textHeight
    // counted them.
    int y = top;
    for (const QStringView view : QStringView(text).split(QLatin1Char('\n'))) {
        const QString line = view.toString();
        const int height = lineHeight(metrics, line, width);
        painter.drawText(QRect(left, y, width, height), kTextFlags, line);
        y += height;
    }
    return y - top;
}

} // namespace

DbViewerRowWidget::DbViewerRowWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dbViewerRow"));
}

void DbViewerRowWidget::bind(Style style, const QString& title, const QString& body, int indent, bool expanded)
{
    m_style = style;
    m_title = title;
    m_body = body;
    m_indent = indent;
    m_expanded = expanded;
    const bool header = style == Style::header;
    // Only headers take keyboard focus, so only they get the key toggles and the focus ring; the
    // hand cursor marks them as clickable.
    setFocusPolicy(header ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(header ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // bind changes no geometry; a new text needs its height taken again from heightFor.
    update();
}

int DbViewerRowWidget::heightFor(Style style, const QString& title, const QString& body, int indent, int width)
{
    // qMax keeps the wrap width at least 1 when the row is narrower than its margins. For example,
    // width 300 for an item at indent 0 gives 300 - 16 - 16 = 268.
    const int textWidth = qMax(1, width - textLeft(style, indent) - kSide);
    int height = 2 * kVertical + textHeight(titleMetrics(style), title, textWidth);
    if (!body.isEmpty())
        height += kTitleGap + textHeight(fonts().bodyMetrics, body, textWidth);
    // A header with a one-line title comes to about 16 + 18 = 34 px and is raised to 48.
    return style == Style::header ? qMax(height, kMinHeaderHeight) : height;
}

void DbViewerRowWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The ring is inset 2 px at the sides and 1 px at the top and bottom, with corner radius 8.
    if (m_style == Style::header && hasFocus())
        drawFocusRing(&painter, QRectF(rect()).adjusted(2, 1, -2, -1), 8);
    const int left = textLeft(m_style, m_indent);
    const int width = qMax(1, this->width() - left - kSide);
    const int titleHeight = textHeight(titleMetrics(m_style), m_title, width);
    int top = kVertical;
    if (m_style == Style::header) {
        // The header title is centred vertically but kept at least kVertical from the top. For
        // example, a row height of 48 and a title of 18 give a top of 15.
        top = qMax(kVertical, (height() - titleHeight) / 2);
        const QIcon arrow = kitIcon(KitIcon::ChevronEnd);
        painter.save();
        // The origin is moved to the arrow slot's centre, so a 90-degree turn when expanded spins
        // the chevron in place.
        painter.translate(kSide + m_indent + kArrow / 2, height() / 2);
        painter.rotate(m_expanded ? 90 : 0);
        arrow.paint(&painter, QRect(-kArrow / 2, -kArrow / 2, kArrow, kArrow));
        painter.restore();
    }
    painter.setFont(titleFont(m_style));
    painter.setPen(QColor(m_style == Style::message ? AppColors::outline : AppColors::onSurface));
    drawLines(painter, titleMetrics(m_style), m_title, left, top, width);
    if (!m_body.isEmpty()) {
        painter.setFont(fonts().body);
        painter.setPen(QColor(AppColors::onSurfaceVariant));
        // The body starts below the title and the gap, the same offset heightFor adds.
        drawLines(painter, fonts().bodyMetrics, m_body, left, top + titleHeight + kTitleGap, width);
    }
}

void DbViewerRowWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must fall inside the row, so pressing and then dragging out before letting go
    // does not toggle.
    if (m_style == Style::header && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        emit toggled();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DbViewerRowWidget::keyPressEvent(QKeyEvent* event)
{
    if (m_style == Style::header
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        emit toggled();
        return;
    }
    // Other keys, and every key on non-header rows, go to QWidget's default handling.
    QWidget::keyPressEvent(event);
}
