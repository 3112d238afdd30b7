#pragma once

#include "widgets/kit/app_dialog.h"

#include <QFileInfo>
#include <QList>

// "Auto backups": the automatic backups newest first, each with "Export a copy" and "Restore this backup",
// and "Close". It only asks: the settings page does the work and closes it after a restore.
class AutoBackupsDialog : public AppDialog {
    Q_OBJECT
public:
    explicit AutoBackupsDialog(const QList<QFileInfo>& backups, QWidget* parent = nullptr);

signals:
    void exportRequested(const QFileInfo& file);
    void restoreRequested(const QFileInfo& file);
};
