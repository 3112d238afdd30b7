#pragma once

#include "domain/occurrence.h"

#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

// The alarm hooks. Items carry alarm offsets and the user picks alarm sounds, but this platform delivers
// no alarm: the hooks are called at the right moments and do nothing. A platform that can deliver alarms
// overrides the three platform steps, keyed by the alarm id.
class NotificationManager {
public:
    virtual ~NotificationManager() = default;

    // The one manager of the run, or null until initialize() (the application state's constructor).
    static NotificationManager* instance();
    // instance := a new manager.
    static void initialize();
    // Puts the given manager in place (tests: a manager that records the platform steps); null removes it.
    static void install(std::unique_ptr<NotificationManager> manager);

    // Read the sound setting and look up its file stem; nothing else on this platform.
    QCoro::Task<void> initializeAlarmSoundTask();
    QCoro::Task<void> initializeAlarmSoundAppt();
    // Called by the settings page after either sound setting changed.
    void updateAlarmSoundTask(const QString& soundName);

    // When the manager exists, wait for its clearing step; otherwise nothing.
    static QCoro::Task<void> clearTaskAlarmsIfReady();
    static QCoro::Task<void> clearOccurrenceAlarmsIfReady();

    // A 31-bit id that is the same for a key on every run and device: FNV-1a over the key's UTF-16 code
    // units, masked to a non-negative int.
    static int stableAlarmId(const QString& key);
    // The key of one alarm: the occurrence id, ":" and the offset in whole seconds (negative after the
    // deadline).
    static QString alarmKey(const QString& occurrenceId, qint64 offsetSecs);

    // The platform steps: schedule one alarm, clear a task's or an occurrence's alarms. Nothing here.
    virtual QCoro::Task<void> scheduleAlarm(int alarmId);
    virtual QCoro::Task<void> clearTaskAlarms();
    virtual QCoro::Task<void> clearOccurrenceAlarms();
};

// Schedules one alarm through the manager when it exists; completes at once otherwise.
QCoro::Task<void> scheduleAlarmForOccurrence(int alarmId);
// One scheduleAlarmForOccurrence per alarm offset of the occurrence, in order; entries that are none are
// skipped. The alarm id is the stable id of the occurrence id and the offset.
QCoro::Task<void> scheduleAlarmsForOccurrence(Occurrence occurrence);
// The same for the occurrence made from a stored task.
QCoro::Task<void> scheduleAlarmsForTask(Task task);
