#include "support/run_task.h"
#include "widgets/dialog_prompter.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/snack_bar_host.h"

#include <QApplication>
#include <QDialog>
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
        return PromptRequest{QStringLiteral("Repeating item"), QStringLiteral("Which ones?"),
                             {{QStringLiteral("Cancel"), 10}, {QStringLiteral("Just this one"), 20, true}},
                             10};
    }

    QDialog* openDialog() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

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
    request.dismissible = false;
    auto answer = prompter.ask(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog() != nullptr; }, 3000));
    QDialog* dialog = openDialog();
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    dialog->findChild<QPushButton*>(QStringLiteral("promptButton1"))->click();
    EXPECT_EQ(runTask(std::move(answer)), 20);
}

TEST_F(DialogPrompterTest, WithoutANavigatorTheQuestionIsDismissed)
{
    AppKeys::install(nullptr, nullptr);
    EXPECT_EQ(runTask(prompter.ask(question())), 10);
}

} // namespace
