/*
 * Dialog built from a list of automatic backups, one row per file in the order given. Each row
 * shows the file's label and two icon buttons. The buttons only emit exportRequested or
 * restoreRequested with that row's file; the dialog itself does no file work. The rows sit in a
 * scroll area whose minimum height follows the row count up to a cap.
 */
#include "screens/auto_backups_dialog.h"

#include "screens/editor_icons.h"
#include "screens/settings_icons.h"
#include "services/files/backup_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Cap in pixels on the scroll area's minimum height.
constexpr int kListHeight = 320;

QToolButton* iconButton(const QIcon& icon, const QString& toolTip, const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(toolTip);
    // The accessible name repeats the tooltip, because the button shows only an icon.
    button->setAccessibleName(toolTip);
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    return button;
}

} // namespace

AutoBackupsDialog::AutoBackupsDialog(const QList<QFileInfo>& backups, QWidget* parent)
    : AppDialog(QStringLiteral("Auto backups"), parent)
{
    setObjectName(QStringLiteral("autoBackupsDialog"));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("autoBackupsList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < backups.size(); ++i) {
        const QFileInfo file = backups.at(i);
        auto* line = new QWidget(list);
        // The row index goes into object names; for example, the third backup's buttons are
        // autoBackupExport2 and autoBackupRestore2.
        line->setObjectName(QStringLiteral("autoBackup%1").arg(i));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->addWidget(new QLabel(BackupManager::autoBackupLabel(file), line), 1);
        QToolButton* exportCopy = iconButton(settingsIcon(SettingsIcon::ExportCopy), QStringLiteral("Export a copy"),
                                             QStringLiteral("autoBackupExport%1").arg(i), line);
        // The file is captured by value, so the signal carries this row's backup.
        connect(exportCopy, &QToolButton::clicked, this, [this, file] { emit exportRequested(file); });
        layout->addWidget(exportCopy);
        QToolButton* restore = iconButton(editorIcon(EditorIcon::Restore), QStringLiteral("Restore this backup"),
                                          QStringLiteral("autoBackupRestore%1").arg(i), line);
        connect(restore, &QToolButton::clicked, this, [this, file] { emit restoreRequested(file); });
        layout->addWidget(restore);
        column->addWidget(line);
    }
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    // The dialog's surface shows through, as under its other rows.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    // About 40 pixels per row plus 8, capped: 3 backups give 128, 10 give 408, capped to 320, and
    // none gives 8.
    scroll->setMinimumHeight(qMin(kListHeight, 40 * int(backups.size()) + 8));
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    addBodyWidget(scroll);
    // Close rejects the dialog.
    addButton(QStringLiteral("Close"), QDialog::Rejected, QStringLiteral("autoBackupsClose"));
}
