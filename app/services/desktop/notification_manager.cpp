/*
 * Keeps the run's one NotificationManager in a function-local static owner and routes alarm work
 * through it when it exists. The static helpers check instance() first, so calls made before
 * initialize() or after install(nullptr) complete without doing anything. Alarm ids come from
 * alarmKey and stableAlarmId, which hash the occurrence id and the offset. Each id is handed to
 * the virtual scheduleAlarm, whose base version does nothing.
 */
#include "services/desktop/notification_manager.h"

#include "domain/alarm_sounds.h"
#include "domain/alert_offsets.h"
#include "services/settings/settings_manager.h"

namespace {

std::unique_ptr<NotificationManager>& current()
{
    // Owns the manager; initialize() and install() destroy any previous one when they replace it.
    static std::unique_ptr<NotificationManager> manager;
    return manager;
}

} // namespace

NotificationManager* NotificationManager::instance()
{
    return current().get();
}

void NotificationManager::initialize()
{
    current() = std::make_unique<NotificationManager>();
}

void NotificationManager::install(std::unique_ptr<NotificationManager> manager)
{
    current() = std::move(manager);
}

QCoro::Task<void> NotificationManager::initializeAlarmSoundTask()
{
    // A name no longer in the table, or none, looks up nothing; nothing depends on it.
    if (const std::optional<QString> name = co_await SettingsManager::getAlarmSoundTask())
        alarmSoundFileStem(*name);
}

QCoro::Task<void> NotificationManager::initializeAlarmSoundAppt()
{
    if (const std::optional<QString> name = co_await SettingsManager::getAlarmSoundAppt())
        alarmSoundFileStem(*name);
}

void NotificationManager::updateAlarmSoundTask(const QString& soundName)
{
    alarmSoundFileStem(soundName);
}

QCoro::Task<void> NotificationManager::clearTaskAlarmsIfReady()
{
    if (NotificationManager* manager = instance())
        co_await manager->clearTaskAlarms();
}

QCoro::Task<void> NotificationManager::clearOccurrenceAlarmsIfReady()
{
    if (NotificationManager* manager = instance())
        co_await manager->clearOccurrenceAlarms();
}

int NotificationManager::stableAlarmId(const QString& key)
{
    quint32 hash = 0x811C9DC5u;
    for (const QChar unit : key) {
        // Each UTF-16 code unit is mixed in whole, not byte by byte.
        hash ^= unit.unicode();
        hash *= 0x01000193u;
    }
    // Clearing the top bit keeps the result within 0..2147483647, so the int is never negative.
    return int(hash & 0x7FFFFFFFu);
}

QString NotificationManager::alarmKey(const QString& occurrenceId, qint64 offsetSecs)
{
    // Example: occurrence "o1" with an offset of -300 gives "o1:-300".
    return occurrenceId + QLatin1Char(':') + QString::number(offsetSecs);
}

QCoro::Task<void> NotificationManager::scheduleAlarm(int)
{
    co_return;
}

QCoro::Task<void> NotificationManager::clearTaskAlarms()
{
    co_return;
}

QCoro::Task<void> NotificationManager::clearOccurrenceAlarms()
{
    co_return;
}

QCoro::Task<void> scheduleAlarmForOccurrence(int alarmId)
{
    if (NotificationManager* manager = NotificationManager::instance())
        co_await manager->scheduleAlarm(alarmId);
}

// Taken by value so the occurrence lives in the coroutine frame across each await.
QCoro::Task<void> scheduleAlarmsForOccurrence(Occurrence occurrence)
{
    for (const OptionalDuration& offset : deserializeOffsets(occurrence.alertOffsets())) {
        if (!offset)
            continue;
        const QString key = NotificationManager::alarmKey(occurrence.id, offset->count());
        // Alarms are scheduled one after another; each is awaited before the next key is built.
        co_await scheduleAlarmForOccurrence(NotificationManager::stableAlarmId(key));
    }
}

QCoro::Task<void> scheduleAlarmsForTask(Task task)
{
    co_await scheduleAlarmsForOccurrence(Occurrence::fromTask(task));
}
