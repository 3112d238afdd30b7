#pragma once

#include <QDate>
#include <QSet>
#include <QString>

#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

// Exception days of a repeat series: local calendar dates as days since 1970-01-01, kept as a JSON
// array, ascending, without repeats ("[]" or an empty text for none).

class ExceptionDaysError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "[19723,19730]": ascending, compact.
QString encodeExceptions(const std::set<qint64>& days);
// An empty text gives none; otherwise a JSON array of numbers, each truncated to an integer.
// Throws ExceptionDaysError for anything else.
std::set<qint64> decodeExceptions(const QString& text);
// The same, but a text that cannot be read counts as no days (for generating occurrences, where a bad
// text must not hide a series).
QSet<qint64> decodeExceptionDaysOrNone(const QString& text);

// " (except today, Fri March 14)": the exception days of the text from fromDay on (all when none is
// given), written by formatFriendlyDateTimeDay; at most `limit` of them named, then " and N more".
// "" for no days; "Bad Json" when the text cannot be read.
QString exceptionDaysText(const QString& exceptionsJson, std::optional<qint64> fromDay = std::nullopt,
                          std::optional<int> limit = std::nullopt);
