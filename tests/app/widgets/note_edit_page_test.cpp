/*
 * Tests the full-screen note page opened on a LinkTextEditingController. It checks three things:
 * an unchanged note comes back byte for byte, the link button follows the caret or selection and
 * opens the link through the test host's URL opener, and Done and Escape close the page while
 * keeping the text. Every page is opened through open(). It builds a fresh controller parented to
 * the window and a spy on its textChanged signal, so both always belong to the page opened last.
 * select() places an anchor and a caret to drive currentLink().
 */
#include "picker_test_window.h"
#include "widgets/note_edit_page.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextCursor>
#include <QToolButton>

namespace {

class NoteEditPageTest : public PickerWindowTest {
protected:
    // Replaces controller and re-emplaces spy on each call, so a second open() in one test watches
    // only the new controller. The earlier controller remains a child of the window.
    FullScreenNoteEditor* open(const QString& note)
    {
        controller = new LinkTextEditingController(note, window.get());
        spy.emplace(controller, &LinkTextEditingController::textChanged);
        return showFullScreenNoteEditor(controller);
    }

    // Sets the anchor first, then moves with KeepAnchor. Equal anchor and position give a bare
    // caret; a larger position gives a forward selection.
    static void select(QPlainTextEdit* field, int anchor, int position)
    {
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        field->setTextCursor(cursor);
    }

    LinkTextEditingController* controller = nullptr;
    std::optional<QSignalSpy> spy;
};

TEST_F(NoteEditPageTest, AnUnchangedNoteKeepsEveryByte)
{
    // What Qt's text field would change: no-break spaces, CR LF, a lone CR; and what it keeps.
    const QString note =
        QString::fromUtf8("caf\u00e9\u00a0au lait\r\nline two \t\rthree\u2028four \xF0\x9F\x98\x80  \n\n");
    FullScreenNoteEditor* page = open(note);
    ASSERT_NE(page, nullptr);
    // characterCount includes the document's trailing paragraph separator, so the last caret slot
    // is one less.
    EXPECT_EQ(page->field()->textCursor().position(), page->field()->document()->characterCount() - 1)
        << "the caret starts at the end";

    QTest::keyClick(page->field(), Qt::Key_A);
    EXPECT_NE(controller->text(), note);
    QTest::keyClick(page->field(), Qt::Key_Backspace);
    EXPECT_EQ(controller->text().toUtf8(), note.toUtf8()) << "typed and deleted: the note as it was";
    page->dismiss();
    EXPECT_EQ(controller->text().toUtf8(), note.toUtf8());

    // The second page is edited at the start, so the text it reports comes from the field. CR LF
    // turns into a single newline, while the no-break space, the line separator, the trailing
    // spaces and the two final newlines stay.
    FullScreenNoteEditor* again = open(note);
    QPlainTextEdit* field = again->field();
    field->moveCursor(QTextCursor::Start);
    QTest::keyClick(field, Qt::Key_Greater);
    const QString edited = controller->text();
    EXPECT_TRUE(edited.startsWith(QString::fromUtf8(">caf\u00e9\u00a0au lait\nline two")))
        << "an edit keeps the no-break space; line breaks are the field's";
    EXPECT_TRUE(edited.endsWith(QString::fromUtf8("\u2028four \xF0\x9F\x98\x80  \n\n")));
}

// From the ruler, the link runs from offset 5 to 21. Offset 22 is the period just after it, and a
// selection to 23 takes in that period.
TEST_F(NoteEditPageTest, OpenLinkFollowsTheCaretAndOpensTheLink)
{
    //                 0         1         2
    //                 0123456789012345678901234567
    const QString note = "Map: https://maps.io/x. Bye";
    FullScreenNoteEditor* page = open(note);
    ASSERT_NE(page, nullptr);
    auto* button = page->findChild<QToolButton*>("openLinkButton");
    EXPECT_FALSE(button->isVisible()) << "the caret at the end is outside the link";

    select(page->field(), 22, 22);
    EXPECT_EQ(page->currentLink(), "https://maps.io/x") << "right after the link's last character";
    EXPECT_TRUE(button->isVisible());
    select(page->field(), 6, 22);
    EXPECT_EQ(page->currentLink(), "https://maps.io/x");
    select(page->field(), 6, 23);
    EXPECT_EQ(page->currentLink(), std::nullopt) << "a selection past the link's end";
    EXPECT_FALSE(button->isVisible());

    // A bare caret at offset 10, inside the link, is enough to show the button. The wait lets the
    // opening finish after the click has returned.
    select(page->field(), 10, 10);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.urlOpener().openedUrls().isEmpty(); }, 5000));
    EXPECT_EQ(host.urlOpener().openedUrls(), QStringList{"https://maps.io/x"});

    // failNextCall makes only the next open fail. That failure appears as a snack bar naming the
    // link, and the spy confirms the note text never changed.
    host.urlOpener().failNextCall("open-failed");
    page->openCurrentLink();
    ASSERT_TRUE(QTest::qWaitFor([&] { return snackBars->isShowing(); }, 5000));
    EXPECT_EQ(snackBars->currentText(), "Couldn't open https://maps.io/x");
    EXPECT_EQ(spy->count(), 0) << "nothing was edited";
}

TEST_F(NoteEditPageTest, DoneAndEscapeCloseThePageKeepingTheText)
{
    // The field has focus on an empty note, so typed keys land without a click. Done keeps "milk",
    // and Escape on an unedited page leaves "x" as it was.
    FullScreenNoteEditor* page = open("");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->field()->hasFocus());
    QTest::keyClicks(page->field(), "milk");
    QTest::mouseClick(page->findChild<QToolButton*>("noteDoneButton"), Qt::LeftButton);
    EXPECT_FALSE(page->isOpen());
    EXPECT_EQ(controller->text(), "milk");

    FullScreenNoteEditor* second = open("x");
    QTest::keyClick(second->field(), Qt::Key_Escape);
    EXPECT_FALSE(second->isOpen());
    EXPECT_EQ(controller->text(), "x");
}

} // namespace
