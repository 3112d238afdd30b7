#pragma once

#include "channel_endpoint.h"

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace engine {

// A call answered with an error, not implemented by the host, or never answered.
class ChannelError : public std::runtime_error {
public:
    ChannelError(const QString& channel, const QString& method, const Reply& reply);

    QString channel() const { return m_channel; }
    QString method() const { return m_method; }
    QString code() const { return m_code; }
    QString message() const { return m_message; }
    bool isNotImplemented() const { return m_notImplemented; }

private:
    QString m_channel;
    QString m_method;
    QString m_code;
    QString m_message;
    bool m_notImplemented;
};

// The app's way to reach the host's native services. The composition root (or a test host) installs
// the endpoint; without one every call fails with the code "no-host".
class ChannelClient {
public:
    static void install(ChannelEndpoint* endpoint);
    static ChannelEndpoint* endpoint();

    // Resolves with the reply's value; throws ChannelError for an error or not-implemented reply.
    static QCoro::Task<Value> invoke(QString channel, QString method, Value args = {});
    // A message to the host that expects no answer.
    static void notify(const QString& channel, const QString& method, Value args = {});
    // Handler for messages that the host starts (lifecycle, notification taps).
    static void setHandler(const QString& channel, CallHandler handler);
};

} // namespace engine
