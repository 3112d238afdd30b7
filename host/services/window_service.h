#pragma once

#include "engine/native_service.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

// Title, minimum size and frame of the main window. Frames are the client area (never the frame
// with decorations: setting that back would grow the window on every run) as left, top, right,
// bottom with right = x + width.
class WindowService : public engine::NativeService {
public:
    explicit WindowService(QWidget* window);

    static engine::Value rectValue(const QRect& rect);

private:
    QPointer<QWidget> m_window;
};
