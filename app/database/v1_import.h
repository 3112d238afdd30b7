#pragma once

#include <QString>

class StoreCore;

// Copies the lists, repeat series and tasks of the previous version's database file (integer ids) into
// the store under new random ids, keeping each task's list and series links. Every copied row is
// stamped with one import time, live and unsent. Lenient with what the old file holds: a missing
// column or a NULL where the new table needs a value takes the column's default ("" or 0 where it has
// none), a boolean other than 0 or 1 counts as true, and a value of another storage class is converted.
// Throws StoreError (nothing is undone here: run it inside a transaction) when the file cannot be read
// or an id is not a whole number.
void importFromV1(StoreCore& core, const QString& path);
