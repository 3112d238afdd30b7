/*
 * Gets the app's version and build number from the host once per run and caches the first
 * successful answer. A failed call returns the build's values without caching them, so the host is
 * asked again next time. resetCache clears the stored answer.
 */
#include "services/package_info.h"

#include "build_info.h"
#include "engine/channel_client.h"
#include "engine/channels.h"

#include <optional>

namespace {

std::optional<PackageInfo>& cached()
{
    static std::optional<PackageInfo> info;
    return info;
}

} // namespace

QCoro::Task<PackageInfo> PackageInfo::fromPlatform()
{
    if (cached())
        co_return *cached();
    PackageInfo info{QStringLiteral(BRAMBLEWORX_VERSION), QStringLiteral(BRAMBLEWORX_BUILD_NUMBER)};
    try {
        const engine::Value reply = co_await engine::ChannelClient::invoke(engine::channels::AppInfo,
                                                                           QStringLiteral("getVersion"));
        // Only string fields replace the build's values. A missing or non-string field keeps them.
        if (reply["version"].isString())
            info.version = reply["version"].toString();
        if (reply["buildNumber"].isString())
            info.buildNumber = reply["buildNumber"].toString();
        cached() = info;
    } catch (const std::exception&) {
        // The build's own values stand in; ask again next time.
    }
    co_return info;
}

void PackageInfo::resetCache()
{
    cached().reset();
}
