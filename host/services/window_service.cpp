/*
 * Exposes the main window to the app: every method first checks that the guarded pointer still
 * holds the window, and numbers pass through readNumber before they touch the widget. Frames
 * travel as left, top, right, bottom; setFrame reads that form and rectValue produces it, so a
 * frame from getFrame can be passed back to setFrame unchanged.
 */
#include "window_service.h"

#include <QScreen>

#include <cmath>

namespace {

engine::Reply noWindow()
{
    return engine::Reply::error(QStringLiteral("no-window"), QStringLiteral("The main window is gone."));
}

engine::Reply badArgument(const QString& message)
{
    return engine::Reply::error(QStringLiteral("bad-argument"), message);
}

// A coordinate or size from the app: a finite number within the range a widget can take.
bool readNumber(const engine::Value& value, int& out)
{
    // Integers and doubles are both accepted; texts, lists or missing values are refused.
    if (!value.isInt() && !value.isDouble())
        return false;
    const double number = value.toDouble();
    // Bounding by QWIDGETSIZE_MAX before the conversion keeps the rounded value within int range;
    // e.g. 1e12 is refused rather than overflowing.
    if (!std::isfinite(number) || std::abs(number) > QWIDGETSIZE_MAX)
        return false;
    // Rounds half away from zero: 10.5 becomes 11, -10.5 becomes -11.
    out = int(std::lround(number));
    return true;
}

} // namespace

WindowService::WindowService(QWidget* window)
    : m_window(window)
{
    addMethod(QStringLiteral("setTitle"), [this](const engine::Value& args, engine::Responder respond) {
        if (!m_window)
            return respond(noWindow());
        if (!args[u"title"].isString())
            return respond(badArgument(QStringLiteral("A window title must be a text.")));
        m_window->setWindowTitle(args[u"title"].toString());
        respond(engine::Reply::success());
    });

    addMethod(QStringLiteral("setMinimumSize"), [this](const engine::Value& args, engine::Responder respond) {
        if (!m_window)
            return respond(noWindow());
        int width = 0;
        int height = 0;
        // Zero is allowed for both, which lets the app lift an earlier minimum.
        if (!readNumber(args[u"width"], width) || !readNumber(args[u"height"], height) || width < 0 || height < 0)
            return respond(badArgument(QStringLiteral("A minimum size needs a width and a height of zero or more.")));
        m_window->setMinimumSize(width, height);
        respond(engine::Reply::success());
    });

    addMethod(QStringLiteral("getFrame"), [this](const engine::Value&, engine::Responder respond) {
        if (!m_window)
            return respond(noWindow());
        // The window may have no screen; the answer then holds a null screen value.
        const QScreen* screen = m_window->screen();
        respond(engine::Reply::success(engine::ValueMap{
            {QStringLiteral("frame"), rectValue(m_window->geometry())},
            {QStringLiteral("screen"), screen ? rectValue(screen->availableGeometry()) : engine::Value()},
        }));
    });

    addMethod(QStringLiteral("setFrame"), [this](const engine::Value& args, engine::Responder respond) {
        if (!m_window)
            return respond(noWindow());
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        // Right and bottom are exclusive edges, so left 10 and right 110 give width 100; equal
        // edges would give zero size and are refused.
        if (!readNumber(args[u"left"], left) || !readNumber(args[u"top"], top) || !readNumber(args[u"right"], right)
            || !readNumber(args[u"bottom"], bottom) || right <= left || bottom <= top)
            return respond(badArgument(
                QStringLiteral("A frame needs left, top, right and bottom with a positive width and height.")));
        m_window->setGeometry(left, top, right - left, bottom - top);
        respond(engine::Reply::success());
    });
}

// Coordinates are given as doubles: x 10 with width 100 gives left 10 and right 110.
engine::Value WindowService::rectValue(const QRect& rect)
{
    // QRect::right() is one less than x + width.
    return engine::ValueMap{
        {QStringLiteral("left"), double(rect.x())},
        {QStringLiteral("top"), double(rect.y())},
        {QStringLiteral("right"), double(rect.x() + rect.width())},
        {QStringLiteral("bottom"), double(rect.y() + rect.height())},
    };
}
