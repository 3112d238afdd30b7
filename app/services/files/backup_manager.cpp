/*
 * Handles backup files and save panels for the app. writeBackupJson wraps the database JSON in a
 * small envelope, and writeInPieces streams those bytes through the whole-file writer.
 * writeBackupFile joins the two over a snapshot opened by path. performAutoBackup runs that on a
 * background thread, and pruneAutoBackups then trims the folder that listAutoBackups reads.
 * restoreBackupFile chains the open panel, readBackup and the import, checking after each wait
 * that the screen and the database still exist. Prune deletion goes through one process-wide
 * function, which setRemover replaces; until then files are deleted through QFile.
 */
#include "services/files/backup_manager.h"

#include "database/app_database.h"
#include "database/backup_body.h"
#include "database/backup_reader.h"
#include "database/store_snapshot.h"
#include "domain/clock.h"
#include "domain/local_time.h"
#include "engine/private_files.h"
#include "engine/whole_file_writer.h"
#include "services/files/backup_import.h"
#include "services/files/file_panels.h"
#include "services/platform/package_info.h"
#include "services/seams/app_snack_bar.h"
#include "services/seams/long_work_display.h"
#include "services/work/background_work.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

const QString kRestoreTitle = QStringLiteral("Restore backup");
const QString kSaveTitle = QStringLiteral("Save file");
const QString kBackupLabel = QStringLiteral("Backup");
const QString kJsonExtension = QStringLiteral("json");
const QString kRestoreError = QStringLiteral("Error restoring backup: ");

