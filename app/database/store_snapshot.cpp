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
    sqlite3_exec(m_core.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    // What was committed while the snapshot was read could not be copied into the file until now.
    m_core.copyLogIntoFile();
}
