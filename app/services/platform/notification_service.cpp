/*
 * Sets up local notifications over the host channel and passes notification taps to a handler kept
 * in a function-static. initialize must be awaited in order: the facility is initialised first,
 * and a failure there propagates before any listening starts. After that, taps are routed to
 * onHostMessage, and only then are permissions requested, whose failures are swallowed.
 * setTapHandler can replace the handler at any time.
 */
#include "services/platform/notification_service.h"

#include "engine/channel_client.h"
#include "engine/channels.h"

namespace {

NotificationService::TapHandler& tapHandler()
{
    static NotificationService::TapHandler handler;
    return handler;
}

void onHostMessage(const engine::MethodCall& call, engine::Responder respond)
{
    // Any method other than notificationTapped is answered as not implemented, and the handler is
    // not called.
    if (call.method != QLatin1String("notificationTapped")) {
        respond(engine::Reply::notImplemented());
        return;
    }
    // Anything but a text is no payload; the handler ignores what it cannot read.
    const engine::Value payload = call.args[QStringLiteral("payload")];
    std::optional<QString> text;
    if (payload.isString())
        text = payload.toString();
    // The host is answered before the handler runs, so the reply does not depend on what the
    // handler does.
    respond(engine::Reply::success());
    // The handler runs from a copy, so a setTapHandler call made inside it does not destroy the
    // function that is running.
    if (const auto handler = tapHandler())
        handler(std::move(text));
}

} // namespace

QCoro::Task<void> NotificationService::initialize()
{
    co_await engine::ChannelClient::invoke(engine::channels::Notifications, QStringLiteral("initialize"),
                                           engine::ValueMap{});
    engine::ChannelClient::setHandler(engine::channels::Notifications, &onHostMessage);

    engine::ValueMap permissions{
        {QStringLiteral("alert"), true}, {QStringLiteral("sound"), true}, {QStringLiteral("badge"), true}};
    try {
        co_await engine::ChannelClient::invoke(engine::channels::Notifications, QStringLiteral("requestPermissions"),
                                               std::move(permissions));
    } catch (const engine::ChannelError&) {
        // A refused or failed request is not reported: nothing depends on it here.
    }
}

void NotificationService::setTapHandler(TapHandler handler)
{
    tapHandler() = std::move(handler);
}
