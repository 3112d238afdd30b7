/*
 * Restores and saves the main window's size through the engine's Window channel. It asks for the
 * current frame with getFrame and applies a new one with setFrame. rectFrom turns the channel's
 * left/top/right/bottom maps into rectangles. fitWindowSize clamps the saved size against the
 * visible screen before it is applied.
 */
#include "services/desktop/window_frame.h"

#include "engine/channel_client.h"
#include "engine/channels.h"
#include "services/settings/settings_manager.h"

#include <algorithm>

namespace {

constexpr double kMinimumSide = 400.0;

std::optional<QRectF> rectFrom(const engine::Value& value)
{
    if (!value.isMap())
        return std::nullopt;
    const double left = value["left"].toDouble();
    const double top = value["top"].toDouble();
    // A missing right or bottom falls back to left or top, giving zero width or height rather than
    // failing.
    return QRectF(QPointF(left, top), QPointF(value["right"].toDouble(left), value["bottom"].toDouble(top)));
}

} // namespace

QSizeF fitWindowSize(QSizeF saved, const QRectF& frame, const std::optional<QRectF>& visibleScreen)
{
    if (!visibleScreen)
        return saved;
    // The minimum is applied last, so it wins over the screen. A window at left 1100 on a screen
    // whose visible area ends at 1280 gets max(min(w, 180), 400) = 400.
    const double width = std::max(std::min(saved.width(), visibleScreen->right() - frame.left()), kMinimumSide);
    const double height = std::max(std::min(saved.height(), visibleScreen->bottom() - frame.top()), kMinimumSide);
    return QSizeF(width, height);
}

QCoro::Task<void> restoreWindowSize()
{
    try {
        const std::optional<QSizeF> saved = co_await SettingsManager::getWindowSize();
        // With nothing saved yet, the window keeps the frame it already has.
        if (!saved)
            co_return;
        const engine::Value info =
            co_await engine::ChannelClient::invoke(engine::channels::Window, QStringLiteral("getFrame"));
        const std::optional<QRectF> frame = rectFrom(info["frame"]);
        if (!frame)
            co_return;
        const QSizeF size = fitWindowSize(*saved, *frame, rectFrom(info["screen"]));
        engine::ValueMap args{{QStringLiteral("left"), frame->left()},
                              {QStringLiteral("top"), frame->top()},
                              {QStringLiteral("right"), frame->left() + size.width()},
                              {QStringLiteral("bottom"), frame->top() + size.height()}};
        co_await engine::ChannelClient::invoke(engine::channels::Window, QStringLiteral("setFrame"), std::move(args));
    } catch (const std::exception&) {
    }
}

QCoro::Task<void> saveWindowSize()
{
    try {
        const engine::Value info =
            co_await engine::ChannelClient::invoke(engine::channels::Window, QStringLiteral("getFrame"));
        if (const std::optional<QRectF> frame = rectFrom(info["frame"]))
            co_await SettingsManager::setWindowSize(frame->size());
    } catch (const std::exception&) {
    }
}
