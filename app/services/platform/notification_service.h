#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// Local notifications, through the host's "notifications" channel. This platform delivers no alarms;
// what is set up here is the facility itself, the permission request and the reception of taps.
class NotificationService {
public:
    // Receives the payload of a tapped notification (a JSON text naming the list to open), or none.
    using TapHandler = std::function<void(std::optional<QString> payload)>;

    // Once at start, awaited by main: initialises the facility, starts listening for taps, then asks
    // for the permissions. The answer to the permission request is ignored: a refusal changes nothing.
    static QCoro::Task<void> initialize();

    // Installed by the composition root (the app's notification-tap handling). A tap that arrives while
    // no handler is installed is dropped.
    static void setTapHandler(TapHandler handler);
};
