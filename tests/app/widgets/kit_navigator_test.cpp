/*
 * Tests for the Navigator, which keeps a stack of pages and tracks the dialogs, sheets and drawers
 * open over the window. Each test starts from the KitWindowTest fixture's window and navigator,
 * whose first page is named "home". The tests cover pushing and popping pages, opening dialogs
 * without blocking and centring them on the window, the dimming scrim, where keyboard focus goes
 * once something closes, clicks that dismiss dialogs, and the hasModalOpen and modalOpenChanged
 * count that follows every kind of overlay. The last test checks that AppKeys stops handing out a
 * navigator once that navigator is destroyed.
 */
#include "kit_test_window.h"
#include "widgets/kit/app_dialog.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/drawer.h"
#include "widgets/kit/navigator.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

class NavigatorTest : public KitWindowTest {
protected:
    // Gives the label the same text and objectName, so tests can tell pages apart by objectName;
    // the label has no parent, and the first test shows the navigator deletes it once popped.
    static QWidget* page(const char* name)
    {
        auto* w = new QLabel(QString::fromLatin1(name));
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }
};

TEST_F(NavigatorTest, PushPopKeepsTheFirstPageAndDeletesPoppedOnes)
{
    navigator->push(page("second"));
    navigator->push(page("third"));
    // Depth counts the first page too, so two pushes give 3.
    ASSERT_EQ(navigator->depth(), 3);
    EXPECT_EQ(navigator->currentPage()->objectName(), "third");

    QSignalSpy popped(navigator, &Navigator::pagePopped);
    // The QPointer clears itself when the page is deleted, so the test can see the deletion; it
    // may come after pop returns, hence the wait below.
    QPointer<QWidget> third = navigator->currentPage();
    ASSERT_TRUE(navigator->pop());
    EXPECT_EQ(navigator->currentPage()->objectName(), "second");
    ASSERT_EQ(popped.size(), 1);
    // The signal carries the popped page itself, compared here by address.
    EXPECT_EQ(popped.at(0).at(0).value<QWidget*>(), third.data());
    ASSERT_TRUE(QTest::qWaitFor([&] { return third.isNull(); }, 5000));

    navigator->push(page("fourth"));
    // Drops both "second" and "fourth" in one call, leaving only the first page.
    navigator->popUntilFirst();
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(navigator->currentPage()->objectName(), "home");
    EXPECT_FALSE(navigator->pop()) << "the first page stays";
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(NavigatorTest, DialogOpensWithoutBlockingAndCountsAsModalUntilFinished)
{
    // Records each change of hasModalOpen together with its new bool value.
    QSignalSpy modal(navigator, &Navigator::modalOpenChanged);
    // Created without a parent; openDialog makes the window its parent, as checked below.
    QPointer<QDialog> dialog = new QDialog;
    int answer = -1;
    QObject::connect(dialog, &QDialog::finished, [&](int result) { answer = result; });

    navigator->openDialog(dialog);
    // Reaching this line at all shows open() did not block.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->parentWidget(), window.get());
    EXPECT_TRUE(navigator->hasModalOpen());
    ASSERT_EQ(modal.size(), 1);
    EXPECT_TRUE(modal.at(0).at(0).toBool());

    // accept emits finished and updates the modal count at once, so the checks below need no wait.
    dialog->accept();
    EXPECT_EQ(answer, QDialog::Accepted);
    EXPECT_FALSE(navigator->hasModalOpen());
    ASSERT_EQ(modal.size(), 2);
    EXPECT_FALSE(modal.at(1).at(0).toBool());
    // The navigator deletes the finished dialog afterwards, not necessarily at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
}

TEST_F(NavigatorTest, ADialogIsADialogOfTheWindowCentredOnIt)
{
    window->move(40, 30);
    auto* dialog = AppDialog::message("Question", "text", {{"Cancel", QDialog::Rejected}});
    navigator->openDialog(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    EXPECT_EQ(dialog->windowHandle()->transientParent(), window->windowHandle());
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::FramelessWindowHint) << "no window manager's buttons: the dialog draws its own title";
    // A tolerance of 2 pixels covers odd size differences, which put the centres half a pixel
    // apart.
    EXPECT_LE((dialog->geometry().center() - window->geometry().center()).manhattanLength(), 2);

    // Content that grows keeps it centred.
    dialog->resize(dialog->width() + 100, dialog->height() + 60);
    // Checked right after the resize with no wait, so re-centring follows the resize directly.
    EXPECT_LE((dialog->geometry().center() - window->geometry().center()).manhattanLength(), 2);
    dialog->reject();
}

// A window manager moves the window, never its frameless dialogs: they go with it.
TEST_F(NavigatorTest, DialogsStayCentredOnTheirWindowWhereverItMoves)
{
    // Small enough that the window and its dialogs stay on the screen wherever it goes here.
    window->setGeometry(40, 30, 420, 320);
    // Two stacked dialogs, so the test shows that every open dialog follows the window, not only
    // the top one.
    auto* below = AppDialog::message("Question", "text", {{"Cancel", QDialog::Rejected}});
    navigator->openDialog(below);
    auto* above = AppDialog::message("Another", "text", {{"OK", QDialog::Accepted}});
    navigator->openDialog(above);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(above));

    const QRect before = window->geometry();
    window->move(300, 240);
    // The move goes through the window system and lands later, so the test waits for the geometry
    // to change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() != before; }, 5000));
    for (QDialog* dialog : {static_cast<QDialog*>(below), static_cast<QDialog*>(above)}) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (dialog->geometry().center() - window->geometry().center()).manhattanLength() <= 2; }, 5000))
            << dialog->windowTitle().toStdString() << " stayed behind";
    }
    // A change of size alone must re-centre the dialogs too.
    window->resize(460, 340);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (above->geometry().center() - window->geometry().center()).manhattanLength() <= 2; }, 5000));
    above->reject();
    below->reject();
}

