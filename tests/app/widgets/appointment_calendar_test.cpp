/*
 * Tests the appointment calendar in three parts: `calendarDayCellLook`, which decides what a day
 * cell shows from its appointments and its date relative to today and the selection; the
 * `AppointmentCalendar` widget's taps, scrolling and drawing over rows built from 40 days before
 * today to a year after; and the pixel size of titles drawn by `dayCell`. The cell table uses a
 * fixed today, while the widget tests use the real local date. Callbacks passed to the widget are
 * logged as strings so that a test can compare their whole order at once.
 */
#include "widgets/appointment_calendar.h"

#include "domain/local_time.h"
#include "widgets/card_content.h"
#include "widgets/kit/app_theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The id joins title and deadline so that appointments in one test stay distinct. The deadline is
// stored in UTC, while tests build it from local time.
Occurrence appointment(const QString& title, const QDateTime& deadline)
{
    Occurrence o;
    o.id = title + deadline.toString(Qt::ISODate);
    o.editValues().type = QStringLiteral("appointment");
    o.editValues().title = title;
    o.deadlineUtc = deadline.toUTC();
    return o;
}

// ---- what a day cell shows

struct CellCase {
    const char* name;
    int dayFromToday;
    std::vector<QString> titles = {}; // of the day's appointments, earliest first
    // Expected values follow: unset fields mean no badge, no background, no titles, no "+n" text
    // and no add icon.
    bool selected = false;
    // Expected:
    QRgb numberColour;
    bool badge = false;
    std::optional<QRgb> background = std::nullopt;
    QStringList shownTitles = {};
    QString more = {};
    bool showsAdd = false;

    // Makes gtest print a failing case by its name instead of as raw bytes.
    friend void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }
};

class DayCellLook : public ::testing::TestWithParam<CellCase> {};

TEST_P(DayCellLook, FollowsTheDayAndItsAppointments)
{
    const CellCase& c = GetParam();
    const QDate today(2026, 3, 10);
    const QDate day = today.addDays(c.dayFromToday);
    std::vector<Occurrence> appointments;
    for (size_t i = 0; i < c.titles.size(); ++i)
        appointments.push_back(appointment(c.titles[i], localDateTime(day, QTime(9 + int(i), 0))));
    const CalDayCellLook look = calendarDayCellLook(appointments, day, today, c.selected);
    EXPECT_EQ(look.number, QString::number(day.day()));
    EXPECT_EQ(look.numberColour.rgba(), c.numberColour);
    EXPECT_EQ(look.badge.isValid(), c.badge);
    if (c.badge) {
        EXPECT_EQ(look.badge.rgba(), CardColors::red);
    }
    // A bold number goes with the badge: only today is both badged and bold.
    EXPECT_EQ(look.numberBold, c.badge);
    EXPECT_EQ(look.background.isValid() ? std::optional<QRgb>(look.background.rgba()) : std::nullopt, c.background);
    EXPECT_EQ(look.titles, c.shownTitles);
    EXPECT_EQ(look.more, c.more);
    EXPECT_EQ(look.showsAdd, c.showsAdd);
}

// Not fully opaque, so comparisons use the full ARGB value, alpha included.
constexpr QRgb kNearBlack = 0xDD000000;
constexpr QRgb kGrey = 0xFF9E9E9E;

