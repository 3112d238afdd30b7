#pragma once

#include "database/backup_body.h"
#include "engine/whole_file_writer.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class AppDatabase;
class StoreCore;
class WorkProgress;
struct ParsedBackup;

// Backup files: the envelope around the database JSON, the automatic backups in the user's home folder
// (the newest 24 kept), restoring a file the user picks, and saving a text where the user chooses.
class BackupManager {
public:
    static inline const QString kAutoBackupFolderName = QStringLiteral("brambleworx_backups");
    static inline const QString kAutoBackupPrefix = QStringLiteral("Brambleworx_auto_backup_");
    static constexpr int kAutoBackupsKept = 24;

    // {"version", "build", "appName", "data"} as compact UTF-8 JSON, written to out in pieces, the data
    // read from `snapshot` (see writeDatabaseJson).
    static void writeBackupJson(StoreCore& snapshot, const QString& version, const QString& build, const ByteSink& out,
                                WorkProgress* progress = nullptr);
    // A backup of the store in the database file, written to path on the calling thread, which is not the
    // window's: a read-only connection of its own reads one snapshot while the app goes on writing, and the
    // file takes its place only once whole. Throws std::runtime_error, WorkProgress::Stopped.
    static void writeBackupFile(const QString& databasePath, const QString& path, engine::FileAccess access,
                                const QString& version, const QString& build, WorkProgress& progress);

    // <home>/brambleworx_backups, made (owner-only) when missing. Throws std::runtime_error ("Could not
    // determine home directory" without HOME and USERPROFILE, or why the folder cannot be made).
    static QString getAutoBackupDir();
    // Writes a backup of the whole store named after the local minute (replacing one of the same
    // minute), off the window's thread, then prunes; the file's path. Throws on any failure (also
    // WorkProgress::Stopped at the end of the run), leaving an existing file whole.
    static QCoro::Task<QString> performAutoBackup(AppDatabase& database);
    // Deletes every automatic backup but the newest 24; a file that cannot be deleted is told on stderr
    // and kept.
    static void pruneAutoBackups();
    // The automatic backups (plain files named as they are), newest first.
    static QList<QFileInfo> listAutoBackups();
    // "2024-05-01 13:45" for an automatic backup; any other file's name.
    static QString autoBackupLabel(const QFileInfo& file);

    // Open panel, then the "Restore backup?" question and the import. True when a backup was restored;
    // false when nothing was chosen, the screen (context) went, the user declined or the restore failed
    // (told in a snack bar).
    static QCoro::Task<bool> restoreBackupFile(QObject* context, AppDatabase& database);
    // A backup file read and parsed once, off the window's thread, showing that it reads. Throws
    // std::runtime_error naming the file and why it cannot be read.
    static QCoro::Task<std::shared_ptr<ParsedBackup>> readBackup(QString path);
    // Save panel for a file of the MIME type, suggesting the name and titled with what saving it does
    // ("Export backup", "Export as calendar" ...); the path chosen, or nothing when cancelled.
    static QCoro::Task<std::optional<QString>> askSavePath(QString mimeType, QString suggestedName);
    // askSavePath, then content written there; the path written, or nothing when cancelled. Throws
    // std::runtime_error naming the path when the file cannot be written.
    static QCoro::Task<std::optional<QString>> saveFileWithDialog(QByteArray content, QString mimeType,
                                                                  QString suggestedName);
    // Writes a file off the window's thread, through the whole-file writer, showing `shownText` and how
    // far it has come: write(sink, progress) gives the bytes in pieces. Throws std::runtime_error naming the
    // path when it cannot be written, and what write throws.
    static QCoro::Task<void>
    writeFileInBackground(QString path, engine::FileAccess access, QString shownText,
                          std::function<void(const ByteSink& sink, WorkProgress& progress)> write);

    // How files are deleted while pruning: true, or false with *error saying why. Tests make it fail;
    // an empty function restores the real one.
    using Remover = std::function<bool(const QString& path, QString* error)>;
    static void setRemover(Remover remover);
};

// <home>/Downloads when it exists, else the home folder. Throws std::runtime_error without a home.
QString getCrossPlatformDownloadsDirectory();
