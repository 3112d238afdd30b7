#pragma once

#include <QString>

#include <optional>

class StoreCore;
struct DatabaseConnection;

constexpr int kSchemaVersion = 6;

struct OpenOutcome {
    // Set when the previous version's file was found but could not be imported: which file and why.
    // The new database was then created without it (default lists included) and the file left in place.
    std::optional<QString> importProblem;
    // Set when the disk was too full for the write-ahead log: the file is read in the rollback journal for
    // this run, and writes fail with a StoreError that says the disk is full until there is room. What to
    // tell the user.
    std::optional<QString> diskFull;
};

// Opens the store's file on `core` and brings it to the current schema version in one transaction
// together with setting user_version: a new file (version 0) gets its tables and either the previous
// version's rows or the default lists; an older file is upgraded step by step; a newer one is only
// marked current. After a successful import the old file is renamed with ".imported" (a failed rename
// is written to stderr). A disk too full for the write-ahead log still opens a file that needs no upgrade
// (outcome.diskFull). Throws StoreError naming the file and the cause; nothing is then half-done.
OpenOutcome openDatabase(StoreCore& core, const DatabaseConnection& connection);

// The steps, for the opener and its tests.
void createTables(StoreCore& core);
void upgradeSchema(StoreCore& core, int from);