// Cells show at most two titles, plus "+n" for the rest. An empty title is shown as "(Untitled
// appointment)". Only today and later days offer the add icon, and a selected past day takes the
// selection colour instead of the past background.
INSTANTIATE_TEST_SUITE_P(
    Cells, DayCellLook,
    ::testing::Values(
        CellCase{.name = "Today", .dayFromToday = 0, .numberColour = 0xFFFFFFFF, .badge = true, .showsAdd = true},
        CellCase{.name = "Yesterday",
                 .dayFromToday = -1,
                 .titles = {"Gym"},
                 .numberColour = kGrey,
                 .background = 0xFFF5F5F5,
                 .shownTitles = {"Gym"}},
        CellCase{.name = "Tomorrow", .dayFromToday = 1, .numberColour = kNearBlack, .showsAdd = true},
        CellCase{.name = "ThreeAppointments",
                 .dayFromToday = 2,
                 .titles = {"Dentist", "Lunch", "Call"},
                 .numberColour = kNearBlack,
                 .shownTitles = {"Dentist", "Lunch"},
                 .more = "+1",
                 .showsAdd = true},
        CellCase{.name = "Untitled",
                 .dayFromToday = 3,
                 .titles = {"", "Walk"},
                 .numberColour = kNearBlack,
                 .shownTitles = {"(Untitled appointment)", "Walk"},
                 .showsAdd = true},
        CellCase{.name = "SelectedPastDay",
                 .dayFromToday = -3,
                 .selected = true,
                 .numberColour = kGrey,
                 .background = AppColors::primaryContainer}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the widget: taps, scrolling and drawing

class AppointmentCalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Uses the real local date, so rows and offsets move with the day the test runs.
        today = todayLocal();
        calendar = std::make_unique<AppointmentCalendar>();
        calendar->resize(490, 400);
        calendar->onSelectDay = [this](const QDate& day) { calls.push_back("select " + day.toString(Qt::ISODate)); };
        calendar->onAddDay = [this](const QDate& day) { calls.push_back("add " + day.toString(Qt::ISODate)); };
        rows = buildCalendarRows(today.addDays(-40), today.addDays(365));
        std::vector<Occurrence> entries = {appointment(QStringLiteral("Dentist"), localDateTime(today, QTime(23, 0)))};
        // Tomorrow is passed as the third argument. The drawing test expects tomorrow's cell in
        // the selection colour.
        calendar->setContent(rows, appointmentsByDay(entries), today.addDays(1));
    }

    void showCalendar()
    {
        calendar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar.get()));
    }
    void scrollToDay(const QDate& day)
    {
        // Dereferences the row lookup, so the day must fall inside the built rows, from 40 days
        // back to a year ahead.
        calendar->verticalScrollBar()->setValue(calendarOffsetOfRow(rows, *calendarRowOfDay(rows, day)));
    }
    void tap(const QPoint& pos) { QTest::mouseClick(calendar->viewport(), Qt::LeftButton, {}, pos); }

    QDate today;
    std::vector<CalendarRow> rows;
    std::unique_ptr<AppointmentCalendar> calendar;
    std::vector<QString> calls;
};

TEST_F(AppointmentCalendarTest, ATapSelectsItsDayAndTheAddIconThenAddsFromTodayOn)
{
    showCalendar();
    const QDate yesterday = today.addDays(-1);
    const QDate tomorrow = today.addDays(1);
    scrollToDay(yesterday);
    for (const QDate& day : {yesterday, tomorrow})
        ASSERT_TRUE(calendar->viewport()->rect().contains(calendar->dayCellRect(day))) << "shown whole";

    // Tapping a cell's body selects the day. Tapping its add icon selects the day and then adds to
    // it, which is why tomorrow's select appears twice.
    tap(calendar->dayCellRect(tomorrow).topLeft() + QPoint(20, 30));
    tap(AppointmentCalendar::addIconRect(calendar->dayCellRect(tomorrow)).center());
    tap(AppointmentCalendar::addIconRect(calendar->dayCellRect(yesterday)).center());
    const QString t = tomorrow.toString(Qt::ISODate);
    EXPECT_EQ(calls, (std::vector<QString>{"select " + t, "select " + t, "add " + t,
                                           "select " + yesterday.toString(Qt::ISODate)}))
        << "a past day has no add icon: its corner only selects";

    // A press on one day released on another is no tap.
    calls.clear();
    // Press and release fall in different cells, so neither selects nor adds.
    QTest::mousePress(calendar->viewport(), Qt::LeftButton, {}, calendar->dayCellRect(yesterday).center());
    QTest::mouseRelease(calendar->viewport(), Qt::LeftButton, {}, calendar->dayCellRect(tomorrow).center());
    EXPECT_TRUE(calls.empty());
}

