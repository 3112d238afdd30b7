#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

// Lottie files are drawn by the animation module (libbrambleworx_lottie.so, over rlottie), loaded at the
// first animation: a start that plays none does not load the renderer.

// One decoded Lottie file.
class LottieAnimation {
public:
    virtual ~LottieAnimation() = default;
    virtual QSize size() const = 0;
    virtual double frameRate() const = 0;
    virtual int frameCount() const = 0;
    // Draws frame over image (premultiplied ARGB, any size).
    virtual void render(int frame, QImage& image) = 0;
};

// The module's entry, `brambleworx_lottie_module`, returns the one LottieModule.
class LottieModule {
public:
    virtual ~LottieModule() = default;
    // The file's model is kept under cacheKey: a second load of the same key does not parse again. Null
    // when the data cannot be decoded.
    virtual std::unique_ptr<LottieAnimation> load(const QByteArray& json, const QString& cacheKey) = 0;
};
using LottieModuleEntry = LottieModule* (*)();
inline constexpr const char* kLottieModuleFile = "libbrambleworx_lottie.so";
inline constexpr const char* kLottieModuleEntry = "brambleworx_lottie_module";

// Decodes a Lottie file through the module; null when the module cannot be loaded (a warning says why)
// or the data cannot be decoded.
std::unique_ptr<LottieAnimation> loadLottieAnimation(const QByteArray& json, const QString& cacheKey);
