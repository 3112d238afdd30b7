#pragma once

#include "engine/value.h"

#include <ostream>

namespace engine {

// Readable values in test failure messages.
inline void PrintTo(const Value& value, std::ostream* out)
{
    *out << debugString(value).toStdString();
}

} // namespace engine