TEST_F(AppointmentCalendarTest, AnOffsetGivenBeforeTheCalendarHasItsSizeHoldsOnceShown)
{
    const int offset = calendarOffsetOfRow(rows, *calendarRowOfDay(rows, today.addDays(60)));
    calendar->jumpTo(offset);
    // Before the widget is shown it has no size and so no scroll range. The offset is kept and
    // applied once the widget is shown.
    EXPECT_EQ(calendar->verticalScrollBar()->value(), 0) << "no size, no range yet";
    showCalendar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->verticalScrollBar()->value() == offset; }, 5000));

    // Beyond the end: clamped to the range.
    calendar->jumpTo(1000000);
    EXPECT_EQ(calendar->verticalScrollBar()->value(), calendar->verticalScrollBar()->maximum());
    EXPECT_EQ(calendar->visibleRows()->second, int(rows.size()) - 1);
}

TEST_F(AppointmentCalendarTest, DrawsTodaysBadgeThePastGroundAndTheSelection)
{
    showCalendar();
    const QDate lastWeek = today.addDays(-7);
    scrollToDay(lastWeek);
    EXPECT_EQ(calendar->visibleRows()->first, *calendarRowOfDay(rows, lastWeek));
    const QImage image = calendar->viewport()->grab().toImage();
    const auto colourAt = [&](const QRect& cell, const QPoint& at) {
        EXPECT_TRUE(calendar->viewport()->rect().contains(cell));
        // The alpha bits are set to compare against opaque colour constants whatever alpha the
        // grabbed image holds.
        return image.pixel(cell.topLeft() + at) | 0xFF000000u;
    };
    // Inside the badge, left of the number; the empty lower left of a cell.
    EXPECT_EQ(colourAt(calendar->dayCellRect(today), QPoint(6, 12)), CardColors::red);
    EXPECT_EQ(colourAt(calendar->dayCellRect(lastWeek), QPoint(6, 60)), 0xFFF5F5F5u);
    EXPECT_EQ(colourAt(calendar->dayCellRect(today.addDays(1)), QPoint(6, 60)), AppColors::primaryContainer);
}

// The rows of an image that hold dark ink between x 6 and 60, from row `from` on.
int inkRows(const QImage& image, int from)
{
    int rows = 0;
    for (int y = from; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 6; x < 60 && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        rows += ink ? 1 : 0;
    }
    return rows;
}

TEST(AppointmentCalendarCell, TitlesAreWrittenNoSmallerThanTheAppsSmallestText)
{
    CalDayCellLook look;
    look.number = QStringLiteral("9");
    look.numberColour = QColor(Qt::black);
    look.textColour = QColor(Qt::black);
    look.titles = QStringList{QStringLiteral("HHHH")};
    // One cell of a calendar week's height, drawn on white with black text so ink is easy to
    // count.
    QImage cell(100, CalWeek::kHeight, QImage::Format_RGB32);
    cell.fill(Qt::white);
    {
        QPainter painter(&cell);
        AppointmentCalendar::dayCell(painter, cell.rect(), look);
    }
    // The same letters at the smallest size the app writes.
    QImage smallest(100, 40, QImage::Format_RGB32);
    smallest.fill(Qt::white);
    {
        QPainter painter(&smallest);
        QFont font = QApplication::font();
        font.setPixelSize(AppTextSizes::smallest);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(6, 30, QStringLiteral("HHHH"));
    }
    // Below the day's number, which takes the cell's top 22 pixels.
    EXPECT_GE(inkRows(cell, 24), inkRows(smallest, 0));
}

} // namespace
