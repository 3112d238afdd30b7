/*
 * Plays the task animations. A name from the fixed asset table maps to a Lottie file under the
 * resources. LottiePlayer decodes that file through the animation module and steps its frames on a
 * timer. The installed AnimationStage presents the player, and showTaskAnimation() waits for its
 * finished signal. The completed, deleted and moved variants read the chosen name from settings
 * first. With no stage installed, or one that cannot show, nothing plays and the task completes at
 * once.
 */
#include "services/animation/task_animations.h"

#include "services/animation/lottie_animation.h"
#include "services/settings/settings_manager.h"

#include <QFile>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <cmath>

namespace {

// A function-local static, so install() and current() share the same slot.
AnimationStage*& installedStage()
{
    static AnimationStage* stage = nullptr;
    return stage;
}

// The coroutine that awaits a player's finished signal is resumed from an event the player receives:
// deleting it there would pull it out from under its own event handler.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QCoro::Task<void> playChosen(QObject* context, QCoro::Task<std::optional<QString>> (*readSetting)())
{
    // The context is tracked across the settings read: if it is destroyed meanwhile, nothing
    // plays.
    const QPointer<QObject> view(context);
    std::optional<QString> name;
    try {
        name = co_await readSetting();
    } catch (const std::exception&) {
        // An unreadable setting plays nothing: the caller's change must still go ahead.
        co_return;
    }
    // A setting with no value means no animation was chosen.
    if (!name || !view)
        co_return;
    co_await showTaskAnimation(view.data(), std::move(*name));
}

} // namespace

const QList<TaskAnimationAsset>& taskAnimationAssets()
{
    // "None" maps to an empty path, which showTaskAnimation() treats as nothing to play; the other
    // entries name files under the resource root.
    static const QList<TaskAnimationAsset> assets = {
        {QStringLiteral("None"), QString()},
        {QStringLiteral("Explosion"), QStringLiteral("assets/animations/explosion.json")},
        {QStringLiteral("Tick"), QStringLiteral("assets/animations/tick.json")},
        {QStringLiteral("Wastebin"), QStringLiteral("assets/animations/wastebin.json")},
        {QStringLiteral("Red Cross"), QStringLiteral("assets/animations/red-cross.json")},
        {QStringLiteral("Thumbs up"), QStringLiteral("assets/animations/thumbs-up.json")},
        {QStringLiteral("Moving truck"), QStringLiteral("assets/animations/moving-truck.json")},
        {QStringLiteral("Moving arrow"), QStringLiteral("assets/animations/moving-arrow.json")},
        {QStringLiteral("Moving file"), QStringLiteral("assets/animations/moving-file.json")},
    };
    return assets;
}

// Names are matched exactly. An unknown name gives no value, while "None" gives an empty path.
std::optional<QString> taskAnimationAssetPath(const QString& name)
{
    for (const TaskAnimationAsset& asset : taskAnimationAssets()) {
        if (asset.name == name)
            return asset.assetPath;
    }
    return std::nullopt;
}

// --- LottiePlayer ---------------------------------------------------------------------------------

std::unique_ptr<LottiePlayer> LottiePlayer::load(const QString& resourcePath)
{
    // A file that cannot be opened gives null, just as an undecodable one does.
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray json = file.readAll();
    // The model of each file is kept under its path: a second play does not parse again.
    std::unique_ptr<LottieAnimation> animation = loadLottieAnimation(json, resourcePath);
    // An animation with no frames, or with a frame rate that is not positive (NaN included), is
    // refused because the player divides by the rate.
    if (!animation || animation->frameCount() <= 0 || !(animation->frameRate() > 0))
        return nullptr;
    return std::unique_ptr<LottiePlayer>(new LottiePlayer(std::move(animation)));
}

