#include "app_loader.h"

#include "library_places.h"

#include <QFileInfo>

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
    QString path;
    for (const QString& candidate : places) {
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        throw AppLoadError(QStringLiteral("The app library %1 was not found (looked for %2).")
                               .arg(QString::fromLatin1(kLibraryFileName), places.join(QStringLiteral(" and "))));
    }

    m_library.setFileName(path);
    if (!m_library.load())
        throw AppLoadError(QStringLiteral("Could not load the app library %1: %2").arg(path, m_library.errorString()));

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
