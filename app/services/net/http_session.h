#pragma once

#include "services/net/http_exchange.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

// HTTP goes through the network module (libbrambleworx_http.so, over QNetworkAccessManager), loaded at
// the first request: a start that sends nothing does not load Qt's network library and those it needs.

// One request as the module sends it: no redirects followed, given up after `timeout`, a reply body
// larger than maxReplyBytes abandoned.
struct HttpRequest {
    QByteArray method;
    QUrl url;
    HttpHeaders headers;
    std::optional<QByteArray> body;
    std::chrono::milliseconds timeout{30000};
    qint64 maxReplyBytes = kMaxReplyBytes;
};

// What the module answers: the reply, or why the exchange did not complete.
struct HttpOutcome {
    std::optional<HttpReply> reply;
    QString error;
    bool tooLarge = false;
};

// The module's side of a session: one QNetworkAccessManager.
class HttpConnection {
public:
    virtual ~HttpConnection() = default;
    virtual QCoro::Task<HttpOutcome> send(HttpRequest request) = 0;
};

// The module's entry, `brambleworx_http_module`, returns the one HttpModule.
class HttpModule {
public:
    virtual ~HttpModule() = default;
    virtual std::unique_ptr<HttpConnection> connect() = 0;
};
using HttpModuleEntry = HttpModule* (*)();
inline constexpr const char* kHttpModuleFile = "libbrambleworx_http.so";
inline constexpr const char* kHttpModuleEntry = "brambleworx_http_module";

// The network module could not be loaded (an installation without it, say): nothing can be sent, whatever
// the server and the connection. The text names the module and why.
class HttpModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The requests of one client run share one session (its connections and cookies, as one
// QNetworkAccessManager), made at its first request.
class HttpSession {
public:
    // moduleFile: tests name a module that is not there.
    explicit HttpSession(QString moduleFile = QString::fromLatin1(kHttpModuleFile));
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Throws HttpTransportError, or HttpModuleError when the module cannot be loaded.
    QCoro::Task<HttpReply> send(HttpRequest request);

private:
    QString m_moduleFile;
    std::unique_ptr<HttpConnection> m_connection;
};
