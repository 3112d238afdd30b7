#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

class AppDatabase;
struct ParsedBackup;

// Asks "Restore backup?" naming the source (a file name, an automatic backup's label), then reads the
// parsed backup into the database with the running app's version and build, each message of the import a
// snack bar in turn. The import runs off the window's thread on a connection of its own, between sync
// runs, while the window shows that it restores and takes no other input; the app's readers read the
// store again once it has committed. False when the user did not confirm, the screen that asked
// (context) has gone, or the import failed; throws BackupReadFailure when the backup's rows, read only
// now, cannot be read.
QCoro::Task<bool> importDatabaseFromJSON(QObject* context, AppDatabase& database, std::shared_ptr<ParsedBackup> backup,
                                         QString sourceName);
