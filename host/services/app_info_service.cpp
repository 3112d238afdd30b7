/*
 * Registers a single method, getVersion, which replies with a map of the version and build number
 * fixed at build time.
 */
#include "app_info_service.h"

#include "build_info.h"

AppInfoService::AppInfoService()
{
    addMethod(QStringLiteral("getVersion"), [](const engine::Value&, engine::Responder respond) {
        respond(engine::Reply::success(engine::ValueMap{
            {QStringLiteral("version"), QStringLiteral(BRAMBLEWORX_VERSION)},
            {QStringLiteral("buildNumber"), QStringLiteral(BRAMBLEWORX_BUILD_NUMBER)},
        }));
    });
}
