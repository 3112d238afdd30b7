/*
 * Sends requests through a connection from the network module, which is loaded and connected on
 * the first send and kept for the session's life. Later sends reuse the same connection. If
 * loading fails, the error is logged and thrown as HttpModuleError, and m_connection stays empty,
 * so the next send tries to load the module again.
 */
#include "services/net/http_session.h"

#include "services/platform/app_modules.h"

namespace {

// The module, loaded at the first request of the run; null when it cannot be, *error then says why.
HttpModule* httpModule(const QString& moduleFile, QString* error)
{
    const auto entry = reinterpret_cast<HttpModuleEntry>(resolveAppModule(moduleFile, kHttpModuleEntry, error));
    return entry ? entry() : nullptr;
}

} // namespace

HttpSession::HttpSession(QString moduleFile)
    : m_moduleFile(std::move(moduleFile))
{
}

HttpSession::~HttpSession() = default;

QCoro::Task<HttpReply> HttpSession::send(HttpRequest request)
{
    if (!m_connection) {
        QString error;
        HttpModule* module = httpModule(m_moduleFile, &error);
        if (!module) {
            qWarning("%s", qPrintable(error));
            throw HttpModuleError(error.toStdString());
        }
        m_connection = module->connect();
    }
    HttpOutcome outcome = co_await m_connection->send(std::move(request));
    // A missing reply is a failed exchange. Its message and tooLarge flag are passed on in
    // HttpTransportError.
    if (!outcome.reply)
        throw HttpTransportError(outcome.error.toStdString(), outcome.tooLarge);
    co_return std::move(*outcome.reply);
}
