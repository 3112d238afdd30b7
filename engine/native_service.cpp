/*
 * NativeService dispatches a call by method name through a table that subclasses fill with
 * addMethod, and answers not-implemented for any name it lacks. ServiceRegistry owns the services,
 * records every registered name in order, and gives the endpoint one handler per service name that
 * forwards to that service.
 */
#include "native_service.h"

namespace engine {

void NativeService::handle(const MethodCall& call, Responder respond)
{
    const auto method = m_methods.constFind(call.method);
    if (method == m_methods.constEnd()) {
        respond(Reply::notImplemented());
        return;
    }
    (*method)(call.args, std::move(respond));
}

void NativeService::addMethod(const QString& name, Method method)
{
    m_methods.insert(name, std::move(method));
}

ServiceRegistry::ServiceRegistry(ChannelEndpoint* endpoint)
    : m_endpoint(endpoint)
{
}

ServiceRegistry::~ServiceRegistry() = default;

void ServiceRegistry::registerService(const QString& name, std::unique_ptr<NativeService> service)
{
    NativeService* raw = service.get();
    m_order << name;
    m_services.emplace_back(name, std::move(service));
    // The handler holds only the raw pointer; the service itself is owned by m_services for as
    // long as the registry lives.
    m_endpoint->setHandler(name,
                           [raw](const MethodCall& call, Responder respond) { raw->handle(call, std::move(respond)); });
}

void ServiceRegistry::registerNothing(const QString& name)
{
    m_order << name;
}

NativeService* ServiceRegistry::service(const QString& name) const
{
    for (const auto& [serviceName, service] : m_services) {
        if (serviceName == name)
            return service.get();
    }
    return nullptr;
}

} // namespace engine
