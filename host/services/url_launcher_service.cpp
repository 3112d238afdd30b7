/*
 * Registers openUrl, which checks the text with openableUrl and hands a valid url to the opener,
 * answering refused, open-failed or true.
 */
#include "url_launcher_service.h"

#include <QDesktopServices>

UrlLauncherService::UrlLauncherService(Opener opener)
    : m_opener(opener ? std::move(opener) : Opener([](const QUrl& url) { return QDesktopServices::openUrl(url); }))
{
    addMethod(QStringLiteral("openUrl"), [this](const engine::Value& args, engine::Responder respond) {
        const QString text = args[u"url"].toString();
        const QUrl url = openableUrl(text);
        if (!url.isValid()) {
            respond(engine::Reply::error(QStringLiteral("refused"),
                                         QStringLiteral("Only web links (http and https) can be opened.")));
            return;
        }
        if (!m_opener(url)) {
            respond(engine::Reply::error(
                QStringLiteral("open-failed"),
                QStringLiteral("The system could not open the link %1.").arg(url.toDisplayString())));
            return;
        }
        respond(engine::Reply::success(true));
    });
}

QUrl UrlLauncherService::openableUrl(const QString& text)
{
    // StrictMode makes malformed input an invalid QUrl rather than a corrected one; surrounding
    // spaces are trimmed first.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The scheme is compared lowercased, so HTTPS passes, while file or mailto fails; a url
    // without a host is refused too.
    if (!url.isValid() || url.isRelative() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return {};
    return url;
}
