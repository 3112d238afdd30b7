#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>

// A rule that cannot be read: a value of the wrong JSON type, a date text that does not parse, or a
// text that is not a JSON object.
class RecurrenceRuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replacements for RecurrenceRule::copyWith; a missing value keeps the old field.
struct RecurrenceRuleChanges {
    std::optional<QDateTime> anchorLocal = std::nullopt;
    std::optional<int> day = std::nullopt;
    std::optional<bool> isAllDay = std::nullopt;
    std::optional<int> month = std::nullopt;
    std::optional<QString> pattern = std::nullopt;
    std::optional<int> week = std::nullopt;
    std::optional<int> weekday = std::nullopt;
};

// How often a series' items come back and when the series ends. All arithmetic is on the wall-clock
// time of the app zone: an occurrence is the anchor's hour and minute on some local date, turned into
// an instant by the one local-time helper.
struct RecurrenceRule {
    QString frequency; // "daily", "weekly", "monthly", "annual"
    std::optional<QString> pattern; // monthly: "dayOfMonth" (default) or "nthWeekday"
    std::optional<int> week; // nth weekday: 1..5
    std::optional<int> weekday; // 1 = Monday .. 7 = Sunday
    std::optional<int> day; // day of month
    std::optional<int> month; // 1..12
    QString duration; // "once", "count", "until", "forever" (lower case); read only by the text
    std::optional<qint64> count; // periods from the anchor, at least 1
    std::optional<QDateTime> until; // UTC instant; an occurrence exactly at it is kept
    std::optional<QDateTime> anchorLocal; // in the app zone
    std::optional<bool> isAllDay;

    // The recurrence rule JSON object (keys in their fixed order, absent fields left out).
    nlohmann::ordered_json toMap() const;
    QString toJson() const;
    // Diagnostics only.
    QString toString() const;

    // Throw RecurrenceRuleError on malformed input.
    static RecurrenceRule fromMap(const nlohmann::ordered_json& map);
    static RecurrenceRule fromJson(const QString& text);

    RecurrenceRule copyWith(const RecurrenceRuleChanges& changes) const;

    // A field the arithmetic cannot use: week or day below 1, weekday outside 1..7, month outside 1..12.
    // Such a rule yields no occurrences and no text.
    bool hasFieldOutOfRange() const;

    // Every occurrence strictly after from and not after to, ascending, in the app zone.
    QList<QDateTime> getRepeatDts(const QDateTime& from, const QDateTime& to) const;
    // The same occurrences, handed to visit one by one until it returns false.
    void forEachRepeatDt(const QDateTime& from, const QDateTime& to,
                         const std::function<bool(const QDateTime&)>& visit) const;

    // The rule as an English sentence; exceptionsJson is the series' exception days text.
    QString taskRecurrenceRuleToHR(const QString& exceptionsJson, bool brief = false) const;

    // Which occurrence of its weekday the date is within its month: days 1-7 give 1, 8-14 give 2, ...
    static int nthInMonth(const QDate& date);
    // "first" .. "fifth", otherwise the number followed by "th".
    static QString nthWord(int n);
    // 1st, 2nd, 3rd, 4th, 11th, 21st ...
    static QString ordinal(int n);
    // Always 24-hour: 09:05.
    static QString formatTime(int hour, int minute);

    bool operator==(const RecurrenceRule&) const = default;
};

// The rule of a stored text, or nothing for an empty text and for any text that cannot be read.
std::optional<RecurrenceRule> safeParseRecurrenceRule(const QString& text);
