/*
 * Draws and drives the kit's controls: the switch, a check box drawn by AppStyle, and a button
 * whose icon spins while busy. It then checks the focus and key handling AppStyle adds. Colours
 * are read from grabs of the widgets with colourAt and compared with AppColors::primary; changes
 * that can take time are waited for with qWaitFor. Each stack AppStyle is declared before the
 * widgets that use it, so it is destroyed after them.
 */
#include "widgets/kit/app_style.h"
#include "widgets/kit/app_switch.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/button_spinner.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The colour at the middle of a widget's drawing, opaque.
QRgb colourAt(QWidget& widget, QPoint at)
{
    // Setting the alpha byte of the QRgb to full lets a partly transparent pixel be compared, by
    // colour alone, with an opaque AppColors value.
    return widget.grab().toImage().pixel(at) | 0xFF000000u;
}

TEST(KitSwitch, AClickSwitchesItAndItsTrackShowsWhichWay)
{
    AppSwitch toggle;
    // The switch is sized to its own hint, so the track point below falls inside its track.
    toggle.resize(toggle.sizeHint());
    toggle.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toggle));
    QSignalSpy clicked(&toggle, &AppSwitch::clicked);
    // Inside the track near its start, above the thumb's place there and clear of the thumb at the end.
    const QPoint track(12, toggle.height() / 2 - 12);
    EXPECT_NE(colourAt(toggle, track), AppColors::primary);

    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.rect().center());
    ASSERT_EQ(clicked.size(), 1);
    // The signal's argument is the new checked state, here on.
    EXPECT_TRUE(clicked.at(0).at(0).toBool());
    EXPECT_TRUE(toggle.isChecked());
    // Waits up to 2 seconds, because the track's colour may change over time instead of at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return colourAt(toggle, track) == AppColors::primary; }, 2000))
        << "switched on, the track takes the primary colour";

    toggle.setFocus();
    // Space on the focused switch turns it off and emits clicked a second time.
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(clicked.size(), 2);
}

TEST(KitCheckBox, ATickedBoxIsFilledWithThePrimaryColour)
{
    AppStyle style;
    QCheckBox box("All day");
    box.setStyle(&style);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    // Inside the box, off its tick.
    const QPoint fill = indicator.topLeft() + QPoint(4, indicator.height() - 5);
    EXPECT_NE(colourAt(box, fill), AppColors::primary);
    box.setChecked(true);
    EXPECT_EQ(colourAt(box, fill), AppColors::primary);
    box.setTristate(true);
    // Tristate must be on before the partial state can be set, and the partial state is filled
    // like a tick.
    box.setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(colourAt(box, fill), AppColors::primary);
}

TEST(KitButtonSpinner, InPlaceOfTheIconTheTextStays)
{
    QPushButton button(QIcon(QPixmap(20, 20)), "Sync now");
    button.setIconSize(QSize(20, 20));
    button.show();
    // cacheKey changes whenever the icon is replaced, so comparing keys shows whether the button
    // is showing a different icon.
    const qint64 before = button.icon().cacheKey();
    ButtonSpinner::setIconBusy(&button, true);
    EXPECT_TRUE(ButtonSpinner::isBusy(&button));
    EXPECT_EQ(button.text(), "Sync now");
    EXPECT_NE(button.icon().cacheKey(), before) << "the spinner turns where the icon was";
    const qint64 turning = button.icon().cacheKey();
    // A further change of key while busy shows that the spinner is redrawn over time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.icon().cacheKey() != turning; }, 2000)) << "it turns";

    ButtonSpinner::setIconBusy(&button, false);
    EXPECT_FALSE(ButtonSpinner::isBusy(&button));
    // Once idle, the button shows the original icon again, with the same key as before.
    EXPECT_EQ(button.icon().cacheKey(), before);
    EXPECT_EQ(button.text(), "Sync now");
}

TEST(KitStyle, TabGoesFromAFieldToTheNextInsideAScrollAreaNotToTheArea)
{
    AppStyle style;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit;
    layout->addWidget(first);
    auto* area = new QScrollArea;
    // Only the scroll area uses AppStyle; the window and both fields keep the default style.
    area->setStyle(&style);
    auto* second = new QLineEdit;
    area->setWidget(second);
    layout->addWidget(area);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }, 2000));

    // Tab from the first field lands on the field inside the area, not on the area itself.
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_A);
    EXPECT_EQ(second->text(), QStringLiteral("a")) << "what is typed after the Tab lands in the field";
}

// A keyboard user who reached a button presses it with Enter as with Space, a tool button (Back) and a
// button outside a dialog too; a checkable one toggles, a button with a menu opens it.
TEST(KitStyle, EnterOnAFocusedButtonPressesItAsSpaceDoes)
{
    AppStyle style;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* back = new QToolButton;
    auto* toggle = new QToolButton;
    toggle->setCheckable(true);
    auto* entry = new QPushButton("Settings");
    // Each pointer is cast to QWidget* so the three can form one initializer list.
    for (QWidget* button : {static_cast<QWidget*>(back), static_cast<QWidget*>(toggle), static_cast<QWidget*>(entry)}) {
        button->setStyle(&style);
        layout->addWidget(button);
    }
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy backClicks(back, &QToolButton::clicked);
    QSignalSpy entryClicks(entry, &QPushButton::clicked);

    back->setFocus();
    QTest::keyClick(back, Qt::Key_Return);
    EXPECT_EQ(backClicks.size(), 1);
    // Keypad Enter arrives as Key_Enter with KeypadModifier and also counts as a press.
    QTest::keyClick(back, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(backClicks.size(), 2);
    // Return with Ctrl held is not a press, so the count stays at 2.
    QTest::keyClick(back, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(backClicks.size(), 2) << "a chord is no press";
    toggle->setFocus();
    // On a checkable button, Enter toggles it on.
    QTest::keyClick(toggle, Qt::Key_Return);
    EXPECT_TRUE(toggle->isChecked());
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(entryClicks.size(), 1);
}

} // namespace
