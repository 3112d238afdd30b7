#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

// A signed-in device of an account.
struct Session {
    QString email;
    QString deviceId;
    QString token;
    std::optional<qint64> liveRows; // rows the account already holds on the server, when it says
    bool operator==(const Session&) const = default;
};

struct SignupResult {
    Session session;
    QString recoveryCode; // shown once; needed to reset a forgotten password
};

struct DeviceInfo {
    QString id;
    QString name;
    QString platform; // "unknown" when the server gives none
    QString lastSeenAt; // as the server wrote it
    bool revoked = false;
    bool current = false;
    bool operator==(const DeviceInfo&) const = default;
};

// The account requests of the sync server. Each operation sends one request to `server` (one trailing
// "/" removed) and returns what the reply holds, or throws AuthApiException: the status and the server's
// "error" text, code 0 when the server cannot be reached (or its address is not https, http only to this
// machine) or its reply lacks what is needed. Nothing is kept between calls.
class AuthApi {
public:
    static QCoro::Task<void> requestSignupCode(QString server, QString email);
    static QCoro::Task<SignupResult> signup(QString server, QString code, QString deviceName, QString email,
                                            QString installId, QString password, QString platform);
    static QCoro::Task<Session> login(QString server, QString deviceName, QString email, QString installId,
                                      QString password, QString platform);
    static QCoro::Task<void> logout(QString server, QString token);
    // Returns the new recovery code.
    static QCoro::Task<QString> resetPassword(QString server, QString email, QString newPassword, QString recoveryCode);
    static QCoro::Task<void> deleteAccount(QString server, QString token, QString password);
    static QCoro::Task<std::vector<DeviceInfo>> listDevices(QString server, QString token);
    static QCoro::Task<void> forgetDevice(QString server, QString token, QString deviceId);
    static QCoro::Task<void> revokeDevice(QString server, QString token, QString deviceId);

    // The address without one trailing "/".
    static QString trimSlash(const QString& address);

private:
    // Sends one request and reads its reply object; headers Content-Type (with a body), Authorization (with
    // a token), X-Signup-Key (when asked for and configured), in that order.
    static QCoro::Task<nlohmann::ordered_json> send(QByteArray method, QString server, QString path,
                                                    std::optional<QByteArray> body, std::optional<QString> token,
                                                    bool withSignupKey);
    static QCoro::Task<void> ignoreReply(QCoro::Task<nlohmann::ordered_json> reply);
    static QCoro::Task<SignupResult> readSignup(QCoro::Task<nlohmann::ordered_json> reply);
    static QCoro::Task<Session> readSession(QCoro::Task<nlohmann::ordered_json> reply);
    static QCoro::Task<QString> readRecoveryCode(QCoro::Task<nlohmann::ordered_json> reply);
    static QCoro::Task<std::vector<DeviceInfo>> readDevices(QCoro::Task<nlohmann::ordered_json> reply);
    static std::vector<DeviceInfo> devicesFrom(const nlohmann::ordered_json& reply);
    static QString str(const nlohmann::ordered_json& object, const char* key);
    static Session sessionFrom(const nlohmann::ordered_json& object);
};
