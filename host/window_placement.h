#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Where the main window first stands: wholly inside the available area of the screen that holds the
// pointer, centred there. Its size is kept where it fits and shrunk (never below its minimum) where the
// window with its frame would not.
QRect firstClientRect(QSize clientSize, QSize minimumSize, QMargins frame, QRect available);

// The screen that holds the pointer (the primary one when none does).
QScreen* screenWithPointer();

// Places window so on screen: before it is first shown (its frame unknown then, taken as none), and
// again once the window manager has framed it.
void placeCentred(QWidget* window, QScreen* screen);

// Where a panel of the window (a file panel) stands: centred on the window, its preferred size where
// the window (less a margin) and the screen's available area have room for it, never smaller than its
// minimum, and kept on that area.
QRect panelRect(QSize preferred, QSize minimum, QRect window, QRect available);
