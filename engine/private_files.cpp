/*
 * Creates folders and files with owner-only modes set at creation, through mkdir's mode argument
 * and QFile's NewOnly open, so they never exist with wider permissions. Existing folders and files
 * are accepted as they are.
 */
#include "private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace engine {

namespace {

void fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

bool makePrivateFolder(const QString& path, QString* error)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;

    // The missing folders, outermost first.
    QStringList missing;
    // Walks up from the target until it reaches a path that exists. For example, with /a existing,
    // /a/b/c gives missing = [/a/b, /a/b/c]. The root is its own parent, which ends the walk if
    // nothing exists.
    for (QString folder = absolute; !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString& folder : std::as_const(missing)) {
        // The mode is given at creation: the folder is never open to others, not even for a moment.
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
            const QString cause = QString::fromLocal8Bit(std::strerror(errno));
            fail(error, QStringLiteral("the folder %1 cannot be created (%2)").arg(folder, cause));
            return false;
        }
    }
    // mkdir's EEXIST is tolerated, so a plain file standing in the way gets past mkdir; this check
    // catches it.
    if (!QFileInfo(absolute).isDir()) {
        fail(error, QStringLiteral("the folder %1 cannot be created (something else is in its place)").arg(absolute));
        return false;
    }
    return true;
}

bool createPrivateFile(const QString& path, QString* error)
{
    if (QFileInfo::exists(path))
        return true;
    if (!makePrivateFolder(QFileInfo(path).path(), error))
        return false;
    QFile file(path);
    // NewOnly fails when anything is already at path, so a file made between the exists() check
    // and here is never opened or truncated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
        // Someone else made it meanwhile: theirs stands.
        if (QFileInfo::exists(path))
            return true;
        fail(error, QStringLiteral("the file %1 cannot be created (%2)").arg(path, file.errorString()));
        return false;
    }
    return true;
}

} // namespace engine