LottiePlayer::LottiePlayer(std::unique_ptr<LottieAnimation> animation)
    : m_animation(std::move(animation))
{
    m_naturalSize = m_animation->size();
    m_frameRate = m_animation->frameRate();
    m_frameCount = m_animation->frameCount();
    m_timer.setTimerType(Qt::PreciseTimer);
    // The timer fires about once per frame. For example, 30 fps gives lround(33.3) = 33 ms, and
    // the max keeps rates above 2000 fps from giving a 0 ms interval.
    m_timer.setInterval(std::max(1, int(std::lround(1000.0 / m_frameRate))));
    connect(&m_timer, &QTimer::timeout, this, &LottiePlayer::tick);
}

LottiePlayer::~LottiePlayer() = default;

int LottiePlayer::durationMs() const
{
    // Total length in milliseconds; for example, 60 frames at 30 fps last 2000 ms.
    return int(std::lround(m_frameCount * 1000.0 / m_frameRate));
}

void LottiePlayer::setFrameSize(const QSize& pixels)
{
    if (pixels == m_frameSize)
        return;
    m_frameSize = pixels;
    // A new size is drawn at once only while a frame is showing and play has not ended.
    if (m_currentFrame >= 0 && !m_finished)
        render();
}

void LottiePlayer::start()
{
    // A player starts only once: a second call finds the clock already running and does nothing.
    if (m_clock.isValid())
        return;
    m_clock.start();
    m_timer.start();
    // The immediate tick draws the first frame without waiting for the first interval.
    tick();
}

void LottiePlayer::tick()
{
    if (m_finished)
        return;
    const qint64 elapsed = m_clock.elapsed();
    if (elapsed >= durationMs()) {
        m_timer.stop();
        m_finished = true;
        emit finished();
        return;
    }
    // The frame comes from elapsed time, not from counting ticks, so a late timer skips frames
    // instead of slowing play. For example, 500 ms at 30 fps gives frame 15, and min() keeps the
    // last index in range.
    const int frame = std::min(m_frameCount - 1, int(elapsed * m_frameRate / 1000.0));
    if (frame == m_currentFrame)
        return;
    m_currentFrame = frame;
    render();
}

void LottiePlayer::render()
{
    // Until a size is set nothing is drawn; setFrameSize() draws the current frame once a size
    // arrives.
    if (m_frameSize.isEmpty())
        return;
    if (m_renderedFrame == m_currentFrame && m_image.size() == m_frameSize)
        return;
    // The image is reallocated only when the size changes, and it is cleared to transparent
    // because the module draws over what is already there.
    if (m_image.size() != m_frameSize)
        m_image = QImage(m_frameSize, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    m_animation->render(m_currentFrame, m_image);
    m_renderedFrame = m_currentFrame;
    emit frameChanged();
}

// --- stage and operations -------------------------------------------------------------------------

AnimationStage* AnimationStage::current()
{
    return installedStage();
}

void AnimationStage::install(AnimationStage* stage)
{
    installedStage() = stage;
}

QCoro::Task<void> showTaskAnimation(QObject* context, QString name)
{
    Q_UNUSED(context);
    const std::optional<QString> path = taskAnimationAssetPath(name);
    if (!path || path->isEmpty())
        co_return;
    AnimationStage* stage = AnimationStage::current();
    if (!stage || !stage->canShow())
        co_return;
    // The loaded player moves under the DeleteLater deleter, so it is deleted through the event
    // loop when this coroutine ends.
    std::unique_ptr<LottiePlayer, DeleteLater> player(LottiePlayer::load(QStringLiteral(":/") + *path).release());
    if (!player)
        co_return;
    stage->present(player.get());
    player->start();
    // The finished signal is awaited only while it is still pending; a signal already emitted
    // would never arrive again.
    if (!player->isFinished())
        co_await qCoro(player.get(), &LottiePlayer::finished);
}

QCoro::Task<void> showTaskAnimationCompleted(QObject* context)
{
    // Each variant differs only in which setting names the animation.
    return playChosen(context, &SettingsManager::getDoneAnimation);
}

QCoro::Task<void> showTaskAnimationDeleted(QObject* context)
{
    return playChosen(context, &SettingsManager::getDeletedAnimation);
}

QCoro::Task<void> showTaskAnimationMoved(QObject* context)
{
    return playChosen(context, &SettingsManager::getMoveAnimation);
}
