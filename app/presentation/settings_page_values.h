#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// The values the settings page shows and the rules behind its rows, kept apart from the widgets.

// "App Version: 1.2.3 build: 45 compile: RELEASE " with " (admin)" appended while admin mode is on.
QString settingsVersionLine(const QString& version, const QString& build, bool adminMode);

// Seven taps on the version line, each at most 2 s after the one before, switch admin mode; every
// further quick tap switches it again. Times come from a monotonic clock, in microseconds.
class AdminTapCounter {
public:
    static constexpr qint64 kMaxGapUs = 2'000'000;
    static constexpr int kTapsToSwitch = 7;

    // Whether this tap switches admin mode.
    bool tap(qint64 nowUs);
    int count() const { return m_count; }

private:
    int m_count = 0;
    std::optional<qint64> m_lastTapUs;
};

// A sound name the table holds, else "None" (a stored name from an older table, or none stored).
QString shownSoundName(const std::optional<QString>& stored);

// "2025-01-06_09-05-brambleworx-backup.json" for the local minute.
QString manualBackupFileName(const QDateTime& localNow);

// "Last auto backup: never" or "Last auto backup: 2025-01-06 09:05" in local time.
QString lastAutoBackupText(const std::optional<QDateTime>& lastUtc);

// The date first offered by "Remove old tasks": the UTC date a year (365 days) ago.
QDate removeOldInitialDate(const QDateTime& nowUtc);
// Completed before the start of the picked date, as a UTC date.
QDateTime removeOldCutoff(const QDate& picked);

// The production address must be empty, https, or http to this computer: a sign-in token never travels
// in clear over the network.
bool isAcceptableServerUrl(const QString& trimmedUrl);
