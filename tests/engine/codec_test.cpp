// The binary codec: every value survives a round trip unchanged (types, order, odd texts and
// numbers), and malformed input is a CodecError, never a crash.

#include "engine/codec.h"
#include "support/value_printer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>

using engine::CodecError;
using engine::decode;
using engine::encode;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;

namespace {

// Each int is cut to a char, so 0xff and 255 give the same byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// A length or count as the codec writes it (LEB128).
QByteArray lengthBytes(std::size_t n)
{
    QByteArray out;
    do {
        // Seven bits per byte, low bits first, with the high bit set while more bytes follow: 300
        // gives 0xac then 0x02, since 300 & 0x7f is 0x2c and 300 >> 7 is 2. Zero still writes one
        // byte, because the loop body runs before the test.
        out.append(char((n & 0x7f) | (n > 0x7f ? 0x80 : 0)));
        n >>= 7;
    } while (n);
    return out;
}

// `depth` lists inside each other around a null.
Value nestedLists(int depth)
{
    // A depth of 0 returns the null itself.
    Value v;
    for (int i = 0; i < depth; ++i)
        v = ValueList{v};
    return v;
}

// Alternating maps and lists, `depth` containers in all.
Value nestedMixed(int depth)
{
    Value v = QStringLiteral("leaf");
    for (int i = 0; i < depth; ++i)
        v = (i % 2) ? Value(ValueList{1, v}) : Value(ValueMap{{QStringLiteral("k"), v}});
    return v;
}

QByteArray repeated(const QByteArray& unit, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// --- round trips ---

struct RoundTripCase {
    const char* name;
    Value value;
    // Prints only the name, so gtest never tries to print the Value.
    friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

class CodecRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CodecRoundTrip, DecodesToTheSameValueAndType)
{
    const Value& original = GetParam().value;
    const Value decoded = decode(encode(original));
    // The type is compared on its own as well as through equality of the whole value.
    EXPECT_EQ(decoded.type(), original.type());
    EXPECT_EQ(decoded, original);
}

const QString kNonBmp = QString::fromUtf8("\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E"); // an emoji and a musical symbol
// A U+FEFF at the start must stay a character and not be dropped as a byte order mark.
const QString kLeadingBom = QString(QChar(0xFEFF)) + QStringLiteral("text");

// The depth64 cases sit exactly at kMaxNestingDepth, which must still encode and decode in both
// shapes.
INSTANTIATE_TEST_SUITE_P(
    Values, CodecRoundTrip,
    ::testing::Values(
        RoundTripCase{"null", Value()}, RoundTripCase{"false", Value(false)}, RoundTripCase{"true", Value(true)},
        RoundTripCase{"zero", Value(0)}, RoundTripCase{"negative", Value(-1)},
        RoundTripCase{"int64Max", Value(std::numeric_limits<std::int64_t>::max())},
        RoundTripCase{"int64Min", Value(std::numeric_limits<std::int64_t>::min())}, RoundTripCase{"three", Value(3)},
        RoundTripCase{"threePointZero", Value(3.0)}, RoundTripCase{"fraction", Value(0.1)},
        RoundTripCase{"infinity", Value(std::numeric_limits<double>::infinity())},
        RoundTripCase{"negativeInfinity", Value(-std::numeric_limits<double>::infinity())},
        RoundTripCase{"denormal", Value(std::numeric_limits<double>::denorm_min())},
        RoundTripCase{"emptyString", Value(QString())}, RoundTripCase{"ascii", Value("hello")},
        RoundTripCase{"latinAndCjk", Value(QString::fromUtf8("caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87"))},
        RoundTripCase{"nonBmp", Value(kNonBmp)}, RoundTripCase{"leadingBom", Value(kLeadingBom)},
        RoundTripCase{"embeddedNul", Value(QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")))},
        RoundTripCase{"emptyBytes", Value(QByteArray())},
        RoundTripCase{"binaryBytes", Value(QByteArray("\x00\xff\x80\x7f", 4))},
        RoundTripCase{"emptyList", Value(ValueList{})}, RoundTripCase{"emptyMap", Value(ValueMap{})},
        RoundTripCase{"mixedList",
                      Value(ValueList{Value(), true, 3, 3.0, "3", QByteArray("3"), ValueList{}, ValueMap{}})},
        RoundTripCase{"mapKeepsOrder", Value(ValueMap{{"zebra", 1}, {"apple", 2}, {"mango", 3}, {"", 4}})},
        RoundTripCase{"nonBmpKey", Value(ValueMap{{kNonBmp, 1}, {kLeadingBom, 2}})},
        RoundTripCase{"nested", Value(ValueMap{{"lists", ValueList{ValueList{1, 2}, ValueMap{{"x", ValueList{}}}}},
                                               {"map", ValueMap{{"inner", ValueMap{{"deep", "yes"}}}}}})},
        RoundTripCase{"longText", Value(QString(300, QChar('x')))}, // a two-byte length
        RoundTripCase{"depth64Lists", nestedLists(engine::kMaxNestingDepth)},
        RoundTripCase{"depth64Mixed", nestedMixed(engine::kMaxNestingDepth)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Codec, KeepsIntsAndDoublesApart)
{
    const Value i = decode(encode(Value(3)));
    const Value d = decode(encode(Value(3.0)));
    EXPECT_TRUE(i.isInt());
    EXPECT_TRUE(d.isDouble());
    EXPECT_NE(i, d);
    // The encodings differ too, so the int/double split is kept on the wire and not only in
    // memory.
    EXPECT_NE(encode(Value(3)), encode(Value(3.0)));
}

TEST(Codec, KeepsNanAndNegativeZero)
{
    const Value nan = decode(encode(Value(std::numeric_limits<double>::quiet_NaN())));
    ASSERT_TRUE(nan.isDouble());
    // NaN never equals itself, so it is checked with isnan and not with equality.
    EXPECT_TRUE(std::isnan(nan.toDouble()));

    const Value negativeZero = decode(encode(Value(-0.0)));
    ASSERT_TRUE(negativeZero.isDouble());
    // -0.0 compares equal to 0.0, so the sign bit is read directly.
    EXPECT_TRUE(std::signbit(negativeZero.toDouble()));
}

TEST(Codec, MapKeyOrderIsKeptEntryByEntry)
{
    // The keys go in as b, a, c, which is not sorted order.
    const Value decoded = decode(encode(Value(ValueMap{{"b", 1}, {"a", 2}, {"c", 3}})));
    QStringList keys;
    for (const auto& entry : decoded.toMap().entries())
        keys << entry.first;
    EXPECT_EQ(keys, (QStringList{"b", "a", "c"}));
}

// Maps of every size, below and above the point where the map starts keeping an index of its keys:
// insertion order, lookup, replacing in place, and refusing a repeated key when decoding.
TEST(Codec, MapsOfEverySizeKeepOrderAndRefuseRepeatedKeys)
{
    for (int size : {1, 16, 17, 18, 3000}) {
        SCOPED_TRACE(size);
        // Scrambled keys, so that order by insertion differs from any sorted order.
        QStringList keys;
        for (int i = 0; i < size; ++i)
            keys << QString::number((i * 7919) % 100003);
        ValueMap map;
        for (int i = 0; i < size; ++i)
            map.insert(keys[i], i);
        // For size 1 the middle index is 0, so the only entry is the one replaced.
        map.insert(keys[size / 2], "replaced"); // in place: size and order stay
        ASSERT_EQ(map.size(), std::size_t(size));

        const Value decoded = decode(encode(Value(map)));
        EXPECT_EQ(decoded, Value(map));
        QStringList decodedKeys;
        for (const auto& entry : decoded.toMap().entries())
            decodedKeys << entry.first;
        EXPECT_EQ(decodedKeys, keys);
        for (int i = 0; i < size; ++i) {
            const Value* found = decoded.toMap().find(keys[i]);
            ASSERT_NE(found, nullptr) << keys[i].toStdString();
            EXPECT_EQ(*found, i == size / 2 ? Value("replaced") : Value(i));
        }
        EXPECT_FALSE(decoded.toMap().contains(u"absent"));

        // The same entries and the first key once more at the end (its value a null).
        const QByteArray entries = encode(Value(map)).mid(1 + lengthBytes(std::size_t(size)).size());
        const QByteArray firstKey = keys[0].toUtf8();
        // Tag 8 is a map, as WireLayout shows. The count is one more than the entries already
        // there, and the last entry repeats the first key with a single 0 byte, a null, as its
        // value.
        const QByteArray repeated = bytes({8}) + lengthBytes(std::size_t(size) + 1) + entries
                                    + lengthBytes(std::size_t(firstKey.size())) + firstKey + bytes({0});
        EXPECT_THROW(decode(repeated), CodecError);
    }
}

// The wire layout both sides rely on: tag byte, 8-byte little-endian numbers, LEB128 lengths.
TEST(Codec, WireLayout)
{
    // {"a":1} is tag 8, count 1, key length 1, 'a', then tag 3 and the int 1 as eight
    // little-endian bytes.
    EXPECT_EQ(encode(Value(ValueMap{{"a", 1}})), bytes({8, 1, 1, 'a', 3, 1, 0, 0, 0, 0, 0, 0, 0}));
    // 1.0 is tag 4 followed by its IEEE bits 0x3ff0000000000000, lowest byte first.
    EXPECT_EQ(encode(Value(1.0)), bytes({4, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}));
    // Tag 5, then 300 as LEB128, which is 0xac 0x02.
    EXPECT_EQ(encode(Value(QString(300, QChar('x')))).left(3), bytes({5, 0xac, 0x02}));
    // A list is tag 7 and a count of 3; null, false and true are the single tag bytes 0, 1 and 2.
    EXPECT_EQ(encode(Value(ValueList{Value(), false, true})), bytes({7, 3, 0, 1, 2}));
}

TEST(Codec, EncoderRefusesNestingDeeperThanTheLimit)
{
    // Both shapes fail at one container past the limit, lists alone and lists mixed with maps.
    EXPECT_THROW(encode(nestedLists(engine::kMaxNestingDepth + 1)), CodecError);
    EXPECT_THROW(encode(nestedMixed(engine::kMaxNestingDepth + 1)), CodecError);
}

// --- malformed input ---

struct MalformedCase {
    const char* name;
    QByteArray bytes;
    // Prints the name and the bytes in hex, so a failing case shows its input.
    friend void PrintTo(const MalformedCase& c, std::ostream* os)
    {
        *os << c.name << " " << c.bytes.toHex().toStdString();
    }
};

class CodecMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(CodecMalformed, IsACodecError)
{
    EXPECT_THROW(decode(GetParam().bytes), CodecError);
}

// Sixty-four copies of tag 7 with count 1: each list holds one item, the next list, and the
// innermost one still waits for its item.
const QByteArray kList64 = repeated(bytes({7, 1}), engine::kMaxNestingDepth);

// In listCountPastEnd, 0xe8 0x07 is 104 + 7·128 = 1000 items with only two bytes after it; in
// bytesLengthPastEnd, 0x80 0x01 asks for 128 bytes. length2Pow64Minus1 is nine 0xff bytes, 2^63 −
// 1, plus 0x01 shifted by 63. countWrapsToSmall is 1 plus 2 shifted by 63, so 2^64 + 1; a reader
// that let this wrap would see a count of 1 and accept the null after it. lengthTooManyBytes
// spells zero in eleven bytes, one more than any 64-bit length needs.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CodecMalformed,
    ::testing::Values(
        MalformedCase{"empty", QByteArray()},
        // truncated in each payload kind
        MalformedCase{"intShort", bytes({3, 1, 2, 3, 4, 5, 6, 7})}, MalformedCase{"intNoPayload", bytes({3})},
        MalformedCase{"doubleShort", bytes({4, 0, 0, 0})}, MalformedCase{"stringNoLength", bytes({5})},
        MalformedCase{"stringShort", bytes({5, 5, 'a', 'b'})}, MalformedCase{"bytesShort", bytes({6, 3, 1})},
        MalformedCase{"lengthCutMidVarint", bytes({5, 0x80})}, MalformedCase{"listMissingItem", bytes({7, 2, 0})},
        MalformedCase{"listNoCount", bytes({7})}, MalformedCase{"mapMissingValue", bytes({8, 1, 1, 'k'})},
        MalformedCase{"mapKeyShort", bytes({8, 1, 4, 'k'})}, MalformedCase{"mapNoCount", bytes({8})},
        MalformedCase{"nestedTruncated", bytes({7, 1, 8, 1, 1, 'k', 3, 0})},
        // unknown tags, at the top and inside
        MalformedCase{"tag9", bytes({9})}, MalformedCase{"tag255", bytes({0xff})},
        MalformedCase{"tag127", bytes({0x7f})}, MalformedCase{"unknownTagInList", bytes({7, 1, 42})},
        MalformedCase{"unknownTagInMap", bytes({8, 1, 1, 'k', 200})},
        // trailing bytes
        MalformedCase{"nullThenByte", bytes({0, 0})}, MalformedCase{"listThenByte", bytes({7, 0, 1})},
        MalformedCase{"intThenByte", bytes({3, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        // invalid UTF-8 in texts and keys
        MalformedCase{"overlongSlash", bytes({5, 2, 0xc0, 0xaf})},
        MalformedCase{"overlongNul", bytes({5, 2, 0xc0, 0x80})},
        MalformedCase{"encodedLoneSurrogate", bytes({5, 3, 0xed, 0xa0, 0x80})},
        MalformedCase{"encodedLowSurrogate", bytes({5, 3, 0xed, 0xbf, 0xbf})},
        MalformedCase{"truncatedSequence", bytes({5, 2, 0xe2, 0x82})},
        MalformedCase{"truncatedAtEnd", bytes({5, 3, 'a', 'b', 0xf0})}, MalformedCase{"byteFF", bytes({5, 1, 0xff})},
        MalformedCase{"loneContinuation", bytes({5, 1, 0x80})},
        MalformedCase{"beyondUnicode", bytes({5, 4, 0xf4, 0x90, 0x80, 0x80})},
        MalformedCase{"badKey", bytes({8, 1, 1, 0xff, 0})},
        // nesting one past the limit
        MalformedCase{"depth65Lists", kList64 + bytes({7, 0})},
        MalformedCase{"depth65Maps", repeated(bytes({8, 1, 1, 'k'}), engine::kMaxNestingDepth) + bytes({8, 0})},
        // lengths and counts beyond the buffer
        MalformedCase{"stringLengthPastEnd", bytes({5, 100, 'a', 'b', 'c'})},
        MalformedCase{"bytesLengthPastEnd", bytes({6, 0x80, 0x01, 0})},
        MalformedCase{"listCountPastEnd", bytes({7, 0xe8, 0x07, 0, 0})},
        MalformedCase{"mapCountPastEnd", bytes({8, 50})},
        // huge lengths
        MalformedCase{"length2Pow63", bytes({5, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01})},
        MalformedCase{"length2Pow64Minus1", bytes({5, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01})},
        MalformedCase{"lengthOverflows64Bits", bytes({6, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f})},
        MalformedCase{"lengthTooManyBytes",
                      bytes({7, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00})},
        MalformedCase{"countWrapsToSmall", bytes({7, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02, 0})},
        // duplicate map keys
        MalformedCase{"duplicateKey", bytes({8, 2, 1, 'k', 0, 1, 'k', 1})},
        MalformedCase{"duplicateNestedKey", bytes({7, 1, 8, 3, 1, 'a', 0, 1, 'b', 0, 1, 'a', 0})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Codec, DecoderAcceptsExactlyTheNestingLimit)
{
    // The same 64 lists, closed with a null in the innermost one, decode to exactly nestedLists at
    // the limit.
    EXPECT_EQ(decode(kList64 + bytes({0})), nestedLists(engine::kMaxNestingDepth));
}

TEST(Codec, ErrorsSayWhatWentWrong)
{
    // Returns "no error" when decode succeeds, so each find below then fails.
    const auto messageOf = [](const QByteArray& input) -> std::string {
        try {
            decode(input);
        } catch (const CodecError& e) {
            return e.what();
        }
        return "no error";
    };
    EXPECT_NE(messageOf(bytes({0xff})).find("unknown tag 255"), std::string::npos);
    EXPECT_NE(messageOf(bytes({0, 0})).find("trailing"), std::string::npos);
    EXPECT_NE(messageOf(bytes({5, 1, 0xff})).find("UTF-8"), std::string::npos);
    EXPECT_NE(messageOf(bytes({8, 2, 1, 'k', 0, 1, 'k', 1})).find("duplicate map key \"k\""), std::string::npos);
    // The 65th container is the one that triggers the depth message.
    EXPECT_NE(messageOf(kList64 + bytes({7, 0})).find("deeper than 64"), std::string::npos);
}

// Random and mutated buffers: every outcome is a value or a CodecError, never a crash or another
// exception. Fixed seed, so a failure reproduces.
TEST(Codec, GarbageNeverCrashes)
{
    std::mt19937 rng(20240611);
    // Any byte from 0 to 255, cast to char.
    const auto randomByte = [&] { return char(std::uniform_int_distribution<int>(0, 255)(rng)); };
    const QByteArray valid = encode(Value(ValueList{
        ValueMap{
            {"title", "Buy milk"}, {"done", false}, {"due", std::int64_t(1718000000)}, {"tags", ValueList{"a", "b"}}},
        3.5, QByteArray("\x01\x02"), Value(), kNonBmp}));

    int decoded = 0;
    for (int i = 0; i < 4000; ++i) {
        QByteArray input;
        if (i % 2 == 0) {
            // Pure noise, biased towards valid tags so that containers are entered.
            const int length = std::uniform_int_distribution<int>(0, 48)(rng);
            for (int j = 0; j < length; ++j)
                input.append(j % 3 == 0 ? char(std::uniform_int_distribution<int>(0, 9)(rng)) : randomByte());
        } else {
            // A valid message with a few bytes changed, cut short or extended.
            input = valid;
            const int edits = std::uniform_int_distribution<int>(1, 4)(rng);
            for (int e = 0; e < edits; ++e)
                input[std::uniform_int_distribution<int>(0, int(input.size()) - 1)(rng)] = randomByte();
            // i % 6 == 1 and i % 10 == 3 hold only for odd i, so cutting and extending only ever
            // apply to mutated messages.
            if (i % 6 == 1)
                input.truncate(std::uniform_int_distribution<int>(0, int(input.size()))(rng));
            if (i % 10 == 3)
                input.append(randomByte());
        }
        // Only CodecError is caught; any other exception escapes the loop and fails the test.
        try {
            decode(input);
            ++decoded;
        } catch (const CodecError&) {
        }
    }
    // Some edits leave a buffer that still decodes, so at least one of the 4000 inputs must
    // succeed.
    EXPECT_GT(decoded, 0); // the mutations sometimes leave a valid value
}

} // namespace
