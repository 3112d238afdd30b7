/*
 * Checks how DialogPrompter::ask shows a PromptRequest and resolves its task. The answer is the
 * result number of the pressed button, or the request's dismiss result when the dialog is rejected
 * or cannot be shown. The fixture shows an 800×600 window, parents a Navigator and a SnackBarHost
 * to it, and installs them through AppKeys::install; the destructor installs nulls again. Tests
 * poll openDialog for up to 3000 ms, since the dialog appears after ask returns. Buttons are found
 * by the object name promptButtonN, where N is the index in request.buttons. List choices instead
 * open a MoveListPicker with rows of their own.
 */
#include "support/run_task.h"
#include "widgets/dialog_prompter.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/snack_bar_host.h"
#include "widgets/move_list_picker.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class DialogPrompterTest : public ::testing::Test {
protected:
    DialogPrompterTest()
        : navigator(&window)
        , snackBars(&window)
    {
        window.resize(800, 600);
        window.show();
        AppKeys::install(&navigator, &snackBars);
    }
    ~DialogPrompterTest() override { AppKeys::install(nullptr, nullptr); }

    PromptRequest question() const
    {
        // Fields: title, message, buttons as text and result pairs, and the dismiss result.
        // Dismissing gives 10, the same as Cancel.
        return PromptRequest{QStringLiteral("Repeating item"),
                             QStringLiteral("Which ones?"),
                             {{QStringLiteral("Cancel"), 10}, {QStringLiteral("Just this one"), 20}},
                             10};
    }

    QDialog* openDialog() const
    {
        // Returns the first visible top-level QDialog, or null when none is shown yet.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // window is declared first, so it is built before navigator and snackBars take its address and
    // is destroyed after them.
    QWidget window;
    Navigator navigator;
    SnackBarHost snackBars;
    DialogPrompter prompter;
};

TEST_F(DialogPrompterTest, AButtonAnswersItsResult)
{
    auto answer = prompter.ask(question());
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog() != nullptr; }, 3000));
    auto* button = openDialog()->findChild<QPushButton*>(QStringLiteral("promptButton1"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Just this one"));
    button->click();
    EXPECT_EQ(runTask(std::move(answer)), 20);
}

TEST_F(DialogPrompterTest, AStressedChoiceIsDrawnTonalAndStillAnswers)
{
    PromptRequest request = question();
    // The tonal flag shows up as a "tonal" property on that button only. It does not change the
    // answer.
    request.buttons.back().tonal = true;
    auto answer = prompter.ask(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog() != nullptr; }, 3000));
    auto* cancel = openDialog()->findChild<QPushButton*>(QStringLiteral("promptButton0"));
    auto* stressed = openDialog()->findChild<QPushButton*>(QStringLiteral("promptButton1"));
    ASSERT_TRUE(cancel && stressed);
    EXPECT_FALSE(cancel->property("tonal").toBool());
    EXPECT_TRUE(stressed->property("tonal").toBool());
    stressed->click();
    EXPECT_EQ(runTask(std::move(answer)), 20);
}

TEST_F(DialogPrompterTest, DismissingAnswersTheDismissResult)
{
    auto answer = prompter.ask(question());
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog() != nullptr; }, 3000));
    openDialog()->reject();
    EXPECT_EQ(runTask(std::move(answer)), 10);
}

TEST_F(DialogPrompterTest, AQuestionThatIsNotDismissibleIgnoresEscape)
{
    PromptRequest request = question();
    // With dismissible false, reject() leaves the dialog open, and only a button can answer.
    request.dismissible = false;
    auto answer = prompter.ask(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog() != nullptr; }, 3000));
    QDialog* dialog = openDialog();
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    dialog->findChild<QPushButton*>(QStringLiteral("promptButton1"))->click();
    EXPECT_EQ(runTask(std::move(answer)), 20);
}

