#pragma once

#include <qcoro/qcorotask.h>

class AppDatabase;
class StoreCore;

// The product web site named in the welcome notes.
inline constexpr char kProductWebSite[] = "https://brambleworx.example";

// The first lists of a new database, "My memos", "My bucket List" and "My to-do list", each with a
// welcome item. On the synchronous store it runs inside the caller's transaction (the create step);
// the AppDatabase form runs it in a transaction of its own (the database reset).
void makeDefaultLists(StoreCore& core);
QCoro::Task<void> makeDefaultLists(AppDatabase& database);
