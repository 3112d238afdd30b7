#pragma once

#include "presentation/calendar_rows.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QDate>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// What one day cell of the calendar shows, worked out without a window.
struct CalDayCellLook {
    QString number; // the day of month
    QColor numberColour;
    bool numberBold = false;
    QColor badge; // today's badge behind the number; invalid: none
    QColor background; // invalid: none
    QColor textColour; // of the titles
    QStringList titles; // the first two appointments' titles, "(Untitled appointment)" for an empty one
    QString more; // "+3" for the others; "" when there are none
    bool showsAdd = false; // today and later days offer to add an appointment
};

CalDayCellLook calendarDayCellLook(const std::vector<Occurrence>& appointments, const QDate& day, const QDate& today,
                                   bool selected);

// A month-by-month calendar of appointments: the weekday row above a scrolling column of month headers and
// week rows. It keeps nothing of its own between contents; the owner gives it the rows, the appointments
// and the selected day, and hears of taps. One painted area draws only the visible rows, at their fixed
// heights, and hit-tests the taps itself.
class AppointmentCalendar : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kWeekdayRowHeight = 24;

    explicit AppointmentCalendar(QWidget* parent = nullptr);

    // The scroll position stays (clamped to the new length).
    void setContent(std::vector<CalendarRow> rows, AppointmentsByDay byDay, const QDate& selectedDay);
    const std::vector<CalendarRow>& rows() const { return m_rows; }
    const QDate& selectedDay() const { return m_selectedDay; }

    // A tap on a day selects it; a tap on its add icon selects it, then asks to add on it.
    std::function<void(const QDate& day)> onSelectDay;
    std::function<void(const QDate& day)> onAddDay;

    // Scrolls so that the offset is at the top, clamped to the scroll range. The range is known only once
    // the calendar has its size: until it has drawn itself at that size, every resize scrolls there again.
    void jumpTo(int offset);

    // In the coordinates of viewport(): a day's cell (empty when no row holds the day) and its add icon.
    QRect dayCellRect(const QDate& day) const;
    static QRect addIconRect(const QRect& cell);
    // The rows that show at least one pixel; none before the calendar has rows and a size.
    std::optional<std::pair<int, int>> visibleRows() const;

    // The drawing parts.
    static void weekdayRow(QPainter& painter, const QRect& rect);
    static void monthHeader(QPainter& painter, const QRect& rect, const CalMonthHeader& header);
    static void dayCell(QPainter& painter, const QRect& rect, const CalDayCellLook& look);

    QSize sizeHint() const override { return {490, 360}; }
    QSize minimumSizeHint() const override { return {210, kWeekdayRowHeight + CalWeek::kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    class WeekdayRow;

    void updateScrollRange();
    void applyWantedOffset();
    int rowAt(int contentY) const;
    // Column c of seven equal columns across the width.
    static int columnLeft(int column, int width);
    std::optional<QDate> dayAt(const QPoint& viewportPos) const;
    QRect cellRect(int row, int column) const;

    std::vector<CalendarRow> m_rows;
    std::vector<int> m_tops; // m_tops[i]: top of row i; the last one: the total height
    AppointmentsByDay m_byDay;
    QDate m_selectedDay;
    std::optional<int> m_wantedOffset;
    bool m_hasSize = false;
    std::optional<QDate> m_pressedDay;
    WeekdayRow* m_weekdayRow;
};
