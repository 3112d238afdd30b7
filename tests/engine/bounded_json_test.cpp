// JSON from outside the app: nesting and size are bounded, a hostile text is an error and never a
// crash, and the error says why.

#include "engine/bounded_json.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <string>
#include <utility>

using engine::JsonLimits;
using engine::parseBoundedJson;

namespace {

// Writes depth opening brackets and then depth closing ones, so nestedArrays(3) is "[[[]]]" and a
// depth of 0 gives an empty string.
std::string nestedArrays(int depth)
{
    return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
}

// Each level adds the five characters {"a": and a closing brace, with the 1 at the deepest level,
// so a depth of 2 gives {"a":{"a":1}}.
std::string nestedObjects(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += R"({"a":)";
    text += "1";
    text += std::string(std::size_t(depth), '}');
    return text;
}

// One input text, the name its test runs under, and the prefix its error must start with.
struct Case {
    const char* name;
    std::string text;
    // Empty: the text parses.
    const char* error;
};

// Runs ParsesOrSaysWhy once per Case below, each named by Case::name through the last argument of
// INSTANTIATE_TEST_SUITE_P.
class BoundedJsonTest : public ::testing::TestWithParam<Case> {};

TEST_P(BoundedJsonTest, ParsesOrSaysWhy)
{
    QString error;
    const auto parsed = parseBoundedJson(GetParam().text, &error);
    // An expected error is matched only as a prefix, so a case can name the reason while the
    // parser adds detail after it, such as a line and column.
    if (QString::fromUtf8(GetParam().error).isEmpty()) {
        EXPECT_TRUE(parsed.has_value()) << qPrintable(error);
        EXPECT_TRUE(error.isEmpty());
    } else {
        EXPECT_FALSE(parsed.has_value());
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(GetParam().error))) << qPrintable(error);
    }
}

