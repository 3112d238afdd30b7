#pragma once

// A disk that fills up, for the store's tests: while one lives it is SQLite's default file system, so
// every connection the code under test opens goes through it. It passes everything on to the real file
// system until setFull(true); from then on, as on a full disk, a write that would make a file larger
// fails ("database or disk is full"), and so does the growth of a write-ahead log's shared memory ("disk
// I/O error", the system error "No space left on device"), while writes within a file's present size still
// succeed. One at a time.
class FullDiskVfs {
public:
    FullDiskVfs();
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    void setFull(bool full);
};
