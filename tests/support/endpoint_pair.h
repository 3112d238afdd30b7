#pragma once

#include "engine/channel_endpoint.h"

#include <memory>

// Two endpoints wired back to back through ChannelEndpoint::loopbackTo, in both directions: "app"
// calls, "host" serves. Each transport needs its peer, so the app's goes through toHost, set once
// the host side exists.
struct EndpointPair {
    EndpointPair()
    {
        app = std::make_unique<engine::ChannelEndpoint>(
            [this](const QString& channel, BwMessageKind kind, quint64 id, const QByteArray& bytes) {
                if (toHost)
                    toHost(channel, kind, id, bytes);
            });
        host = std::make_unique<engine::ChannelEndpoint>(engine::ChannelEndpoint::loopbackTo(app.get()));
        toHost = engine::ChannelEndpoint::loopbackTo(host.get());
    }
    // The app's transport refers to this object.
    EndpointPair(const EndpointPair&) = delete;
    EndpointPair& operator=(const EndpointPair&) = delete;

    engine::ChannelEndpoint::Transport toHost;
    std::unique_ptr<engine::ChannelEndpoint> app;
    std::unique_ptr<engine::ChannelEndpoint> host;
};
