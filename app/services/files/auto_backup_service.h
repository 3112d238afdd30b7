#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class AppDatabase;
class QTimer;

// Writes an automatic backup when the chosen frequency says one is due: at start, every hour, when the
// app is resumed and when the user switches automatic backups on. One check at a time: a call that meets
// a running one is dropped. Failures are silent; the next check tries again.
class AutoBackupService {
public:
    static constexpr int kCheckIntervalMs = 3600 * 1000;

    static AutoBackupService& instance();

    // Checks at once (not awaited) and then every hour; replaces an earlier timer.
    void start(AppDatabase& database);
    // Stops the hourly check (the end of the run, tests).
    void stop();
    QCoro::Task<void> maybeAutoBackup(AppDatabase& database);

    // "hourly", "3hourly", "6hourly", "12hourly": five minutes short of that many hours since the last
    // backup; anything else ("daily"): a later local date. No last backup: due.
    static bool isDue(const QString& frequency, const std::optional<QDateTime>& lastUtc, const QDateTime& nowUtc);

    bool isRunning() const { return m_running; }
    bool isStarted() const { return m_timer != nullptr; }

private:
    AutoBackupService();
    ~AutoBackupService();

    std::unique_ptr<QTimer> m_timer;
    bool m_running = false;
};
