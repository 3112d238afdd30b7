/*
 * Sends the sync server's account requests and turns the replies into sessions, signup results and
 * device lists. Each public operation first encodes its JSON body outside any coroutine. It passes
 * that body to send(), which adds the optional signup key and bearer token and makes one HTTP
 * exchange. The resulting task goes to a small read coroutine. parseReply() turns failing statuses
 * into AuthApiException, and str(), sessionFrom() and devicesFrom() throw when a needed field is
 * absent or has the wrong type. No state is kept between calls.
 */
#include "services/account/auth_api.h"

#include "engine/bounded_json.h"
#include "engine/utf8_text.h"
#include "services/net/auth_api_exception.h"
#include "services/net/http_exchange.h"
#include "services/net/http_session.h"
#include "services/settings/settings_manager.h"

using json = nlohmann::ordered_json;

namespace {

// The same text is used for gateway statuses in parseReply() and as the failure text handed to
// clientRequest().
const QString kUnreachable = QStringLiteral("Could not reach the server. Check the server URL and your connection.");

std::string u(const QString& text)
{
    return text.toStdString();
}

// The reply text is re-encoded as UTF-8 for the bounded parser, which answers an optional.
std::optional<json> parseText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return engine::parseBoundedJson(std::string_view(utf8.constData(), size_t(utf8.size())));
}

// A 2xx reply yields its object, or an empty object when the body is empty, is not JSON or is no
// object, so a 204 reads as {}. Statuses 502, 503 and 504 count as unreachable. Otherwise a string
// "error" member becomes the message. For example, 401 with {"error":"bad password"} throws (401,
// "bad password"), and 500 with an HTML body throws (500, "Server error (500)").
json parseReply(const HttpReply& reply)
{
    std::optional<json> parsed;
    const QString text = reply.text();
    if (!text.isEmpty())
        parsed = parseText(text);
    const bool isObject = parsed && parsed->is_object();
    if (reply.status >= 200 && reply.status <= 299)
        return isObject ? std::move(*parsed) : json::object();
    if (reply.status == 502 || reply.status == 503 || reply.status == 504)
        throw AuthApiException(reply.status, kUnreachable);
    // Only a parsed object is searched for "error"; a body that is an array or a plain value falls
    // through to the generic message.
    if (isObject) {
        const json& error = jsonMember(*parsed, "error");
        if (error.is_string())
            throw AuthApiException(reply.status, engine::utf8Text(error.get_ref<const std::string&>()));
    }
    throw AuthApiException(reply.status,
                           QStringLiteral("Server error (") + QString::number(reply.status) + QStringLiteral(")"));
}

