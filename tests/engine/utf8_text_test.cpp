/*
 * Checks that engine::utf8Text decodes UTF-8 and keeps every byte order mark as a U+FEFF
 * character, whether leading, doubled or after text, while an invalid trailing byte becomes the
 * replacement character.
 */
#include "engine/utf8_text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Text, KeepsEveryCharacterALeadingByteOrderMarkIncluded)
{
    const QString mark(QChar(0xFEFF));
    const struct {
        std::string bytes;
        QString text;
    } cases[] = {
        {"", QString()},
        {"Pay rent", QStringLiteral("Pay rent")},
        {"\xEF\xBB\xBF", mark},
        {"\xEF\xBB\xBFPay", mark + QStringLiteral("Pay")},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", mark + mark},
        {"a\xEF\xBB\xBF", QStringLiteral("a") + mark},
        {"\xEF\xBB\xBF\xFF", mark + QChar(QChar::ReplacementCharacter)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::utf8Text(c.bytes), c.text) << c.bytes;
}

} // namespace
