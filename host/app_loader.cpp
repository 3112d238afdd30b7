/*
 * LibraryAppLoader looks for the app library in the places libraryPlaces lists and loads the first
 * that exists through its QLibrary member. It then resolves the start function, throwing
 * AppLoadError with the path and reason at whichever step fails.
 */
#include "app_loader.h"

#include "library_places.h"

LibraryAppLoader::LibraryAppLoader(QString programFolder)
    : m_programFolder(std::move(programFolder))
{
}

QStringList LibraryAppLoader::candidates() const
{
    return libraryPlaces(m_programFolder, QString::fromLatin1(kLibraryFileName));
}

BwAppStartFn LibraryAppLoader::load()
{
    const QStringList places = candidates();
    const QString path = firstExistingPlace(places);
    // An empty path means no candidate exists, so the message lists every place that was searched.
    if (path.isEmpty()) {
        throw AppLoadError(QStringLiteral("The app library %1 was not found (looked for %2).")
                               .arg(QString::fromLatin1(kLibraryFileName), places.join(QStringLiteral(" and "))));
    }

    m_library.setFileName(path);
    if (!m_library.load())
        throw AppLoadError(QStringLiteral("Could not load the app library %1: %2").arg(path, m_library.errorString()));

    // resolve gives null when the symbol is missing, which the check below turns into an error.
    auto start = reinterpret_cast<BwAppStartFn>(m_library.resolve(BRAMBLEWORX_APP_START_SYMBOL));
    if (!start) {
        throw AppLoadError(QStringLiteral("The app library %1 has no start function %2.")
                               .arg(path, QString::fromLatin1(BRAMBLEWORX_APP_START_SYMBOL)));
    }
    return start;
}

void LibraryAppLoader::unload()
{
    if (m_library.isLoaded())
        m_library.unload();
}
