#pragma once

#include <QDateTime>

#include <optional>

// When work on an item should start: its deadline (local 2100-01-01 00:00 when it has none; 23:59:59
// local time on the deadline's date for an all-day item) minus its time to complete. In the app zone.
//
// Stored values reach this arithmetic unchecked (from sync, backups, older versions). In range are the
// instants within about 146 million years of 1970, where adding seconds, days or a zone offset never
// overflows. A deadline out of range counts as no deadline, and a time to complete whose start would be
// out of range counts as none; only for showing and ordering items: the row itself is kept as it is.
QDateTime computeDateTimeToStart(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs,
                                 bool isAllDay = false);
// The same start as milliseconds since 1970.
qint64 computeStartMSecs(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs, bool isAllDay);
// Whole seconds from now until that start; negative once it has passed.
qint64 computeSecsToStart(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs, bool isAllDay);
// The same against a given "now", for callers that rank many entries against one instant.
qint64 computeSecsToStartAt(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs, bool isAllDay,
                            qint64 nowSecs);

// The deadline as the start-time arithmetic takes it: nothing when there is none or it is out of range.
std::optional<QDateTime> usableDeadline(const std::optional<QDateTime>& deadline);
// The time to complete as the start-time arithmetic takes it: 0 when the start would be out of range.
qint64 usableTimeToComplete(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs, bool isAllDay);
