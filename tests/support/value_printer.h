#pragma once

// Readable GoogleTest output for engine values and replies (found by argument-dependent lookup).

#include "engine/message.h"
#include "engine/value.h"

#include <ostream>

namespace engine {

inline void PrintTo(const Value& value, std::ostream* os)
{
    *os << debugString(value).toStdString();
}

inline void PrintTo(const Reply& reply, std::ostream* os)
{
    switch (reply.status) {
    case Reply::Status::Success:
        *os << "success(" << debugString(reply.value).toStdString() << ")";
        return;
    case Reply::Status::Error:
        *os << "error(" << reply.code.toStdString() << ": " << reply.message.toStdString() << ")";
        return;
    case Reply::Status::NotImplemented:
        *os << "not-implemented";
        return;
    }
}

} // namespace engine
