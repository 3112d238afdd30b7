// Calls and replies on the wire: round trips, and every malformed shape is a CodecError.

#include "engine/codec.h"
#include "engine/message.h"
#include "support/value_printer.h"

#include <gtest/gtest.h>

using engine::CodecError;
using engine::MethodCall;
using engine::Reply;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;

namespace {

TEST(Message, CallRoundTrip)
{
    // Four argument shapes go through encodeCall and decodeCall and must come back equal: null, a
    // map, a mixed list of int, double and text, and two raw bytes that include a zero byte.
    for (const Value& args : {Value(), Value(ValueMap{{"key", "windowSize"}, {"value", "1200.0,800.0"}}),
                              Value(ValueList{1, 2.5, "x"}), Value(QByteArray("\0\1", 2))}) {
        // The method name stays "set" while the arguments vary, so a failure points at argument
        // encoding rather than the name.
        const MethodCall decoded = engine::decodeCall(engine::encodeCall(MethodCall{QStringLiteral("set"), args}));
        EXPECT_EQ(decoded.method, "set");
        EXPECT_EQ(decoded.args, args);
    }
}

TEST(Message, ReplyRoundTrip)
{
    // A success reply carrying a map must keep both its status and its whole value.
    const Reply success = engine::decodeReply(engine::encodeReply(Reply::success(ValueMap{{"version", "2.1.0"}})));
    EXPECT_TRUE(success.isSuccess());
    EXPECT_EQ(success.value, Value(ValueMap{{"version", "2.1.0"}}));

    // Reply::success() with no argument must decode as a success whose value is null.
    const Reply nullSuccess = engine::decodeReply(engine::encodeReply(Reply::success()));
    EXPECT_TRUE(nullSuccess.isSuccess());
    EXPECT_TRUE(nullSuccess.value.isNull());

    // An error reply must keep both its code text and its message text.
    const Reply error = engine::decodeReply(engine::encodeReply(Reply::error("no-keyring", "No keyring answered.")));
    EXPECT_EQ(error.status, Reply::Status::Error);
    EXPECT_EQ(error.code, "no-keyring");
    EXPECT_EQ(error.message, "No keyring answered.");

    // Only the NotImplemented status is checked, since this reply carries no value, code or
    // message.
    const Reply notImplemented = engine::decodeReply(engine::encodeReply(Reply::notImplemented()));
    EXPECT_EQ(notImplemented.status, Reply::Status::NotImplemented);
}

// One named wire value; PrintTo makes gtest print the name instead of trying to print the Value.
struct ShapeCase {
    const char* name;
    Value value;
    friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

class MalformedCall : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MalformedCall, IsACodecError)
{
    // engine::encode writes a bare Value, so decodeCall receives shapes that encodeCall itself
    // would never produce.
    EXPECT_THROW(engine::decodeCall(engine::encode(GetParam().value)), CodecError);
}

// Read together, these cases mean a call must be a list of exactly two elements whose first is
// text, not a number or bytes; the lambda turns each case name into the test name suffix.
INSTANTIATE_TEST_SUITE_P(Shapes, MalformedCall,
                         ::testing::Values(ShapeCase{"notAList", Value("set")},
                                           ShapeCase{"map", Value(ValueMap{{"method", "set"}, {"args", Value()}})},
                                           ShapeCase{"empty", Value(ValueList{})},
                                           ShapeCase{"methodOnly", Value(ValueList{"set"})},
                                           ShapeCase{"threeParts", Value(ValueList{"set", Value(), Value()})},
                                           ShapeCase{"methodNotText", Value(ValueList{1, Value()})},
                                           ShapeCase{"methodAsBytes", Value(ValueList{QByteArray("set"), Value()})}),
                         [](const auto& info) { return std::string(info.param.name); });

class MalformedReply : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MalformedReply, IsACodecError)
{
    EXPECT_THROW(engine::decodeReply(engine::encode(GetParam().value)), CodecError);
}

// Read together, these cases mean a reply is a list led by an integer status: 0 takes exactly one
// more element, 1 takes a text code and a text message, 2 takes nothing more, and 3, -1, 0.0 or
// "0" are all rejected.
INSTANTIATE_TEST_SUITE_P(Shapes, MalformedReply,
                         ::testing::Values(ShapeCase{"notAList", Value(0)}, ShapeCase{"empty", Value(ValueList{})},
                                           ShapeCase{"statusAsDouble", Value(ValueList{0.0, Value()})},
                                           ShapeCase{"statusAsText", Value(ValueList{"0", Value()})},
                                           ShapeCase{"unknownStatus", Value(ValueList{3})},
                                           ShapeCase{"negativeStatus", Value(ValueList{-1, Value()})},
                                           ShapeCase{"successWithoutValue", Value(ValueList{0})},
                                           ShapeCase{"successWithExtra", Value(ValueList{0, 1, 2})},
                                           ShapeCase{"errorWithoutMessage", Value(ValueList{1, "code"})},
                                           ShapeCase{"errorCodeNotText", Value(ValueList{1, 5, "message"})},
                                           ShapeCase{"errorMessageNotText", Value(ValueList{1, "code", Value()})},
                                           ShapeCase{"notImplementedWithExtra", Value(ValueList{2, Value()})}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Message, UndecodableBytesAreACodecError)
{
    // Empty input holds no encoded value at all.
    EXPECT_THROW(engine::decodeCall(QByteArray()), CodecError);
    // A single 0xff byte is not a valid encoding of any value.
    EXPECT_THROW(engine::decodeReply(QByteArray("\xff", 1)), CodecError);
    // A valid call followed by junk.
    EXPECT_THROW(engine::decodeCall(engine::encodeCall(MethodCall{"set", {}}) + QByteArray(1, '\0')), CodecError);
}

} // namespace
