#pragma once

// The text of a backup of a test's store, as the app writes it, whole in memory.

#include "database/app_database.h"
#include "services/files/backup_manager.h"

#include <QByteArray>
#include <QString>

inline QByteArray backupTextOf(AppDatabase& database, const QString& version = QStringLiteral("2.1.0"),
                               const QString& build = QStringLiteral("42"))
{
    QByteArray text;
    StoreCore& core = database.core();
    core.transaction([&] {
        BackupManager::writeBackupJson(core, version, build, [&](QByteArrayView bytes) { text.append(bytes); });
    });
    return text;
}
