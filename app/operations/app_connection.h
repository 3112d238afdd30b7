#pragma once

#include "database/database_connection.h"

// The app's connection: openConnection's, with the first lists a new database starts with.
DatabaseConnection openAppConnection(const QString& appSupportFolder, const QString& documentsFolder);
