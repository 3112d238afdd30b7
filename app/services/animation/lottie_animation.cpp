#include "services/animation/lottie_animation.h"

#include "services/platform/app_modules.h"

std::unique_ptr<LottieAnimation> loadLottieAnimation(const QByteArray& json, const QString& cacheKey)
{
    QString error;
    const auto entry = reinterpret_cast<LottieModuleEntry>(
        resolveAppModule(QString::fromLatin1(kLottieModuleFile), kLottieModuleEntry, &error));
    if (!entry) {
        // An animation is decoration: the action it follows goes on without it.
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    return entry()->load(json, cacheKey);
}
