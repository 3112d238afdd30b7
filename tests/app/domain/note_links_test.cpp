#include "domain/note_links.h"

#include "support/run_task.h"
#include "support/test_host.h"
#include "support/time_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Turns each found range back into its substring, in text order.
QStringList linkTexts(const QString& text)
{
    QStringList texts;
    for (const LinkRange& link : findLinks(text))
        texts << link.textIn(text);
    return texts;
}

struct FindCase {
    const char* name;
    QString text;
    QStringList links;
};

// Lets gtest name a failing case by its name field instead of dumping the struct's bytes.
void PrintTo(const FindCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindLinksTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindLinksTest, FindsLinksWithoutTheirSentencePunctuation)
{
    // The comparison is element by element, so the links must come back in the order they appear.
    EXPECT_EQ(linkTexts(GetParam().text), GetParam().links);
}

// A no-break space must end a link just as an ordinary space does.
const QString nbsp(QChar(0x00A0));

INSTANTIATE_TEST_SUITE_P(
    Links, FindLinksTest,
    ::testing::Values(
        FindCase{"fullStop", "See https://example.com.", {"https://example.com"}},
        FindCase{"comma", "a http://x.org/a, b", {"http://x.org/a"}},
        FindCase{"manyJunk", "wow https://a.io/x?!...", {"https://a.io/x"}},
        FindCase{"quotes", "\"www.a.io\" and 'http://b.io'", {"www.a.io", "http://b.io"}},
        FindCase{"inParentheses", "(see https://example.com/page)", {"https://example.com/page"}},
        FindCase{"balancedParentheses",
                 "(https://en.wikipedia.org/wiki/Foo_(bar))",
                 {"https://en.wikipedia.org/wiki/Foo_(bar)"}},
        FindCase{"brackets",
                 "[www.example.com] {https://a.io/{x}} <https://b.io/>",
                 {"www.example.com", "https://a.io/{x}", "https://b.io/"}},
        FindCase{"capitals", "HTTPS://EXAMPLE.COM/X and WwW.Example.org", {"HTTPS://EXAMPLE.COM/X", "WwW.Example.org"}},
        FindCase{"noBreakSpaceEndsALink", "go to www.example.com" + nbsp + "now", {"www.example.com"}},
        FindCase{
            "lineBreaksAndTabs", "https://a.io\nhttps://b.io\twww.c.io", {"https://a.io", "https://b.io", "www.c.io"}},
        FindCase{"barePrefixes", "www. next, https:// and http://.)", {}},
        FindCase{"otherSchemes", "ftp://x.org mailto:a@b.c", {}},
        FindCase{"quoteInsideKept", "https://a.io/?q=\"x\"", {"https://a.io/?q=\"x"}},
        FindCase{"mixedClosers", "(https://a.io/(x))]. [https://b.io/[y]).", {"https://a.io/(x)", "https://b.io/[y]"}},
        FindCase{
            "longRunOfClosers", "https://a.io/(b)" + QString(5000, QLatin1Char(')')) + "!", {"https://a.io/(b)"}}));

TEST(FindLinksTest, RangesCountUtf16Units)
{
    const QString text = QString::fromUtf8("\xF0\x9F\x98\x80 https://a.io.");
    const QList<LinkRange> links = findLinks(text);
    ASSERT_EQ(links.size(), 1);
    // Offsets count UTF-16 units: the text before the link takes three, so the link starts at 3
    // and ends, one past its last unit, at 3 + 12 = 15.
    EXPECT_EQ(links[0], (LinkRange{3, 15}));
}

struct LinkAtCase {
    int offset;
    std::optional<QString> link;
};

TEST(LinkAtTest, CaretInsideOrRightAfterALinkIsInIt)
{
    //                   0123456789012345678901234567890
    const QString text = "go https://a.io, www.b.io x";
    // A caret counts as in a link from just before its first character through just after its
    // last. So 15 and 25 still find one, while 16, after the comma, and 26, before the x, do not.
    const std::vector<LinkAtCase> cases{
        {2, std::nullopt},  {3, "https://a.io"}, {10, "https://a.io"}, {15, "https://a.io"},
        {16, std::nullopt}, {17, "www.b.io"},    {25, "www.b.io"},     {26, std::nullopt},
    };
    for (const LinkAtCase& c : cases) {
        const std::optional<LinkRange> found = linkAt(text, c.offset);
        // Ranges are turned back into text so a mismatch prints readable strings.
        const std::optional<QString> foundText = found ? std::optional<QString>(found->textIn(text)) : std::nullopt;
        EXPECT_EQ(foundText, c.link) << "offset " << c.offset;
    }
}

