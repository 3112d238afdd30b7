#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// ISO-8601 texts of date-times as the stored and saved formats carry them.

// A text with "Z" or an offset is that instant (in UTC); a text without is a local time of the app
// zone (never of the process). Accepts a date alone, "T" or a space before the time, minutes and
// seconds optional, a fraction after "." or ",". Nothing for any other text or an impossible date.
std::optional<QDateTime> parseIsoDateTime(const QString& text);

// Whether the instant lies within the years 1 to 9999 (UTC): the stored and exported texts write a year
// with four digits, so an instant outside them can be neither shown nor written faithfully. Instants read
// from outside (backups, sync) are refused beyond them.
bool withinFourDigitYears(const QDateTime& instant);

// "2025-03-01T00:00:00.000Z": the instant in UTC.
QString isoUtcText(const QDateTime& instant);
// "2025-01-06T09:00:00.000": the wall-clock time of the instant in the app zone, without a zone suffix.
QString isoLocalText(const QDateTime& instant);
