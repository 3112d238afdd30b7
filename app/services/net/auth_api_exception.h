#pragma once

#include <QString>

#include <stdexcept>

// The one error of the account and sync clients: the HTTP status (0 when the server could not be reached
// or answered badly) and the message shown to the user.
class AuthApiException : public std::runtime_error {
public:
    AuthApiException(int code, QString error)
        : std::runtime_error(textForm(code, error).toStdString())
        , m_code(code)
        , m_error(std::move(error))
    {
    }

    int code() const { return m_code; }
    const QString& error() const { return m_error; }
    // "AuthApiException(<code>): <message>"
    QString toString() const { return textForm(m_code, m_error); }

private:
    static QString textForm(int code, const QString& error)
    {
        return QStringLiteral("AuthApiException(") + QString::number(code) + QStringLiteral("): ") + error;
    }

    int m_code;
    QString m_error;
};
