#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class LottieAnimation;

// The short animations played when items are completed, deleted or moved, in the order the settings
// page offers them. The asset path is below the resource root (":/" + path); "" plays nothing.
struct TaskAnimationAsset {
    QString name;
    QString assetPath;
};

const QList<TaskAnimationAsset>& taskAnimationAssets();
// The asset path of a name; none for a name the table does not hold.
std::optional<QString> taskAnimationAssetPath(const QString& name);

// Plays one Lottie file once. Frames are rendered lazily: one per tick of a timer at the file's frame
// rate, and only at the size the view asks for. The frame shown follows the elapsed time, so a slow
// render skips frames instead of stretching the animation; it finishes after the file's own duration.
class LottiePlayer : public QObject {
    Q_OBJECT
public:
    // Null when the file cannot be read or decoded, or has no frames.
    static std::unique_ptr<LottiePlayer> load(const QString& resourcePath);
    ~LottiePlayer() override;

    QSize naturalSize() const { return m_naturalSize; }
    double frameRate() const { return m_frameRate; }
    int frameCount() const { return m_frameCount; }
    // frameCount / frameRate.
    int durationMs() const;

    // The size of the frames in device pixels; nothing is rendered while it is empty.
    void setFrameSize(const QSize& pixels);
    QSize frameSize() const { return m_frameSize; }

    // Shows the first frame at once and plays to the end.
    void start();
    bool isFinished() const { return m_finished; }
    int currentFrame() const { return m_currentFrame; }
    // The picture of the current frame (premultiplied ARGB, frameSize()); null before the first one.
    const QImage& currentImage() const { return m_image; }

signals:
    void frameChanged();
    void finished();

private:
    explicit LottiePlayer(std::unique_ptr<LottieAnimation> animation);
    void tick();
    void render();

    std::unique_ptr<LottieAnimation> m_animation;
    QSize m_naturalSize;
    double m_frameRate = 0;
    int m_frameCount = 0;
    QSize m_frameSize;
    QImage m_image;
    int m_currentFrame = -1;
    int m_renderedFrame = -1;
    bool m_finished = false;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// Where animations are seen: an overlay above everything in the main window. The composition root
// installs it (the widgets layer implements it); without one, animations complete at once unseen.
class AnimationStage {
public:
    virtual ~AnimationStage() = default;

    static AnimationStage* current();
    static void install(AnimationStage* stage);

    // Whether anything shown now would be seen (the window is up).
    virtual bool canShow() const = 0;
    // Shows the player's frames centred over the whole window until it has finished or is destroyed.
    virtual void present(LottiePlayer* player) = 0;
};

// Plays the named animation once over everything and completes when it has played. "None", a name not in
// the table, a file that cannot be loaded, or no stage that can show it: completes at once, shows nothing.
// context is the caller's view; the animation shows in the window's one overlay whatever it is.
QCoro::Task<void> showTaskAnimation(QObject* context, QString name);

// Play the animation the settings choose for the action, when context (the view the action comes from)
// still exists once the setting has been read; otherwise complete at once.
QCoro::Task<void> showTaskAnimationCompleted(QObject* context);
QCoro::Task<void> showTaskAnimationDeleted(QObject* context);
QCoro::Task<void> showTaskAnimationMoved(QObject* context);
