/*
 * Encodes a Value into a compact tagged byte format and decodes it back. Each value starts with
 * one tag byte. Integers and doubles follow as 8 little-endian bytes, texts and byte arrays as a
 * varint length and their bytes, and lists and maps as a varint count and their elements, each map
 * key written as a text. Both directions stop at kMaxNestingDepth levels of lists or maps. decode
 * throws a CodecError naming the byte offset for truncated input, lengths past the end, invalid
 * UTF-8, duplicate map keys, unknown tags and trailing bytes.
 */
#include "codec.h"

#include <QStringDecoder>

#include <cstring>

namespace engine {

namespace {

void writeVarint(QByteArray& out, quint64 n)
{
    // Uses seven bits per byte, lowest first, with the high bit set while more bytes follow. For
    // example, 300 writes 0xAC then 0x02, and 0 still writes the single byte 0x00.
    do {
        quint8 byte = n & 0x7f;
        n >>= 7;
        if (n)
            byte |= 0x80;
        out.append(char(byte));
    } while (n);
}

void writeFixed64(QByteArray& out, quint64 bits)
{
    // Least significant byte first whatever the host's byte order: 1 becomes 01 00 00 00 00 00 00
    // 00.
    for (int i = 0; i < 8; ++i)
        out.append(char((bits >> (8 * i)) & 0xff));
}

void writeText(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The length counts UTF-8 bytes, not QString units: "é" is one QChar but writes the length 2.
    writeVarint(out, quint64(utf8.size()));
    out.append(utf8);
}

void encodeInto(QByteArray& out, const Value& value, int depth)
{
    switch (value.type()) {
    case Value::Type::Null:
        out.append(char(tag::Null));
        return;
    case Value::Type::Bool:
        out.append(char(value.toBool() ? tag::True : tag::False));
        return;
    case Value::Type::Int:
        out.append(char(tag::Int));
        // A negative integer goes through its two's-complement bit pattern, and readValue casts it
        // back to a signed 64-bit value, so -1 (eight 0xFF bytes) comes back as -1.
        writeFixed64(out, quint64(value.toInt()));
        return;
    case Value::Type::Double: {
        out.append(char(tag::Double));
        const double d = value.toDouble();
        quint64 bits;
        // Copies the double's exact bit pattern, so values such as -0.0 and NaN payloads come back
        // unchanged.
        std::memcpy(&bits, &d, sizeof bits);
        writeFixed64(out, bits);
        return;
    }
    case Value::Type::String:
        out.append(char(tag::String));
        writeText(out, value.toString());
        return;
    case Value::Type::Bytes: {
        out.append(char(tag::Bytes));
        const QByteArray bytes = value.toBytes();
        writeVarint(out, quint64(bytes.size()));
        out.append(bytes);
        return;
    }
    case Value::Type::List:
        // Depth counts the containers above this one, with a top-level list at depth 0.
        // Reader::checkDepth applies the same rule, so anything encode accepts, decode accepts
        // too.
        if (depth >= kMaxNestingDepth)
            throw CodecError("value nested deeper than 64 levels");
        out.append(char(tag::List));
        writeVarint(out, value.toList().size());
        for (const auto& item : value.toList())
            encodeInto(out, item, depth + 1);
        return;
    case Value::Type::Map:
        if (depth >= kMaxNestingDepth)
            throw CodecError("value nested deeper than 64 levels");
        out.append(char(tag::Map));
        writeVarint(out, value.toMap().size());
        // Each entry is written as its key text followed by its value, in the map's entry order.
        for (const auto& [key, item] : value.toMap().entries()) {
            writeText(out, key);
            encodeInto(out, item, depth + 1);
        }
        return;
    }
}

class Reader {
public:
    // Keeps a raw pointer into the array, so the QByteArray has to outlive the Reader; decode
    // holds it by reference for the whole call.
    explicit Reader(const QByteArray& bytes)
        : m_data(reinterpret_cast<const quint8*>(bytes.constData()))
        , m_size(std::size_t(bytes.size()))
    {
    }

