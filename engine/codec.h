#pragma once

#include "value.h"

#include <QByteArray>

#include <stdexcept>

namespace engine {

// Malformed input to the decoder, or a value the encoder refuses (nesting too deep).
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Containers may nest this deep; one more is an error on both sides.
inline constexpr int kMaxNestingDepth = 64;

// Tagged binary form: one tag byte, then the payload. Integers and doubles are 8 bytes little-endian;
// lengths and counts are unsigned LEB128. Map keys are UTF-8 texts without a tag.
namespace tag {
inline constexpr quint8 Null = 0;
inline constexpr quint8 False = 1;
inline constexpr quint8 True = 2;
inline constexpr quint8 Int = 3;
inline constexpr quint8 Double = 4;
inline constexpr quint8 String = 5;
inline constexpr quint8 Bytes = 6;
inline constexpr quint8 List = 7;
inline constexpr quint8 Map = 8;
} // namespace tag

QByteArray encode(const Value& value);
// Decodes exactly one value filling the whole buffer; throws CodecError otherwise.
Value decode(const QByteArray& bytes);

} // namespace engine
