#pragma once

#include "database/store_core.h"

#include <QString>

// One consistent view of the store's file for a long read on a thread other than the window's (a backup,
// an export): a connection of its own inside one read transaction, so that everything it reads belongs to
// one moment while the app goes on writing (the file keeps a write-ahead log, which lets a writer commit
// while a reader holds its snapshot). It writes nothing; at its end it copies what was committed meanwhile
// into the file, which could not take it while the snapshot was read. Throws StoreError when the file
// cannot be opened.
class StoreSnapshot {
public:
    explicit StoreSnapshot(const QString& databasePath);
    ~StoreSnapshot();
    StoreSnapshot(const StoreSnapshot&) = delete;
    StoreSnapshot& operator=(const StoreSnapshot&) = delete;

    StoreCore& core() { return m_core; }

private:
    StoreCore m_core;
};