// The 64 and 65 pairs pin the default limit at exactly 64 levels. objects50000DeepUnclosed keeps
// the first 250000 characters of 50000 five-character openings, so the text is all openings with
// no value and no closing brace, and the depth error must come before the parser reaches the end
// of the input. bracketsInsideAText passes because brackets inside a string are not nesting.
INSTANTIATE_TEST_SUITE_P(
    Texts, BoundedJsonTest,
    ::testing::Values(Case{"arrays64Deep", nestedArrays(64), ""}, Case{"objects64Deep", nestedObjects(64), ""},
                      Case{"arrays65Deep", nestedArrays(65), "it nests deeper than 64 levels"},
                      Case{"objects65Deep", nestedObjects(65), "it nests deeper than 64 levels"},
                      Case{"arrays50000Deep", nestedArrays(50000), "it nests deeper than 64 levels"},
                      Case{"objects50000DeepUnclosed", nestedObjects(50000).substr(0, 250000),
                           "it nests deeper than 64 levels"},
                      Case{"bracketsInsideAText", R"({"note": ")" + std::string(1000, '[') + R"("})", ""},
                      Case{"truncated", R"({"adminMode": tr)", "it is not valid JSON (parse error at line 1"},
                      Case{"empty", "", "it is not valid JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoundedJson, BuildsWhatTheLibraryBuildsKeyOrderAndRepeatedKeysIncluded)
{
    std::string manyKeys = "{";
    // Forty entries with keys k0 to k29 taken by i % 30, so k0 to k9 each appear twice, first
    // holding 0 to 9 and later 30 to 39.
    for (int i = 0; i < 40; ++i)
        manyKeys += "\"k" + std::to_string(i % 30) + "\":" + std::to_string(i) + ",";
    manyKeys += R"("last":{"z":1,"a":[true,null,-1,2.5e3,"\u00e9"],"z":2}})";
    const std::string texts[] = {
        R"({"z":1,"a":2,"m":{"y":[],"b":{}}})",
        R"({"a":1,"b":2,"a":3})",
        R"([{"a":1},{"a":[1,{"b":"c"}],"a":null}])",
        R"("text")",
        "17",
        manyKeys,
    };
    for (const std::string& text : texts) {
        const auto parsed = parseBoundedJson(text);
        ASSERT_TRUE(parsed) << text;
        // The reference is nlohmann::ordered_json's own parse, so key order and whatever that
        // library does with repeated keys must come out the same from the bounded parser.
        EXPECT_EQ(parsed->dump(), nlohmann::ordered_json::parse(text).dump()) << text;
    }
}

TEST(BoundedJson, SizeLimitComesBeforeParsingAndCanBeChosen)
{
    QString error;
    // The 14-byte text is over a 10-byte limit; the check after it shows the limit is inclusive,
    // since a 3-byte text passes with maxBytes 3.
    EXPECT_FALSE(parseBoundedJson(R"(["0123456789"])", &error, JsonLimits{.maxBytes = 10}));
    EXPECT_EQ(error, "it is larger than 10 bytes");
    EXPECT_TRUE(parseBoundedJson(R"([1])", &error, JsonLimits{.maxBytes = 3}));

    // Two quotes around maxBytes - 1 letters make maxBytes + 1 bytes, one byte over the default,
    // whose message prints that default as 64 MB.
    const std::string big = "\"" + std::string(std::size_t(JsonLimits{}.maxBytes) - 1, 'x') + "\"";
    EXPECT_FALSE(parseBoundedJson(big, &error));
    EXPECT_EQ(error, "it is larger than 64 MB");

    // Depth counts open containers: three nested arrays pass a limit of 3 and four fail it.
    EXPECT_TRUE(parseBoundedJson(nestedArrays(3), &error, JsonLimits{.maxDepth = 3}));
    EXPECT_FALSE(parseBoundedJson(nestedArrays(4), &error, JsonLimits{.maxDepth = 3}));
    EXPECT_EQ(error, "it nests deeper than 3 levels");
}

// A file read in pieces: white space between tokens is cut short (the parser would keep all of it), never
// inside a text, across the ends of pieces too.
TEST(BoundedJson, AFileReadInPiecesKeepsItsTextsAndCutsLongWhiteSpace)
{
    const std::string spaces(300000, ' ');
    // The value of "a" is one string holding 100 spaces, an escaped quote and a 300000-space run,
    // all of which must survive; the escaped quote checks that the reader does not take \" as the
    // end of the text. Only the runs between tokens, including the one with a newline and tab, may
    // be cut.
    const std::string text = R"({"a":")" + std::string(100, ' ') + R"(\" )" + spaces + R"(x",)" + spaces + "\n\t"
                             + spaces + R"("b":[1,)" + spaces + "2]}";
    QByteArray bytes = QByteArray::fromStdString(text);
    QBuffer file(&bytes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    engine::JsonValueBuilder builder;
    QString error;
    ASSERT_TRUE(engine::parseBoundedJsonFile(file, builder, &error, JsonLimits{.maxBytes = 1 << 30}))
        << qPrintable(error);
    // The built value is compared with the library's parse of the whole text, so a space lost from
    // inside the string shows up as a difference.
    EXPECT_EQ(builder.value().dump(), nlohmann::ordered_json::parse(text).dump());

    // The parser counts what it kept of a line: a token after a long run of spaces stands near its start.
    bytes = QByteArray::fromStdString("[1," + spaces + "x]");
    QBuffer broken(&bytes);
    ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
    // The builder from the first parse is reused; only the return value and the error are checked.
    EXPECT_FALSE(engine::parseBoundedJsonFile(broken, builder, &error, JsonLimits{.maxBytes = 1 << 30}));
    EXPECT_TRUE(error.contains(QStringLiteral("line 1, column 68"))) << qPrintable(error);
}

TEST(BoundedJson, ByteCountsNameTheLargestWholeUnit)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    // 1536 MB is not a whole number of GB, so it stays in MB, while 3072 MB is exactly 3 GB; 10
    // and 0 print in bytes.
    const std::pair<qint64, const char*> cases[] = {
        {1024 * mebibyte, "1 GB"}, {3072 * mebibyte, "3 GB"}, {1536 * mebibyte, "1536 MB"},
        {64 * mebibyte, "64 MB"},  {10, "10 bytes"},          {0, "0 bytes"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(engine::byteCountText(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(BoundedJson, ErrorStaysShortForAHugeBrokenText)
{
    // An unterminated text: the parser's message quotes all of it.
    const std::string text = "[\"" + std::string(1'000'000, 'y');
    QString error;
    EXPECT_FALSE(parseBoundedJson(text, &error));
    EXPECT_TRUE(error.startsWith("it is not valid JSON")) << qPrintable(error.left(200));
    // The parser's own message would quote the million letters; the error must still stay under
    // 300 characters, and on failure only its first 200 are printed.
    EXPECT_LT(error.size(), 300);
}

} // namespace
