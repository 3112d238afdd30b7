#pragma once

#include "domain/duration.h"
#include "domain/kinds.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Friendly texts for dates, times and durations. Date-times are shown in the app zone; today, tomorrow
// and yesterday are calendar days there.

// "09:05 today", "Mon January 6 at 09:05", "Tue January 6 2026 at 9:05 AM".
QString formatFriendlyDateTime(const QDateTime& t);
// "today", "tomorrow", "yesterday" or the date text; with withDate "today - Mon January 6" and so on.
QString formatFriendlyDateTimeDay(const QDateTime& t, bool withDate = false);
// The same against a given local date as today, for callers that label many entries at once.
QString formatFriendlyDateTimeDay(const QDateTime& t, bool withDate, const QDate& today);
// The time alone in the current time format.
QString formatFriendlyDateTimeTime(const QDateTime& t);
// The date text: "Mon January 6", with the year when it is not this year.
QString friendlyDateText(const QDate& date);
QString friendlyDateText(const QDate& date, const QDate& today);

// "1 week, 2 days, 3 hours"; "None" when missing; "0 seconds" when zero; the sign is ignored.
QString formatFriendlyDuration(const OptionalDuration& d);
// "None", "At due time", "15 minutes before", "8 hours after".
QString formatFriendlyAlarmTimeDuration(const OptionalDuration& d);

std::optional<QDateTime> fromDbToLocal(const std::optional<QDateTime>& instant);
// Both instants fall on the same calendar date in the app zone.
bool isSameDay(const QDateTime& a, const QDateTime& b);

// One short line of a note: white space collapsed, cut near 30 UTF-16 units at a word when it can,
// spaces turned into no-break spaces.
QString notePreview(const QString& note);

// "appointment" for an appointment, "task" for anything else; with an article; capitalised.
QString typeWord(const ItemKind& type);
QString typeWordWithArticle(const ItemKind& type);
QString typeWordCapitalised(const ItemKind& type);
