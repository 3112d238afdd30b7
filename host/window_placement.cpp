/*
 * Works out where the main window and its panels stand, using plain geometry helpers plus one that
 * applies the result to a widget. placeCentred measures the frame margins as the gap between
 * frameGeometry and geometry. It asks firstClientRect for a client rectangle on the screen's
 * available area, then resizes the window and moves it by its frame corner. panelRect is separate:
 * it centres a size on a window rectangle and clamps it onto the available area.
 */
#include "window_placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QRect firstClientRect(QSize clientSize, QSize minimumSize, QMargins frame, QRect available)
{
    const int roomWidth = available.width() - frame.left() - frame.right();
    const int roomHeight = available.height() - frame.top() - frame.bottom();
    // Each side is first cut to the room inside the frame and then raised to the minimum, so the
    // minimum wins when even it does not fit. For example, an area 1000 wide with 8-pixel frame
    // edges leaves 984; a client of 1200 becomes 984, but a minimum of 1100 gives 1100.
    const QSize size(std::max(std::min(clientSize.width(), roomWidth), minimumSize.width()),
                     std::max(std::min(clientSize.height(), roomHeight), minimumSize.height()));
    const QSize framed = size.grownBy(frame);
    // Centring uses the framed size, and integer halving puts an odd leftover pixel on the right
    // or bottom. When the minimum overflows the area, the difference is negative and the frame
    // starts left of or above it.
    const QPoint frameTopLeft(available.left() + (available.width() - framed.width()) / 2,
                              available.top() + (available.height() - framed.height()) / 2);
    return {frameTopLeft + QPoint(frame.left(), frame.top()), size};
}

QScreen* screenWithPointer()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

void placeCentred(QWidget* window, QScreen* screen)
{
    if (!screen)
        return;
    const QRect frameRect = window->frameGeometry();
    const QRect client = window->geometry();
    // QRect's right() and bottom() are the last pixels inside, so these differences are the right
    // and bottom frame widths. With no frame yet the two rectangles match and every margin is
    // zero.
    const QMargins frame(client.left() - frameRect.left(), client.top() - frameRect.top(),
                         frameRect.right() - client.right(), frameRect.bottom() - client.bottom());
    const QRect placed = firstClientRect(client.size(), window->minimumSize(), frame, screen->availableGeometry());
    if (window->windowHandle())
        window->windowHandle()->setScreen(screen);
    window->resize(placed.size());
    // By the frame's corner: a window manager then puts its title bar there, not above the screen.
    window->move(placed.topLeft() - QPoint(frame.left(), frame.top()));
}

QRect panelRect(QSize preferred, QSize minimum, QRect window, QRect available)
{
    constexpr int kMargin = 16;
    const QSize room = window.size().shrunkBy(QMargins(kMargin, kMargin, kMargin, kMargin));
    // expandedTo comes last, so the minimum overrides both the window's room (the window less 16
    // on each side) and the screen's size.
    const QSize size = preferred.boundedTo(room).boundedTo(available.size()).expandedTo(minimum);
    QRect placed(QPoint(), size);
    placed.moveCenter(window.center());
    placed.moveLeft(
        std::clamp(placed.left(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
    placed.moveTop(
        std::clamp(placed.top(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    return placed;
}
