#pragma once

#include "widgets/kit/app_theme.h"

#include <QIcon>

// The line icons of the settings page and its dialogs, drawn like the kit's own (restoring a backup
// shows the editor's restore icon).
enum class SettingsIcon {
    Play, // previews an animation or a sound
    Bug, // the admin options
    ExportCopy, // saves a copy of an automatic backup elsewhere
};

QIcon settingsIcon(SettingsIcon which, QColor color = QColor(AppColors::onSurfaceVariant));