TEST_F(DialogPrompterTest, ListChoicesAreRowsWithTheirTypesIconAboveTheButtons)
{
    PromptRequest request{QStringLiteral("Move to list"), QString(), {}, 0};
    for (const char* type : {"todo", "memo", "bucket"}) {
        // Results are the running count plus one, giving 1, 2 and 3, so the memo row answers 2.
        PromptButton choice{QStringLiteral("A %1 & more").arg(QLatin1String(type)), int(request.buttons.size()) + 1};
        choice.listType = QString::fromLatin1(type);
        request.buttons.push_back(choice);
    }
    request.buttons.push_back(PromptButton{QStringLiteral("Cancel"), 0});
    auto answer = prompter.ask(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog() != nullptr; }, 3000));
    auto* picker = qobject_cast<MoveListPicker*>(openDialog());
    ASSERT_NE(picker, nullptr);
    // Only the three buttons with a listType become rows. Cancel stays a prompt button and keeps
    // the index 3 it has in the full list.
    EXPECT_EQ(picker->choiceCount(), 3);
    auto* memoRow = picker->findChild<QPushButton*>(QStringLiteral("moveListChoice1"));
    ASSERT_NE(memoRow, nullptr);
    // The ampersand is doubled in the button text so that it shows literally rather than marking a
    // shortcut.
    EXPECT_EQ(memoRow->text(), QStringLiteral("A memo && more")) << "an ampersand is shown, not a shortcut";
    // Icons are compared as 24 px images against the icon for each list type.
    EXPECT_EQ(memoRow->icon().pixmap(24).toImage(), moveListTypeIcon(QStringLiteral("memo")).pixmap(24).toImage());
    EXPECT_NE(memoRow->icon().pixmap(24).toImage(), moveListTypeIcon(QStringLiteral("todo")).pixmap(24).toImage());
    auto* cancel = picker->findChild<QPushButton*>(QStringLiteral("promptButton3"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    memoRow->click();
    EXPECT_EQ(runTask(std::move(answer)), 2);
}

struct EnterCase {
    const char* name;
    // An index into request.buttons whose initialFocus is set, or -1 to set none.
    int markedFocus; // the button marked to take the focus first, or -1
    int tabs; // Tab presses before Enter
    int expected;
};

class DialogPrompterEnter : public DialogPrompterTest, public ::testing::WithParamInterface<EnterCase> {};

// Keys as the window system delivers them to the question's window.
TEST_P(DialogPrompterEnter, AnswersWithTheFocusedButtonOnly)
{
    const EnterCase& c = GetParam();
    PromptRequest request = question();
    // The last button is both tonal and destructive, yet Enter does not go to it unless it has the
    // focus.
    request.buttons.back().tonal = true;
    request.buttons.back().destructive = true;
    if (c.markedFocus >= 0)
        request.buttons[std::size_t(c.markedFocus)].initialFocus = true;
    auto answer = prompter.ask(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog() != nullptr; }, 3000));
    QDialog* dialog = openDialog();
    // Keys go to the dialog's window handle rather than to a widget, so focus handling inside the
    // dialog decides the answer.
    for (int i = 0; i < c.tabs; ++i)
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(runTask(std::move(answer)), c.expected);
}

// The first button takes the focus by default (10). One Tab moves to the second (20). Marking
// index 1 starts the focus there (20). Each case's name becomes the test name suffix.
INSTANTIATE_TEST_SUITE_P(Focus, DialogPrompterEnter,
                         ::testing::Values(EnterCase{"startsOnTheFirst", -1, 0, 10}, EnterCase{"followsTab", -1, 1, 20},
                                           EnterCase{"startsOnTheMarkedOne", 1, 0, 20}),
                         [](const ::testing::TestParamInfo<EnterCase>& info) { return std::string(info.param.name); });

TEST_F(DialogPrompterTest, WithoutANavigatorTheQuestionIsDismissed)
{
    // With no navigator installed, ask answers the dismiss result 10 without waiting for a dialog.
    AppKeys::install(nullptr, nullptr);
    EXPECT_EQ(runTask(prompter.ask(question())), 10);
}

} // namespace
