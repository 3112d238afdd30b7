/*
 * Lists a library's two candidate paths and picks the first that is a file.
 */
#include "library_places.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList libraryPlaces(const QString& folder, const QString& fileName)
{
    const QDir dir(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder);
    // cleanPath folds "../lib", so bin/x.so and lib/x.so sit side by side.
    return {QDir::cleanPath(dir.filePath(fileName)),
            QDir::cleanPath(dir.filePath(QStringLiteral("../lib/") + fileName))};
}

QString firstExistingPlace(const QStringList& places)
{
    for (const QString& place : places) {
        if (QFileInfo(place).isFile())
            return place;
    }
    return {};
}
