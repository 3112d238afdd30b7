/*
 * Tests the help page as it is reached from the main menu: its title, its markdown with the
 * version line, the fonts of its headings and paragraphs, where it opens, how wide its text column
 * is, and how it handles a clicked link. The fixture clears the package-info cache before and
 * after each test, so no test inherits a version read by another. openFromMenu clicks the menu
 * entry, takes the navigator's top page and polls until the page leaves its loading text.
 * lookOfLevel walks the browser's document block by block and reads the font of the first fragment
 * at a heading level.
 */
#include "app/widgets/list_widgets_fixture.h"

#include "operations/default_lists.h"
#include "presentation/help_text.h"
#include "screens/help_page.h"
#include "screens/main_menu.h"
#include "services/platform/package_info.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/page_column.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFrame>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class HelpPageTest : public ListWidgetsFixture {
protected:
    void SetUp() override
    {
        ListWidgetsFixture::SetUp();
        // Cleared on both sides so that a version cached by an earlier test cannot decide the
        // version line this test expects.
        PackageInfo::resetCache();
    }
    void TearDown() override
    {
        PackageInfo::resetCache();
        ListWidgetsFixture::TearDown();
    }

    // Opens the page from the main menu, as the user does, and waits until its text is there.
    HelpPage* openFromMenu()
    {
        auto* menu = place(new MainMenuDrawer(state.get()));
        QTest::mouseClick(menu->findChild<QPushButton*>("menuHelpEntry"), Qt::LeftButton);
        // Read right after the click; if the top page is not a help page the cast gives null and
        // the helper returns null.
        auto* help = qobject_cast<HelpPage*>(navigator->currentPage());
        // The page shows "Loading..." until its version task ends, so any other text means it has
        // settled, with or without a version. A timeout after 5000 ms returns null, and the
        // caller's ASSERT_NE reports it.
        if (!help || !QTest::qWaitFor([&] { return help->markdown() != QStringLiteral("Loading..."); }, 5000))
            return nullptr;
        return help;
    }

    // The size in pixels and weight of the text of the first block at a heading level (0: a paragraph).
    static std::pair<int, bool> lookOfLevel(QTextDocument* document, int level)
    {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            // Level 0 matches plain paragraphs, which carry no heading level. Blank blocks are
            // skipped because they have no text whose font shows the look.
            if (block.blockFormat().headingLevel() != level || block.text().trimmed().isEmpty())
                continue;
            // The first fragment's format gives the look, for example {24, true} for a level-1
            // heading.
            const QFont font = block.begin().fragment().charFormat().font();
            return {font.pixelSize(), font.bold()};
        }
        // {-1, false} when no block at that level has text, so any expected pair fails to match
        // visibly.
        return {-1, false};
    }
};