// HOME is tried before USERPROFILE, and a variable set to an empty value counts as unset; with
// neither, getAutoBackupDir and getCrossPlatformDownloadsDirectory both throw from here.
QString homeFolder()
{
    for (const char* variable : {"HOME", "USERPROFILE"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    throw std::runtime_error("Could not determine home directory");
}

bool removeFile(const QString& path, QString* error)
{
    QFile file(path);
    if (file.remove())
        return true;
    *error = file.errorString();
    return false;
}

// One function for the whole process, empty until setRemover fills it; pruneAutoBackups calls it
// when it is set and removeFile otherwise.
BackupManager::Remover& remover()
{
    static BackupManager::Remover installed;
    return installed;
}

void appendJsonText(QByteArray& out, const QString& text)
{
    // Indent -1 gives compact output and ensure_ascii false keeps non-ASCII text as UTF-8; the
    // replace handler turns bytes that are not valid UTF-8 into U+FFFD instead of throwing, so a
    // header value cannot stop a backup.
    const std::string encoded = Json(text.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace);
    out.append(encoded.data(), qsizetype(encoded.size()));
}

// Writes a whole file in pieces: write(sink) gives them, and the file takes its place once all are on the
// disk. Throws std::runtime_error naming the path and the cause.
void writeInPieces(const QString& path, engine::FileAccess access, const std::function<void(const ByteSink&)>& write)
{
    engine::WholeFileWriter writer(path, access);
    if (!writer.open())
        throw std::runtime_error(writer.error().toStdString());
    // The sink throws on the first failed write, which ends write(sink) early and skips commit.
    write([&](QByteArrayView bytes) {
        if (!writer.write(bytes))
            throw std::runtime_error(writer.error().toStdString());
    });
    if (!writer.commit())
        throw std::runtime_error(writer.error().toStdString());
}

std::vector<FilePanels::FileGroup> jsonGroups()
{
    return {FilePanels::FileGroup{kBackupLabel, {kJsonExtension}}};
}

// A kind of file the app saves: what a save panel calls its files, and the panel's title, the action
// it takes (the only backups it saves are backups exported, or copies of automatic ones).
struct SavedKind {
    QString mimeType;
    QString label;
    QString panelTitle;
};

// Built once on first use; savedKind looks a MIME type up here by exact match.
const QList<SavedKind>& savedKinds()
{
    static const QList<SavedKind> kinds{
        {QStringLiteral("application/json"), kBackupLabel, QStringLiteral("Export backup")},
        {QStringLiteral("text/calendar"), QStringLiteral("Calendar"), QStringLiteral("Export as calendar")},
        {QStringLiteral("application/rtf"), QStringLiteral("Rich text"), QStringLiteral("Export as rich text")},
        {QStringLiteral("text/plain"), QStringLiteral("Text"), QStringLiteral("Export as text")},
    };
    return kinds;
}

// Other types by their type, in a panel titled for saving as such.
SavedKind savedKind(const QString& mimeType)
{
    for (const SavedKind& kind : savedKinds()) {
        if (kind.mimeType == mimeType)
            return kind;
    }
    // An unknown type is its own label: image/png, for example, gets a panel titled Save file with
    // a group labelled image/png.
    return {mimeType, mimeType, kSaveTitle};
}

// Where the panels start: the downloads folder the settings page names; without a home, the platform's
// choice.
QString panelFolder()
{
    try {
        return getCrossPlatformDownloadsDirectory();
    } catch (const std::exception&) {
        return {};
    }
}

// The warning is always logged; the snack bar is shown only while the screen that asked still
// exists.
void reportRestoreError(const QString& error, bool screenShown)
{
    qWarning().noquote() << QStringLiteral("❌ ") + kRestoreError + error;
    if (screenShown)
        AppSnackBar::show(kRestoreError + error, true, AppSnackBar::kScreenDurationMs);
}

} // namespace

void BackupManager::writeBackupJson(StoreCore& snapshot, const QString& version, const QString& build,
                                    const ByteSink& out, WorkProgress* progress)
{
    // The head of the envelope is written by hand so the data member, which writeDatabaseJson may
    // make large, can follow in pieces without one JSON value holding it; the final brace closes
    // the object after it.
    QByteArray head;
    head.append("{\"version\":");
    appendJsonText(head, version);
    head.append(",\"build\":");
    appendJsonText(head, build);
    head.append(",\"appName\":");
    appendJsonText(head, QString::fromLatin1(kBackupAppName));
    head.append(",\"data\":");
    out(head);
    writeDatabaseJson(snapshot, out, progress);
    out("}");
}

void BackupManager::writeBackupFile(const QString& databasePath, const QString& path, engine::FileAccess access,
                                    const QString& version, const QString& build, WorkProgress& progress)
{
    // The snapshot lives until writeInPieces returns, so the lambda's reference to its core stays
    // valid for every piece.
    StoreSnapshot snapshot(databasePath);
    writeInPieces(path, access,
                  [&](const ByteSink& sink) { writeBackupJson(snapshot.core(), version, build, sink, &progress); });
}

QString BackupManager::getAutoBackupDir()
{
    const QString folder = homeFolder() + QLatin1Char('/') + kAutoBackupFolderName;
    QString error;
    // The folder is made on every call, so listing or pruning also creates it when it is missing.
    if (!engine::makePrivateFolder(folder, &error))
        throw std::runtime_error(("Could not make the backup folder: " + error).toStdString());
    return folder;
}

QCoro::Task<QString> BackupManager::performAutoBackup(AppDatabase& database)
{
    // The store's file is named before the first wait: the store may be closed before the backup is written.
    const QString databasePath = database.core().path();
    const PackageInfo package = co_await PackageInfo::fromPlatform();
    // The minute is local time with a dash in place of the colon, so 13:45 gives a name ending in
    // T13-45.json; autoBackupLabel turns the dash back, and the stamps sort by name in time order.
    const QString name = kAutoBackupPrefix + toLocal(Clock::nowUtc()).toString(QStringLiteral("yyyy-MM-dd'T'HH-mm"))
                         + QStringLiteral(".json");
    const QString path = getAutoBackupDir() + QLatin1Char('/') + name;
    // The work captures copies of the database path, the target path and the package strings,
    // never the AppDatabase, so the background thread touches no object of the window's.
    const std::function<void(WorkProgress&)> write = [databasePath, path, package](WorkProgress& progress) {
        writeBackupFile(databasePath, path, engine::FileAccess::Private, package.version, package.buildNumber,
                        progress);
    };
    co_await BackgroundWork::run(write);
    // Pruning runs only after the write succeeded: a throw from run skips it, so a failed backup
    // never costs an older one.
    pruneAutoBackups();
    co_return path;
}

void BackupManager::pruneAutoBackups()
{
    const QList<QFileInfo> backups = listAutoBackups();
    // Index 0 is the newest, so the indices from kAutoBackupsKept on are the oldest; with 26
    // backups, the two at indices 24 and 25 are deleted.
    for (qsizetype i = kAutoBackupsKept; i < backups.size(); ++i) {
        const QString path = backups[i].absoluteFilePath();
        QString error;
        const bool removed = remover() ? remover()(path, &error) : removeFile(path, &error);
        if (!removed)
            qWarning().noquote() << QStringLiteral("Auto-backup prune: could not delete ") + path + QStringLiteral(": ")
                                        + error;
    }
}

QList<QFileInfo> BackupManager::listAutoBackups()
{
    const QDir folder(getAutoBackupDir());
    QList<QFileInfo> backups;
    // Hidden files count and symbolic links do not; only names with the prefix and a .json suffix
    // are kept.
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden)) {
        if (entry.fileName().startsWith(kAutoBackupPrefix) && entry.fileName().endsWith(QStringLiteral(".json")))
            backups.push_back(entry);
    }
    // The names differ only in the yyyy-MM-ddTHH-mm stamp, so descending string order puts the
    // newest first.
    std::sort(backups.begin(), backups.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() > b.fileName(); });
    return backups;
}

