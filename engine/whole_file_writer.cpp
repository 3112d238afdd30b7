/*
 * writeWholeFile runs one WholeFileWriter through open, write and commit. The writer holds a
 * QSaveFile, whose temporary file replaces the target only on commit, and drops it on any failure,
 * so later calls fail too. fail keeps the first cause as the error text. SimulatedWriteFailure
 * instances form a stack through a static pointer: each constructor makes itself current, each
 * destructor restores the one before, and write() reads the current one to cut its bytes short.
 */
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

} // namespace

bool writeWholeFile(const QString& path, QByteArrayView bytes, QString* error, FileAccess access)
{
    WholeFileWriter writer(path, access);
    // The && chain stops at the first failing step, and each step has already recorded its cause.
    const bool written = writer.open() && writer.write(bytes) && writer.commit();
    if (!written && error)
        *error = writer.error();
    return written;
}

WholeFileWriter::WholeFileWriter(QString path, FileAccess access)
    : m_path(std::move(path))
    , m_access(access)
{
}

WholeFileWriter::~WholeFileWriter()
{
    // A writer dropped before commit() discards its temporary file.
    if (m_file)
        m_file->cancelWriting();
}

bool WholeFileWriter::fail(const QString& cause)
{
    // Only the first cause is kept; otherwise a later call, such as write() after a failure, would
    // replace it with "it is not open".
    if (m_error.isEmpty())
        m_error = QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(m_path), cause);
    if (m_file)
        m_file->cancelWriting();
    m_file.reset();
    return false;
}

bool WholeFileWriter::open()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (m_access == FileAccess::Private) {
        QString folderError;
        if (!makePrivateFolder(folder, &folderError))
            return fail(folderError);
    } else if (!QDir().mkpath(folder)) {
        return fail(QStringLiteral("the folder %1 cannot be created").arg(folder));
    }
    if (QFileInfo(m_path).isDir())
        return fail(QStringLiteral("a folder is in its place"));

    m_file = std::make_unique<QSaveFile>(m_path);
    // Unbuffered: a full disk shows in write() and not in a flush that commit() would not report.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(m_file->errorString());
    // The temporary file takes the old file's mode; the app's own files are the owner's alone.
    if (m_access == FileAccess::Private && !m_file->setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return fail(QStringLiteral("its permissions cannot be set (%1)").arg(m_file->errorString()));
    return true;
}

bool WholeFileWriter::write(QByteArrayView bytes)
{
    if (!m_file)
        return fail(QStringLiteral("it is not open"));
    qint64 limit = bytes.size();
    const SimulatedWriteFailure* failure = SimulatedWriteFailure::current();
    if (failure)
        limit = std::min(limit, std::max<qint64>(0, failure->bytesBeforeFailure() - m_written));
    qint64 done = 0;
    while (done < limit) {
        const qint64 written = m_file->write(bytes.data() + done, limit - done);
        if (written <= 0)
            return fail(m_file->errorString().isEmpty() ? QStringLiteral("nothing more could be written")
                                                        : m_file->errorString());
        done += written;
    }
    m_written += done;
    if (failure && done < bytes.size())
        return fail(failure->cause());
    return true;
}

bool WholeFileWriter::commit()
{
    if (!m_file)
        return fail(QStringLiteral("it is not open"));
    if (!m_file->flush())
        return fail(m_file->errorString());
    // The cause is read before the QSaveFile is released. Resetting m_file also keeps the
    // destructor from cancelling.
    const bool committed = m_file->commit();
    const QString cause = m_file->errorString();
    m_file.reset();
    return committed || fail(cause);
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