TEST_F(NavigatorTest, ThePageIsDimmedBehindOpenDialogs)
{
    // The scrim is found by its objectName "dialogScrim" among the window's children.
    const auto scrim = [&] { return window->findChild<QWidget*>("dialogScrim"); };
    auto* first = AppDialog::message("Question", "text", {{"Cancel", QDialog::Rejected}});
    navigator->openDialog(first);
    ASSERT_TRUE(scrim() && scrim()->isVisible());
    EXPECT_EQ(scrim()->geometry(), window->rect());
    // The pixel at (10, 10) lies under the scrim; OR-ing in full alpha makes qGray compare colour
    // alone, and the page must be at least 20 grey levels darker than the palette's window colour.
    const QRgb page = window->grab().toImage().pixel(10, 10) | 0xFF000000u;
    EXPECT_LT(qGray(page), qGray(window->palette().color(QPalette::Window).rgb()) - 20) << "darker than the page";

    auto* second = AppDialog::message("Another", "text", {{"OK", QDialog::Accepted}});
    navigator->openDialog(second);
    // Closing the upper dialog keeps the scrim shown, because it hides only with the last open
    // dialog.
    second->accept();
    EXPECT_TRUE(scrim()->isVisible()) << "a dialog is still open";
    first->reject();
    EXPECT_FALSE(scrim()->isVisible());
}

// A page opened from a drawer (help from the menu) covers the drawer; back from it, the drawer is still
// open and the keyboard goes back into it, not to the page under its scrim.
TEST_F(NavigatorTest, BackFromAPageOverAnOpenDrawerTheDrawerHasTheKeyboard)
{
    QWidget* home = navigator->currentPage();
    // The drawer sits on the home page, so pushing a page covers it.
    auto* drawer = new Drawer(home, Drawer::Side::Start);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* first = new QPushButton("Help");
    auto* second = new QPushButton("Settings");
    layout->addWidget(first);
    layout->addWidget(second);
    drawer->setContent(content);
    // Tracking lets the navigator know the drawer is open, so it can give the drawer back the
    // keyboard after the pop.
    navigator->track(drawer);
    drawer->openOverlay();
    second->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->hasFocus(); }, 5000));

    auto* over = new QWidget;
    auto* back = new QPushButton("Back", over);
    navigator->push(over);
    back->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return back->hasFocus(); }, 5000));
    // The focused "Back" button goes away with the page, and focus must return to "Settings", the
    // button focused inside the drawer before the push.
    navigator->pop();
    EXPECT_TRUE(drawer->isOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->hasFocus(); }, 5000))
        << "the keyboard is on "
        << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
}

