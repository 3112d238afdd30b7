#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

#include <qcoro/qcorotask.h>

// The main window's saved size: restored at start (keeping the top-left corner), saved after resizes
// and on exit. Neither operation ever fails; window-control errors are swallowed.
QCoro::Task<void> restoreWindowSize();
QCoro::Task<void> saveWindowSize();

// The size to apply: the saved size, no larger than what fits between the window's top-left corner and
// the screen's visible bottom-right, and no smaller than 400 by 400. Without screen information the
// saved size stands as it is.
QSizeF fitWindowSize(QSizeF saved, const QRectF& frame, const std::optional<QRectF>& visibleScreen);
