#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Copies the commits of a connection into the file shortly after they are made, on a thread and a
// connection of its own: a copy waits for two syncs of the file, which the window's thread would otherwise
// wait for after every write. The commits of a burst are copied together, `delay` after the first of them;
// a copy that readers kept from finishing is tried again, less and less often, until it finishes or the
// next commit. The commit itself is durable before the copy: this only keeps the file alone whole for a
// copy of it, moments after each commit.
class LogCopier {
public:
    LogCopier(const QString& databasePath, std::chrono::milliseconds delay);
    // Copies what is still to copy, then ends the thread.
    ~LogCopier();
    LogCopier(const LogCopier&) = delete;
    LogCopier& operator=(const LogCopier&) = delete;

    // A commit was made: a copy follows within the delay. Never waits.
    void committed();

private:
    void run();

    const QString m_path;
    const std::chrono::milliseconds m_delay;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_asked = false;
    bool m_stopping = false;
    std::thread m_thread;
};
