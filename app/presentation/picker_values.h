#pragma once

#include "domain/duration.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

// The values the item pickers work with, and how they turn into the stored values and back.

// ---- Date and time ----

// What the date-time picker hands back: a local date and wall-clock time (seconds 0) and the all-day
// flag. Kept as date and time, not as an instant: a time inside a daylight-saving gap is no instant yet.
struct DateTimePick {
    QDate date;
    QTime time;
    bool isAllDay = false;
    bool operator==(const DateTimePick&) const = default;
};

// The working values of the date-time picker while it is open. The day always fits the working month.
class DateTimeSpinnerModel {
public:
    // The years offered run from the earlier of initialDate's year and firstYear to lastYear (and to
    // initialDate's year when that is later, so the value is always shown).
    DateTimeSpinnerModel(const QDate& initialDate, const QTime& initialTime, bool isAllDay, int firstYear,
                         int lastYear);

    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    bool isAllDay() const { return m_allDay; }
    QDate date() const { return QDate(m_year, m_month, m_day); }
    QList<int> years() const { return m_years; }
    int daysInMonth() const;

    void setYear(int year);
    void setMonth(int month);
    void setDay(int day);
    void setDate(const QDate& date);
    void setHour(int hour) { m_hour = hour; }
    void setMinute(int minute) { m_minute = minute; }
    // Ticking saves the hour and minute and sets both to 0; unticking restores what was saved, if anything.
    void setAllDay(bool allDay);

    // Greyed entries are exactly the dates before today, whatever range the years cover.
    bool isMonthSelectable(int month, const QDate& today) const;
    bool isDaySelectable(int day, const QDate& today) const;

    DateTimePick pick() const;

private:
    void clampDay();

    int m_year;
    int m_month;
    int m_day;
    int m_hour;
    int m_minute;
    bool m_allDay;
    std::optional<QTime> m_savedTime;
    QList<int> m_years;
};

// The minute lists offer 0, 5, ... 55: the nearest of them, never 60.
int spinnerMinute(int minute);
// Today and the six days after it, and their chip labels: "Today", "Tomorrow", then "Wed" and so on.
QList<QDate> quickDays(const QDate& today);
QString quickDayLabel(const QDate& date, const QDate& today);
// "Tue 14".
QString spinnerDayLabel(const QDate& date);
// "Jan" .. "Dec"; "Mon" .. "Sun".
QString shortMonthName(int month);
QString shortWeekdayName(int weekday);

// The local time a pick stands for, as an instant in the app zone: the local midnight at the start of
// the picked day for an all-day pick, otherwise the picked wall-clock time (a time in a gap moves
// forward by the gap, a repeated hour takes its earlier instant).
QDateTime pickedLocalDateTime(const DateTimePick& pick);

// ---- Time to complete ----

// A duration split as the picker shows it, a month counted as 30 days. Seconds are dropped.
struct DurationParts {
    qint64 months = 0;
    int days = 0;
    int hours = 0;
    int minutes = 0;
    bool operator==(const DurationParts&) const = default;
};

DurationParts splitDuration(qint64 seconds);
qint64 joinDuration(const DurationParts& parts);

// ---- Alarms ----

struct AlarmChoice {
    QString label;
    OptionalDuration offset; // nothing for "None"
};

// The choices offered for an all-day item and for a timed one, in the order shown.
const QList<AlarmChoice>& alarmChoices(bool isAllDay);

// The ticked offsets of the alarm picker.
class AlarmSelection {
public:
    // Starts with a copy of offsets when every one is among the choices offered, otherwise empty.
    AlarmSelection(const QList<OptionalDuration>& offsets, bool isAllDay);

    bool isTicked(const OptionalDuration& offset) const { return m_selected.contains(offset); }
    // "None" ticked clears every alarm; an alarm ticked clears "None" and is appended.
    void setTicked(const OptionalDuration& offset, bool ticked);
    QList<OptionalDuration> selected() const { return m_selected; }

private:
    QList<OptionalDuration> m_selected;
};