QString BackupManager::autoBackupLabel(const QFileInfo& file)
{
    // completeBaseName drops only the last suffix, here .json.
    const QString base = file.completeBaseName();
    if (!base.startsWith(kAutoBackupPrefix))
        return file.fileName();
    const QString stamp = base.mid(kAutoBackupPrefix.size());
    // The stamp must split at one T into a date and a time, or it is returned as it stands. In a
    // time of 13-45, only the first dash becomes a colon, giving the date, a space and 13:45.
    const QStringList parts = stamp.split(u'T');
    if (parts.size() != 2)
        return stamp;
    QString time = parts[1];
    const qsizetype dash = time.indexOf(u'-');
    if (dash >= 0)
        time.replace(dash, 1, u':');
    return parts[0] + QLatin1Char(' ') + time;
}

QCoro::Task<bool> BackupManager::restoreBackupFile(QObject* context, AppDatabase& database)
{
    // These are guarded pointers because the screen or the database may be destroyed while a panel
    // or a read is awaited; each wait is followed by a check of both.
    const QPointer<QObject> screen(context);
    const QPointer<AppDatabase> store(&database);
    QString error;
    try {
        const std::optional<QString> chosen =
            co_await FilePanels::instance().openFile(kRestoreTitle, panelFolder(), jsonGroups());
        if (!chosen || !screen || !store)
            co_return false;
        // The file is read and parsed before the question is asked, so a file that cannot be read
        // is reported without any question.
        std::shared_ptr<ParsedBackup> backup = co_await readBackup(*chosen);
        if (!screen || !store)
            co_return false;
        // Only the file name, without its folder, names the source in the question.
        co_return co_await importDatabaseFromJSON(screen, *store, std::move(backup), QFileInfo(*chosen).fileName());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    reportRestoreError(error, bool(screen));
    co_return false;
}

QCoro::Task<std::shared_ptr<ParsedBackup>> BackupManager::readBackup(QString path)
{
    auto progress = std::make_shared<WorkProgress>();
    // shown is held across the await, so the display lasts until the read has finished or thrown;
    // progress is shared between the display and the background work.
    const LongWorkDisplay::Showing shown =
        LongWorkDisplay::show({QStringLiteral("Reading the backup…"), progress, false});
    const std::function<std::shared_ptr<ParsedBackup>(WorkProgress&)> read = [path](WorkProgress& p) {
        return readBackupFile(path, &p);
    };
    co_return co_await BackgroundWork::run(read, progress);
}

QCoro::Task<std::optional<QString>> BackupManager::askSavePath(QString mimeType, QString suggestedName)
{
    // An empty suffix leaves the group without patterns, which FileGroup::filter shows as *. For
    // text/calendar and tasks.ics, the panel is titled Export as calendar and offers Calendar
    // (*.ics).
    const QString extension = QFileInfo(suggestedName).suffix();
    const SavedKind kind = savedKind(mimeType);
    std::vector<FilePanels::FileGroup> groups(1);
    groups[0].label = kind.label;
    if (!extension.isEmpty())
        groups[0].extensions << extension;
    co_return co_await FilePanels::instance().saveFile(kind.panelTitle, panelFolder(), suggestedName, groups);
}

QCoro::Task<std::optional<QString>> BackupManager::saveFileWithDialog(QByteArray content, QString mimeType,
                                                                      QString suggestedName)
{
    const std::optional<QString> path = co_await askSavePath(std::move(mimeType), std::move(suggestedName));
    if (!path)
        co_return std::nullopt;
    QString error;
    // The write runs on the calling thread, with the usual file access rather than the private
    // access that automatic backups use.
    if (!engine::writeWholeFile(*path, content, &error, engine::FileAccess::Usual))
        throw std::runtime_error(error.toStdString());
    co_return path;
}

QCoro::Task<void>
BackupManager::writeFileInBackground(QString path, engine::FileAccess access, QString shownText,
                                     std::function<void(const ByteSink& sink, WorkProgress& progress)> write)
{
    // The display and the work share this progress object, so the display can show how far write
    // has come.
    auto progress = std::make_shared<WorkProgress>();
    const LongWorkDisplay::Showing shown = LongWorkDisplay::show({shownText, progress, false});
    const std::function<void(WorkProgress&)> work = [path, access, write](WorkProgress& p) {
        // The work captures path, access and write by value and hands its own progress to each
        // call of write.
        writeInPieces(path, access, [&](const ByteSink& sink) { write(sink, p); });
    };
    co_await BackgroundWork::run(work, progress);
}

// The global qualifier reaches the accessor in the unnamed namespace, which the parameter of the
// same name hides.
void BackupManager::setRemover(Remover remover)
{
    ::remover() = std::move(remover);
}

QString getCrossPlatformDownloadsDirectory()
{
    const QString home = homeFolder();
    const QString downloads = home + QStringLiteral("/Downloads");
    // Downloads must exist as a folder; a missing one, or a plain file named Downloads, falls back
    // to the home folder.
    return QFileInfo(downloads).isDir() ? downloads : home;
}
