#pragma once

#include "widgets/kit/app_theme.h"

#include <QIcon>

class QPainterPath;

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
    // The file panels' toolbar.
    Forward,
    Up,
    NewFolder,
    ListView,
    DetailView,
};

QIcon kitIcon(KitIcon which, QColor color = QColor(AppColors::onSurfaceVariant));

// An icon of a path on a 24 x 24 grid, stroked (or filled) in color, paler when disabled: for the line
// icons a screen draws itself in the kit's manner.
QIcon lineIcon(const QPainterPath& path24, QColor color, qreal strokeWidth = 2.0, bool filled = false);
