/*
 * Simulates a full disk under SQLite by wrapping whatever VFS is the default when a FullDiskVfs is
 * built. The constructor copies that VFS, substitutes its own open and last-error functions, and
 * registers the copy as the new default. Each file SQLite opens through it is a wrapper header
 * followed by the real VFS's file, and every method forwards to the real file. Write, truncate and
 * shared-memory mapping are the exceptions: they refuse growth while g_full is set. All state is
 * global, so only one instance may exist at a time, and the destructor makes the wrapped VFS the
 * default again.
 */
#include "support/full_disk_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>

namespace {

// Set by setFull and read on whatever thread SQLite runs the file methods on, hence atomic.
std::atomic<bool> g_full{false};
// Whether the last failure was one of this disk's, for the system error SQLite asks for.
std::atomic<bool> g_failed{false};
// The VFS being wrapped, taken as the default at construction; wOpen and wGetLastError call
// through it.
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs{};

// The real file follows the wrapper's own in the memory SQLite gives a file (a pointer's size keeps its
// alignment).
constexpr int kOwnSize = int(sizeof(sqlite3_file));

// Finds the real VFS's file inside SQLite's allocation of szOsFile bytes: with a one-pointer
// sqlite3_file of 8 bytes, the real file begins at byte 8.
sqlite3_file* realOf(sqlite3_file* file)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kOwnSize);
}

int full(int code)
{
    g_failed = true;
    return code;
}

// True when the file would end beyond its present size, or when its size can't be read, so an
// unknown size counts as growth. Example: on a 4096-byte file, a 100-byte write at 4000 ends at
// 4100 and grows; the same write at 3996 ends at 4096 and passes.
bool grows(sqlite3_file* file, sqlite3_int64 size)
{
    sqlite3_int64 present = 0;
    return realOf(file)->pMethods->xFileSize(realOf(file), &present) != SQLITE_OK || size > present;
}

int wClose(sqlite3_file* f)
{
    return realOf(f)->pMethods->xClose(realOf(f));
}
int wRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
}
int wWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    if (g_full && grows(f, offset + amount))
        return full(SQLITE_FULL);
    return realOf(f)->pMethods->xWrite(realOf(f), buffer, amount, offset);
}
int wTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    if (g_full && grows(f, size))
        return full(SQLITE_FULL);
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int wSync(sqlite3_file* f, int flags)
{
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int wFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int wLock(sqlite3_file* f, int lock)
{
    return realOf(f)->pMethods->xLock(realOf(f), lock);
}
int wUnlock(sqlite3_file* f, int lock)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), lock);
}
int wCheckReservedLock(sqlite3_file* f, int* out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int wFileControl(sqlite3_file* f, int op, void* arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int wSectorSize(sqlite3_file* f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int wDeviceCharacteristics(sqlite3_file* f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int wShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** memory)
{
    sqlite3_file* real = realOf(f);
    if (!g_full)
        return real->pMethods->xShmMap(real, region, size, extend, memory);
    // A region already there is mapped; a new one needs room.
    const int rc = real->pMethods->xShmMap(real, region, size, 0, memory);
    // Passing extend as 0 above lets the real VFS report an existing region without creating one;
    // only a missing region the caller asked to create fails.
    if (rc != SQLITE_OK || *memory || !extend)
        return rc;
    return full(SQLITE_IOERR_SHMSIZE);
}
int wShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void wShmBarrier(sqlite3_file* f)
{
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int wShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int wFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** pointer)
{
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, pointer);
}
int wUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* pointer)
{
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, pointer);
}

// Version 3 tells SQLite the shared-memory and fetch methods are present, so every slot here
// forwards.
const sqlite3_io_methods kMethods = {
    3,
    wClose,
    wRead,
    wWrite,
    wTruncate,
    wSync,
    wFileSize,
    wLock,
    wUnlock,
    wCheckReservedLock,
    wFileControl,
    wSectorSize,
    wDeviceCharacteristics,
    wShmMap,
    wShmLock,
    wShmBarrier,
    wShmUnmap,
    wFetch,
    wUnfetch,
};

int wOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    // With pMethods null, SQLite won't call this file's xClose after a failed open; it is set only
    // once the real open has succeeded and left methods of its own, and a real file left half-open
    // is closed here.
    file->pMethods = nullptr;
    sqlite3_file* real = realOf(file);
    const int rc = g_real->xOpen(g_real, name, real, flags, outFlags);
    if (rc == SQLITE_OK && real->pMethods)
        file->pMethods = &kMethods;
    else if (real->pMethods)
        real->pMethods->xClose(real);
    return rc;
}

// After a simulated failure the system error is ENOSPC; otherwise the real VFS answers, or 0 when
// it has no such function.
int wGetLastError(sqlite3_vfs*, int size, char* text)
{
    if (g_failed)
        return ENOSPC;
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, size, text) : 0;
}

} // namespace

FullDiskVfs::FullDiskVfs()
{
    g_real = sqlite3_vfs_find(nullptr);
    // The copy keeps the real VFS's other functions and its app data, so delete, access and the
    // rest go straight to it.
    g_vfs = *g_real;
    g_vfs.zName = "brambleworx-full-disk";
    g_vfs.pNext = nullptr;
    // Each file gets room for the wrapper's own sqlite3_file plus the real one, as realOf expects.
    g_vfs.szOsFile = kOwnSize + g_real->szOsFile;
    g_vfs.xOpen = wOpen;
    g_vfs.xGetLastError = wGetLastError;
    g_full = false;
    g_failed = false;
    // Registering with makeDflt 1 makes every connection opened without a VFS name use this one.
    sqlite3_vfs_register(&g_vfs, 1);
}

FullDiskVfs::~FullDiskVfs()
{
    sqlite3_vfs_unregister(&g_vfs);
    // Restores the wrapped VFS as default once this one is gone.
    sqlite3_vfs_register(g_real, 1);
    g_full = false;
}

void FullDiskVfs::setFull(bool isFull)
{
    g_full = isFull;
    // Clearing g_failed keeps a later real error from being reported as ENOSPC.
    g_failed = false;
}
