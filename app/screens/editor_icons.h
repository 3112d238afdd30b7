#pragma once

#include "widgets/kit/app_theme.h"

#include <QIcon>

// The line icons of the item editor, drawn like the kit's own so that no icon theme is needed.
enum class EditorIcon {
    Save,
    CheckCircle,
    Restore,
    MoveToFolder,
    Delete,
    Calendar,
    Clock,
    Alarm,
    Repeat,
    Clear,
    FormatBold,
};

QIcon editorIcon(EditorIcon which, QColor color = QColor(AppColors::onSurfaceVariant));
