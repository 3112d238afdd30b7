#include "services/platform/app_modules.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

#include <dlfcn.h>

#include <map>
#include <memory>

namespace {

// The folder this library was loaded from: a test program's, a benchmark's and the host's all find the
// modules beside it.
QString appLibraryFolder()
{
    static const char anchor = 0;
    Dl_info info{};
    if (dladdr(&anchor, &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

} // namespace

QFunctionPointer resolveAppModule(const QString& fileName, const char* symbol, QString* error)
{
    // Loaded once, never unloaded: objects of a module may live until the end of the run.
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<QLibrary>> loaded;
    const QMutexLocker lock(&mutex);
    std::unique_ptr<QLibrary>& library = loaded[fileName];
    if (!library) {
        const QString path = QDir(appLibraryFolder()).filePath(fileName);
        if (!QFileInfo::exists(path)) {
            // QLibrary would name the last of the variants it tried, not the file looked for.
            if (error)
                *error = QStringLiteral("The module %1 could not be loaded: there is no %2.").arg(fileName, path);
            return nullptr;
        }
        library = std::make_unique<QLibrary>(path);
        if (!library->load()) {
            const QString why = library->errorString();
            library.reset();
            if (error)
                *error = QStringLiteral("The module %1 could not be loaded: %2").arg(fileName, why);
            return nullptr;
        }
    }
    const QFunctionPointer entry = library->resolve(symbol);
    if (!entry && error)
        *error = QStringLiteral("The module %1 has no function %2.").arg(fileName, QString::fromLatin1(symbol));
    return entry;
}
