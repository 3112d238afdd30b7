#pragma once

#include <QDate>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class AppState;

// What the settings page's buttons do, each told in the page's snack bars (4 s, failures in red, each
// with the failure's own text). context is the page: once it has gone, nothing more is done or shown.
namespace SettingsActions {

// Stored animation name shown as itself when the player knows it, else "None".
QString shownAnimationName(const std::optional<QString>& stored);

// "Export Backup": the whole store through the save panel, named after the local minute.
QCoro::Task<void> exportBackup(QObject* context, AppState* state);
// "Restore backup": open panel, question, import. True when restored ("Restore OK!"); otherwise
// "Error restoring backup".
QCoro::Task<bool> restoreBackup(QObject* context, AppState* state);

// The automatic backups to offer in "Auto backups", newest first; none (told) when they cannot be read
// or there are none yet.
std::optional<QList<QFileInfo>> autoBackupsToChoose();
// "Restore this backup": asks first; true when restored ("Restore OK!").
QCoro::Task<bool> restoreAutoBackup(QObject* context, AppState* state, QFileInfo file);
// "Export a copy": the file's text through the save panel under its own name.
QCoro::Task<void> exportAutoBackup(QObject* context, QFileInfo file);
// Stores the switch; switched on, a backup is written when one is due.
QCoro::Task<void> setAutoBackupEnabled(AppState* state, bool on);

// "Remove old tasks" after a date was picked: counts, asks, tombstones.
QCoro::Task<void> removeOldTasks(QObject* context, AppState* state, QDate picked);
// "Delete DB", "Resync", "Reset DB": each asks first.
QCoro::Task<void> deleteDatabase(QObject* context, AppState* state);
QCoro::Task<void> resync(QObject* context, AppState* state);
QCoro::Task<void> resetDatabase(QObject* context, AppState* state);

// The production address, trimmed; refused (false, nothing stored) unless acceptable. A changed address
// ends the session: its token was issued by the former server.
QCoro::Task<bool> storeProdServerUrl(QString text);

} // namespace SettingsActions

namespace SettingsActions {
// Plays "sounds/<stem>.wav" once; a failure to play is ignored.
void playSoundPreview(const QString& fileStem);
} // namespace SettingsActions