TEST_F(NavigatorTest, ADialogFitsASmallWindowAndItsTextScrolls)
{
    window->resize(400, 300);
    // Lets the new size take effect before the dialog sizes itself against the window.
    QCoreApplication::processEvents();
    // Twelve repeats make the text far taller than a dialog that fits a 300-pixel window.
    const QString text = QString("A sentence long enough to wrap over a line or two of the dialog. ").repeated(12);
    auto* dialog = AppDialog::message("Question", text, {{"OK", QDialog::Accepted}});
    navigator->openDialog(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_TRUE(window->geometry().contains(dialog->geometry()));
    auto* label = dialog->findChild<QLabel*>("dialogText");
    // The test relies on the scroll area sitting two parents above the label; any other nesting
    // makes area null and stops the test at the ASSERT.
    auto* area = qobject_cast<QScrollArea*>(label->parentWidget()->parentWidget());
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->verticalScrollBar()->isVisible()) << "the text that does not fit scrolls";
    dialog->reject();
}

// After a dialog, the keyboard is back where it was, in an active window, also after questions asked one
// after the other and after a dialog over a dialog.
TEST_F(NavigatorTest, TheKeyboardGoesBackWhereItWasOnceADialogCloses)
{
    auto* field = new QLineEdit(window.get());
    field->setGeometry(10, 10, 200, 30);
    field->show();
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    // Clicks the button named "dialogButtonOK", which AppDialog::message creates for the "OK"
    // entry.
    const auto answer = [](QDialog* dialog) { dialog->findChild<QPushButton*>("dialogButtonOK")->click(); };
    const auto question = [](const char* title) {
        return AppDialog::message(QString::fromLatin1(title), "text", {{"OK", QDialog::Accepted}});
    };

    QDialog* first = question("First");
    navigator->openDialog(first);
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    // The next question opens as the first one closes.
    QObject::connect(first, &QDialog::finished, navigator, [&] { navigator->openDialog(question("Second")); });
    answer(first);
    QDialog* second = nullptr;
    // No pointer to the second dialog is kept, so it is found as the active window with its title.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            second = qobject_cast<QDialog*>(QApplication::activeWindow());
            return second && second->windowTitle() == "Second";
        },
        5000));

    // A dialog over it: closing the upper one gives the keyboard back to the lower one.
    QPushButton* secondButton = second->findChild<QPushButton*>("dialogButtonOK");
    QDialog* upper = question("Upper");
    navigator->openDialog(upper);
    ASSERT_TRUE(QTest::qWaitForWindowActive(upper));
    answer(upper);
    // Focus returns to the button that had it in the lower dialog, and that dialog becomes active
    // again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == secondButton; }, 5000));
    EXPECT_EQ(QApplication::activeWindow(), second);

    answer(second);
    // With no dialog left, focus returns to the line edit and the main window is active again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 5000));
    EXPECT_EQ(QApplication::activeWindow(), window.get()) << "the window's shortcuts work again";
}

// Clicks as the window system delivers them.
class NavigatorDialogClicks : public NavigatorTest {
protected:
    // Adds a button at (10, 10), 120 by 40, under where dialogs open, to count clicks that reach
    // the window.
    void SetUp() override
    {
        NavigatorTest::SetUp();
        below = new QPushButton("below", window.get());
        below->setGeometry(10, 10, 120, 40);
        below->show();
        QObject::connect(below, &QPushButton::clicked, [this] { ++belowClicks; });
    }

    // Opens a dialog with Cancel (Rejected) and OK returning 7, and writes the result to answer on
    // finished, so answer must outlive the dialog.
    AppDialog* open(const char* title, int* answer)
    {
        auto* dialog =
            AppDialog::message(QString::fromLatin1(title), "text", {{"Cancel", QDialog::Rejected}, {"OK", 7}});
        QObject::connect(dialog, &QDialog::finished, [answer](int result) { *answer = result; });
        navigator->openDialog(dialog);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        return dialog;
    }
    // The point (30, 25) lies inside the button; sending the click to the window handle routes it
    // as the window system would, not straight to the widget.
    void clickBelow() { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(30, 25)); }

    QPushButton* below = nullptr;
    int belowClicks = 0;
};

