/*
 * Builds a run's connection settings and derives where the store's folder and file lie, creating
 * the folder as each path is asked for.
 */
#include "database/database_connection.h"

#include "database/series_maintenance.h"
#include "domain/store_error.h"

#include "engine/private_files.h"

#include <QDir>

DatabaseConnection openConnection(const QString& appSupportFolder, const QString& documentsFolder)
{
    DatabaseConnection connection;
    connection.appSupportFolder = appSupportFolder;
    // An empty documents folder leaves v1Path unset, so no previous file is imported.
    if (!documentsFolder.isEmpty())
        connection.v1Path = QDir(documentsFolder).filePath(QStringLiteral("brambleworx.sqlite"));
    // Imported series members are normalised inside the import's transaction.
    connection.normaliseAfterImport = [](StoreCore& core) { normaliseMaterialisedSeries(core); };
    return connection;
}

QString DatabaseConnection::databaseDirectory() const
{
    if (appSupportFolder.isEmpty())
        throw StoreError(QStringLiteral("Could not find the application-support folder for the database"));
    const QString folder = QDir(appSupportFolder).filePath(QStringLiteral("release"));
    QString error;
    // Made private on every call, so a folder removed during the run is made again.
    if (!engine::makePrivateFolder(folder, &error))
        throw StoreError(QStringLiteral("Could not create the database folder: ") + error);
    return folder;
}

QString DatabaseConnection::databaseFilePath() const
{
    // Goes through databaseDirectory, so it also creates the folder and throws the same
    // StoreError.
    return QDir(databaseDirectory()).filePath(QStringLiteral("brambleworx_v2.sqlite"));
}
