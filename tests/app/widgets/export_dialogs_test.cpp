/*
 * Shows the two export dialogs, the list picker and the format prompt, and answers them with
 * clicks, keys and dismissal. Each show function returns a task whose answer is read with runTask
 * after the dialog closes: a set of list ids or a format name, or std::nullopt on cancel. The
 * fixture shows a plain window and installs its navigator and snack-bar host for AppKeys and its
 * prompter for Prompter; the destructor uninstalls them in reverse order.
 */
#include "services/files/export_dialogs.h"

#include "support/run_task.h"
#include "widgets/dialog_prompter.h"
#include "widgets/export_lists_dialog.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/snack_bar_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TaskList list(const char* id, const char* title)
{
    TaskList l;
    l.id = QString::fromUtf8(id);
    l.title = QString::fromUtf8(title);
    l.type = QStringLiteral("todo");
    return l;
}

class ExportDialogsTest : public ::testing::Test {
protected:
    ExportDialogsTest()
        : navigator(&window)
        , snackBars(&window)
    {
        window.resize(800, 600);
        window.show();
        AppKeys::install(&navigator, &snackBars);
        Prompter::install(&prompter);
    }
    ~ExportDialogsTest() override
    {
        Prompter::install(nullptr);
        AppKeys::install(nullptr, nullptr);
    }

    template <class D = QDialog>
    D* openDialog() const
    {
        // Returns the first visible top-level widget that is a D, or nullptr if none is; with the
        // default D, any visible dialog matches.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<D*>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    ExportListsDialog* waitForListsDialog() const
    {
        // Waits up to 3 seconds and then returns the list dialog, or nullptr if it never showed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return openDialog<ExportListsDialog>() != nullptr; }, 3000));
        return openDialog<ExportListsDialog>();
    }
    // One flag per list box, in the order the lists were passed in.
    static QList<bool> ticks(ExportListsDialog* dialog)
    {
        QList<bool> out;
        for (QCheckBox* box : dialog->listBoxes())
            out << box->isChecked();
        return out;
    }

    QWidget window;
    Navigator navigator;
    SnackBarHost snackBars;
    DialogPrompter prompter;
};

TEST_F(ExportDialogsTest, SelectAllHasThreeStatesAndNextNeedsAList)
{
    auto answer = showExportListsDialog({list("a", "Home & garden"), list("b", "Work"), list("c", "Shop")});
    ExportListsDialog* dialog = waitForListsDialog();
    ASSERT_NE(dialog, nullptr);
    QCheckBox* all = dialog->selectAllBox();
    EXPECT_EQ(all->text(), "Select all / none");
    EXPECT_TRUE(all->font().bold());
    ASSERT_EQ(dialog->listBoxes().size(), 3);
    // In Qt a single & in a button's text marks a shortcut, so the title's & is doubled to show as
    // itself.
    EXPECT_EQ(dialog->listBoxes()[0]->text(), "Home && garden") << "shown with its ampersand";
    EXPECT_EQ(all->checkState(), Qt::Checked);
    EXPECT_EQ(ticks(dialog), QList<bool>({true, true, true}));

    // From all ticked, select-all clears every list, and with none ticked Next is disabled.
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    EXPECT_EQ(ticks(dialog), QList<bool>({false, false, false}));
    EXPECT_FALSE(dialog->acceptButton()->isEnabled());
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Checked);
    EXPECT_EQ(ticks(dialog), QList<bool>({true, true, true}));

    dialog->listBoxes()[1]->click();
    // With one of the three lists off, select-all shows a mixed state, and Next stays enabled.
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(dialog->acceptButton()->isEnabled());
    // From the mixed state, select-all ticks every list instead of clearing them.
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Checked) << "from mixed, every list";
    EXPECT_EQ(ticks(dialog), QList<bool>({true, true, true}));

    // This clears every list and then ticks only the third, so Next answers exactly {"c"}.
    all->click();
    dialog->listBoxes()[2]->click();
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(dialog->acceptButton()->text(), "Next");
    dialog->acceptButton()->click();
    EXPECT_EQ(runTask(std::move(answer)), std::optional<QSet<QString>>(QSet<QString>{"c"}));
}

TEST_F(ExportDialogsTest, WithoutListsNextStaysDisabled)
{
    auto answer = showExportListsDialog({});
    ExportListsDialog* dialog = waitForListsDialog();
    ASSERT_NE(dialog, nullptr);
    // With no lists, select-all still starts ticked, yet Next stays disabled whether it is ticked
    // or not.
    EXPECT_EQ(dialog->selectAllBox()->checkState(), Qt::Checked);
    EXPECT_FALSE(dialog->acceptButton()->isEnabled());
    dialog->selectAllBox()->click();
    EXPECT_FALSE(dialog->acceptButton()->isEnabled());
    // Enter on the dialog leaves it open, because Next is disabled.
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << "Enter does not press a disabled Next";
    dialog->findChild<QPushButton*>("exportListsCancel")->click();
    EXPECT_EQ(runTask(std::move(answer)), std::nullopt);
}

TEST_F(ExportDialogsTest, DismissingEitherDialogIsCancel)
{
    auto lists = showExportListsDialog({list("a", "Home")});
    ASSERT_NE(waitForListsDialog(), nullptr);
    QTest::keyClick(openDialog(), Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(lists)), std::nullopt);

    auto format = showExportFormatDialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog() != nullptr; }, 3000));
    QTest::keyClick(openDialog(), Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(format)), std::nullopt);
}

TEST_F(ExportDialogsTest, TheFormatIsPickedFromItsRow)
{
    struct Case {
        int row;
        std::optional<QString> expected;
    };
    // Row n, the button named moveListChoice plus n, answers txt, rtf or ics in that order.
    for (const Case& c : {Case{0, "txt"}, Case{1, "rtf"}, Case{2, "ics"}}) {
        auto format = showExportFormatDialog();
        ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog() != nullptr; }, 3000));
        QDialog* dialog = openDialog();
        auto* row = dialog->findChild<QPushButton*>("moveListChoice" + QString::number(c.row));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(), QStringList({"Text (.txt)", "Rich text (.rtf)", "iCalendar (.ics)"})[c.row]);
        EXPECT_TRUE(row->icon().isNull());
        row->click();
        EXPECT_EQ(runTask(std::move(format)), c.expected);
        // Waits for the dialog to close, so the next pass's openDialog() cannot find this one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog() == nullptr; }, 3000));
    }

    auto format = showExportFormatDialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDialog() != nullptr; }, 3000));
    // The fourth prompt button is Cancel, and it answers std::nullopt.
    auto* cancel = openDialog()->findChild<QPushButton*>("promptButton3");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    EXPECT_EQ(runTask(std::move(format)), std::nullopt);
}

} // namespace
