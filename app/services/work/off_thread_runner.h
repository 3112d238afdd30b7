#pragma once

#include "database/item_counts.h"

// The store's reads that would hold the window's thread, run on a thread of their own (BackgroundWork)
// with their end handed back on the window's thread. Stopped with the rest at the end of the run.
OffThreadRunner backgroundRunner();
