// The network module: the app's HTTP over QNetworkAccessManager, in a library of its own that the app
// loads at its first request (services/net/http_session.h).

#include "services/net/http_session.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

// How much of a reply's body waits to be read at most: the copy of one piece keeps the window's thread for
// a few milliseconds.
constexpr qint64 kReadPiece = 512 * 1024;

class NetworkConnection final : public HttpConnection {
public:
    QCoro::Task<HttpOutcome> send(HttpRequest request) override
    {
        QNetworkRequest sent(request.url);
        sent.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        sent.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        for (const auto& [name, value] : request.headers)
            sent.setRawHeader(name, value);

        std::unique_ptr<QNetworkReply> reply;
        if (request.method == "POST")
            reply.reset(m_network.post(sent, request.body.value_or(QByteArray())));
        else if (request.method == "DELETE")
            reply.reset(m_network.deleteResource(sent));
        else
            reply.reset(m_network.get(sent));

        bool tooLarge = false;
        QNetworkReply* raw = reply.get();
        const qint64 maxReplyBytes = request.maxReplyBytes;
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                         [raw, &tooLarge, maxReplyBytes](qint64 received, qint64) {
                             if (received > maxReplyBytes) {
                                 tooLarge = true;
                                 raw->abort();
                             }
                         });
        // The body is taken in pieces as it comes, the reply holding at most kReadPiece at a time: read whole
        // at the end, a large one held the window's thread for one long copy.
        raw->setReadBufferSize(kReadPiece);
        QByteArrayList pieces;
        const auto take = [raw, &pieces] {
            // Asked for all it holds, a reply holding one piece hands it over without a copy.
            if (const qint64 available = raw->bytesAvailable(); available > 0)
                pieces.append(raw->read(available));
        };
        QObject::connect(raw, &QNetworkReply::readyRead, raw, take);
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, raw, &QNetworkReply::abort);
        timeout.start(request.timeout);

        if (!raw->isFinished())
            co_await qCoro(raw, &QNetworkReply::finished);
        timeout.stop();

        HttpOutcome outcome;
        if (tooLarge) {
            outcome.error = QStringLiteral("the reply is larger than %1 MB").arg(maxReplyBytes / (1024 * 1024));
            outcome.tooLarge = true;
            co_return outcome;
        }
        const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = raw->error();
        // Statuses of 400 and above also set an error; only errors below that level are transport failures.
        const bool httpLevel =
            error == QNetworkReply::NoError
            || (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownServerError);
        if (!status.isValid() || !httpLevel) {
            outcome.error = raw->errorString();
            co_return outcome;
        }
        HttpReply& result = outcome.reply.emplace();
        result.status = status.toInt();
        take();
        result.pieces = std::move(pieces);
        result.contentType = raw->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        co_return outcome;
    }

private:
    QNetworkAccessManager m_network;
};

class NetworkModule final : public HttpModule {
public:
    std::unique_ptr<HttpConnection> connect() override { return std::make_unique<NetworkConnection>(); }
};

} // namespace

extern "C" Q_DECL_EXPORT HttpModule* brambleworx_http_module()
{
    static NetworkModule module;
    return &module;
}
