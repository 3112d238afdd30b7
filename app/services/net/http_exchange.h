#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class HttpSession;

// One HTTP exchange of the account and sync clients: redirects are not followed, a request that has not
// finished after requestTimeout() is cancelled, TLS is checked by Qt. The exchange itself is the network
// module's (services/net/http_session.h).

struct HttpReply {
    int status = 0;
    // The body in the pieces it came in: a large one is never copied whole on the window's thread.
    QByteArrayList pieces;
    QByteArray contentType;

    QByteArray body() const;
    // The body decoded in the charset its Content-Type names (UTF-8 when none or unknown).
    QString text() const;
    // The same text as UTF-8 bytes, for a parser, read as a device: over the pieces themselves when the
    // body is UTF-8 (or names no charset, or one unknown), so that a large reply is neither copied nor
    // decoded whole.
    std::unique_ptr<QIODevice> utf8() const;
};

// The exchange did not complete: no connection, refused, cancelled by the timeout, closed mid-reply, or a
// reply larger than the limit (tooLarge).
class HttpTransportError : public std::runtime_error {
public:
    explicit HttpTransportError(const std::string& what, bool tooLarge = false)
        : std::runtime_error(what)
        , m_tooLarge(tooLarge)
    {
    }
    bool tooLarge() const { return m_tooLarge; }

private:
    bool m_tooLarge;
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The server address with one trailing "/" removed.
QString trimOneSlash(const QString& address);
// address (one trailing "/" removed) + path, when it parses as https, or http to this machine (127.0.0.1,
// ::1, localhost: a test or development server). Anything else is refused, so that a token never travels
// in clear.
std::optional<QUrl> serviceUrl(const QString& address, const QString& path);

// Sends one request (headers in the given order; body only when given). Throws HttpTransportError.
QCoro::Task<HttpReply> exchange(HttpSession& network, QByteArray method, QUrl url, HttpHeaders headers,
                                std::optional<QByteArray> body);

// One JSON request of the account and sync clients to address + path. Headers in this order: Content-Type
// when there is a body, the bearer token when given, then extraHeaders. An address serviceUrl refuses, or an
// exchange that does not complete, fails as unreachable (code 0, unreachableText); a reply over the size
// limit as an unexpected response; a network module that cannot be loaded with the module's error. Throws
// AuthApiException.
QCoro::Task<HttpReply> clientRequest(HttpSession& network, QByteArray method, QString address, QString path,
                                     std::optional<QString> token, HttpHeaders extraHeaders,
                                     std::optional<QByteArray> body, QString unreachableText);

class AuthApiException;
// An answer the clients cannot read: code 0, "Unexpected server response (" + what + ")".
AuthApiException unexpectedResponse(const QString& what);

// A JSON object's member, or null when it has none.
const nlohmann::ordered_json& jsonMember(const nlohmann::ordered_json& object, const char* key);

// Tests shorten it; 30 s by default.
void setRequestTimeout(std::chrono::milliseconds timeout);
// The largest reply body read.
constexpr qint64 kMaxReplyBytes = qint64(64) * 1024 * 1024;

// Percent-encodes a text as one path segment ("a/b" -> "a%2Fb").
QString pathSegment(const QString& text);

// A JSON number as an integer, truncated toward zero; nothing for a non-number or one outside 64 bits.
std::optional<qint64> truncatedInteger(const nlohmann::ordered_json& value);
