#pragma once

#include "value.h"

#include <QByteArray>
#include <QString>

namespace engine {

struct MethodCall {
    QString method;
    Value args;
};

struct Reply {
    enum class Status { Success = 0, Error = 1, NotImplemented = 2 };

    Status status = Status::Success;
    Value value;
    QString code;
    QString message;

    static Reply success(Value value = {});
    static Reply error(QString code, QString message);
    static Reply notImplemented();

    bool isSuccess() const { return status == Status::Success; }
};

// A call is the list [method, args].
QByteArray encodeCall(const MethodCall& call);
MethodCall decodeCall(const QByteArray& bytes);

// A reply is [0, value], [1, code, message] or [2].
QByteArray encodeReply(const Reply& reply);
Reply decodeReply(const QByteArray& bytes);

} // namespace engine
