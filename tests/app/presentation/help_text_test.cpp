/*
 * Checks the help markdown by rendering it with QTextDocument and reading back its blocks, rather
 * than matching the raw text. The expected outline is one level-1 title and three level-2
 * sections. Given a version, the help ends with a horizontal rule and then an italic version line
 * as the last block. Without a version the help is returned unchanged, apart from white space
 * trimmed at the start.
 */
#include "operations/default_lists.h"
#include "presentation/help_text.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

struct Outline {
    QStringList h1;
    QStringList h2;
    // Every block's text, in order, and the index of the block that draws a rule (-1: none).
    QStringList blocks;
    int rule = -1;
};

// Walks the blocks in order and sorts headings by level; the rule's index is taken before the
// block's own text is appended, so it equals that block's position in blocks.
Outline outlineOf(const QString& markdown)
{
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownNoHTML);
    Outline outline;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 1)
            outline.h1 << block.text();
        if (level == 2)
            outline.h2 << block.text();
        if (block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            outline.rule = int(outline.blocks.size());
        outline.blocks << block.text();
    }
    return outline;
}

TEST(HelpText, HasOneTitleThreeSectionsAndTheVersionBelowARule)
{
    const QString shown = helpMarkdownWithVersion(helpMarkdown(), VersionLine{"2.1.0", "42"});
    // The version goes after a "---" rule line and a blank line, wrapped in underscores for
    // italics.
    EXPECT_TRUE(shown.endsWith("\n---\n\n_Version 2.1.0 (Build 42)_"));

    const Outline outline = outlineOf(shown);
    EXPECT_EQ(outline.h1, QStringList{"The Brambleworx"});
    EXPECT_EQ(outline.h2, (QStringList{"📂 List Types", "⚙️ Features", "❓ Need More Help?"}))
        << "the help's last paragraph stays a paragraph, not a heading over the rule";
    ASSERT_GE(outline.rule, 0);
    // blocks.size() - 2 is the block just before the last one, which is the version line.
    EXPECT_EQ(outline.rule, outline.blocks.size() - 2) << "the rule stands right before the version line";
    EXPECT_EQ(outline.blocks.back(), "Version 2.1.0 (Build 42)");

    QTextDocument document;
    document.setMarkdown(shown, QTextDocument::MarkdownNoHTML);
    const QTextBlock last = document.lastBlock();
    // The first fragment of the last block carries the italic from the underscores.
    EXPECT_TRUE(last.begin().fragment().charFormat().fontItalic()) << "the version line is italic";
}

TEST(HelpText, NamesTheWebSiteAndTheSupportAddress)
{
    const QString help = helpMarkdown();
    EXPECT_TRUE(help.contains(QLatin1String(kProductWebSite)));
    EXPECT_TRUE(help.contains(QLatin1String(kSupportAddress)));
    EXPECT_TRUE(help.endsWith('\n'));
}

TEST(HelpText, WithoutAVersionTheHelpAloneIsShown)
{
    EXPECT_EQ(helpMarkdownWithVersion(helpMarkdown(), std::nullopt), helpMarkdown());
    EXPECT_EQ(helpMarkdownWithVersion(QStringLiteral(" \n\n# Title\n"), std::nullopt), "# Title\n")
        << "white space at the start is removed";
    EXPECT_EQ(outlineOf(helpMarkdownWithVersion(helpMarkdown(), std::nullopt)).rule, -1);
}

} // namespace
