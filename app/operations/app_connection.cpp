/*
 * Builds the app's database connection: openConnection's, plus the hook that fills a new database
 * with the default lists.
 */
#include "operations/app_connection.h"

#include "operations/default_lists.h"

DatabaseConnection openAppConnection(const QString& appSupportFolder, const QString& documentsFolder)
{
    DatabaseConnection connection = openConnection(appSupportFolder, documentsFolder);
    connection.makeFirstLists = [](StoreCore& core) { makeDefaultLists(core); };
    return connection;
}