TEST_F(NavigatorDialogClicks, AClickOutsideTheTopDialogDismissesItAndReachesNothingBelow)
{
    int lowerAnswer = -1;
    int upperAnswer = -1;
    QPointer<AppDialog> lower = open("Lower", &lowerAnswer);
    QPointer<AppDialog> upper = open("Upper", &upperAnswer);

    // The point (5, 5) is inside the upper dialog itself.
    QTest::mouseClick(upper->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(upperAnswer, -1) << "a click inside the dialog is no dismissal";

    // The click lands on the lower dialog, which rejects only the upper one and leaves the lower
    // one open.
    QTest::mouseClick(lower->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(upperAnswer, QDialog::Rejected) << "the dialog below counts as outside the top one";
    EXPECT_EQ(lowerAnswer, -1);

    // This click rejects the lower dialog, and the click is swallowed instead of pressing the
    // button.
    clickBelow();
    EXPECT_EQ(lowerAnswer, QDialog::Rejected);
    EXPECT_EQ(belowClicks, 0) << "the click that dismisses reaches nothing below";
    EXPECT_FALSE(navigator->hasModalOpen());

    clickBelow();
    EXPECT_EQ(belowClicks, 1) << "without a dialog the window takes clicks again";
}

TEST_F(NavigatorDialogClicks, ADialogThatMayNotBeDismissedStaysButStillBlocksTheWindow)
{
    int answer = -1;
    QPointer<AppDialog> fixed = open("Fixed", &answer);
    // Once not dismissible, outside clicks neither close the dialog nor pass through to the
    // window.
    fixed->setDismissible(false);
    clickBelow();
    EXPECT_EQ(answer, -1);
    EXPECT_TRUE(fixed->isVisible());
    EXPECT_EQ(belowClicks, 0);
    fixed->findChild<QPushButton*>("dialogButtonOK")->click();
    // 7 is the result code the fixture gave the "OK" button.
    EXPECT_EQ(answer, 7);
}

TEST_F(NavigatorTest, PopUntilFirstAlsoClosesDialogsAndSheets)
{
    navigator->push(page("second"));
    QPointer<QDialog> dialog = new QDialog;
    int answer = -1;
    QObject::connect(dialog, &QDialog::finished, [&](int result) { answer = result; });
    navigator->openDialog(dialog);
    auto* sheet = new BottomSheet(window.get());
    sheet->setContent(new QLabel("sheet"));
    // closed comes from ModalOverlay, which BottomSheet derives from.
    QSignalSpy sheetClosed(sheet, &ModalOverlay::closed);
    navigator->openSheet(sheet);

    // One call pops the page, rejects the dialog and closes the sheet.
    navigator->popUntilFirst();

    EXPECT_EQ(answer, QDialog::Rejected);
    EXPECT_EQ(sheetClosed.size(), 1);
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_FALSE(navigator->hasModalOpen());
}

TEST_F(NavigatorTest, SheetClosedByReferenceLeavesTheOtherOpen)
{
    QSignalSpy modal(navigator, &Navigator::modalOpenChanged);
    QPointer<BottomSheet> lower = new BottomSheet(window.get());
    lower->setContent(new QLabel("lower"));
    QPointer<BottomSheet> upper = new BottomSheet(window.get());
    upper->setContent(new QLabel("upper"));
    navigator->openSheet(lower);
    navigator->openSheet(upper);

    // closeSheet is static and takes the sheet itself; it closes only that sheet, even though it
    // is not the top one.
    Navigator::closeSheet(lower);
    EXPECT_FALSE(lower->isOpen());
    EXPECT_TRUE(upper->isOpen()) << "closing one sheet never closes whatever is on top";
    EXPECT_TRUE(navigator->hasModalOpen());

    Navigator::closeSheet(lower); // already closed: nothing, not even the other sheet
    EXPECT_TRUE(upper->isOpen());

    // A sheet deleted after closing is closed by reference safely.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lower.isNull(); }, 5000));
    // lower is now null, and closeSheet must do nothing with it.
    Navigator::closeSheet(lower);
    EXPECT_TRUE(upper->isOpen());

    upper->dismiss();
    EXPECT_FALSE(navigator->hasModalOpen());
    // Exactly two changes: true when the first sheet opened, false after the last was dismissed,
    // none in between.
    ASSERT_EQ(modal.size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return upper.isNull(); }, 5000));
}

