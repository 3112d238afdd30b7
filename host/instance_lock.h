#pragma once

#include <QString>

// Keeps a second copy of the app off the files of the first: a lock on the file "brambleworx.lock" in
// the app's data folder, held for the life of the process. The system frees it when the process dies,
// however it ends, so a file left behind is simply locked again; taking it writes nothing.
class InstanceLock {
public:
    // The lock file "brambleworx.lock" in `folder`, which is created (for its owner only) when missing.
    explicit InstanceLock(QString folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock without waiting. False when another process holds it or it cannot be made;
    // errorMessage() then says which, for the user.
    bool tryLock();
    bool isLocked() const { return m_fd >= 0; }
    const QString& errorMessage() const { return m_error; }
    QString filePath() const;

private:
    QString m_folder;
    int m_fd = -1;
    QString m_error;
};
