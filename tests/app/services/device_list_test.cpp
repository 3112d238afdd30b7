/*
 * Checks DeviceList's static helpers on DeviceInfo rows built by one local helper: the order that
 * sort gives, the stale warning text and its 150-day threshold, the platform kinds and the
 * last-seen line.
 */
#include "domain/timezone_utils.h"
#include "services/account/device_list.h"

#include <gtest/gtest.h>

namespace {

DeviceInfo device(const QString& id, const QString& lastSeen, bool revoked = false, bool current = false)
{
    // The same text fills the first two fields and the platform is always linux, so only last
    // seen, revoked and current vary between rows.
    return DeviceInfo{id, id, QStringLiteral("linux"), lastSeen, revoked, current};
}

TEST(DeviceListTest, TheCurrentDeviceComesFirstThenActiveThenLoggedOutEachLatestFirst)
{
    // Listed out of order on purpose: the current device has the oldest last-seen time yet must
    // sort first, and the revoked one has the newest yet must sort last.
    std::vector<DeviceInfo> devices = {
        device(QStringLiteral("revoked"), QStringLiteral("2024-05-09T10:00:00Z"), true),
        device(QStringLiteral("30 days"), QStringLiteral("2024-04-10T10:00:00Z")),
        device(QStringLiteral("current"), QStringLiteral("2024-01-01T10:00:00Z"), false, true),
        device(QStringLiteral("10 days"), QStringLiteral("2024-04-30T10:00:00Z")),
    };
    DeviceList::sort(devices);
    std::vector<QString> order;
    for (const DeviceInfo& d : devices)
        order.push_back(d.id);
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("current"), QStringLiteral("10 days"),
                                           QStringLiteral("30 days"), QStringLiteral("revoked")}));
}

TEST(DeviceListTest, ADeviceAwayFor150DaysIsWarnedWithItsAgeAndRemovalDate)
{
    // The app zone is pinned to Berlin for the expected date text and restored at the end, so
    // later tests see the saved zone.
    const QTimeZone saved = TimeZoneUtils::appZone();
    TimeZoneUtils::setAppZone(QTimeZone("Europe/Berlin"));
    const QDateTime now = QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    const auto warning = [&](qint64 days) {
        return DeviceList::staleWarning(device(QStringLiteral("d"), now.addDays(-days).toString(Qt::ISODate)), now);
    };
    // 149 days gives nothing and 150 gives the warning; with now at 1 Jun 2024 the removal date in
    // the text is 1 Jul 2024.
    EXPECT_EQ(warning(149), std::nullopt);
    EXPECT_EQ(warning(150), QStringLiteral("This device hasn't connected for 5 months. If it hasn't connected by "
                                           "1 Jul 2024, it will be removed from the list."));
    EXPECT_TRUE(warning(165)->startsWith(QStringLiteral("This device hasn't connected for 6 months.")));
    // A last-seen text that is not an ISO date gives no warning at all.
    EXPECT_EQ(DeviceList::staleWarning(device(QStringLiteral("d"), QStringLiteral("last week")), now), std::nullopt);
    TimeZoneUtils::setAppZone(saved);
}

TEST(DeviceListTest, PlatformsAndTheLastSeenLine)
{
    EXPECT_EQ(DeviceList::platformKind(QStringLiteral("ios")), DeviceList::PlatformKind::Phone);
    EXPECT_EQ(DeviceList::platformKind(QStringLiteral("linux")), DeviceList::PlatformKind::Computer);
    EXPECT_EQ(DeviceList::platformKind(QStringLiteral("unknown")), DeviceList::PlatformKind::Other);
    // The last-seen text is shown as stored, not reparsed, with the logged-out mark appended for a
    // revoked device.
    EXPECT_EQ(DeviceList::lastSeenLine(device(QStringLiteral("d"), QStringLiteral("2024-05-09 10:00"), true)),
              QStringLiteral("Last seen: 2024-05-09 10:00  •  logged out"));
}

} // namespace
