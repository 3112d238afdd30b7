#pragma once

#include <QDateTime>

#include <optional>

// When work on an item should start: its deadline (local 2100-01-01 00:00 when it has none; 23:59:59
// local time on the deadline's date for an all-day item) minus its time to complete. In the app zone.
QDateTime computeDateTimeToStart(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs,
                                 bool isAllDay = false);
// Whole seconds from now until that start; negative once it has passed.
qint64 computeSecsToStart(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs, bool isAllDay);
// The same against a given "now", for callers that rank many entries against one instant.
qint64 computeSecsToStartAt(const std::optional<QDateTime>& deadline, qint64 timeToCompleteSecs, bool isAllDay,
                            qint64 nowSecs);
