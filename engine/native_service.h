#pragma once

#include "channel_endpoint.h"

#include <QHash>

#include <memory>

namespace engine {

// A host service: answers the calls of one channel by method name; unknown methods are not implemented.
class NativeService {
public:
    using Method = std::function<void(const Value& args, Responder respond)>;

    virtual ~NativeService() = default;
    virtual void handle(const MethodCall& call, Responder respond);

protected:
    void addMethod(const QString& name, Method method);

private:
    QHash<QString, Method> m_methods;
};

// The host's registry of services, in registration order. A name may be registered without a
// service (the registrar is obtained and nothing answers on it).
class ServiceRegistry {
public:
    explicit ServiceRegistry(ChannelEndpoint* endpoint);
    ~ServiceRegistry();

    void registerService(const QString& name, std::unique_ptr<NativeService> service);
    void registerNothing(const QString& name);

    QStringList registrationOrder() const { return m_order; }
    NativeService* service(const QString& name) const;

private:
    ChannelEndpoint* m_endpoint;
    QStringList m_order;
    std::vector<std::pair<QString, std::unique_ptr<NativeService>>> m_services;
};

} // namespace engine
