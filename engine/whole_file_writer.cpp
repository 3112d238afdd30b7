#include "whole_file_writer.h"

#include "private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace engine {

namespace {

const SimulatedWriteFailure*& simulated()
{
    static const SimulatedWriteFailure* failure = nullptr;
    return failure;
}

// Writes every byte or says why not. The device is unbuffered, so a full disk shows here and not in
// a flush that commit() would not report.
QString writeAll(QSaveFile& file, QByteArrayView bytes)
{
    qint64 limit = bytes.size();
    const SimulatedWriteFailure* failure = SimulatedWriteFailure::current();
    if (failure)
        limit = std::min(limit, std::max<qint64>(0, failure->bytesBeforeFailure()));

    qint64 done = 0;
    while (done < limit) {
        const qint64 written = file.write(bytes.data() + done, limit - done);
        if (written <= 0)
            return file.errorString().isEmpty() ? QStringLiteral("nothing more could be written") : file.errorString();
        done += written;
    }
    if (failure && done < bytes.size())
        return failure->cause();
    if (!file.flush())
        return file.errorString();
    return {};
}

} // namespace

bool writeWholeFile(const QString& path, QByteArrayView bytes, QString* error, FileAccess access)
{
    const auto fail = [&](const QString& cause) {
        if (error)
            *error = QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), cause);
        return false;
    };

    const QString folder = QFileInfo(path).absolutePath();
    if (access == FileAccess::Private) {
        QString folderError;
        if (!makePrivateFolder(folder, &folderError))
            return fail(folderError);
    } else if (!QDir().mkpath(folder)) {
        return fail(QStringLiteral("the folder %1 cannot be created").arg(folder));
    }
    if (QFileInfo(path).isDir())
        return fail(QStringLiteral("a folder is in its place"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    // The temporary file takes the old file's mode; the app's own files are the owner's alone.
    if (access == FileAccess::Private && !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        file.cancelWriting();
        return fail(QStringLiteral("its permissions cannot be set (%1)").arg(file.errorString()));
    }
    if (const QString cause = writeAll(file, bytes); !cause.isEmpty()) {
        file.cancelWriting();
        return fail(cause);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

SimulatedWriteFailure::SimulatedWriteFailure(QString cause, qint64 bytesBeforeFailure)
    : m_previous(simulated())
    , m_cause(std::move(cause))
    , m_bytesBeforeFailure(bytesBeforeFailure)
{
    simulated() = this;
}

SimulatedWriteFailure::~SimulatedWriteFailure()
{
    simulated() = m_previous;
}

const SimulatedWriteFailure* SimulatedWriteFailure::current()
{
    return simulated();
}

} // namespace engine
