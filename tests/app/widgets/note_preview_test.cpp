#include "picker_test_window.h"
#include "widgets/note_edit_page.h"
#include "widgets/note_preview.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

class NotePreviewTest : public PickerWindowTest {
protected:
    // Each call makes a new controller and block, both parented to the window. The fixed 500 by
    // 200 geometry gives the preview a layout that pointAt can measure.
    TaskShowNote* show(const QString& note)
    {
        controller = new LinkTextEditingController(note, window.get());
        auto* block = new TaskShowNote(controller, window.get());
        block->setGeometry(20, 20, 500, 200);
        block->show();
        return block;
    }

    // The middle of the character at offset in the shown preview.
    static QPoint pointAt(NotePreviewView* view, int offset)
    {
        // Finds the block holding offset, then the laid-out line holding it. Averaging the cursor
        // x before and after the character gives its horizontal middle. The block's bounding rect
        // plus the layout's position turn that into view coordinates; no scroll offset is added.
        const QTextBlock block = view->document()->findBlock(offset);
        const QTextLayout* layout = block.layout();
        const int inBlock = offset - block.position();
        const QTextLine line = layout->lineForTextPosition(inBlock);
        const qreal x = (line.cursorToX(inBlock) + line.cursorToX(inBlock + 1)) / 2;
        const QPointF blockTop = view->document()->documentLayout()->blockBoundingRect(block).topLeft();
        return (blockTop + layout->position() + QPointF(x, line.y() + line.height() / 2)).toPoint();
    }

    // Looks the page up by object name among the window's children; nullptr means no page is open.
    FullScreenNoteEditor* openPage() { return window->findChild<FullScreenNoteEditor*>("noteEditPage"); }

    LinkTextEditingController* controller = nullptr;
};

TEST_F(NotePreviewTest, ALinkOpensInTheBrowserAndAnywhereElseOpensTheNotePage)
{
    const QString note = "Tickets: www.example.com/t?id=7, bring ID";
    TaskShowNote* block = show(note);
    NotePreviewView* preview = block->preview();
    EXPECT_EQ(preview->links(), QStringList{"www.example.com/t?id=7"});

    QTest::mouseClick(preview, Qt::LeftButton, {}, pointAt(preview, note.indexOf("example")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.urlOpener().openedUrls().isEmpty(); }, 5000));
    EXPECT_EQ(host.urlOpener().openedUrls(), QStringList{"https://www.example.com/t?id=7"});
    EXPECT_EQ(openPage(), nullptr);

    QTest::mouseClick(preview, Qt::LeftButton, {}, pointAt(preview, note.indexOf("bring")));
    ASSERT_NE(openPage(), nullptr);
    EXPECT_EQ(openPage()->field()->toPlainText(), note);
    EXPECT_EQ(host.urlOpener().openedUrls().size(), 1);
}

TEST_F(NotePreviewTest, NoteTextIsNeverMarkupAndOnlyFoundLinksAreLinks)
{
    const QString note = "<a href=\"https://evil.io\">click</a>  &amp;  <b>x</b>";
    NotePreviewView* preview = show(note)->preview();
    EXPECT_EQ(preview->document()->toPlainText(), note) << "shown literally, spaces kept";
    EXPECT_EQ(preview->links(), QStringList{"https://evil.io\">click</a"})
        << "only what the finder found: the closer without its opener is not part of it";

    // Ninety-five x's and a space make the note long enough that the preview shortens it, ending
    // the shown text with an ellipsis and "more". The link is cut off, so no link remains.
    NotePreviewView* cut = show(QString(95, 'x') + " https://example.com/long")->preview();
    EXPECT_TRUE(cut->links().isEmpty()) << "a link the preview shortened stays plain";
    EXPECT_TRUE(cut->shownText().endsWith(QStringLiteral(" \u2026 more")));

    EXPECT_TRUE(show(" \n ")->preview()->shownText().isEmpty()) << "blank: the hint is drawn";
}

TEST_F(NotePreviewTest, ALinkThatCannotBeOpenedIsReported)
{
    // The failure is armed before the click, so the first open fails and is reported as a snack
    // bar naming the URL.
    host.urlOpener().failNextCall("open-failed");
    const QString note = "see https://a.io/x";
    NotePreviewView* preview = show(note)->preview();
    QTest::mouseClick(preview, Qt::LeftButton, {}, pointAt(preview, note.indexOf("a.io")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return snackBars->isShowing(); }, 5000));
    EXPECT_EQ(snackBars->currentText(), "Couldn't open https://a.io/x");
}

TEST_F(NotePreviewTest, ClosingThePageReportsOnlyARealChange)
{
    // changed is spied on the block, not on the controller. Typing X and deleting it leaves the
    // text as it was at opening, so dismissing emits nothing.
    TaskShowNote* block = show("first");
    QSignalSpy changed(block, &TaskShowNote::changed);

    QTest::mouseClick(block->preview(), Qt::LeftButton, {}, QPoint(5, 5));
    FullScreenNoteEditor* page = openPage();
    ASSERT_NE(page, nullptr);
    QTest::keyClick(page->field(), Qt::Key_X);
    QTest::keyClick(page->field(), Qt::Key_Backspace);
    page->dismiss();
    EXPECT_EQ(changed.count(), 0) << "typed and deleted: no change";

    // Waits for the first page to go, since openPage() would otherwise find it again. The click at
    // (5, 5) lands on plain text, which opens the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPage() == nullptr; }, 5000));
    QTest::mouseClick(block->preview(), Qt::LeftButton, {}, QPoint(5, 5));
    page = openPage();
    ASSERT_NE(page, nullptr);
    QTest::keyClicks(page->field(), " and more");
    EXPECT_EQ(controller->text(), "first and more") << "edits go straight into the note";
    // Escape on the page itself closes it. changed is emitted once with the new text, and the
    // preview shows that text too.
    QTest::keyClick(page, Qt::Key_Escape);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "first and more");
    EXPECT_EQ(block->preview()->shownText(), "first and more");
}

} // namespace
