#pragma once

#include "engine/channel_endpoint.h"
#include "engine/native_service.h"

#include <optional>

// Local notifications. Qt has no notification API and this platform delivers no alarms, so
// initialisation and the permission request simply succeed; a tapped notification's payload is
// handed to the app.
class NotificationsService : public engine::NativeService {
public:
    explicit NotificationsService(engine::ChannelEndpoint* endpoint);

    // Tells the app that the notification carrying payload was tapped (no payload: null).
    void notificationTapped(const std::optional<QString>& payload);

private:
    engine::ChannelEndpoint* m_endpoint;
};
