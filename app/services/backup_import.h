#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class AppDatabase;

// Asks "Restore backup?" naming the source (a file name, an automatic backup's label), then reads the
// backup text into the database with the running app's version and build, each message of the import a
// snack bar in turn. False when the user did not confirm, the screen that asked (context) has gone, or
// the import failed.
QCoro::Task<bool> importDatabaseFromJSON(QObject* context, AppDatabase& database, QString text, QString sourceName);
