#pragma once

#include <QString>

#include <stdexcept>

#include <qcoro/qcorotask.h>

// The one gate of the writes to the app's store. A restore replaces the whole store from a connection of
// its own, on its own thread: it holds the gate alone once the writes under way have ended, and every
// write asked for meanwhile waits for its end without holding the window's thread (never on the store's
// busy timeout), then runs against the restored store.
//
// Every write of the window's connection takes a pass for its store write, and only for that: never
// across a question, an animation or a request to a server (a restore would wait for it). A write that
// cannot wait (a synchronous one) is refused while a restore holds or awaits the gate. A write that acts
// on rows it read before a restore replaced the store is not written (RestoredMeanwhile says so): the rows
// it would write over, or bring back, are the restore's now.
//
// A sync run, and the code that runs between sync runs (SyncService::exclusively), never meets a restore:
// the restore holds that gate first, then this one. Code that takes both takes them in that order.
class StoreWriteGate {
public:
    class WritePass;
    class RestoreHold;

    // Waits while a restore holds or awaits the gate.
    static QCoro::Task<WritePass> write();
    // Waits until the passes out have ended; passes asked for from now on wait behind it.
    static QCoro::Task<RestoreHold> restore();

    // A restore holds or awaits the gate.
    static bool restoring();
    // How many restores have replaced the store so far: a write notes it when it reads what it is about
    // to change, and checks it again with its pass.
    static int restoresDone();
    // Throws RestoredMeanwhile when a restore has replaced the store since restoresDone() was `noted`.
    static void requireNoRestoreSince(int noted);
    // For a write that cannot wait: throws RestoreUnderway while a restore holds or awaits the gate.
    static void requireNoRestore();
};

class StoreWriteGate::WritePass {
public:
    WritePass() = default;
    WritePass(WritePass&& other) noexcept;
    WritePass& operator=(WritePass&& other) noexcept;
    WritePass(const WritePass&) = delete;
    WritePass& operator=(const WritePass&) = delete;
    ~WritePass();

private:
    friend class StoreWriteGate;
    explicit WritePass(bool held)
        : m_held(held)
    {
    }
    void release();
    bool m_held = false;
};

class StoreWriteGate::RestoreHold {
public:
    RestoreHold() = default;
    RestoreHold(RestoreHold&& other) noexcept;
    RestoreHold& operator=(RestoreHold&& other) noexcept;
    RestoreHold(const RestoreHold&) = delete;
    RestoreHold& operator=(const RestoreHold&) = delete;
    ~RestoreHold();

    // The restore committed: the store is another one from now on.
    void replacedStore() { m_replaced = true; }

private:
    friend class StoreWriteGate;
    explicit RestoreHold(bool held)
        : m_held(held)
    {
    }
    void release();
    bool m_held = false;
    bool m_replaced = false;
};

// A write not made because a restore replaced the store after the write read it.
class RestoredMeanwhile : public std::runtime_error {
public:
    RestoredMeanwhile();
    static QString text();
};

// A write refused because a restore is under way.
class RestoreUnderway : public std::runtime_error {
public:
    RestoreUnderway();
    static QString text();
};
