/*
 * Builds and sends the account and sync clients' HTTP requests and reads their replies.
 * clientRequest checks the address with serviceUrl, adds the headers, and calls exchange. exchange
 * copies the current timeout and size limit into an HttpRequest and hands it to the session.
 * Transport and module failures come back as AuthApiException. HttpReply keeps its body as
 * received pieces and decodes them on demand, with PiecesDevice streaming them in turn when no
 * recoding is needed. The rest are small helpers for paths, JSON members and numbers.
 */
#include "services/net/http_exchange.h"

#include "services/net/auth_api_exception.h"
#include "services/net/http_session.h"

#include <QBuffer>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Read each time exchange builds a request, so setRequestTimeout changes only requests made after
// it. Requests already sent keep the value they copied.
std::chrono::milliseconds g_timeout{30000};

// Whether a URL's host names this machine. A URL writes an address in one form (127.1 and 0x7f.0.0.1 read
// as 127.0.0.1, [0:0:0:0:0:0:0:1] as ::1), so the loopback ranges are read off that form: 127.0.0.0/8,
// ::1, and 127.0.0.0/8 mapped into IPv6.
bool isLoopbackHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || host == QStringLiteral("::1"))
        return true;
    QStringView address(host);
    if (address.startsWith(QStringLiteral("::ffff:")))
        address = address.mid(7);
    const QList<QStringView> parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QStringLiteral("127"))
        return false;
    for (const QStringView part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
        }
    }
    return true;
}

// Finds the charset parameter with a case-insensitive key and returns the name as written, without
// the quotes. For example, text/html; Charset="ISO-8859-1" gives ISO-8859-1. It returns an empty
// array when no parameter names one.
QByteArray charsetOf(const QByteArray& contentType)
{
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray trimmed = part.trimmed();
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
    // Copies across piece boundaries until maxSize is filled or the pieces run out. With pieces
    // "abc" and "de" and maxSize 4, it copies "abc" and then "d", and leaves m_piece at 1 and
    // m_offset at 1. An empty piece copies nothing and is stepped over, because its offset 0
    // already equals its size.
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 read = 0;
        while (read < maxSize && m_piece < m_pieces.size()) {
            const QByteArray& piece = m_pieces[m_piece];
            const qint64 n = std::min(maxSize - read, qint64(piece.size()) - m_offset);
            std::memcpy(data + read, piece.constData() + m_offset, std::size_t(n));
            read += n;
            m_offset += n;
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
    // A single piece is returned as it is, so the common one-piece reply is not joined into a new
    // array.
    return pieces.size() == 1 ? pieces.front() : pieces.join();
}

QString HttpReply::text() const
{
    const QByteArray charset = charsetOf(contentType);
    // If the named charset is one QStringDecoder cannot build, the body is read as UTF-8, the same
    // as when no charset is named.
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body());
    }
    return QString::fromUtf8(body());
}

std::unique_ptr<QIODevice> HttpReply::utf8() const
{
    const QByteArray charset = charsetOf(contentType);
    // The body is recoded into one buffer only when the named charset is known and is not UTF-8.
    // An unknown name fails the decoder check below and falls through to the pieces.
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
    // Opened Unbuffered so that reads go straight to readData over the pieces.
    device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return device;
}

QString trimOneSlash(const QString& address)
{
    return address.endsWith(QLatin1Char('/')) ? address.chopped(1) : address;
}

std::optional<QUrl> serviceUrl(const QString& address, const QString& path)
{
    // StrictMode rejects malformed addresses. The empty-host check refuses forms such as
    // "https:/x" that parse without a server.
    const QUrl url(trimOneSlash(address) + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // Plain http is accepted only when isLoopbackHost matches the host. Every other scheme,
    // including http to another host, is refused.
    if (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host())))
        return url;
    return std::nullopt;
}

QCoro::Task<HttpReply> exchange(HttpSession& network, QByteArray method, QUrl url, HttpHeaders headers,
                                std::optional<QByteArray> body)
{
    HttpRequest request{.method = std::move(method),
                        .url = std::move(url),
                        .headers = std::move(headers),
                        .body = std::move(body),
                        .timeout = g_timeout,
                        .maxReplyBytes = kMaxReplyBytes};
    co_return co_await network.send(std::move(request));
}

void setRequestTimeout(std::chrono::milliseconds timeout)
{
    g_timeout = timeout;
}

QString pathSegment(const QString& text)
{
    // QUrl::toPercentEncoding is called with no excluded characters, so "/" is encoded and the
    // text stays a single segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

std::optional<qint64> truncatedInteger(const nlohmann::ordered_json& value)
{
    // Unsigned values above qint64's maximum give nothing rather than wrapping. Floats are
    // truncated, so 3.9 gives 3 and -3.9 gives -3.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(n);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return std::nullopt;
        return qint64(d);
    }
    return std::nullopt;
}

QCoro::Task<HttpReply> clientRequest(HttpSession& network, QByteArray method, QString address, QString path,
                                     std::optional<QString> token, HttpHeaders extraHeaders,
                                     std::optional<QByteArray> body, QString unreachableText)
{
    const std::optional<QUrl> url = serviceUrl(address, path);
    if (!url)
        throw AuthApiException(0, unreachableText);
    HttpHeaders headers;
    if (body)
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    if (token)
        headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token->toUtf8()));
    headers.append(extraHeaders);
    try {
        co_return co_await exchange(network, method, *url, headers, std::move(body));
    } catch (const HttpTransportError& e) {
        // An oversized reply is reported as an unexpected response that carries the transport's
        // message. Every other transport failure is reported as unreachable with code 0.
        if (e.tooLarge())
            throw unexpectedResponse(QString::fromStdString(e.what()));
        throw AuthApiException(0, unreachableText);
    } catch (const HttpModuleError& e) {
        // Not the server's fault nor the connection's: say what is missing.
        throw AuthApiException(0, QString::fromStdString(e.what()));
    }
}

AuthApiException unexpectedResponse(const QString& what)
{
    return AuthApiException(0, QStringLiteral("Unexpected server response (") + what + QStringLiteral(")"));
}

const nlohmann::ordered_json& jsonMember(const nlohmann::ordered_json& object, const char* key)
{
    // A function-static null, so that the reference returned for a missing member stays valid
    // after the call.
    static const nlohmann::ordered_json null;
    auto found = object.find(key);
    return found == object.end() ? null : *found;
}