TEST_F(HelpPageTest, TheMenuOpensItWithTheHelpAndTheVersionInTheirSizes)
{
    HelpPage* help = openFromMenu();
    ASSERT_NE(help, nullptr);
    // Depth 2 is the home page with the help page pushed over it.
    EXPECT_EQ(navigator->depth(), 2) << "a full page over the home";
    EXPECT_EQ(help->appBar()->title(), "Help & Info");
    EXPECT_EQ(help->markdown(), helpMarkdownWithVersion(helpMarkdown(), VersionLine{"2.1.0", "42"}));

    QTextDocument* document = help->browser()->document();
    EXPECT_EQ(lookOfLevel(document, 1), std::make_pair(24, true));
    EXPECT_EQ(lookOfLevel(document, 2), std::make_pair(20, true));
    EXPECT_EQ(lookOfLevel(document, 0), std::make_pair(16, false));

    // The back button pops the page, so the depth drops from 2 to 1.
    QTest::mouseClick(help->appBar()->findChild<QToolButton*>("helpBackButton"), Qt::LeftButton);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(HelpPageTest, OpensAtItsTitle)
{
    // Short enough that the help scrolls.
    window->resize(500, 400);
    HelpPage* help = openFromMenu();
    ASSERT_NE(help, nullptr);
    // Lets layout run, so the scroll bar's maximum reflects the 400-pixel height.
    QCoreApplication::processEvents();
    QTextBrowser* browser = help->browser();
    ASSERT_GT(browser->verticalScrollBar()->maximum(), 0) << "the text fits: nothing to show";
    EXPECT_EQ(browser->verticalScrollBar()->value(), 0);
    EXPECT_EQ(browser->textCursor().position(), 0);
    // A cursor at position 0 sits on the title's first character, so its rect must lie inside the
    // viewport.
    EXPECT_TRUE(browser->viewport()->rect().contains(browser->cursorRect(QTextCursor(browser->document()))))
        << "the title is in view";
}

// Lines as long as the settings page's column allows, whatever the width of the window.
TEST_F(HelpPageTest, ItsTextColumnIsCappedAsTheSettingsColumnIs)
{
    window->resize(1400, 700);
    HelpPage* help = openFromMenu();
    ASSERT_NE(help, nullptr);
    QCoreApplication::processEvents();
    QTextBrowser* browser = help->browser();
    // Re-reads the frame format on each call, so the values taken after the resize are current.
    const auto column = [&] {
        const QTextFrameFormat format = browser->document()->rootFrame()->frameFormat();
        return std::make_pair(format.leftMargin(),
                              browser->viewport()->width() - format.leftMargin() - format.rightMargin());
    };
    // The text is capped at kPageColumnMaxWidth less a 16-pixel margin on each side, hence minus
    // 32, within 1 pixel for rounding.
    EXPECT_NEAR(column().second, kPageColumnMaxWidth - 32, 1) << "the column's width less its margins";
    // Centred means the left margin is half of what the text leaves free; for example, a viewport
    // of 1380 with text 700 wide gives 340.
    EXPECT_NEAR(column().first, (browser->viewport()->width() - column().second) / 2.0, 1) << "centred";

    window->resize(500, 700);
    QCoreApplication::processEvents();
    // At 500 pixels the cap does not bite, so only the 16-pixel padding remains on each side.
    EXPECT_EQ(column().first, 16) << "a narrow page gives the text its whole width";
    EXPECT_EQ(column().second, browser->viewport()->width() - 32);
}

TEST_F(HelpPageTest, WithoutAVersionTheHelpIsShownAlone)
{
    // The co_return makes the lambda a coroutine, so the throw fails the version task instead of
    // escaping the constructor call.
    auto* help = new HelpPage([]() -> QCoro::Task<std::optional<VersionLine>> {
        throw std::runtime_error("no version");
        co_return std::nullopt;
    });
    navigator->push(help);
    ASSERT_TRUE(QTest::qWaitFor([&] { return help->markdown() != QStringLiteral("Loading..."); }, 5000))
        << "never left loading";
    // With the version task failed, the markdown is the help text with no version line.
    EXPECT_EQ(help->markdown(), helpMarkdown());
}

TEST_F(HelpPageTest, AClickedWebLinkOpensInTheBrowserNotInThePage)
{
    HelpPage* help = openFromMenu();
    ASSERT_NE(help, nullptr);
    QTextBrowser* browser = help->browser();
    const QString before = browser->toPlainText();

    // The first link of the text: the web site in the introduction.
    QTextCursor link;
    // The outer loop stops once a link is found; the inner break ends the scan of that block's
    // fragments.
    for (QTextBlock block = browser->document()->begin(); block.isValid() && link.isNull(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor()) {
                link = QTextCursor(browser->document());
                // Plus one puts the cursor inside the anchor fragment, so its rect lies over the
                // link text and not on the boundary before it.
                link.setPosition(it.fragment().position() + 1);
                break;
            }
        }
    }
    ASSERT_FALSE(link.isNull());
    const QPoint at = browser->cursorRect(link).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);

    // The opened URL is recorded by the test host's opener, which the wait polls for up to 5000
    // ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.urlOpener().openedUrls().isEmpty(); }, 5000));
    EXPECT_EQ(host.urlOpener().openedUrls(), QStringList{QLatin1String(kProductWebSite)});
    // An empty source together with unchanged text shows that the browser did not navigate.
    EXPECT_TRUE(browser->source().isEmpty()) << "the page does not follow the link";
    EXPECT_EQ(browser->toPlainText(), before);
    EXPECT_EQ(navigator->currentPage(), help);
}

} // namespace
