#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

class QSaveFile;

namespace engine {

enum class FileAccess {
    // The app's own files (settings, automatic backups): 0600, in folders made 0700.
    Private,
    // A file the user chose in a save dialog: the usual mode, or the mode the file already has.
    Usual,
};

// Replaces the file at path with bytes, all or nothing: the bytes go to a temporary file beside it,
// which takes the file's place only once every byte has reached the disk. On failure the old file is
// left as it was and *error names the file and the cause ("Could not write <path>: <cause>"). Missing
// folders are created.
bool writeWholeFile(const QString& path, QByteArrayView bytes, QString* error = nullptr,
                    FileAccess access = FileAccess::Private);

// The same for a file written in pieces (a large backup or export, never whole in memory): open(), then
// write() as often as needed, then commit(). Until commit() the file at path is left as it was; a writer
// that goes without a successful commit() (a failure, a stop) leaves nothing behind. Each call after a
// failure fails too; error() says why, as writeWholeFile does. One thread at a time.
class WholeFileWriter {
public:
    explicit WholeFileWriter(QString path, FileAccess access = FileAccess::Private);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    bool open();
    bool write(QByteArrayView bytes);
    // Every byte on the disk, then the file in its place.
    bool commit();
    const QString& error() const { return m_error; }

private:
    bool fail(const QString& cause);

    QString m_path;
    FileAccess m_access;
    std::unique_ptr<QSaveFile> m_file;
    qint64 m_written = 0;
    QString m_error;
};

// While one lives, every whole-file write fails as on a full disk: the first bytesBeforeFailure bytes
// reach the temporary file, then the write stops with cause. For tests, which cannot fill a disk.
class SimulatedWriteFailure {
public:
    explicit SimulatedWriteFailure(QString cause = QStringLiteral("No space left on device"),
                                   qint64 bytesBeforeFailure = 0);
    ~SimulatedWriteFailure();
    SimulatedWriteFailure(const SimulatedWriteFailure&) = delete;
    SimulatedWriteFailure& operator=(const SimulatedWriteFailure&) = delete;

    // The failure in force, or null.
    static const SimulatedWriteFailure* current();
    QString cause() const { return m_cause; }
    qint64 bytesBeforeFailure() const { return m_bytesBeforeFailure; }

private:
    const SimulatedWriteFailure* m_previous;
    QString m_cause;
    qint64 m_bytesBeforeFailure;
};

} // namespace engine
