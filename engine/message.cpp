/*
 * Converts calls and replies between their structs and the codec's tagged form. A call travels as
 * the list [method, args], and a reply as a list led by its status number (0, 1 or 2, as in
 * Reply::Status). Each decoder runs decode() and then checks the list's shape, so bad bytes and a
 * bad layout both surface as CodecError.
 */
#include "message.h"

#include "codec.h"

namespace engine {

Reply Reply::success(Value value)
{
    // Status defaults to Success, so only the value needs setting.
    Reply reply;
    reply.value = std::move(value);
    return reply;
}

Reply Reply::error(QString code, QString message)
{
    Reply reply;
    reply.status = Status::Error;
    reply.code = std::move(code);
    reply.message = std::move(message);
    return reply;
}

Reply Reply::notImplemented()
{
    Reply reply;
    reply.status = Status::NotImplemented;
    return reply;
}

QByteArray encodeCall(const MethodCall& call)
{
    return encode(Value(ValueList{Value(call.method), call.args}));
}

MethodCall decodeCall(const QByteArray& bytes)
{
    const Value value = decode(bytes);
    const ValueList& parts = value.toList();
    if (!value.isList() || parts.size() != 2 || !parts[0].isString())
        throw CodecError("a call must be the list [method, args]");
    return MethodCall{parts[0].toString(), parts[1]};
}

QByteArray encodeReply(const Reply& reply)
{
    switch (reply.status) {
    case Reply::Status::Success:
        return encode(Value(ValueList{Value(0), reply.value}));
    case Reply::Status::Error:
        return encode(Value(ValueList{Value(1), Value(reply.code), Value(reply.message)}));
    case Reply::Status::NotImplemented:
        return encode(Value(ValueList{Value(2)}));
    }
    return {};
}

Reply decodeReply(const QByteArray& bytes)
{
    const Value value = decode(bytes);
    const ValueList& parts = value.toList();
    if (!value.isList() || parts.empty() || !parts[0].isInt())
        throw CodecError("a reply must be a list starting with its status");
    // Each status accepts exactly one length: [0, value], [1, code, message] with both as texts,
    // or [2]. Any other shape, and any unknown status such as 3, falls through to the throw.
    switch (parts[0].toInt()) {
    case 0:
        if (parts.size() == 2)
            return Reply::success(parts[1]);
        break;
    case 1:
        if (parts.size() == 3 && parts[1].isString() && parts[2].isString())
            return Reply::error(parts[1].toString(), parts[2].toString());
        break;
    case 2:
        if (parts.size() == 1)
            return Reply::notImplemented();
        break;
    default:
        break;
    }
    throw CodecError("malformed reply");
}

} // namespace engine
