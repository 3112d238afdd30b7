#pragma once

// Small helpers for tests that depend on the clock, the app zone or the time format.

#include "domain/clock.h"
#include "domain/local_time.h"
#include "domain/time_format.h"
#include "domain/timezone_utils.h"
#include "support/qt_printers.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <ostream>

// Sets the app zone for the scope of a test.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* name)
        : m_saved(TimeZoneUtils::appZone())
    {
        TimeZoneUtils::setAppZone(QTimeZone(QByteArray(name)));
    }
    ~ZoneGuard() { TimeZoneUtils::setAppZone(m_saved); }
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
    QTimeZone m_saved;
};

// Fixes "now" for the scope of a test.
class ClockGuard {
public:
    explicit ClockGuard(const QDateTime& now) { set(now); }
    ~ClockGuard() { Clock::reset(); }
    void set(const QDateTime& now)
    {
        const QDateTime fixed = now;
        Clock::setNowFunction([fixed] { return fixed; });
    }
    ClockGuard(const ClockGuard&) = delete;
    ClockGuard& operator=(const ClockGuard&) = delete;
};

// Sets the time format for the scope of a test.
class TimeFormatGuard {
public:
    explicit TimeFormatGuard(const QString& format)
        : m_saved(TimeFormat::current())
    {
        TimeFormat::set(format);
    }
    ~TimeFormatGuard() { TimeFormat::set(m_saved); }

private:
    QString m_saved;
};

// A local wall-clock time of the app zone.
inline QDateTime wall(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return localDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

inline QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}
