#include "instance_lock.h"

#include "engine/private_files.h"

#include <QDir>
#include <QFile>

InstanceLock::InstanceLock(QString folder)
    : m_folder(std::move(folder))
{
}

InstanceLock::~InstanceLock() = default;

QString InstanceLock::filePath() const
{
    return QDir(m_folder).filePath(QStringLiteral("brambleworx.lock"));
}

bool InstanceLock::tryLock()
{
    if (isLocked())
        return true;
    m_error.clear();
    // The folder holds every list and note: only its owner may enter it. A failure shows in the lock.
    engine::makePrivateFolder(m_folder);
    m_file = std::make_unique<QLockFile>(filePath());
    // Held for the whole run: its age says nothing. Only a dead owner makes it stale.
    m_file->setStaleLockTime(0);
    if (m_file->tryLock(0)) {
        // QLockFile creates it with the umask's mode; it names this machine and its boot, so keep it private.
        QFile::setPermissions(filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }
    if (m_file->error() == QLockFile::LockFailedError)
        m_error = QStringLiteral("The Brambleworx is already running. Switch to its window, or close it before "
                                 "starting it again.");
    else
        m_error = QStringLiteral("Could not create the lock file ") + filePath()
                  + QStringLiteral(", which keeps a second copy of the app off its data.");
    return false;
}
