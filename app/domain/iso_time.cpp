/*
 * Reads and writes ISO-8601 date-time texts. A single pattern matches the date, an optional time
 * and an optional zone. Text without a zone becomes a wall time in the app zone; text with a zone
 * becomes a UTC instant by subtracting the offset. Written texts always carry milliseconds.
 */
#include "domain/iso_time.h"

#include "domain/local_time.h"

#include <QRegularExpression>

namespace {

QString isoText(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace

bool withinFourDigitYears(const QDateTime& instant)
{
    if (!instant.isValid())
        return false;
    // The year is judged in UTC, so an instant near New Year gets the same verdict in every zone.
    const int year = instant.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

std::optional<QDateTime> parseIsoDateTime(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))" // date
                       R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)" // time
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)")); // zone
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // The fraction is kept to milliseconds: ".5" reads 500 and ".123456" reads 123.
    const int ms = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(hour, minute, second, ms);
    // An impossible date or time, such as month 13 or hour 25, gives nothing.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    const QString zone = m.captured(8).trimmed();
    if (zone.isEmpty())
        return localDateTime(date, time);
    int offset = 0;
    if (!m.captured(9).isEmpty()) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    // For "…T10:00+02:00" the fields read as 10:00 UTC, and subtracting 7200 seconds gives 08:00
    // UTC.
    const qint64 wallMs = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(wallMs - qint64(offset) * 1000, Qt::UTC);
}

QString isoUtcText(const QDateTime& instant)
{
    return isoText(instant.toUTC()) + QLatin1Char('Z');
}

QString isoLocalText(const QDateTime& instant)
{
    return isoText(toLocal(instant));
}
