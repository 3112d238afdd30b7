/*
 * Draws a vertically scrolling calendar on a QAbstractScrollArea whose rows are either month
 * headers or weeks; setContent sums their heights into m_tops, and paintEvent draws only the rows
 * in view. calendarDayCellLook turns a day's appointments and its place relative to today into
 * plain drawing data that dayCell paints. A fixed weekday strip sits in the viewport's top margin.
 * jumpTo stores a wanted offset, applied once the viewport has a height and dropped after the
 * first paint at that size. A left press and release on the same day calls onSelectDay, then
 * onAddDay when the release hits the add icon of today or a later day.
 */
#include "widgets/appointment_calendar.h"

#include "domain/local_time.h"
#include "widgets/card_content.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/kit_icons.h"
#include "widgets/task_card_painters.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace {

constexpr QRgb kNearBlack = 0xDD000000;
constexpr QRgb kPastText = 0xFF9E9E9E; // grey
constexpr QRgb kPastGround = 0xFFF5F5F5; // grey shade 100
constexpr QRgb kBorder = 0xFFE0E0E0; // light grey
constexpr QRgb kWeekdayBand = 0xFFEEEEEE; // light grey band
constexpr QRgb kMonthBand = 0xFFE0E0E0; // grey band
constexpr QRgb kMoreText = 0xFF616161; // dark grey
constexpr QRgb kAddIcon = 0xFF757575; // grey shade 600
constexpr int kPadding = 4;
constexpr int kBadgeHeight = 18;
constexpr int kAddIconSize = 20;
// The add icon's tap area: a little more than the icon, in the cell's corner.
constexpr int kAddTapSize = 28;

const QString kUntitled = QStringLiteral("(Untitled appointment)");

