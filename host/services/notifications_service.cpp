/*
 * Answers initialize and requestPermissions with true. A tapped notification is forwarded to the
 * app as a notificationTapped notification on the notifications channel.
 */
#include "notifications_service.h"

#include "engine/channels.h"

NotificationsService::NotificationsService(engine::ChannelEndpoint* endpoint)
    : m_endpoint(endpoint)
{
    addMethod(QStringLiteral("initialize"),
              [](const engine::Value&, engine::Responder respond) { respond(engine::Reply::success(true)); });
    addMethod(QStringLiteral("requestPermissions"),
              [](const engine::Value&, engine::Responder respond) { respond(engine::Reply::success(true)); });
}

void NotificationsService::notificationTapped(const std::optional<QString>& payload)
{
    // A missing payload goes out as a null value, never as an empty string.
    const engine::Value value = payload ? engine::Value(*payload) : engine::Value();
    m_endpoint->notify(
        engine::channels::Notifications,
        engine::MethodCall{QStringLiteral("notificationTapped"), engine::ValueMap{{QStringLiteral("payload"), value}}});
}
