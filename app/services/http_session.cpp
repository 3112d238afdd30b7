#include "services/http_session.h"

#include "services/app_modules.h"

namespace {

// The module, loaded at the first request of the run; null when it cannot be, *error then says why.
HttpModule* httpModule(QString* error)
{
    const auto entry = reinterpret_cast<HttpModuleEntry>(
        resolveAppModule(QString::fromLatin1(kHttpModuleFile), kHttpModuleEntry, error));
    return entry ? entry() : nullptr;
}

} // namespace

HttpSession::HttpSession() = default;
HttpSession::~HttpSession() = default;

QCoro::Task<HttpReply> HttpSession::send(HttpRequest request)
{
    if (!m_connection) {
        QString error;
        HttpModule* module = httpModule(&error);
        if (!module)
            throw HttpTransportError(error.toStdString());
        m_connection = module->connect();
    }
    HttpOutcome outcome = co_await m_connection->send(std::move(request));
    if (!outcome.reply)
        throw HttpTransportError(outcome.error.toStdString(), outcome.tooLarge);
    co_return std::move(*outcome.reply);
}
