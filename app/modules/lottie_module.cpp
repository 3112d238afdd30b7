// The animation module: Lottie files drawn by rlottie, in a library of its own that the app loads at its
// first animation (services/animation/lottie_animation.h).

#include "services/animation/lottie_animation.h"

#include <rlottie.h>

#include <memory>

namespace {

// Adapts one rlottie animation to the app's LottieAnimation interface, owning the loaded animation
// for its whole life.
class RlottieAnimation final : public LottieAnimation {
public:
    explicit RlottieAnimation(std::unique_ptr<rlottie::Animation> animation)
        : m_animation(std::move(animation))
    {
    }

    QSize size() const override
    {
        size_t width = 0;
        size_t height = 0;
        m_animation->size(width, height);
        return QSize(int(width), int(height));
    }
    double frameRate() const override { return m_animation->frameRate(); }
    int frameCount() const override { return int(m_animation->totalFrame()); }
    void render(int frame, QImage& image) override
    {
        // The surface wraps the image's own pixel buffer, so renderSync draws straight into the
        // caller's QImage; the image needs 32-bit pixels, and bytesPerLine is passed as the stride
        // so padded rows line up.
        rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), size_t(image.width()),
                                 size_t(image.height()), size_t(image.bytesPerLine()));
        // Blocks until the frame is drawn; the frame is meant to run from 0 to frameCount() - 1.
        m_animation->renderSync(size_t(frame), surface);
    }

private:
    std::unique_ptr<rlottie::Animation> m_animation;
};

class RlottieModule final : public LottieModule {
public:
    std::unique_ptr<LottieAnimation> load(const QByteArray& json, const QString& cacheKey) override
    {
        // The cache key lets rlottie reuse a model it already parsed under the same key.
        std::unique_ptr<rlottie::Animation> animation =
            rlottie::Animation::loadFromData(json.toStdString(), cacheKey.toStdString());
        // JSON that rlottie cannot parse gives no animation rather than an exception.
        if (!animation)
            return nullptr;
        return std::make_unique<RlottieAnimation>(std::move(animation));
    }
};

} // namespace

// The app finds this entry point by name after loading the library; every call returns the same
// module, created on the first.
extern "C" Q_DECL_EXPORT LottieModule* brambleworx_lottie_module()
{
    static RlottieModule module;
    return &module;
}