QFont monthFont()
{
    // Bold 13 with half a pixel of extra letter spacing, used for the upper-case month labels.
    QFont font = cardFont(13, true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

const QIcon& addIcon()
{
    // Built once and reused: a circle of radius 9 around (12, 12) with a plus whose arms run from
    // 8 to 16 on each axis.
    static const QIcon icon = [] {
        QPainterPath path;
        path.addEllipse(QPointF(12, 12), 9, 9);
        path.moveTo(12, 8);
        path.lineTo(12, 16);
        path.moveTo(8, 12);
        path.lineTo(16, 12);
        return lineIcon(path, QColor(kAddIcon), 1.8);
    }();
    return icon;
}

} // namespace

CalDayCellLook calendarDayCellLook(const std::vector<Occurrence>& appointments, const QDate& day, const QDate& today,
                                   bool selected)
{
    // Both comparisons are against the today passed in, so one paint uses a single today for every
    // cell.
    const bool isToday = day == today;
    const bool isPast = day < today;
    CalDayCellLook look;
    look.number = QString::number(day.day());
    look.textColour = QColor::fromRgba(isPast ? kPastText : kNearBlack);
    // Today's number is bold white on a red badge; other days draw the number in the text colour
    // and leave the badge invalid, so dayCell draws no badge.
    if (isToday) {
        look.numberColour = QColor(Qt::white);
        look.numberBold = true;
        look.badge = QColor(CardColors::red);
    } else {
        look.numberColour = look.textColour;
    }
    // Selection wins over the past shade; an unselected day from today on keeps an invalid
    // background, which dayCell does not fill.
    if (selected)
        look.background = QColor(AppColors::primaryContainer);
    else if (isPast)
        look.background = QColor(kPastGround);
    // At most two titles, an empty one shown as kUntitled; five appointments give two titles and
    // more = "+3".
    for (size_t i = 0; i < appointments.size() && i < 2; ++i)
        look.titles << (appointments[i].title().isEmpty() ? kUntitled : appointments[i].title());
    if (appointments.size() > 2)
        look.more = QStringLiteral("+") + QString::number(appointments.size() - 2);
    // Past days get no add icon; mouseReleaseEvent applies the same cut-off with todayLocal.
    look.showsAdd = !isPast;
    return look;
}

// The weekday letters above the grid's columns.
class AppointmentCalendar::WeekdayRow : public QWidget {
public:
    explicit WeekdayRow(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("calendarWeekdayRow"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        weekdayRow(painter, rect());
    }
};

AppointmentCalendar::AppointmentCalendar(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_weekdayRow(new WeekdayRow(this))
{
    setObjectName(QStringLiteral("appointmentCalendar"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The top margin leaves room for the weekday strip, which resizeEvent places there so it stays
    // fixed while the grid scrolls.
    setViewportMargins(0, kWeekdayRowHeight, 0, 0);
    viewport()->setObjectName(QStringLiteral("calendarGrid"));
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // One scroll step moves by a month header's height.
    verticalScrollBar()->setSingleStep(CalMonthHeader::kHeight);
}

void AppointmentCalendar::setContent(std::vector<CalendarRow> rows, AppointmentsByDay byDay, const QDate& selectedDay)
{
    m_rows = std::move(rows);
    m_byDay = std::move(byDay);
    m_selectedDay = selectedDay;
    // m_tops has one entry more than m_rows: m_tops[i] is the top of row i in content pixels and
    // back() the total height; rows 40 and 90 high give {0, 40, 130}.
    m_tops.assign(m_rows.size() + 1, 0);
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_tops[i + 1] = m_tops[i] + calendarRowHeight(m_rows[i]);
    updateScrollRange();
    viewport()->update();
}

void AppointmentCalendar::jumpTo(int offset)
{
    // Only stored until the viewport has a height: before that the scroll range is 0 and clamping
    // would lose the offset.
    m_wantedOffset = offset;
    if (m_hasSize)
        applyWantedOffset();
}

void AppointmentCalendar::applyWantedOffset()
{
    if (!m_wantedOffset)
        return;
    QScrollBar* bar = verticalScrollBar();
    // Clamped into the current range; the wanted value stays stored, so a later resize with a
    // larger range can apply it in full.
    bar->setValue(std::clamp(*m_wantedOffset, 0, bar->maximum()));
}

void AppointmentCalendar::updateScrollRange()
{
    const int total = m_tops.empty() ? 0 : m_tops.back();
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(height);
    // The largest offset shows the last pixel at the bottom: 1000 of content in a 400 high
    // viewport scrolls 0 to 600, and content shorter than the viewport does not scroll.
    bar->setRange(0, std::max(0, total - height));
}

void AppointmentCalendar::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Placed in the margin above the viewport, matching its x and width so the letters line up
    // with the grid's columns.
    m_weekdayRow->setGeometry(viewport()->x(), 0, viewport()->width(), kWeekdayRowHeight);
    updateScrollRange();
    // A zero-height viewport counts as having no size yet, so the wanted offset waits.
    m_hasSize = viewport()->height() > 0;
    if (m_hasSize)
        applyWantedOffset();
}

int AppointmentCalendar::rowAt(int contentY) const
{
    // The last top not after contentY.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end() - 1, contentY);
    return std::max(0, int(it - m_tops.begin()) - 1);
}

std::optional<std::pair<int, int>> AppointmentCalendar::visibleRows() const
{
    const int height = viewport()->height();
    if (m_rows.empty() || height <= 0)
        return std::nullopt;
    const int top = verticalScrollBar()->value();
    // The bottom row is the one holding the last visible pixel, top + height - 1, not the first
    // pixel below the viewport.
    return std::make_pair(rowAt(top), rowAt(top + height - 1));
}

int AppointmentCalendar::columnLeft(int column, int width)
{
    // Integer division spreads the leftover pixels: width 100 gives lefts 0, 14, 28, 42, 57, 71,
    // 85, 100, so two columns are 15 wide and the last ends exactly at the edge.
    return width * column / 7;
}

QRect AppointmentCalendar::cellRect(int row, int column) const
{
    const int width = viewport()->width();
    const int left = columnLeft(column, width);
    // The top is in viewport coordinates, the content top minus the scroll offset; the height is
    // always a week's.
    return QRect(left, m_tops[size_t(row)] - verticalScrollBar()->value(), columnLeft(column + 1, width) - left,
                 CalWeek::kHeight);
}

QRect AppointmentCalendar::dayCellRect(const QDate& day) const
{
    const std::optional<int> row = calendarRowOfDay(m_rows, day);
    if (!row)
        return {};
    // dayOfWeek is 1 for Monday, so Monday falls in column 0 under the "M" of the weekday strip.
    return cellRect(*row, day.dayOfWeek() - 1);
}

QRect AppointmentCalendar::addIconRect(const QRect& cell)
{
    const int size = std::min({kAddTapSize, cell.width(), cell.height()});
    // A square in the cell's bottom-right corner; QRect's right and bottom are inclusive, hence
    // the +1. A cell at (0, 0) sized 100x80 gives (72, 52) sized 28x28, and a cell smaller than 28
    // shrinks it.
    return QRect(cell.right() + 1 - size, cell.bottom() + 1 - size, size, size);
}

std::optional<QDate> AppointmentCalendar::dayAt(const QPoint& pos) const
{
    if (m_rows.empty() || !viewport()->rect().contains(pos))
        return std::nullopt;
    const int contentY = pos.y() + verticalScrollBar()->value();
    // Below the last row there is no day.
    if (contentY >= m_tops.back())
        return std::nullopt;
    const CalWeek* week = std::get_if<CalWeek>(&m_rows[size_t(rowAt(contentY))]);
    if (!week)
        return std::nullopt;
    const int width = viewport()->width();
    // A first guess, then corrected against columnLeft: at width 100, x 56 guesses 3 and
    // columnLeft(4) = 57 keeps 3; x 57 also guesses 3, but 57 >= columnLeft(4) moves it to 4.
    int column = std::clamp(pos.x() * 7 / std::max(1, width), 0, 6);
    // Equal columns by integer division: settle the column at its exact edges.
    while (column > 0 && pos.x() < columnLeft(column, width))
        --column;
    while (column < 6 && pos.x() >= columnLeft(column + 1, width))
        ++column;
    // Blank slots in a week hold no date, so a click there returns none.
    return week->days[size_t(column)];
}

void AppointmentCalendar::weekdayRow(QPainter& painter, const QRect& rect)
{
    static const char* const letters[] = {"M", "T", "W", "T", "F", "S", "S"};
    painter.fillRect(rect, QColor(kWeekdayBand));
    painter.setFont(cardFont(12, true));
    painter.setPen(QColor::fromRgba(kNearBlack));
    for (int c = 0; c < 7; ++c) {
        const int left = rect.left() + columnLeft(c, rect.width());
        const QRect column(left, rect.top(), rect.left() + columnLeft(c + 1, rect.width()) - left, rect.height());
        painter.drawText(column, Qt::AlignCenter, QString::fromLatin1(letters[c]));
    }
}

void AppointmentCalendar::monthHeader(QPainter& painter, const QRect& rect, const CalMonthHeader& header)
{
    // A fixed English locale, so month names do not follow the system language.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    painter.fillRect(rect, QColor(kMonthBand));
    const QFont font = monthFont();
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(kNearBlack));
    const QRect text = rect.adjusted(8, 0, -8, 0);
    // Month name and four-digit year in capitals, elided at the right when the band is too narrow.
    const QString label = locale.toString(header.month, QStringLiteral("MMMM yyyy")).toUpper();
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(label, Qt::ElideRight, text.width()));
}

void AppointmentCalendar::dayCell(QPainter& painter, const QRect& rect, const CalDayCellLook& look)
{
    painter.save();
    // Clipping keeps long titles and the add icon inside the cell; the border is drawn after
    // restore, unclipped, with its own state.
    painter.setClipRect(rect);
    if (look.background.isValid())
        painter.fillRect(rect, look.background);

    // The day of month, on today's badge.
    const QFont numberFont = cardFont(12, look.numberBold);
    const QFontMetrics numberMetrics(numberFont);
    const int numberWidth = numberMetrics.horizontalAdvance(look.number);
    // The number box is the text's width plus padding on both sides and the badge height, at the
    // cell's padded top-left; the badge fills this box.
    QRect number(rect.left() + kPadding, rect.top() + kPadding, numberWidth + 2 * kPadding, kBadgeHeight);
    if (look.badge.isValid()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.badge);
        painter.drawRoundedRect(QRectF(number), 8, 8);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    painter.setFont(numberFont);
    painter.setPen(look.numberColour);
    painter.drawText(number, Qt::AlignCenter, look.number);

    // The titles, clipped at the cell's edge, then the count of the others.
    const QFont small = cardFont(AppTextSizes::smallest);
    const QFontMetrics smallMetrics(small);
    painter.setFont(small);
    const int left = rect.left() + kPadding;
    // The first title's baseline sits 2 pixels below the number box plus the small font's ascent;
    // each next line drops one line height.
    int baseline = number.bottom() + 2 + smallMetrics.ascent();
    painter.setPen(look.textColour);
    for (const QString& title : look.titles) {
        painter.drawText(left, baseline, title);
        baseline += smallMetrics.height();
    }
    if (!look.more.isEmpty()) {
        painter.setPen(QColor(kMoreText));
        painter.drawText(left, baseline, look.more);
    }

    if (look.showsAdd) {
        const QRect tap = addIconRect(rect);
        // The 20-pixel icon is centred in the tap square, nudged one pixel right and down.
        const QRect icon(tap.center().x() - kAddIconSize / 2 + 1, tap.center().y() - kAddIconSize / 2 + 1, kAddIconSize,
                         kAddIconSize);
        addIcon().paint(&painter, icon);
    }
    painter.restore();

    // A thin border on all sides.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(kBorder), 0.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen width, so the 0.5-wide line stays inside the cell's rect.
    painter.drawRect(QRectF(rect).adjusted(0.25, 0.25, -0.25, -0.25));
    painter.restore();
}

void AppointmentCalendar::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    if (const std::optional<std::pair<int, int>> visible = visibleRows()) {
        const QDate today = todayLocal();
        const int scroll = verticalScrollBar()->value();
        const int width = viewport()->width();
        for (int i = visible->first; i <= visible->second; ++i) {
            const CalendarRow& row = m_rows[size_t(i)];
            const int top = m_tops[size_t(i)] - scroll;
            if (const auto* header = std::get_if<CalMonthHeader>(&row)) {
                monthHeader(painter, QRect(0, top, width, CalMonthHeader::kHeight), *header);
                continue;
            }
            const CalWeek& week = std::get<CalWeek>(row);
            for (int c = 0; c < 7; ++c) {
                // Blank slots are skipped and leave the base fill showing.
                if (const std::optional<QDate>& day = week.days[size_t(c)]) {
                    dayCell(painter, cellRect(i, c),
                            calendarDayCellLook(m_byDay.on(*day), *day, today, *day == m_selectedDay));
                }
            }
        }
    }
    // Drawn at its size: the scroll position wanted before now holds.
    if (m_hasSize)
        m_wantedOffset.reset();
}

bool AppointmentCalendar::viewportEvent(QEvent* event)
{
    // Leaving the viewport drops the hand cursor, which mouseMoveEvent would otherwise leave set.
    if (event->type() == QEvent::Leave)
        viewport()->unsetCursor();
    return QAbstractScrollArea::viewportEvent(event);
}

void AppointmentCalendar::mouseMoveEvent(QMouseEvent* event)
{
    const bool onDay = dayAt(event->position().toPoint()).has_value();
    if (onDay)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    QAbstractScrollArea::mouseMoveEvent(event);
}

void AppointmentCalendar::mousePressEvent(QMouseEvent* event)
{
    // Cleared on every press, so a right click or a press off any day cancels an earlier pending
    // press.
    m_pressedDay.reset();
    if (event->button() == Qt::LeftButton)
        m_pressedDay = dayAt(event->position().toPoint());
    QAbstractScrollArea::mousePressEvent(event);
}

void AppointmentCalendar::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken and cleared at once, so one press produces at most one selection.
    const std::optional<QDate> pressed = std::exchange(m_pressedDay, std::nullopt);
    const QPoint pos = event->position().toPoint();
    // A click counts only when the left button is released over the day it was pressed on;
    // anything else goes to the base class.
    if (event->button() != Qt::LeftButton || !pressed || dayAt(pos) != pressed) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QDate day = *pressed;
    // The add action needs today or a later day and the release inside that day's add square, the
    // same square dayCell drew.
    const bool onAdd = day >= todayLocal() && addIconRect(dayCellRect(day)).contains(pos);
    // Selecting may rebuild the owner, even this calendar: the add call is taken first.
    const std::function<void(const QDate&)> add = onAdd ? onAddDay : nullptr;
    if (onSelectDay)
        onSelectDay(day);
    if (add)
        add(day);
}
