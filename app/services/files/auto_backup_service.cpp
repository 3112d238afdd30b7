/*
 * Runs automatic backups on a timer. start replaces any earlier timer, checks once at once and
 * then hourly, and each timeout runs maybeAutoBackup without waiting, as long as the database
 * still exists. maybeAutoBackup reads the settings, asks isDue, writes the backup and only then
 * records the new instant. A flag drops a check that meets one already running.
 */
#include "services/files/auto_backup_service.h"

#include "database/app_database.h"
#include "domain/clock.h"
#include "domain/detached_task.h"
#include "domain/local_time.h"
#include "services/files/backup_manager.h"
#include "services/settings/settings_manager.h"

#include <QPointer>
#include <QTimer>

namespace {

// Hours are counted five minutes short so a check landing just before the mark still counts: for
// 3hourly with the last backup at 09:00, a check is due from 11:55 (10800 − 300 = 10500 s).
constexpr qint64 kEarlySecs = 300;

// Unknown frequencies yield nothing, which sends isDue to the local-date rule.
std::optional<int> hoursOf(const QString& frequency)
{
    if (frequency == QLatin1String("hourly"))
        return 1;
    if (frequency == QLatin1String("3hourly"))
        return 3;
    if (frequency == QLatin1String("6hourly"))
        return 6;
    if (frequency == QLatin1String("12hourly"))
        return 12;
    return std::nullopt;
}

} // namespace

AutoBackupService::AutoBackupService() = default;
AutoBackupService::~AutoBackupService() = default;

AutoBackupService& AutoBackupService::instance()
{
    static AutoBackupService service;
    return service;
}

void AutoBackupService::start(AppDatabase& database)
{
    stop();
    // If the database is destroyed, a timeout does nothing.
    const QPointer<AppDatabase> store(&database);
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(kCheckIntervalMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this, store] {
        if (store)
            runDetached(maybeAutoBackup(*store));
    });
    m_timer->start();
    runDetached(maybeAutoBackup(database));
}

void AutoBackupService::stop()
{
    m_timer.reset();
}

QCoro::Task<void> AutoBackupService::maybeAutoBackup(AppDatabase& database)
{
    if (m_running)
        co_return;
    // Set before the first await, so a check started while this one waits on settings or the
    // backup returns at once.
    m_running = true;
    const QPointer<AppDatabase> store(&database);
    try {
        if (co_await SettingsManager::isAutoBackupEnabled()) {
            const QString frequency = co_await SettingsManager::getAutoBackupFrequency();
            const std::optional<QDateTime> last = co_await SettingsManager::getLastAutoBackupUtc();
            if (store && isDue(frequency, last, Clock::nowUtc())) {
                co_await BackupManager::performAutoBackup(*store);
                // The instant is recorded only after the backup succeeds; a failure leaves the old
                // one, so the next check is due again.
                co_await SettingsManager::setLastAutoBackupUtc(Clock::nowUtc());
            }
        }
    } catch (...) {
        // Silent: the last backup instant stays, so the next check tries again.
    }
    // Reset after the catch, so a failed backup does not block later checks.
    m_running = false;
}

bool AutoBackupService::isDue(const QString& frequency, const std::optional<QDateTime>& lastUtc,
                              const QDateTime& nowUtc)
{
    // No recorded backup, or an invalid one, is always due.
    if (!lastUtc || !lastUtc->isValid())
        return true;
    if (const std::optional<int> hours = hoursOf(frequency))
        return lastUtc->secsTo(nowUtc) >= qint64(*hours) * 3600 - kEarlySecs;
    // Compares local calendar dates: a backup at 23:50 is followed by a due check at 00:10 the
    // next day.
    return localDateOf(nowUtc) > localDateOf(*lastUtc);
}
