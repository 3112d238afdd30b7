/*
 * Sends the app's HTTP requests and unpacks their replies. serviceUrl accepts https addresses, or
 * http to a loopback host. clientRequest adds the JSON and bearer headers and calls exchange,
 * which sends without following redirects or reading the cache, stops at a timeout or a size cap,
 * and gathers the body in pieces. HttpReply decodes those pieces by the reply's charset, as text
 * or as a UTF-8 stream. Transport failures leave clientRequest as an AuthApiException with status
 * 0.
 */
#include "services/http_exchange.h"

#include "services/auth_api_exception.h"

#include <QBuffer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Read as each exchange starts; setRequestTimeout changes it only for later requests.
std::chrono::milliseconds g_timeout{30000};

// How much of a reply's body waits to be read at most: the copy of one piece keeps the window's thread for
// a few milliseconds.
constexpr qint64 kReadPiece = 512 * 1024;

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QByteArray charsetOf(const QByteArray& contentType)
{
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray trimmed = part.trimmed();
        // The key matches in any case and a quoted value loses its quotes, so text/plain;
        // Charset="ISO-8859-1" gives ISO-8859-1.
        if (trimmed.toLower().startsWith("charset=")) {
            QByteArray name = trimmed.mid(8).trimmed();
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            return name;
        }
    }
    return {};
}

// Pieces of bytes read in turn as one stream.
class PiecesDevice final : public QIODevice {
public:
    explicit PiecesDevice(QByteArrayList pieces)
        : m_pieces(std::move(pieces))
    {
        for (const QByteArray& piece : m_pieces)
            m_size += piece.size();
    }
    bool isSequential() const override { return true; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Copies across piece boundaries in one call, keeping the piece index and the offset
        // between calls; once every piece has been read, it returns 0.
        qint64 read = 0;
        while (read < maxSize && m_piece < m_pieces.size()) {
            const QByteArray& piece = m_pieces[m_piece];
            const qint64 n = std::min(maxSize - read, qint64(piece.size()) - m_offset);
            std::memcpy(data + read, piece.constData() + m_offset, std::size_t(n));
            read += n;
            m_offset += n;
            // An empty piece also lands here at once and is skipped.
            if (m_offset == piece.size()) {
                ++m_piece;
                m_offset = 0;
            }
        }
        return read;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArrayList m_pieces;
    qint64 m_size = 0;
    qsizetype m_piece = 0;
    qint64 m_offset = 0;
};

} // namespace

QByteArray HttpReply::body() const
{
    // A single piece is returned as it is, with no join copy.
    return pieces.size() == 1 ? pieces.front() : pieces.join();
}

QString HttpReply::text() const
{
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body());
    }
    // With no charset, or one QStringDecoder does not know, the body is read as UTF-8.
    return QString::fromUtf8(body());
}

std::unique_ptr<QIODevice> HttpReply::utf8() const
{
    const QByteArray charset = charsetOf(contentType);
    // Only a known charset other than UTF-8 is converted, by decoding the whole body and encoding
    // it again; UTF-8, no charset or an unknown one streams the pieces as they are.
    if (!charset.isEmpty() && QStringConverter::encodingForName(charset.constData()) != QStringConverter::Utf8) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(QString(decoder.decode(body())).toUtf8());
            buffer->open(QIODevice::ReadOnly);
            return buffer;
        }
    }
    auto device = std::make_unique<PiecesDevice>(pieces);
    // Unbuffered sends each read straight to readData, with no second copy inside QIODevice.
    device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return device;
}

QString trimOneSlash(const QString& address)
{
    return address.endsWith(QLatin1Char('/')) ? address.chopped(1) : address;
}

std::optional<QUrl> serviceUrl(const QString& address, const QString& path)
{
    const QUrl url(trimOneSlash(address) + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // Any other scheme, or plain http to a remote host, gives nothing, as does an address without
    // a host.
    if (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host())))
        return url;
    return std::nullopt;
}

