#pragma once

#include "engine/native_service.h"

#include <QUrl>

#include <functional>

// Opens web links in the default browser. Only http and https: a link from a note could otherwise
// name a local file, a script or any other handler on the system.
class UrlLauncherService : public engine::NativeService {
public:
    // Opens the url; false when the system could not.
    using Opener = std::function<bool(const QUrl& url)>;

    // Empty opener: QDesktopServices::openUrl.
    explicit UrlLauncherService(Opener opener = {});

    // The url when it may be opened, otherwise an invalid QUrl.
    static QUrl openableUrl(const QString& text);

private:
    Opener m_opener;
};