// A JSON object of texts, keys in the given order. Built outside the coroutines: GCC 12 mishandles
// initializer-list temporaries inside them.
QByteArray jsonBody(const QStringList& keysAndValues)
{
    json body = json::object();
    // The list is read as key, value pairs, so a trailing key without a value is dropped. Because
    // the object is ordered_json, keys keep argument order, and a repeated key overwrites its
    // earlier value in place.
    for (qsizetype i = 0; i + 1 < keysAndValues.size(); i += 2)
        body[u(keysAndValues[i])] = u(keysAndValues[i + 1]);
    const std::string text = body.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

QString AuthApi::trimSlash(const QString& address)
{
    return trimOneSlash(address);
}

QCoro::Task<json> AuthApi::send(QByteArray method, QString server, QString path, std::optional<QByteArray> body,
                                std::optional<QString> token, bool withSignupKey)
{
    // The signup key is read only when the caller asks for it; when the setting gives none, no
    // X-Signup-Key header is sent.
    std::optional<QString> signupKey;
    if (withSignupKey)
        signupKey = co_await SettingsManager::getSignupKey();
    HttpHeaders extraHeaders;
    if (signupKey)
        extraHeaders.append(qMakePair(QByteArray("X-Signup-Key"), signupKey->toUtf8()));
    // A fresh session for each call, so nothing from one request carries over to the next.
    HttpSession network;
    const HttpReply reply = co_await clientRequest(network, std::move(method), server, path, std::move(token),
                                                   std::move(extraHeaders), std::move(body), kUnreachable);
    // Whatever parseReply throws leaves through this task to every operation awaiting it.
    co_return parseReply(reply);
}

QString AuthApi::str(const json& object, const char* key)
{
    // A member that is absent or not a string throws; for example, a reply without "token" throws
    // with the text 'missing "token"'.
    const json& value = jsonMember(object, key);
    if (!value.is_string())
        throw unexpectedResponse(QStringLiteral("missing \"") + QString::fromLatin1(key) + QStringLiteral("\""));
    return engine::utf8Text(value.get_ref<const std::string&>());
}

Session AuthApi::sessionFrom(const json& object)
{
    Session session;
    session.email = str(object, "email");
    session.deviceId = str(object, "deviceId");
    session.token = str(object, "token");
    // liveRows is optional: a null value leaves the field unset. Any other value must convert
    // through truncatedInteger, or the whole session is rejected.
    const json& liveRows = jsonMember(object, "liveRows");
    if (!liveRows.is_null()) {
        const std::optional<qint64> n = truncatedInteger(liveRows);
        if (!n)
            throw unexpectedResponse(QStringLiteral("\"liveRows\" is not a number"));
        session.liveRows = *n;
    }
    return session;
}

// The operations build their requests outside any coroutine (GCC 12 mishandles initializer-list temporaries
// inside them) and hand the reply to a small coroutine that reads it.

QCoro::Task<void> AuthApi::requestSignupCode(QString server, QString email)
{
    // This request and signup() both carry the signup key, and they are the only ones that do;
    // login and the token operations send none.
    return ignoreReply(send("POST", server, QStringLiteral("/v1/signup/code"),
                            jsonBody({QStringLiteral("email"), email}), std::nullopt, true));
}

QCoro::Task<SignupResult> AuthApi::signup(QString server, QString code, QString deviceName, QString email,
                                          QString installId, QString password, QString platform)
{
    const QByteArray body = jsonBody({QStringLiteral("email"), email, QStringLiteral("password"), password,
                                      QStringLiteral("code"), code, QStringLiteral("deviceName"), deviceName,
                                      QStringLiteral("platform"), platform, QStringLiteral("installId"), installId});
    // The body is encoded before the coroutine starts, so only the read step runs as a coroutine.
    return readSignup(send("POST", server, QStringLiteral("/v1/signup"), body, std::nullopt, true));
}

QCoro::Task<Session> AuthApi::login(QString server, QString deviceName, QString email, QString installId,
                                    QString password, QString platform)
{
    const QByteArray body =
        jsonBody({QStringLiteral("email"), email, QStringLiteral("password"), password, QStringLiteral("deviceName"),
                  deviceName, QStringLiteral("platform"), platform, QStringLiteral("installId"), installId});
    return readSession(send("POST", server, QStringLiteral("/v1/login"), body, std::nullopt, false));
}

QCoro::Task<void> AuthApi::logout(QString server, QString token)
{
    // Logout sends no body; the token alone names the session being ended.
    return ignoreReply(send("POST", server, QStringLiteral("/v1/logout"), std::nullopt, token, false));
}

QCoro::Task<QString> AuthApi::resetPassword(QString server, QString email, QString newPassword, QString recoveryCode)
{
    const QByteArray body = jsonBody({QStringLiteral("email"), email, QStringLiteral("recoveryCode"), recoveryCode,
                                      QStringLiteral("newPassword"), newPassword});
    return readRecoveryCode(send("POST", server, QStringLiteral("/v1/reset-password"), body, std::nullopt, false));
}

QCoro::Task<void> AuthApi::deleteAccount(QString server, QString token, QString password)
{
    return ignoreReply(send("POST", server, QStringLiteral("/v1/account/delete"),
                            jsonBody({QStringLiteral("password"), password}), token, false));
}

QCoro::Task<std::vector<DeviceInfo>> AuthApi::listDevices(QString server, QString token)
{
    return readDevices(send("GET", server, QStringLiteral("/v1/devices"), std::nullopt, token, false));
}

// Awaiting the reply still lets parseReply's exceptions through; only the reply object is dropped.
QCoro::Task<void> AuthApi::ignoreReply(QCoro::Task<json> reply)
{
    co_await std::move(reply);
}

QCoro::Task<SignupResult> AuthApi::readSignup(QCoro::Task<json> reply)
{
    // The recovery code is read from the same object as the session fields, and either missing
    // field fails the whole signup.
    const json object = co_await std::move(reply);
    SignupResult result;
    result.session = sessionFrom(object);
    result.recoveryCode = str(object, "recoveryCode");
    co_return result;
}

QCoro::Task<Session> AuthApi::readSession(QCoro::Task<json> reply)
{
    co_return sessionFrom(co_await std::move(reply));
}

QCoro::Task<QString> AuthApi::readRecoveryCode(QCoro::Task<json> reply)
{
    co_return str(co_await std::move(reply), "recoveryCode");
}

QCoro::Task<std::vector<DeviceInfo>> AuthApi::readDevices(QCoro::Task<json> reply)
{
    co_return devicesFrom(co_await std::move(reply));
}

// A reply without a "devices" array gives an empty list rather than an error. Each item must be an
// object with string "id", "name" and "lastSeenAt", or the whole list is refused.
std::vector<DeviceInfo> AuthApi::devicesFrom(const json& reply)
{
    std::vector<DeviceInfo> devices;
    const json& items = jsonMember(reply, "devices");
    if (!items.is_array())
        return devices;
    for (const json& item : items) {
        if (!item.is_object())
            throw unexpectedResponse(QStringLiteral("a device is not an object"));
        DeviceInfo device;
        device.id = str(item, "id");
        device.name = str(item, "name");
        const json& platform = jsonMember(item, "platform");
        // A null platform reads as "unknown"; a platform of any type other than string is an
        // error.
        if (platform.is_null())
            device.platform = QStringLiteral("unknown");
        else if (platform.is_string())
            device.platform = engine::utf8Text(platform.get_ref<const std::string&>());
        else
            throw unexpectedResponse(QStringLiteral("\"platform\" is not a string"));
        // "createdAt" is only checked to be a string; its value is not kept.
        str(item, "createdAt");
        device.lastSeenAt = str(item, "lastSeenAt");
        // Only a JSON true counts, so false, a missing member or the string "true" all read as not
        // revoked.
        device.revoked = jsonMember(item, "revoked") == json(true);
        device.current = jsonMember(item, "current") == json(true);
        devices.push_back(device);
    }
    return devices;
}

QCoro::Task<void> AuthApi::forgetDevice(QString server, QString token, QString deviceId)
{
    // The device id goes through pathSegment before it is joined into the path.
    return ignoreReply(
        send("DELETE", server, QStringLiteral("/v1/devices/") + pathSegment(deviceId), std::nullopt, token, false));
}

QCoro::Task<void> AuthApi::revokeDevice(QString server, QString token, QString deviceId)
{
    return ignoreReply(send("POST", server,
                            QStringLiteral("/v1/devices/") + pathSegment(deviceId) + QStringLiteral("/revoke"),
                            std::nullopt, token, false));
}
