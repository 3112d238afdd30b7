/*
 * Supplies the values the item pickers edit, and converts them to the stored values and back. The
 * date-time spinner model holds the working date and time, and keeps the day inside the working
 * month. It also keeps the time aside across all-day toggles and greys out past dates. The free
 * functions round minutes, label days and months in US English, and turn a pick into a local
 * instant. Durations are split and joined using 30-day months. Alarm choices come as two fixed
 * lists, and AlarmSelection keeps "None" exclusive of real alarms.
 */
#include "presentation/picker_values.h"

#include "domain/local_time.h"

#include <QLocale>

namespace {

const QLocale& usLocale()
{
    // A fixed English/US locale, so the names do not follow the device's language; built once and
    // reused.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

constexpr qint64 kMinute = 60;
constexpr qint64 kDayMinutes = 1440;
// A month of 30 days in seconds: 30 × 1440 × 60 = 2,592,000.
constexpr qint64 kMonthSeconds = 30 * kDayMinutes * kMinute;

} // namespace

// ---- Date and time ----

DateTimeSpinnerModel::DateTimeSpinnerModel(const QDate& initialDate, const QTime& initialTime, bool isAllDay,
                                           int firstYear, int lastYear)
    : m_year(initialDate.year())
    , m_month(initialDate.month())
    , m_day(initialDate.day())
    , m_hour(initialTime.hour())
    , m_minute(spinnerMinute(initialTime.minute()))
    , m_allDay(isAllDay)
{
    // The range is widened to include the initial year: initial year 2019 with firstYear 2024 and
    // lastYear 2030 offers 2019 to 2030.
    const int from = std::min(initialDate.year(), firstYear);
    const int to = std::max(initialDate.year(), lastYear);
    for (int y = from; y <= to; ++y)
        m_years.append(y);
}

int DateTimeSpinnerModel::daysInMonth() const
{
    // Day 1 is used so the date is valid whatever m_day holds; for example February 2024 gives 29.
    return QDate(m_year, m_month, 1).daysInMonth();
}

void DateTimeSpinnerModel::clampDay()
{
    // Only lowers the day: moving from March 31 to February of a non-leap year leaves 28, and
    // setDay(31) in April leaves 30.
    m_day = std::min(m_day, daysInMonth());
}

void DateTimeSpinnerModel::setYear(int year)
{
    m_year = year;
    clampDay();
}

void DateTimeSpinnerModel::setMonth(int month)
{
    m_month = month;
    clampDay();
}

void DateTimeSpinnerModel::setDay(int day)
{
    m_day = day;
    clampDay();
}

void DateTimeSpinnerModel::setDate(const QDate& date)
{
    // Not clamped: the day of a valid QDate already fits its month.
    m_year = date.year();
    m_month = date.month();
    m_day = date.day();
}

void DateTimeSpinnerModel::setAllDay(bool allDay)
{
    // Returning early keeps a repeated tick from overwriting the saved time with 00:00.
    if (allDay == m_allDay)
        return;
    m_allDay = allDay;
    if (allDay) {
        // Saved before zeroing, so unticking restores it. Starting all day leaves nothing saved,
        // and unticking then keeps 00:00.
        m_savedTime = QTime(m_hour, m_minute);
        m_hour = 0;
        m_minute = 0;
    } else if (m_savedTime) {
        m_hour = m_savedTime->hour();
        m_minute = m_savedTime->minute();
    }
}

bool DateTimeSpinnerModel::isMonthSelectable(int month, const QDate& today) const
{
    // In another year the month is selectable only if that year is later; in this year it must not
    // be before the current month.
    if (m_year != today.year())
        return m_year > today.year();
    return month >= today.month();
}

bool DateTimeSpinnerModel::isDaySelectable(int day, const QDate& today) const
{
    // The day must fit the working month for this QDate to be valid.
    return QDate(m_year, m_month, day) >= today;
}

DateTimePick DateTimeSpinnerModel::pick() const
{
    return {date(), QTime(m_hour, m_minute), m_allDay};
}

int spinnerMinute(int minute)
{
    // Adding 2 before truncating rounds to the nearest multiple of 5: 7 gives 5, 8 gives 10.
    // Minutes 58 and 59 would round to 60 and are held at 55 instead of rolling into the next
    // hour.
    return std::min(55, (minute + 2) / 5 * 5);
}

QList<QDate> quickDays(const QDate& today)
{
    QList<QDate> days;
    for (int i = 0; i < 7; ++i)
        days.append(today.addDays(i));
    return days;
}

QString quickDayLabel(const QDate& date, const QDate& today)
{
    if (date == today)
        return QStringLiteral("Today");
    if (date == today.addDays(1))
        return QStringLiteral("Tomorrow");
    return shortWeekdayName(date.dayOfWeek());
}

QString spinnerDayLabel(const QDate& date)
{
    if (!date.isValid())
        return QString::number(date.day());
    return shortWeekdayName(date.dayOfWeek()) + QLatin1Char(' ') + QString::number(date.day());
}

QString shortMonthName(int month)
{
    return usLocale().monthName(month, QLocale::ShortFormat);
}

QString shortWeekdayName(int weekday)
{
    return usLocale().dayName(weekday, QLocale::ShortFormat);
}

QDateTime pickedLocalDateTime(const DateTimePick& pick)
{
    // An all-day pick ignores its time entirely.
    return pick.isAllDay ? localMidnight(pick.date) : localDateTime(pick.date, pick.time);
}

// ---- Time to complete ----

DurationParts splitDuration(qint64 seconds)
{
    DurationParts parts;
    // Zero or negative durations give all-zero parts.
    if (seconds <= 0)
        return parts;
    parts.months = seconds / kMonthSeconds;
    // Example: 100,000 s is 0 months and 1666 minutes, the 40 seconds being dropped. That makes 1
    // day and 226 minutes, so 3 h 46 min. Joining those parts back gives 99,960 s.
    qint64 minutes = (seconds % kMonthSeconds) / kMinute;
    parts.days = int(minutes / kDayMinutes);
    minutes %= kDayMinutes;
    parts.hours = int(minutes / 60);
    parts.minutes = int(minutes % 60);
    return parts;
}

qint64 joinDuration(const DurationParts& parts)
{
    // Months are a qint64, so months × 30 is computed in 64 bits before the other parts are added.
    return ((parts.months * 30 + parts.days) * kDayMinutes + qint64(parts.hours) * 60 + parts.minutes) * kMinute;
}

// ---- Alarms ----

const QList<AlarmChoice>& alarmChoices(bool isAllDay)
{
    // Offsets are in seconds before the start of the item's day. Positive means earlier: 54000 is
    // 15 h before midnight, 9am the day before. Negative means later: -28800 is 8 h after
    // midnight, 8am on the day. This list has no "None" entry.
    static const QList<AlarmChoice> allDay{
        {QStringLiteral("9am the previous day"), Duration(54000)},
        {QStringLiteral("Mid-day the previous day"), Duration(43200)},
        {QStringLiteral("3pm the previous day"), Duration(32400)},
        {QStringLiteral("6pm the day before"), Duration(21600)},
        {QStringLiteral("8am on the day"), Duration(-28800)},
        {QStringLiteral("9am on the day"), Duration(-32400)},
        {QStringLiteral("Mid day on the day"), Duration(-43200)},
    };
    static const QList<AlarmChoice> timed{
        {QStringLiteral("None"), std::nullopt},
        {QStringLiteral("At due time"), Duration(0)},
        {QStringLiteral("5 minutes before"), Duration(300)},
        {QStringLiteral("15 minutes before"), Duration(900)},
        {QStringLiteral("30 minutes before"), Duration(1800)},
        {QStringLiteral("1 hour before"), Duration(3600)},
    };
    return isAllDay ? allDay : timed;
}

AlarmSelection::AlarmSelection(const QList<OptionalDuration>& offsets, bool isAllDay)
{
    const QList<AlarmChoice>& choices = alarmChoices(isAllDay);
    for (const OptionalDuration& offset : offsets) {
        // Compared as optionals, so a stored "None" matches the timed list's None entry. One
        // offset that is not offered, such as a timed offset on an all-day item, drops the whole
        // selection instead of keeping part of it.
        const bool offered = std::any_of(choices.begin(), choices.end(),
                                         [&](const AlarmChoice& choice) { return choice.offset == offset; });
        if (!offered)
            return;
    }
    m_selected = offsets;
}

void AlarmSelection::setTicked(const OptionalDuration& offset, bool ticked)
{
    if (!offset) {
        // Ticking "None" replaces every alarm with "None" alone.
        if (ticked)
            m_selected = {std::nullopt};
        else
            m_selected.removeAll(std::nullopt);
        return;
    }
    // Any real alarm toggled clears "None" first.
    m_selected.removeAll(std::nullopt);
    // Appended only when absent, so ticked offsets stay in tick order without duplicates; the else
    // branch removes the offset.
    if (ticked && !m_selected.contains(offset))
        m_selected.append(offset);
    else
        m_selected.removeAll(offset);
}