TEST(LinkUrlTest, WwwLinksGetHttpsAndOnlyWebUrlsOpen)
{
    EXPECT_EQ(linkUrl("WWW.Example.com/a"), "https://www.example.com/a");
    EXPECT_EQ(linkUrl("http://x.org/a b"), "http://x.org/a%20b");
    EXPECT_EQ(linkUrl("https://a.io/caf\u00e9"), "https://a.io/caf%C3%A9");
    // An empty host, an unclosed IPv6 bracket and any scheme other than http or https give no URL.
    EXPECT_EQ(linkUrl("https://"), std::nullopt);
    EXPECT_EQ(linkUrl("http://[::1"), std::nullopt);
    EXPECT_EQ(linkUrl("javascript:alert(1)"), std::nullopt);
    EXPECT_EQ(linkUrl("file:///etc/passwd"), std::nullopt);
}

TEST(OpenLinkTest, OpensThroughTheHostAndReportsFailures)
{
    TestHost host;
    EXPECT_TRUE(runTask(openLink("www.EXAMPLE.com/x")));
    // The opener records the URL after conversion, not the text the link was written with.
    EXPECT_EQ(host.urlOpener().openedUrls(), QStringList{"https://www.example.com/x"});

    // Only the next call fails, and the failed call is still counted, which is why the count below
    // reaches 2.
    host.urlOpener().failNextCall("open-failed");
    EXPECT_FALSE(runTask(openLink("https://a.io")));

    EXPECT_FALSE(runTask(openLink("http://[::1")));
    EXPECT_EQ(host.urlOpener().callCount("openUrl"), 2) << "an unparsable link never reaches the host";
}

struct PreviewCase {
    const char* name;
    QString note;
    QString preview;
};

void PrintTo(const PreviewCase& c, std::ostream* os)
{
    *os << c.name;
}

class NotePreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(NotePreviewTest, KeepsThreeLinesTwentyWordsAndAHundredUnits)
{
    EXPECT_EQ(buildNotePreview(GetParam().note), GetParam().preview);
}

// Joins n numbered words with single spaces; words(3) is "w0 w1 w2".
QString words(int n, const QString& word = "w")
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << word + QString::number(i);
    return list.join(' ');
}

// The suffix added whenever the preview drops anything; a note that fits gets none.
const QString more = QStringLiteral(" \u2026 more");

// "a\n\n\nb" has four lines, two of them empty, so the preview keeps "a", "" and "" and adds the
// suffix. A cut by word count rejoins the first twenty words with single spaces, while an uncut
// line keeps its inner and trailing spaces and loses only its leading ones. Ten 13-unit words with
// nine spaces make 139 units, so only the first 100 are kept.
INSTANTIATE_TEST_SUITE_P(
    Preview, NotePreviewTest,
    ::testing::Values(
        PreviewCase{"blank", " \n\t ", ""}, PreviewCase{"fourShortLines", "a\nb\nc\nd", "a\nb\nc" + more},
        PreviewCase{"threeLinesTwentyWords", words(7) + "\n" + words(7) + "\n" + words(6),
                    words(7) + "\n" + words(7) + "\n" + words(6)},
        PreviewCase{"twentyFiveWordsOnOneLine", words(25).replace(" ", "  "), words(20) + more},
        PreviewCase{"longLine", words(10, QString(12, 'x')), words(10, QString(12, 'x')).left(100) + more},
        PreviewCase{"emptyLinesCount", "a\n\n\nb", "a\n\n" + more},
        PreviewCase{"innerSpacesKept", "  a   b \nc", "a   b \nc"},
        PreviewCase{"wordsRunOutOnSecondLine", words(15) + "\n" + words(10), words(15) + "\n" + words(5) + more}));

TEST(NoteSegmentsTest, OnlyWholeLinksOfTheNoteBecomeLinks)
{
    const QString note = QString(90, 'x') + " https://example.com/long-path and www.a.io";
    const QString shown = buildNotePreview(note);
    ASSERT_TRUE(shown.contains("https://"));
    EXPECT_EQ(noteSegments(shown, note), (QList<NoteSegment>{{shown, false}})) << "the cut link stays plain";

    const QString small = "see www.a.io, or <b>https://b.io</b>";
    // A link runs to the next whitespace, so "</b>" stays in the second one; the comma and "<b>"
    // before it are plain text.
    EXPECT_EQ(
        noteSegments(small, small),
        (QList<NoteSegment>{{"see ", false}, {"www.a.io", true}, {", or <b>", false}, {"https://b.io</b>", true}}));
}

} // namespace
