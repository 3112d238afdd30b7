/*
 * Opens the kit's dialogs through the navigator and checks how they finish. open() connects to
 * finished before showing a dialog, so result holds the last code a dialog finished with and stays
 * -1 while it is open. Tests set result back to -1 before opening the next dialog. The tests cover
 * TextInputDialog's accept predicate, AppDialog::message with named buttons and its
 * non-dismissible mode, and how a message's body sizes and scrolls.
 */
#include "kit_test_window.h"
#include "widgets/kit/app_dialog.h"
#include "widgets/kit/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DialogTest : public KitWindowTest {
protected:
    // Opens dialog and records its result.
    void open(QDialog* dialog)
    {
        // Connecting before the dialog opens means even a dialog that finishes at once is
        // recorded.
        QObject::connect(dialog, &QDialog::finished, [this](int r) { result = r; });
        navigator->openDialog(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }

    // -1 means no finish yet; it is distinct from Rejected (0) and Accepted (1).
    int result = -1;
};

TEST_F(DialogTest, RenameStyleDialogAcceptsOnlyWhileThePredicateHolds)
{
    auto* dialog = new TextInputDialog("Rename List", "Groceries", "List title", "Save", "Cancel");
    // The trimmed text is checked, so blank text and "Groceries" with spaces around it are both
    // refused.
    dialog->setAcceptPredicate([](const QString& text) {
        const QString t = text.trimmed();
        return !t.isEmpty() && t != "Groceries";
    });
    open(dialog);
    QLineEdit* field = dialog->findChild<QLineEdit*>("textInputField");
    auto* save = dialog->findChild<QPushButton*>("dialogAcceptButton");
    // The predicate already applies to the starting text, so Save starts disabled.
    EXPECT_FALSE(save->isEnabled()) << "unchanged title";

    field->setText("  Groceries  ");
    EXPECT_FALSE(save->isEnabled()) << "only spaces added around it";
    // While Save is disabled, Enter in the field does not finish the dialog.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(result, -1) << "Enter does nothing while saving is not allowed";
    EXPECT_TRUE(dialog->isVisible());

    field->setText(" Food ");
    EXPECT_TRUE(save->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(result, QDialog::Accepted);
    // The text is given back as typed, spaces included.
    EXPECT_EQ(dialog->text(), " Food ") << "the caller trims";
}

TEST_F(DialogTest, NamedButtonsAnswerAndDismissingCountsAsCancel)
{
    // A code of the caller's own choosing, apart from Rejected and Accepted.
    enum { Delete = 2 };
    auto* ask =
        AppDialog::message("Delete List", "Delete \"<b>x</b>\"?", {{"Cancel", QDialog::Rejected}, {"Delete", Delete}});
    open(ask);
    // The body is plain text, so the markup is shown literally.
    EXPECT_EQ(ask->findChild<QLabel*>("dialogText")->text(), "Delete \"<b>x</b>\"?");
    EXPECT_EQ(ask->findChild<QLabel*>("dialogText")->textFormat(), Qt::PlainText);
    // The button is found by the object name "dialogButton" followed by its text.
    QTest::mouseClick(ask->findChild<QPushButton*>("dialogButtonDelete"), Qt::LeftButton);
    EXPECT_EQ(result, Delete);

    result = -1;
    auto* again = AppDialog::message("Delete List", "Sure?", {{"Cancel", QDialog::Rejected}, {"Delete", Delete}});
    open(again);
    // Escape finishes with Rejected, the same code the Cancel button carries here.
    QTest::keyClick(again, Qt::Key_Escape);
    EXPECT_EQ(result, QDialog::Rejected);

    result = -1;
    auto* fixed = AppDialog::message("Notice", "Read me", {{"OK", QDialog::Accepted}});
    // Not dismissible: Escape is ignored, while Return still finishes the dialog with its OK
    // button's code.
    fixed->setDismissible(false);
    open(fixed);
    QTest::keyClick(fixed, Qt::Key_Escape);
    EXPECT_EQ(result, -1) << "a dialog that may not be dismissed stays";
    QTest::keyClick(fixed, Qt::Key_Return);
    EXPECT_EQ(result, QDialog::Accepted);
}

TEST_F(DialogTest, AParagraphOfAFewLinesShowsWholeWithoutAScrollBar)
{
    // Texts whose wrapped height differs by a line between the body's nominal and actual width.
    for (int words = 12; words <= 40; words += 2) {
        QString text;
        for (int i = 0; i < words; ++i)
            text += QStringLiteral("understanding ").left(4 + (i * 7) % 10) + QLatin1Char(' ');
        auto* dialog = AppDialog::message("Notice", text.trimmed(), {{"OK", QDialog::Accepted}});
        open(dialog);
        auto* label = dialog->findChild<QLabel*>("dialogText");
        auto* area = qobject_cast<QScrollArea*>(label->parentWidget()->parentWidget());
        ASSERT_NE(area, nullptr);
        EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << words << " words";
        // The viewport must be at least as tall as the label needs at the width the viewport
        // actually got.
        EXPECT_GE(area->viewport()->height(), label->heightForWidth(area->viewport()->width())) << words << " words";
        // Each dialog is closed before the next one is opened.
        dialog->done(QDialog::Accepted);
    }

    // A very long text scrolls within a capped height.
    auto* longOne = AppDialog::message("Notice", QStringLiteral("A line of text that goes on. ").repeated(200),
                                       {{"OK", QDialog::Accepted}});
    open(longOne);
    auto* area = qobject_cast<QScrollArea*>(longOne->findChild<QLabel*>("dialogText")->parentWidget()->parentWidget());
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    // Even with 200 repeats of the text, the dialog stays under 600 px high.
    EXPECT_LT(longOne->height(), 600);
    longOne->done(QDialog::Accepted);
}

} // namespace
