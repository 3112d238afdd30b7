#include "database/store_snapshot.h"

#include <sqlite3.h>

StoreSnapshot::StoreSnapshot(const QString& databasePath)
{
    // A reader waits only while the log is being recovered (after a crash); not on the GUI thread.
    m_core.setBusyTimeout(std::chrono::milliseconds(5000));
    m_core.open(databasePath);
    m_core.execute("BEGIN");
    // The snapshot is taken at the first read.
    m_core.queryInt("SELECT count(*) FROM sqlite_schema");
}

StoreSnapshot::~StoreSnapshot()
{
    sqlite3* db = m_core.handle();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Never waits: what another connection still reads stays in the log.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}
