/*
 * Implements the animation stage as a transparent, click-through child over its host. m_players
 * holds guarded pointers to the presented players: each player's frameChanged repaints the
 * overlay, finished or destroyed removes it through drop, and the overlay hides once the list is
 * empty. placeInHost follows the host's size and resizes every player's frames to device pixels,
 * while paintEvent draws each current image at frameRect. eventFilter re-raises the overlay when
 * the host gains a child while it is visible.
 */
#include "widgets/animation_overlay.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

AnimationOverlay::AnimationOverlay(QWidget* host)
    : OverlayWidget(host)
{
    setObjectName(QStringLiteral("animationOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    relayout();
}

AnimationOverlay::~AnimationOverlay()
{
    // Uninstalls only when this overlay is the current stage, so a different stage installed since
    // is left in place.
    if (AnimationStage::current() == this)
        AnimationStage::install(nullptr);
}

bool AnimationOverlay::canShow() const
{
    // False with no host or a hidden host.
    return host() && host()->isVisible();
}

void AnimationOverlay::present(LottiePlayer* player)
{
    // A null or already-presented player is ignored, so its signals are never connected twice.
    if (!player || m_players.contains(player))
        return;
    m_players.append(player);
    // qOverload picks the argument-less QWidget::update among its overloads as the slot.
    connect(player, &LottiePlayer::frameChanged, this, qOverload<>(&QWidget::update));
    connect(player, &LottiePlayer::finished, this, [this, player] { drop(player); });
    // Watching destroyed as well as finished removes a player deleted before it reaches its end.
    connect(player, &QObject::destroyed, this, [this, player] { drop(player); });
    relayout();
    show();
    raise();
    update();
}

int AnimationOverlay::playingCount() const
{
    return int(m_players.size());
}

QRect AnimationOverlay::frameRect(const LottiePlayer* player) const
{
    if (!player)
        return {};
    QSize size = player->naturalSize();
    // Only shrinks, never enlarges: an 800x600 animation in a 400x400 overlay becomes 400x300 and
    // is placed at (0, 50); a 200x100 one keeps its size, centred at (100, 150).
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void AnimationOverlay::placeInHost(const QSize& hostSize)
{
    setGeometry(QRect(QPoint(0, 0), hostSize));
    sizeFrames();
}

void AnimationOverlay::sizeFrames()
{
    // Frames are requested in device pixels: a 400x300 rect at ratio 2 asks for 800x600 frames,
    // which drawImage then scales into the logical rect.
    const qreal ratio = devicePixelRatioF();
    for (const QPointer<LottiePlayer>& player : std::as_const(m_players)) {
        if (player)
            player->setFrameSize(frameRect(player).size() * ratio);
    }
}

void AnimationOverlay::drop(LottiePlayer* player)
{
    // The player may be mid-destruction: compare addresses only.
    m_players.removeIf([player](const QPointer<LottiePlayer>& p) { return p.isNull() || p.data() == player; });
    // Cutting every connection from the player means a later destroyed after finished does not run
    // drop a second time.
    disconnect(player, nullptr, this, nullptr);
    if (m_players.isEmpty())
        hide();
    update();
}

void AnimationOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QPointer<LottiePlayer>& player : std::as_const(m_players)) {
        if (player && !player->currentImage().isNull())
            painter.drawImage(frameRect(player), player->currentImage());
    }
}

bool AnimationOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // A widget laid over the root widget later (a snack bar) would cover the animation: stay on top.
    if (watched == host() && event->type() == QEvent::ChildAdded && isVisible())
        QTimer::singleShot(0, this, [this] { raise(); });
    return OverlayWidget::eventFilter(watched, event);
}
