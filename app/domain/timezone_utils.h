#pragma once

#include <QString>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

// The app-wide time zone. Every local date and time of the app is in this zone, never the process's.
class TimeZoneUtils {
public:
    static const QTimeZone& appZone();
    static void setAppZone(const QTimeZone& zone);

    // The named zone, or UTC when the time-zone database does not know the name.
    static QTimeZone zoneOrUtc(const QString& ianaName);

    // The operating system's IANA zone name from the host; "UTC" when the host cannot tell.
    static QCoro::Task<QString> getLocalTimezone();
    // Makes the host's zone the app zone (UTC for an unknown name).
    static QCoro::Task<void> initTimeZones();
};
