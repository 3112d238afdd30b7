#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Keeps a second copy of the app off the files of the first: a lock file in the app's data folder,
// held for the life of the process. The system frees it when the process dies, however it ends; a
// file left behind by a dead process is taken over.
class InstanceLock {
public:
    // The lock file "brambleworx.lock" in `folder`, which is created (for its owner only) when missing.
    explicit InstanceLock(QString folder);
    ~InstanceLock();

    // Takes the lock without waiting. False when another process holds it or it cannot be made;
    // errorMessage() then says which, for the user.
    bool tryLock();
    bool isLocked() const { return m_file && m_file->isLocked(); }
    const QString& errorMessage() const { return m_error; }
    QString filePath() const;

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_file;
    QString m_error;
};
