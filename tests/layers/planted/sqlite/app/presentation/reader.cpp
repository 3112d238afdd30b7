// Planted: the sqlite3 header outside database/.
#include <sqlite3.h>
