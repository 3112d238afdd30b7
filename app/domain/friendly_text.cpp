/*
 * Builds the English texts the app shows for dates, times, durations, alert offsets, note previews
 * and item kinds. Date-times are first moved into the app zone, then their local date is compared
 * with today's local date to choose "today", "tomorrow" or "yesterday" wording. Any other date
 * falls back to a weekday, month and day text, with the year added only outside the current year.
 * Every date and time text goes through one fixed US English locale, so only the 12- or 24-hour
 * choice varies. Durations are split from their magnitude into weeks down to seconds.
 */
#include "domain/friendly_text.h"

#include "domain/local_time.h"
#include "domain/time_format.h"

#include <QLocale>
#include <QStringList>

#include <cstdlib>

namespace {

const QLocale& usLocale()
{
    // Built on the first call and shared by every text below, so day and month names stay English
    // whatever the system locale is.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Qt's "AP" gives upper-case AM/PM, as the texts want; the locale's own short format is not used
// because it may hold a narrow no-break space.
QString timeText(const QDateTime& local)
{
    // The time format is read on every call, so a changed setting shows in the next text made:
    // 13:05 reads "13:05" or "1:05 PM".
    return usLocale().toString(local.time(),
                               TimeFormat::is24Hour() ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"));
}

enum class RelativeDay { None, Today, Tomorrow, Yesterday };

// Only the day before, the day itself and the day after get a name; any other date, however near,
// gives None.
RelativeDay relativeDay(const QDate& date, const QDate& today)
{
    if (date == today)
        return RelativeDay::Today;
    if (date == today.addDays(1))
        return RelativeDay::Tomorrow;
    if (date == today.addDays(-1))
        return RelativeDay::Yesterday;
    return RelativeDay::None;
}

// Counts of 0 and 1 stay singular: plural(1, "day") gives "1 day", plural(3, "hour") gives "3
// hours".
QString plural(qint64 n, const char* unit)
{
    QString text = QString::number(n) + QLatin1Char(' ') + QLatin1String(unit);
    if (n >= 2)
        text += QLatin1Char('s');
    return text;
}

} // namespace

QString friendlyDateText(const QDate& date, const QDate& today)
{
    QString text = usLocale().toString(date, QStringLiteral("ddd MMMM d"));
    // The year is added only when it differs from today's year.
    if (date.year() != today.year())
        text += QLatin1Char(' ') + QString::number(date.year());
    return text;
}

QString friendlyDateText(const QDate& date)
{
    return friendlyDateText(date, todayLocal());
}

QString formatFriendlyDateTime(const QDateTime& t)
{
    // Converted once so the date compared and the time shown come from the same local value.
    const QDateTime local = toLocal(t);
    const QDate today = todayLocal();
    switch (relativeDay(local.date(), today)) {
    case RelativeDay::Today:
        return timeText(local) + QStringLiteral(" today");
    case RelativeDay::Tomorrow:
        return timeText(local) + QStringLiteral(" tomorrow");
    case RelativeDay::Yesterday:
        return timeText(local) + QStringLiteral(" yesterday");
    case RelativeDay::None:
        break;
    }
    // A date outside the three named days reads like "Mon January 6 at 9:05 AM".
    return friendlyDateText(local.date(), today) + QStringLiteral(" at ") + timeText(local);
}

QString formatFriendlyDateTimeDay(const QDateTime& t, bool withDate)
{
    return formatFriendlyDateTimeDay(t, withDate, todayLocal());
}

QString formatFriendlyDateTimeDay(const QDateTime& t, bool withDate, const QDate& today)
{
    const QDate date = localDateOf(t);
    // The suffix is used only by the three named days; any other date returns the plain date text,
    // so withDate never writes the date twice.
    const QString suffix = withDate ? QStringLiteral(" - ") + friendlyDateText(date, today) : QString();
    switch (relativeDay(date, today)) {
    case RelativeDay::Today:
        return QStringLiteral("today") + suffix;
    case RelativeDay::Tomorrow:
        return QStringLiteral("tomorrow") + suffix;
    case RelativeDay::Yesterday:
        return QStringLiteral("yesterday") + suffix;
    case RelativeDay::None:
        break;
    }
    return friendlyDateText(date, today);
}

QString formatFriendlyDateTimeTime(const QDateTime& t)
{
    return timeText(toLocal(t));
}

QString formatFriendlyDuration(const OptionalDuration& d)
{
    if (!d)
        return QStringLiteral("None");
    // The magnitude in unsigned arithmetic: the lowest 64-bit count has no positive counterpart.
    const qint64 count = d->count();
    const quint64 magnitude = count < 0 ? 0 - quint64(count) : quint64(count);
    // The count is taken as seconds. For example, 700000 gives 1 week (604800), 1 day (86400), 2
    // hours (7200), 26 minutes and 40 seconds.
    const qint64 weeks = qint64(magnitude / (7 * 86400));
    qint64 secs = qint64(magnitude % (7 * 86400));
    const qint64 days = secs / 86400;
    secs %= 86400;
    const qint64 hours = secs / 3600;
    secs %= 3600;
    const qint64 minutes = secs / 60;
    secs %= 60;

    QStringList parts;
    if (weeks)
        parts << plural(weeks, "week");
    if (days)
        parts << plural(days, "day");
    if (hours)
        parts << plural(hours, "hour");
    if (minutes)
        parts << plural(minutes, "minute");
    if (secs)
        parts << plural(secs, "second");
    // Empty only when the magnitude is zero, since every non-zero unit adds a part.
    if (parts.isEmpty())
        return QStringLiteral("0 seconds");
    return parts.join(QStringLiteral(", "));
}

QString formatFriendlyAlarmTimeDuration(const OptionalDuration& d)
{
    if (!d)
        return QStringLiteral("None");
    if (d->count() == 0)
        return QStringLiteral("At due time");
    // The sign chooses the word: -28800 gives "8 hours after".
    return formatFriendlyDuration(d) + (d->count() < 0 ? QStringLiteral(" after") : QStringLiteral(" before"));
}

std::optional<QDateTime> fromDbToLocal(const std::optional<QDateTime>& instant)
{
    if (!instant || !instant->isValid())
        return std::nullopt;
    return toLocal(*instant);
}

bool isSameDay(const QDateTime& a, const QDateTime& b)
{
    return localDateOf(a) == localDateOf(b);
}

QString notePreview(const QString& note)
{
    static const QChar noBreakSpace(0x00A0);
    static const QChar ellipsis(0x2026);
    constexpr int maxLength = 30;
    constexpr int minCutAt = 15;

    QString text = note.simplified();
    // A note of 30 UTF-16 units or fewer is kept whole.
    if (text.size() > maxLength) {
        int cut = maxLength;
        // Never keep half of a surrogate pair.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
        const int lastSpace = text.lastIndexOf(QLatin1Char(' '));
        // If the last space is at index 20, the text keeps 20 units; if it is at 10, the hard cut
        // at 30 stays, so a long first word still leaves some text.
        if (lastSpace > minCutAt)
            text.truncate(lastSpace);
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        text += ellipsis;
    }
    // This is done only after cutting, so the space search above sees ordinary spaces.
    text.replace(QLatin1Char(' '), noBreakSpace);
    return text;
}

QString typeWord(const ItemKind& type)
{
    return type == ItemKind::Appointment ? QStringLiteral("appointment") : QStringLiteral("task");
}

QString typeWordWithArticle(const ItemKind& type)
{
    return type == ItemKind::Appointment ? QStringLiteral("an appointment") : QStringLiteral("a task");
}

QString typeWordCapitalised(const ItemKind& type)
{
    return type == ItemKind::Appointment ? QStringLiteral("Appointment") : QStringLiteral("Task");
}
