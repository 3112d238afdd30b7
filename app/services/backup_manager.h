#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class AppDatabase;
struct DatabaseJson;

// Backup files: the envelope around the database JSON, the automatic backups in the user's home folder
// (the newest 24 kept), restoring a file the user picks, and saving a text where the user chooses.
class BackupManager {
public:
    static inline const QString kAutoBackupFolderName = QStringLiteral("brambleworx_backups");
    static inline const QString kAutoBackupPrefix = QStringLiteral("Brambleworx_auto_backup_");
    static constexpr int kAutoBackupsKept = 24;

    // {"version", "build", "appName", "data"} as compact UTF-8 JSON.
    static QByteArray buildBackupJson(const DatabaseJson& body, const QString& version, const QString& build);

    // <home>/brambleworx_backups, made (owner-only) when missing. Throws std::runtime_error ("Could not
    // determine home directory" without HOME and USERPROFILE, or why the folder cannot be made).
    static QString getAutoBackupDir();
    // Writes a backup of the whole store named after the local minute (replacing one of the same
    // minute), then prunes; the file's path. Throws on any failure, leaving an existing file whole.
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
    // The text of a backup file, checked to be JSON no larger than a backup may be. Throws
    // std::runtime_error naming the file and why.
    static QString readBackupText(const QString& path);
    // Save panel for content of the MIME type, suggesting the name; the path written, or nothing when
    // cancelled. Throws std::runtime_error naming the path when the file cannot be written.
    static QCoro::Task<std::optional<QString>> saveFileWithDialog(QByteArray content, QString mimeType,
                                                                  QString suggestedName);

    // How files are deleted while pruning: true, or false with *error saying why. Tests make it fail;
    // an empty function restores the real one.
    using Remover = std::function<bool(const QString& path, QString* error)>;
    static void setRemover(Remover remover);
};

// <home>/Downloads when it exists, else the home folder. Throws std::runtime_error without a home.
QString getCrossPlatformDownloadsDirectory();
