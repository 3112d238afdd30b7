/*
 * Tests SnackBarHost, which shows one bar at a time and queues later messages, each for its full
 * duration. replace drops the current bar at once and keeps the queue, a replaced bar's timer is
 * discarded, errors draw red, and text stays plain. The last test checks that AdminBanner follows
 * its flag, sits in the window's bottom-right corner and lets clicks through.
 */
#include "widgets/kit/admin_banner.h"
#include "widgets/kit/snack_bar_host.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SnackBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        host = new SnackBarHost(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The bar's text label is found by its objectName "snackBarText".
    QLabel* label() const { return window->findChild<QLabel*>("snackBarText"); }

    QColor backgroundColour() const
    {
        const QImage image = host->bar()->grab().toImage();
        // Reads one pixel in the middle, two rows below the top of the grabbed bar, as its
        // background colour.
        return image.pixelColor(image.width() / 2, 2);
    }

    std::unique_ptr<QWidget> window;
    SnackBarHost* host = nullptr;
};

TEST_F(SnackBarTest, MessagesWaitTheirTurnEachForItsWholeTime)
{
    QStringList shown;
    QObject::connect(host, &SnackBarHost::shown, [&](const QString& text, bool) { shown << text; });
    // The third argument is the duration in milliseconds: the first bar lasts 100, while the
    // others would outlast the test.
    host->show("Left out 5 item(s)", false, 100);
    host->show("Restore OK!", false, 60000);
    host->show("third", false, 60000);

    EXPECT_EQ(host->currentText(), "Left out 5 item(s)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->currentText() == "Restore OK!"; }, 5000));
    // 150 ms more exceeds the first bar's 100, so the second one must have been given its own full
    // time.
    QTest::qWait(150);
    EXPECT_EQ(host->currentText(), "Restore OK!") << "the second has its own time, not what is left of the first";
    // Hiding the second starts "third", and shown has recorded all three in order.
    host->hideCurrent();
    EXPECT_EQ(shown, (QStringList{"Left out 5 item(s)", "Restore OK!", "third"}));
}

TEST_F(SnackBarTest, AnAppWideMessageTakesThePlaceOfTheCurrentOneAtOnce)
{
    QSignalSpy hidden(host, &SnackBarHost::hidden);
    host->show("first", false, 60000);
    host->show("waiting", false, 60000);
    // Replacing hides "first" once and shows "second" as an error, while "waiting" stays queued
    // and only one label exists.
    host->replace("second", true, 60000);

    EXPECT_EQ(hidden.size(), 1) << "the first bar was hidden when the second came";
    EXPECT_EQ(host->currentText(), "second");
    EXPECT_EQ(window->findChildren<QLabel*>("snackBarText").size(), 1);
    EXPECT_TRUE(host->currentIsError());
    host->hideCurrent();
    EXPECT_EQ(host->currentText(), "waiting");
}

TEST_F(SnackBarTest, HidesAfterItsDuration)
{
    host->show("brief", false, 50);
    EXPECT_TRUE(host->isShowing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host->isShowing(); }, 5000));

    // A replaced bar's timer does not cut the new bar short.
    host->show("old", false, 50);
    // The 50 ms timer of "old" must not close "new", which still shows after 150 ms.
    host->replace("new", false, 60000);
    QTest::qWait(150);
    EXPECT_TRUE(host->isShowing());
}

TEST_F(SnackBarTest, ErrorsAreRedAndTextIsPlain)
{
    host->show("<b>Failed</b>", true);
    // Errors use the red 0xD32F2F; plain format shows the markup as literal text.
    EXPECT_EQ(backgroundColour(), QColor(0xD3, 0x2F, 0x2F));
    EXPECT_EQ(label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(label()->text(), "<b>Failed</b>");

    host->replace("Saved", false);
    EXPECT_NE(backgroundColour(), QColor(0xD3, 0x2F, 0x2F));
}

TEST_F(SnackBarTest, BarStaysInsideTheWindowAndFollowsItsSize)
{
    host->show(QString("word ").repeated(40), false, 60000);
    window->resize(420, 500);
    // qWait(0) processes pending events, letting the bar follow the new size.
    QTest::qWait(0);
    const QRect bar = host->bar()->geometry();
    EXPECT_TRUE(QRect(QPoint(0, 0), window->size()).contains(bar));
    // Taller than 48 means the text wrapped over several lines.
    EXPECT_GT(bar.height(), 48) << "a long text wraps instead of running off the bar";
}

TEST(AdminBannerTest, FollowsTheFlagInTheBottomEndCornerWithoutTakingClicks)
{
    QWidget window;
    window.resize(600, 400);
    auto* banner = new AdminBanner(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(banner->isVisible());

    banner->setActive(true);
    EXPECT_TRUE(banner->isVisible());
    // The bottom-right pixel of a 600 by 400 window is (599, 399); it follows the resize to (699,
    // 499).
    EXPECT_EQ(banner->geometry().bottomRight(), QPoint(599, 399));
    EXPECT_TRUE(banner->testAttribute(Qt::WA_TransparentForMouseEvents));
    window.resize(700, 500);
    EXPECT_EQ(banner->geometry().bottomRight(), QPoint(699, 499));

    banner->setActive(false);
    EXPECT_FALSE(banner->isVisible());
}

} // namespace