TEST_F(NavigatorTest, DialogsAndSheetsDeletedWhileOpenStopCountingAtOnce)
{
    QSignalSpy modal(navigator, &Navigator::modalOpenChanged);
    auto* sheet = new BottomSheet(window.get());
    sheet->setContent(new QLabel("sheet"));
    navigator->openSheet(sheet);
    // A BottomSheet opened through track and openOverlay rather than openSheet still counts as
    // modal.
    auto* drawer = new BottomSheet(window.get());
    drawer->setContent(new QLabel("drawer"));
    navigator->track(drawer);
    drawer->openOverlay();
    auto* dialog = new QDialog;
    navigator->openDialog(dialog);
    ASSERT_EQ(navigator->openDialogCount(), 1);
    // Only the first opening emits; later openings leave hasModalOpen true and emit nothing.
    ASSERT_EQ(modal.size(), 1);

    // Deleting without closing must still update the counts at once.
    delete dialog;
    EXPECT_EQ(navigator->openDialogCount(), 0);
    delete sheet;
    EXPECT_TRUE(navigator->hasModalOpen()) << "the drawer is still open";
    EXPECT_EQ(modal.size(), 1);
    delete drawer;
    EXPECT_FALSE(navigator->hasModalOpen());
    ASSERT_EQ(modal.size(), 2) << "told when the last one went, not at the next change";
    EXPECT_FALSE(modal.at(1).at(0).toBool());

    navigator->popUntilFirst(); // nothing left to close
    EXPECT_EQ(modal.size(), 2);
}

TEST_F(NavigatorTest, SheetBlocksThePageAndDismissesOnScrimAndEscape)
{
    int pageClicks = 0;
    auto* pageWidget = navigator->currentPage();
    // Counts mouse presses reaching the page and returns false, so it never swallows them.
    struct ClickCounter : QObject {
        int* count;
        explicit ClickCounter(int* c)
            : count(c)
        {
        }
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonPress)
                ++*count;
            return false;
        }
    } counter(&pageClicks);
    pageWidget->installEventFilter(&counter);

    auto* pageField = new QLineEdit(pageWidget);
    pageField->show();
    pageField->setFocus();
    auto* sheet = new BottomSheet(window.get());
    auto* form = new QWidget;
    auto* field = new QLineEdit(form);
    auto* second = new QLineEdit(form);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->addWidget(field);
    formLayout->addWidget(second);
    sheet->setContent(form);
    navigator->openSheet(sheet);
    EXPECT_EQ(QApplication::focusWidget(), field) << "keyboard focus moves into the sheet";
    // Progress reaches 1.0 once the opening animation ends; then the panel's bottom row is the
    // window's last row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->progress() == 1.0; }, 5000));
    EXPECT_EQ(sheet->panel()->geometry().bottom(), window->height() - 1);

    // Tab cycles inside the sheet, never to the page below.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), second);

    // A click on the scrim reaches the sheet, never the page, and closes a dismissible sheet.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(pageClicks, 0);
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_EQ(QApplication::focusWidget(), pageField) << "focus goes back where it was";

    auto* fixed = new BottomSheet(window.get());
    fixed->setDismissible(false);
    fixed->setContent(new QLineEdit);
    navigator->openSheet(fixed);
    // A click on the scrim and Escape are both ignored while not dismissible; once dismissible
    // again, Escape closes it at once.
    QTest::mouseClick(fixed, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(fixed->isOpen());
    fixed->setDismissible(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(fixed->isOpen());
}

TEST(AppKeysTest, FollowWhatIsMountedAndNullAfterwards)
{
    // Clears the global state first, since AppKeys keeps the navigator across tests.
    AppKeys::install(nullptr, nullptr);
    EXPECT_EQ(AppKeys::navigator(), nullptr);
    {
        QWidget window;
        // The navigator is a child of the stack window, so it is destroyed with it when the block
        // ends.
        auto* navigator = new Navigator(&window, &window);
        AppKeys::install(navigator, nullptr);
        EXPECT_EQ(AppKeys::navigator(), navigator);
    }
    EXPECT_EQ(AppKeys::navigator(), nullptr) << "a destroyed navigator is not handed out";
}

} // namespace
