#include "services/platform/package_info.h"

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
    if (cached()) {
        // A copy: co_return of an lvalue would move the cached texts out, leaving them empty.
        PackageInfo copy = *cached();
        co_return copy;
    }
    PackageInfo info{QStringLiteral(BRAMBLEWORX_VERSION), QStringLiteral(BRAMBLEWORX_BUILD_NUMBER)};
    try {
        const engine::Value reply =
            co_await engine::ChannelClient::invoke(engine::channels::AppInfo, QStringLiteral("getVersion"));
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
