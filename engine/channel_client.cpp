/*
 * Turns the endpoint's callbacks into coroutine calls for the app: invoke suspends on a
 * ReplyAwaiter until the endpoint hands back the reply, then returns its value or throws a
 * ChannelError built from it. All the static methods share one endpoint, kept in a guarded
 * pointer, so install has to come before any call. Once that endpoint object is destroyed the
 * pointer reads null: invoke then fails with the code "no-host", and notify and setHandler do
 * nothing.
 */
#include "channel_client.h"

#include <QPointer>

#include <coroutine>

namespace engine {

namespace {

QPointer<ChannelEndpoint> g_endpoint;

// Builds the exception text, for example "settings.set failed (write-failed): ..." for an error
// reply, or "audio.play: not implemented".
QString describe(const QString& channel, const QString& method, const Reply& reply)
{
    if (reply.status == Reply::Status::NotImplemented)
        return channel + QLatin1Char('.') + method + QStringLiteral(": not implemented");
    return channel + QLatin1Char('.') + method + QStringLiteral(" failed (") + reply.code + QStringLiteral("): ")
           + reply.message;
}

// Suspends until the endpoint hands back the reply. Replies always arrive queued, so the coroutine
// is suspended before the callback can run.
struct ReplyAwaiter {
    ChannelEndpoint* endpoint;
    QString channel;
    MethodCall call;
    Reply reply;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The callback captures this, so the awaiter has to live until the reply comes; invoke
        // keeps it as a named local in the coroutine frame, which lasts until the resume.
        endpoint->call(channel, call, [this, handle](Reply r) {
            reply = std::move(r);
            handle.resume();
        });
    }
    Reply await_resume() { return std::move(reply); }
};

} // namespace

// A not-implemented reply gets fixed code and message texts instead of the reply's fields, so
// callers can test isNotImplemented or compare the code with "not-implemented".
ChannelError::ChannelError(const QString& channel, const QString& method, const Reply& reply)
    : std::runtime_error(describe(channel, method, reply).toStdString())
    , m_channel(channel)
    , m_method(method)
    , m_code(reply.status == Reply::Status::NotImplemented ? QStringLiteral("not-implemented") : reply.code)
    , m_message(reply.status == Reply::Status::NotImplemented ? QStringLiteral("not implemented") : reply.message)
    , m_notImplemented(reply.status == Reply::Status::NotImplemented)
{
}

void ChannelClient::install(ChannelEndpoint* endpoint)
{
    g_endpoint = endpoint;
}

ChannelEndpoint* ChannelClient::endpoint()
{
    return g_endpoint.data();
}

QCoro::Task<Value> ChannelClient::invoke(QString channel, QString method, Value args)
{
    ChannelEndpoint* endpoint = g_endpoint.data();
    // The endpoint is read once, so a call already sent keeps using that endpoint even if another
    // is installed later.
    if (!endpoint)
        throw ChannelError(channel, method,
                           Reply::error(QStringLiteral("no-host"), QStringLiteral("no host is connected")));
    // A named awaiter: g++ 12 destroys a temporary awaiter built inside the co_await expression twice
    // (a double free as soon as the arguments own heap memory).
    ReplyAwaiter awaiter{endpoint, channel, MethodCall{method, std::move(args)}, {}};
    // Resumes with whatever reply the endpoint hands to the callback, including a "channel-closed"
    // or "bad-message" error.
    Reply reply = co_await awaiter;
    if (!reply.isSuccess())
        throw ChannelError(channel, method, reply);
    // Only a success reply gets this far, and its value resolves the task.
    co_return reply.value;
}

void ChannelClient::notify(const QString& channel, const QString& method, Value args)
{
    // Without an endpoint a notification is dropped silently, unlike invoke, which throws.
    if (ChannelEndpoint* endpoint = g_endpoint.data())
        endpoint->notify(channel, MethodCall{method, std::move(args)});
}

void ChannelClient::setHandler(const QString& channel, CallHandler handler)
{
    if (ChannelEndpoint* endpoint = g_endpoint.data())
        endpoint->setHandler(channel, std::move(handler));
}

} // namespace engine