QCoro::Task<HttpReply> exchange(QNetworkAccessManager& network, QByteArray method, QUrl url, HttpHeaders headers,
                                std::optional<QByteArray> body)
{
    QNetworkRequest request(url);
    // A redirect comes back as its 3xx status instead of being followed, and the cache is never
    // read.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply> reply;
    // Any method besides POST and DELETE is sent as GET; a POST without a body sends an empty one.
    if (method == "POST")
        reply.reset(network.post(request, body.value_or(QByteArray())));
    else if (method == "DELETE")
        reply.reset(network.deleteResource(request));
    else
        reply.reset(network.get(request));

    bool tooLarge = false;
    QNetworkReply* raw = reply.get();
    // The size is checked as bytes arrive, and the reply is aborted past kMaxReplyBytes; tooLarge
    // records why the abort happened, so it is not reported as a network error.
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, &tooLarge](qint64 received, qint64) {
        if (received > kMaxReplyBytes) {
            tooLarge = true;
            raw->abort();
        }
    });
    // The body is taken in pieces as it comes, the reply holding at most kReadPiece at a time: read whole at the
    // end, a large one held the window's thread for one long copy.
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
    // The timer aborts the reply, which finishes it with an error that becomes a transport failure
    // below.
    QObject::connect(&timeout, &QTimer::timeout, raw, &QNetworkReply::abort);
    timeout.start(g_timeout);

    // The wait happens only when the reply is not yet finished, since a reply that has finished
    // would not signal again.
    if (!raw->isFinished())
        co_await qCoro(raw, &QNetworkReply::finished);
    timeout.stop();

    // This is checked before the error because the abort the cap caused also sets one.
    if (tooLarge)
        throw HttpTransportError("the reply is larger than 64 MB", true);
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = raw->error();
    // Statuses of 400 and above also set an error; only errors below that level are transport failures.
    const bool httpLevel =
        error == QNetworkReply::NoError
        || (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownServerError);
    // No status means no HTTP reply arrived, as after a timeout or a refused connection.
    if (!status.isValid() || !httpLevel)
        throw HttpTransportError(raw->errorString().toStdString());

    HttpReply result;
    result.status = status.toInt();
    // Bytes that arrived after the last readyRead are taken here, so the pieces hold the whole
    // body.
    take();
    result.pieces = std::move(pieces);
    result.contentType = raw->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    co_return result;
}

void setRequestTimeout(std::chrono::milliseconds timeout)
{
    g_timeout = timeout;
}

QString pathSegment(const QString& text)
{
    // Every reserved character is encoded, slash included, so a/b c becomes a%2Fb%20c and stays
    // one path segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

std::optional<qint64> truncatedInteger(const nlohmann::ordered_json& value)
{
    // An unsigned value above the qint64 maximum gives nothing.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(n);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        // A float is truncated toward zero, so 3.9 gives 3 and -3.9 gives -3, while NaN and
        // infinities give nothing. Strings, booleans and null fall through to the end and also
        // give nothing.
        const double d = std::trunc(value.get<double>());
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return std::nullopt;
        return qint64(d);
    }
    return std::nullopt;
}

QCoro::Task<HttpReply> clientRequest(QNetworkAccessManager& network, QByteArray method, QString address, QString path,
                                     std::optional<QString> token, HttpHeaders extraHeaders,
                                     std::optional<QByteArray> body, QString unreachableText)
{
    const std::optional<QUrl> url = serviceUrl(address, path);
    // An unusable address fails before any request is sent, with the same message as an
    // unreachable server.
    if (!url)
        throw AuthApiException(0, unreachableText);
    HttpHeaders headers;
    // Content-Type is added only with a body and Authorization only with a token. extraHeaders
    // come last, and setRawHeader overrides a name already set, so they win over these.
    if (body)
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    if (token)
        headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token->toUtf8()));
    headers.append(extraHeaders);
    try {
        co_return co_await exchange(network, method, *url, headers, std::move(body));
    } catch (const HttpTransportError& e) {
        // A reply over the cap reads as an unexpected response naming the cause; every other
        // transport failure becomes unreachableText with status 0.
        if (e.tooLarge())
            throw unexpectedResponse(QString::fromStdString(e.what()));
        throw AuthApiException(0, unreachableText);
    }
}

AuthApiException unexpectedResponse(const QString& what)
{
    return AuthApiException(0, QStringLiteral("Unexpected server response (") + what + QStringLiteral(")"));
}

const nlohmann::ordered_json& jsonMember(const nlohmann::ordered_json& object, const char* key)
{
    // A missing key, or a value that is not an object, yields this static null, so the returned
    // reference stays valid.
    static const nlohmann::ordered_json null;
    auto found = object.find(key);
    return found == object.end() ? null : *found;
}
