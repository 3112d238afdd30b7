#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// What the repeat settings dialog works with: its choices, the "Repeat at" phrases, the rule it builds,
// and the earliest day a repeat may end on.

struct RepeatSettings {
    QString frequency = QStringLiteral("monthly"); // "daily", "weekly", "monthly", "annual"
    QString endKind = QStringLiteral("count"); // "count", "until", "forever"
    qint64 count = 1;
    std::optional<QDateTime> until; // an instant
    int weekOfMonth = 1; // 1..5
    int weekday = 1; // 1 = Monday .. 7 = Sunday

    bool operator==(const RepeatSettings&) const = default;
};

// The dialog's start: the choices of an existing rule text (frequency, end, count, until, weekday and
// week, read in that order; reading stops at the first value it cannot use), then the weekday and week
// of month of the first date when there is one. A text that is not a JSON object gives the defaults.
RepeatSettings readRepeatSettings(const std::optional<QString>& existingJson,
                                  const std::optional<QDateTime>& firstDate);

// The time of day in the locale's short format ("9:05 AM" in US English).
QString repeatTimeText(const QTime& time, const QLocale& locale = QLocale());

// The "Repeat at" phrases for a frequency, first is the default. timeText is the first date's time as
// repeatTimeText gives it.
QStringList repeatAtPhrases(const RepeatSettings& settings, const std::optional<QDateTime>& firstDate, bool isAllDay,
                            const QString& timeText);

// Sets the weekday and week of month from the first date, as the monthly phrases do.
void syncMonthlyChoices(RepeatSettings& settings, const std::optional<QDateTime>& firstDate);

// The recurrence rule JSON for the choices and the selected phrase.
QString buildRepeatRuleJson(const RepeatSettings& settings, const std::optional<QDateTime>& firstDate, bool isAllDay,
                            const std::optional<QString>& selectedPhrase);

// The earliest day a repeat may end on. The end is the local midnight at the start of that day and an
// occurrence after it is dropped, so the day must not start before the first occurrence (an all-day
// item's own day, the next day for a timed one); and never a day before today.
QDate earliestRepeatEndDate(const std::optional<QDateTime>& firstOccurrence, const QDate& today);

// The end instant keeps the first occurrence (an occurrence exactly at the end is kept) and does not lie
// before today.
bool repeatEndKeepsFirstOccurrence(const QDateTime& until, const std::optional<QDateTime>& firstOccurrence,
                                   const QDate& today);

// The dialog's answer may be given: a count of at least 1, an end date that keeps the first occurrence,
// or no end.
bool canAcceptRepeat(const RepeatSettings& settings, const std::optional<QDateTime>& firstOccurrence,
                     const QDate& today);

// The rule of ruleJson would end before the first occurrence at deadline (or before today): the
// earliest end day that would do. Nothing when the rule has no end date, when there is no deadline and
// when the text cannot be read.
std::optional<QDate> repeatEndsTooEarly(const std::optional<QString>& ruleJson,
                                        const std::optional<QDateTime>& deadline, const QDate& today);

// The notice shown when a repeat would end too early; earliest as from repeatEndsTooEarly.
QString repeatEndsTooEarlyTitle();
QString repeatEndsTooEarlyText(const QDate& earliest);
