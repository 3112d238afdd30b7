#pragma once

#include <QStringList>

// Where the host looks for a library it loads at run time: in folder (empty: the program's folder),
// then in its ../lib.
QStringList libraryPlaces(const QString& folder, const QString& fileName);
// The first of places that is a file; empty when none is.
QString firstExistingPlace(const QStringList& places);
