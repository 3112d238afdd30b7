#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// Local wall-clock time in the app zone, and the one way to turn a local date and time into an instant.

// The instant of a local date and time in the app zone. A time inside a daylight-saving gap moves
// forward by the gap; a repeated hour gives the earlier instant; a date the zone skipped entirely gives
// its first existing instant. The result is in the app zone.
QDateTime localDateTime(const QDate& date, const QTime& time);
// The same for an explicit zone (series keep their own zone name).
QDateTime localDateTimeIn(const QTimeZone& zone, const QDate& date, const QTime& time);
// Start of the local day.
QDateTime localMidnight(const QDate& date);

// An instant shown in the app zone.
QDateTime toLocal(const QDateTime& instant);
QDate localDateOf(const QDateTime& instant);
// The same for milliseconds since 1970, without building a date-time in the zone (for long lists).
QDate localDateOfMSecs(qint64 msecsSinceEpoch);
QDateTime nowLocal();
QDate todayLocal();

// Stored instants are whole UTC seconds.
QDateTime fromEpochSecs(qint64 secs);

// Days since 1970-01-01 of a local calendar date, and back.
qint64 epochDayFromLocalDate(const QDate& date);
QDate localDateFromEpochDay(qint64 day);
