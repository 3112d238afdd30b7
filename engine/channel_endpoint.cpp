/*
 * Carries method calls across the host/app boundary through a transport function. call gives each
 * outgoing call a fresh id and keeps its reply callback in m_pending until handleReply takes the
 * callback back by that id. receive queues every incoming message onto this object's thread, where
 * handle sends replies and calls down separate paths. An incoming call goes to the handler
 * registered for its channel, with a responder that sends at most one reply and stays silent once
 * the endpoint is gone. close fails every waiting call and marks the endpoint closed, so later
 * calls fail at once and notifications are dropped.
 */
#include "channel_endpoint.h"

#include "codec.h"

#include <QMetaObject>
#include <QPointer>

namespace engine {

namespace {

Reply closedReply()
{
    return Reply::error(QStringLiteral("channel-closed"), QStringLiteral("The channel was closed before it replied."));
}

} // namespace

ChannelEndpoint::ChannelEndpoint(Transport transport, QObject* parent)
    : QObject(parent)
    , m_transport(std::move(transport))
{
}

ChannelEndpoint::~ChannelEndpoint()
{
    *m_alive = false;
    close();
}

void ChannelEndpoint::close()
{
    m_closed = true;
    // A reply may start another call: it is refused, and the loop ends once nothing waits.
    while (!m_pending.isEmpty()) {
        // Taking the whole table before running the callbacks keeps the iteration valid even when
        // a callback starts another call. That call sees m_closed and is answered directly instead
        // of being added here.
        const auto pending = std::exchange(m_pending, {});
        for (const auto& onReply : pending)
            onReply(closedReply());
    }
}

void ChannelEndpoint::setHandler(const QString& channel, CallHandler handler)
{
    // Only a new channel is appended to m_order, so registering again keeps its place: registering
    // audio, settings, then audio leaves channels() as ["audio", "settings"].
    if (!m_handlers.contains(channel))
        m_order << channel;
    m_handlers.insert(channel, std::move(handler));
}

void ChannelEndpoint::call(const QString& channel, const MethodCall& call, std::function<void(Reply)> onReply)
{
    QByteArray bytes;
    try {
        // Encoding fails before an id is taken, so nothing is left pending for a message that was
        // never sent.
        bytes = encodeCall(call);
    } catch (const CodecError& e) {
        // Still answered queued, like every reply.
        QMetaObject::invokeMethod(
            this,
            [onReply = std::move(onReply), what = QString::fromStdString(e.what())] {
                onReply(Reply::error(QStringLiteral("bad-message"), what));
            },
            Qt::QueuedConnection);
        return;
    }
    if (m_closed) {
        onReply(closedReply());
        return;
    }
    // Ids start at 1 and only go up, which keeps 0 free to mean "no reply wanted".
    const quint64 id = m_nextId++;
    m_pending.insert(id, std::move(onReply));
    m_transport(channel, BW_MESSAGE_CALL, id, bytes);
}

void ChannelEndpoint::notify(const QString& channel, const MethodCall& call)
{
    if (m_closed)
        return;
    // Id 0 tells the peer not to answer. There is no callback here, so a CodecError from
    // encodeCall reaches the caller.
    m_transport(channel, BW_MESSAGE_CALL, 0, encodeCall(call));
}

void ChannelEndpoint::receive(const QString& channel, BwMessageKind kind, quint64 id, QByteArray bytes)
{
    // The bytes are moved into the queued functor. Qt drops a queued functor whose context object
    // is destroyed first, so the captured this is not used after deletion.
    QMetaObject::invokeMethod(
        this, [this, channel, kind, id, bytes = std::move(bytes)] { handle(channel, kind, id, bytes); },
        Qt::QueuedConnection);
}

ChannelEndpoint::Transport ChannelEndpoint::loopbackTo(ChannelEndpoint* peer)
{
    QPointer<ChannelEndpoint> target(peer);
    // The QPointer is checked on every send, so messages to a peer that was destroyed first are
    // dropped. The bytes are copied into a new array, so the receiver shares no buffer with the
    // sender.
    return [target](const QString& channel, BwMessageKind kind, quint64 id, const QByteArray& bytes) {
        if (target)
            target->receive(channel, kind, id, QByteArray(bytes.constData(), bytes.size()));
    };
}

void ChannelEndpoint::handle(const QString& channel, BwMessageKind kind, quint64 id, const QByteArray& bytes)
{
    if (kind == BW_MESSAGE_REPLY)
        handleReply(id, bytes);
    else
        handleCall(channel, id, bytes);
}

void ChannelEndpoint::handleCall(const QString& channel, quint64 id, const QByteArray& bytes)
{
    // The responder may outlive this endpoint (a service answering late) and must then do nothing.
    std::weak_ptr<bool> alive = m_alive;
    auto answered = std::make_shared<bool>(false);
    // The answered flag is shared by every copy of the responder, so a second respond sends
    // nothing. A call with id 0 is never answered, and once this endpoint is destroyed the weak
    // pointer expires and the captured this is never touched.
    Responder respond = [this, alive, answered, channel, id](Reply reply) {
        if (*answered || id == 0 || alive.expired())
            return;
        *answered = true;
        m_transport(channel, BW_MESSAGE_REPLY, id, encodeReply(reply));
    };

    MethodCall call;
    try {
        call = decodeCall(bytes);
    } catch (const CodecError& e) {
        respond(Reply::error(QStringLiteral("bad-message"), QString::fromStdString(e.what())));
        return;
    }
    const auto handler = m_handlers.constFind(channel);
    if (handler == m_handlers.constEnd()) {
        // A channel with no handler answers not-implemented; an unknown method on a known channel
        // is left to that channel's handler.
        respond(Reply::notImplemented());
        return;
    }
    try {
        (*handler)(call, respond);
    } catch (const std::exception& e) {
        respond(Reply::error(QStringLiteral("internal"), QString::fromStdString(e.what())));
    } catch (...) {
        // Anything else would escape into the event loop and end the process.
        respond(Reply::error(QStringLiteral("internal"), QStringLiteral("unknown exception")));
    }
}

void ChannelEndpoint::handleReply(quint64 id, const QByteArray& bytes)
{
    // take removes the entry, so a second reply with the same id finds nothing.
    const auto onReply = m_pending.take(id);
    if (!onReply)
        return; // a reply nobody waits for (duplicate or unknown id)
    Reply reply;
    try {
        reply = decodeReply(bytes);
    } catch (const CodecError& e) {
        // A reply that cannot be decoded still completes the waiting call, as a "bad-message"
        // error.
        reply = Reply::error(QStringLiteral("bad-message"), QString::fromStdString(e.what()));
    }
    onReply(reply);
}

} // namespace engine
