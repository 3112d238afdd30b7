#include "instance_lock.h"

#include "engine/private_files.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

InstanceLock::InstanceLock(QString folder)
    : m_folder(std::move(folder))
{
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString InstanceLock::filePath() const
{
    return QDir(m_folder).filePath(QStringLiteral("brambleworx.lock"));
}

bool InstanceLock::tryLock()
{
    if (isLocked())
        return true;
    m_error.clear();
    // The folder holds every list and note: only its owner may enter it. A failure shows in the open.
    engine::makePrivateFolder(m_folder);
    const QByteArray path = QFile::encodeName(filePath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    // A lock on the open file, not a file with a process id in it: nothing is written (a start waited
    // for the disk to sync it), and nothing can go stale.
    if (fd >= 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fd = fd;
        return true;
    }
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (error == EWOULDBLOCK)
        m_error = QStringLiteral("The Brambleworx is already running. Switch to its window, or close it before "
                                 "starting it again.");
    else
        m_error = QStringLiteral("Could not create the lock file ") + filePath()
                  + QStringLiteral(", which keeps a second copy of the app off its data.");
    return false;
}
