#include "database/store_snapshot.h"

#include <sqlite3.h>

StoreSnapshot::StoreSnapshot(const QString& databasePath)
{
    m_core.open(databasePath, StoreCore::OpenMode::ReadOnly);
    m_core.execute("BEGIN");
    // The snapshot is taken at the first read.
    m_core.queryInt("SELECT count(*) FROM sqlite_schema");
}

StoreSnapshot::~StoreSnapshot()
{
    sqlite3_exec(m_core.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}
