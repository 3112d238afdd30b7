/*
 * Orders and words the account page's device rows. sort() ranks devices by group, then by
 * last-seen text. The other functions each turn one device or one duration into a platform kind or
 * display text. staleWarning() parses the last-seen text, measures its age against the given
 * instant, and names a removal date in the app's time zone.
 */
#include "services/account/device_list.h"

#include "domain/iso_time.h"
#include "domain/timezone_utils.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
constexpr qint64 kStaleDays = 150;
constexpr int kRemovalDays = 180;

// Group 0 is the current device, 1 the active ones and 2 the revoked ones. A current device ranks
// first even when it is also revoked.
int group(const DeviceInfo& device)
{
    if (device.current)
        return 0;
    return device.revoked ? 2 : 1;
}

} // namespace

namespace DeviceList {

void sort(std::vector<DeviceInfo>& devices)
{
    std::stable_sort(devices.begin(), devices.end(), [](const DeviceInfo& a, const DeviceInfo& b) {
        if (group(a) != group(b))
            return group(a) < group(b);
        // Last-seen texts are compared as strings, later text first. stable_sort keeps the
        // server's order among equal texts.
        return a.lastSeenAt > b.lastSeenAt;
    });
}

// Only exact lower-case names match; any other spelling counts as Other.
PlatformKind platformKind(const QString& platform)
{
    if (platform == QLatin1String("android") || platform == QLatin1String("ios"))
        return PlatformKind::Phone;
    if (platform == QLatin1String("macos") || platform == QLatin1String("windows")
        || platform == QLatin1String("linux"))
        return PlatformKind::Computer;
    return PlatformKind::Other;
}

QString approxAge(qint64 ageMs)
{
    // Whole days are truncated first, then divided into months and rounded. For example, 44 days
    // gives 1.47, so "1 months", and 165 days gives 5.5, so "6 months".
    const qint64 days = ageMs / kDayMs;
    const auto months = static_cast<qint64>(std::llround(static_cast<double>(days) / 30.0));
    return QString::number(months) + QStringLiteral(" months");
}

std::optional<QString> staleWarning(const DeviceInfo& device, const QDateTime& nowUtc)
{
    const std::optional<QDateTime> lastSeen = parseIsoDateTime(device.lastSeenAt);
    // An unparsable or invalid last-seen text gives no warning rather than an error.
    if (!lastSeen || !lastSeen->isValid())
        return std::nullopt;
    const qint64 ageMs = lastSeen->toUTC().msecsTo(nowUtc.toUTC());
    // Both instants are compared in UTC, so the 150-day threshold does not shift with time zones.
    if (ageMs < kStaleDays * kDayMs)
        return std::nullopt;
    // The removal date is 180 days after the last-seen day, taken in the app's time zone, so the
    // printed date matches the day the user sees.
    const QDate removal = lastSeen->toTimeZone(TimeZoneUtils::appZone()).date().addDays(kRemovalDays);
    return QStringLiteral("This device hasn't connected for ") + approxAge(ageMs)
           + QStringLiteral(". If it hasn't connected by ")
           + QLocale(QLocale::English).toString(removal, QStringLiteral("d MMM yyyy"))
           + QStringLiteral(", it will be removed from the list.");
}

QString lastSeenLine(const DeviceInfo& device)
{
    QString line = QStringLiteral("Last seen: ") + device.lastSeenAt;
    if (device.revoked)
        line += QStringLiteral("  •  logged out");
    return line;
}

} // namespace DeviceList