    Value readValue(int depth)
    {
        const quint8 t = readByte("a tag");
        switch (t) {
        case tag::Null:
            return Value();
        case tag::False:
            return Value(false);
        case tag::True:
            return Value(true);
        case tag::Int:
            return Value(std::int64_t(readFixed64("an integer")));
        case tag::Double: {
            const quint64 bits = readFixed64("a double");
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return Value(d);
        }
        case tag::String:
            return Value(readText("a string"));
        case tag::Bytes: {
            const std::size_t n = readLength("bytes");
            // readLength has already checked n against the bytes left, so this copy stays in
            // bounds.
            QByteArray bytes(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(n));
            m_pos += n;
            return Value(std::move(bytes));
        }
        case tag::List: {
            checkDepth(depth);
            const std::size_t n = readLength("a list");
            ValueList items;
            // The reserve is bounded because readLength limits n to the bytes left, and each
            // element needs at least its tag byte.
            items.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                items.push_back(readValue(depth + 1));
            return Value(std::move(items));
        }
        case tag::Map: {
            checkDepth(depth);
            const std::size_t n = readLength("a map");
            ValueMap map;
            for (std::size_t i = 0; i < n; ++i) {
                QString key = readText("a map key");
                // Records the offset just after the key, before the value is read, so the
                // duplicate-key error points at where that key's value starts.
                const std::size_t keyEnd = m_pos;
                // A false result from insertNew is reported as a duplicate key, so decode never
                // lets a later entry silently overwrite an earlier one.
                if (!map.insertNew(key, readValue(depth + 1)))
                    throw CodecError("duplicate map key \"" + key.toStdString() + "\" at byte "
                                     + std::to_string(keyEnd));
            }
            return Value(std::move(map));
        }
        default:
            // readByte has already advanced, so m_pos - 1 is the offset of the bad tag.
            throw CodecError("unknown tag " + std::to_string(t) + " at byte " + std::to_string(m_pos - 1));
        }
    }

    bool atEnd() const { return m_pos == m_size; }
    std::size_t position() const { return m_pos; }

private:
    void checkDepth(int depth) const
    {
        if (depth >= kMaxNestingDepth)
            throw CodecError("value nested deeper than 64 levels at byte " + std::to_string(m_pos - 1));
    }

    quint8 readByte(const char* what)
    {
        if (m_pos >= m_size)
            throw CodecError(std::string("truncated input: expected ") + what + " at byte " + std::to_string(m_pos));
        return m_data[m_pos++];
    }

    quint64 readFixed64(const char* what)
    {
        // m_pos never exceeds m_size, so this subtraction cannot wrap, while m_pos + 8 could
        // overflow.
        if (m_size - m_pos < 8)
            throw CodecError(std::string("truncated input: ") + what + " needs 8 bytes at byte "
                             + std::to_string(m_pos));
        quint64 bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= quint64(m_data[m_pos + i]) << (8 * i);
        m_pos += 8;
        return bits;
    }

    // A length or count; every element takes at least one byte, so none can exceed what is left.
    std::size_t readLength(const char* what)
    {
        const std::size_t start = m_pos;
        quint64 n = 0;
        // Reads at most ten bytes (shifts 0 to 63). The tenth byte may carry only bit 0 plus the
        // continuation bit, so 0x02 there overflows, and an eleventh byte fails as "too long".
        for (int shift = 0;; shift += 7) {
            if (shift > 63)
                throw CodecError(std::string("length of ") + what + " too long at byte " + std::to_string(start));
            const quint8 byte = readByte("a length");
            if (shift == 63 && (byte & 0x7e))
                throw CodecError(std::string("length of ") + what + " overflows at byte " + std::to_string(start));
            n |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                break;
        }
        // Compares against the bytes left rather than adding n to m_pos, which could overflow for
        // a forged length.
        if (n > m_size - m_pos)
            throw CodecError(std::string("length of ") + what + " (" + std::to_string(n)
                             + ") runs past the end at byte " + std::to_string(start));
        return std::size_t(n);
    }

    QString readText(const char* what)
    {
        const std::size_t n = readLength(what);
        const auto* begin = reinterpret_cast<const char*>(m_data + m_pos);
        // A leading U+FEFF is content here, not a byte-order mark.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder(QByteArrayView(begin, qsizetype(n)));
        // Any invalid sequence rejects the whole text instead of becoming replacement characters.
        // The offset reported is where the text's bytes start, because m_pos has not advanced yet.
        if (decoder.hasError())
            throw CodecError(std::string("invalid UTF-8 in ") + what + " at byte " + std::to_string(m_pos));
        m_pos += n;
        return text;
    }

    const quint8* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace

QByteArray encode(const Value& value)
{
    QByteArray out;
    encodeInto(out, value, 0);
    return out;
}

Value decode(const QByteArray& bytes)
{
    Reader reader(bytes);
    Value value = reader.readValue(0);
    // A valid value followed by extra bytes is refused: two encodings joined together fail at the
    // offset where the second one begins.
    if (!reader.atEnd())
        throw CodecError("trailing bytes after the value at byte " + std::to_string(reader.position()));
    return value;
}

} // namespace engine
