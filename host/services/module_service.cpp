/*
 * Wraps a service that lives in a shared library. The first call finds the library, loads it,
 * resolves the exported factory and builds the service with m_option. Later calls go straight to
 * that service. Each failure keeps its reason in m_failure, and the next call tries again from the
 * start.
 */
#include "services/module_service.h"

#include "library_places.h"
#include "modules/module_entry.h"

ModuleService::ModuleService(QString moduleFileName, qint64 option, QString folder)
    : m_moduleFileName(std::move(moduleFileName))
    , m_option(option)
    , m_folder(std::move(folder))
{
}

// The service goes before its code: the library stays mapped for the rest of the process.
ModuleService::~ModuleService() = default;

void ModuleService::handle(const engine::MethodCall& call, engine::Responder respond)
{
    if (!ensureLoaded()) {
        // The stored reason, for example which places were searched, goes back as the error's
        // message.
        respond(engine::Reply::error(QStringLiteral("unavailable"), m_failure));
        return;
    }
    m_service->handle(call, std::move(respond));
}

bool ModuleService::ensureLoaded()
{
    if (m_service)
        return true;
    const QStringList places = libraryPlaces(m_folder, m_moduleFileName);
    const QString path = firstExistingPlace(places);
    if (path.isEmpty()) {
        m_failure = QStringLiteral("The module %1 was not found (looked for %2).")
                        .arg(m_moduleFileName, places.join(QStringLiteral(" and ")));
        return false;
    }
    m_library.setFileName(path);
    if (!m_library.load()) {
        m_failure = QStringLiteral("Could not load the module %1: %2").arg(path, m_library.errorString());
        return false;
    }
    auto make = reinterpret_cast<BwMakeServiceFn>(m_library.resolve(BRAMBLEWORX_MAKE_SERVICE_SYMBOL));
    if (!make) {
        m_failure = QStringLiteral("The module %1 has no function %2.")
                        .arg(path, QString::fromLatin1(BRAMBLEWORX_MAKE_SERVICE_SYMBOL));
        return false;
    }
    m_service.reset(make(m_option));
    // A factory returning null leaves m_service empty with m_failure unchanged, so the next call
    // tries again.
    return m_service != nullptr;
}
