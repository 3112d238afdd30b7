#pragma once

#include "c_boundary.h"
#include "message.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace engine {

// Hands a reply back to the caller; may be called later (asynchronous services), at most once.
using Responder = std::function<void(Reply)>;
using CallHandler = std::function<void(const MethodCall& call, Responder respond)>;

// One side of the host/app boundary: sends calls, matches replies, dispatches incoming calls to the
// handler registered for their channel. Everything it receives is copied and handled queued, on the
// thread of this object.
class ChannelEndpoint : public QObject {
    Q_OBJECT
public:
    using Transport =
        std::function<void(const QString& channel, BwMessageKind kind, quint64 id, const QByteArray& bytes)>;

    explicit ChannelEndpoint(Transport transport, QObject* parent = nullptr);
    // Closes it (below).
    ~ChannelEndpoint() override;

    // Calls still waiting for a reply fail with the code "channel-closed", and so does every later call, at
    // once. Closed before the objects that wait on its calls go, so that none of their waits resumes after
    // them.
    void close();

    // Registration order is kept; registering a channel again replaces its handler in place.
    void setHandler(const QString& channel, CallHandler handler);
    QStringList channels() const { return m_order; }

    void call(const QString& channel, const MethodCall& call, std::function<void(Reply)> onReply);
    // A call that wants no reply.
    void notify(const QString& channel, const MethodCall& call);

    // Entry point for the peer's messages.
    void receive(const QString& channel, BwMessageKind kind, quint64 id, QByteArray bytes);

    // A transport that delivers into another endpoint (the in-process test host, and host/app wiring).
    static Transport loopbackTo(ChannelEndpoint* peer);

private:
    void handle(const QString& channel, BwMessageKind kind, quint64 id, const QByteArray& bytes);
    void handleCall(const QString& channel, quint64 id, const QByteArray& bytes);
    void handleReply(quint64 id, const QByteArray& bytes);

    Transport m_transport;
    QHash<QString, CallHandler> m_handlers;
    QStringList m_order;
    QHash<quint64, std::function<void(Reply)>> m_pending;
    quint64 m_nextId = 1;
    bool m_closed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace engine
