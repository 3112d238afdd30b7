// The list view's calendar layout: a to-do list under the filter "appointment" shows a month calendar of
// its appointments (55 parts of the height), the selected day's header, and that day's appointments below
// (45 parts), with the undated ones under "No date".

#include "screens/tasks_list_screen.h"

#include "database/watch.h"
#include "domain/friendly_text.h"
#include "domain/local_time.h"
#include "presentation/calendar_layout.h"
#include "widgets/appointment_calendar.h"
#include "widgets/day_header.h"
#include "widgets/kit/virtual_list.h"

#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kCalendarStretch = 55;
constexpr int kDayListStretch = 45;

constexpr ItemKind::Value kAppointment = ItemKind::Appointment;
// The to-do filter that shows the calendar.
const QString kAppointmentFilter = QStringLiteral("appointment");

// "Today - Tue March 10", "Fri March 20".
QString calendarDayLabel(const QDate& day)
{
    QString label = formatFriendlyDateTimeDay(localMidnight(day), true);
    if (!label.isEmpty())
        label[0] = label.at(0).toUpper();
    return label;
}

} // namespace

void TaskListView::setUpCalendar(QVBoxLayout* content)
{
    m_calendarDay = todayLocal();
    m_calendar = new AppointmentCalendar;
    m_calendar->onSelectDay = [this](const QDate& day) { onCalSelectDay(day); };
    m_calendar->onAddDay = [this](const QDate& day) {
        if (onAddForDay)
            onAddForDay(day, kAppointment);
    };
    m_calendarDayHeader = new DayHeaderRow;
    m_calendarDayHeader->setObjectName(QStringLiteral("calendarDayHeader"));
    m_calendarDayHeader->setFixedHeight(DayHeaderRow::kHeight);
    connect(m_calendarDayHeader, &DayHeaderRow::addRequested, this, [this](const QDate& day) {
        if (onAddForDay)
            onAddForDay(day, kAppointment);
    });
    m_calendarNothing = new QLabel(QStringLiteral("Nothing on this day"));
    m_calendarNothing->setObjectName(QStringLiteral("calendarNothingText"));
    m_calendarNothing->setContentsMargins(16, 12, 16, 4);
    QPalette hint = m_calendarNothing->palette();
    hint.setColor(QPalette::WindowText, hint.color(QPalette::PlaceholderText));
    m_calendarNothing->setPalette(hint);

    // Between the list's header row and the body, whose stack holds the day list. The day's text stands
    // with the body, so that the calendar keeps its height from day to day.
    const int body = content->indexOf(m_body);
    content->removeWidget(m_body);
    auto* bodyArea = new QWidget;
    bodyArea->setObjectName(QStringLiteral("listBodyArea"));
    auto* bodyLayout = new QVBoxLayout(bodyArea);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(m_calendarNothing);
    bodyLayout->addWidget(m_body, 1);
    content->insertWidget(body, m_calendar, kCalendarStretch);
    content->insertWidget(body + 1, m_calendarDayHeader);
    content->insertWidget(body + 2, bodyArea, kDayListStretch);
    showCalendarParts(false);
}

void TaskListView::showCalendarParts(bool shown)
{
    m_calendar->setVisible(shown);
    m_calendarDayHeader->setVisible(shown);
    if (!shown)
        m_calendarNothing->setVisible(false);
}

int TaskListView::assembleRows(const TaskList& list)
{
    if (!showsCalendar(list.type, m_filter)) {
        showCalendarParts(false);
        m_rows = buildListRows(list, m_generated, m_seriesWatch->rows(), m_tasksWatch->sharedRows());
        return m_rows.entryCount;
    }
    CalendarLayout layout = buildCalendarLayout(list, m_seriesWatch->rows(), m_tasksWatch->sharedRows());
    m_rows = calendarDayRows(layout, m_calendarDay);
    if (layout.entryCount == 0) {
        showCalendarParts(false);
        return 0;
    }
    m_calendarDayHeader->bind(DayHeader{calendarDayLabel(m_calendarDay), localMidnight(m_calendarDay)});
    m_calendarNothing->setVisible(layout.byDay.on(m_calendarDay).empty());
    m_calendar->setContent(std::move(layout.rows), std::move(layout.byDay), m_calendarDay);
    showCalendarParts(true);
    onCalendarBuilt(m_calendar->rows());
    return layout.entryCount;
}

void TaskListView::onCalSelectDay(const QDate& day)
{
    if (day != m_calendarDay) {
        m_calendarDay = day;
        // The day list is another list: it starts at its top.
        m_scrollToTop = true;
    }
    rebuild();
}

void TaskListView::onCalendarBuilt(const std::vector<CalendarRow>& rows)
{
    if (!m_calendarNeedsScroll)
        return;
    m_calendarNeedsScroll = false;
    const std::optional<int> row = calendarRowOfDay(rows, m_calendarDay);
    if (!row)
        return;
    const int offset = calendarOffsetOfRow(rows, *row);
    // After the frame; the calendar applies it once it has its size, and clamps it to its range.
    QTimer::singleShot(0, this, [this, offset] {
        if (!m_calendar->isHidden())
            m_calendar->jumpTo(offset);
    });
}

void TaskListView::keepPlaceOnFilterChange(const QString& from, const QString& to, bool listChanged)
{
    if (from == kAppointmentFilter) {
        m_place.leaveCalendar(m_calendarDay, todayLocal());
    } else if (!listChanged && m_rows.layout == ListLayout::DayGrouped && m_body->currentWidget() == m_list) {
        const VirtualList::Range range = m_list->visibleRange();
        m_place.rememberTopDay(m_rows.rows, range.first, m_list->verticalScrollBar()->value() > 0);
    }
    if (to == kAppointmentFilter) {
        m_calendarDay = m_place.enterCalendar(todayLocal());
        m_calendarNeedsScroll = true;
    }
}
