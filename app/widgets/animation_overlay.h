#pragma once

#include "services/animation/task_animations.h"
#include "widgets/kit/overlay_widget.h"

#include <QList>
#include <QPointer>

// The layer on which item animations play: a child of the main window's root widget that covers it and
// is raised above every page, sheet, drawer and snack bar while an animation plays. Each animation is
// drawn centred at its own size (smaller when the window is smaller); several play at once, each until
// its own end. Clicks pass through to the page below. Hidden while nothing plays.
//
// The composition root makes one over the root widget and installs it: AnimationStage::install(overlay).
// It uninstalls itself when it is destroyed.
class AnimationOverlay : public OverlayWidget, public AnimationStage {
    Q_OBJECT
public:
    explicit AnimationOverlay(QWidget* host);
    ~AnimationOverlay() override;

    bool canShow() const override;
    void present(LottiePlayer* player) override;

    // Animations being shown now.
    int playingCount() const;
    // Where a player's frames are drawn, in this widget's coordinates.
    QRect frameRect(const LottiePlayer* player) const;

protected:
    void placeInHost(const QSize& hostSize) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sizeFrames();
    void drop(LottiePlayer* player);

    QList<QPointer<LottiePlayer>> m_players;
};
