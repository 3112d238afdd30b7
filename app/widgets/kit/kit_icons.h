#pragma once

#include "widgets/kit/app_theme.h"

#include <QIcon>

// The few line icons the kit draws itself, so that no icon theme is needed.
enum class KitIcon {
    Menu,
    Close,
    Back,
    ChevronStart,
    ChevronEnd,
    DragHandle,
    MoreVertical,
    Search,
    Add,
};

QIcon kitIcon(KitIcon which, QColor color = QColor(AppColors::onSurfaceVariant));
