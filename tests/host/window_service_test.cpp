/*
 * Checks the window service against a real window through the app-side channel: a frame that is
 * set is the frame read back, a title and minimum size take effect, and malformed frames are
 * refused. Each frame is a map of left, top, right and bottom edges, where right is left plus
 * width, so (40, 30, 640, 530) is a 600 by 500 window at 40, 30. Each test creates the window
 * through the fixture before making any call.
 */
#include "host_fixture.h"

#include "engine/channels.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using engine::Reply;
using engine::Value;
using engine::ValueMap;

TEST_F(HostFixture, FrameSetIsTheFrameReadBack)
{
    createWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    const Reply set = fakeApp.call(engine::channels::Window, "setFrame",
                                   ValueMap{{"left", 40.0}, {"top", 30.0}, {"right", 640.0}, {"bottom", 530.0}});
    ASSERT_TRUE(set.isSuccess()) << qPrintable(set.message);
    // Moving a shown window can finish after the reply, so the geometry is polled for up to five
    // seconds rather than compared at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == QRect(40, 30, 600, 500); }, 5000))
        << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x" << window->height();

    const Reply got = fakeApp.call(engine::channels::Window, "getFrame");
    ASSERT_TRUE(got.isSuccess());
    EXPECT_EQ(got.value[u"frame"], Value(ValueMap{{"left", 40.0}, {"top", 30.0}, {"right", 640.0}, {"bottom", 530.0}}));

    // Setting the frame read back changes nothing: the window does not grow from run to run.
    ASSERT_TRUE(fakeApp.call(engine::channels::Window, "setFrame", got.value[u"frame"]).isSuccess());
    // Runs pending events, so a move or resize caused by the second setFrame would show in the
    // comparison below.
    QTest::qWait(0);
    EXPECT_EQ(window->geometry(), QRect(40, 30, 600, 500));

    const QRect available = window->screen()->availableGeometry();
    // The screen's frame uses the same edge convention: right and bottom are the available area's
    // origin plus its width and height.
    EXPECT_EQ(got.value[u"screen"], Value(ValueMap{{"left", double(available.x())},
                                                   {"top", double(available.y())},
                                                   {"right", double(available.x() + available.width())},
                                                   {"bottom", double(available.y() + available.height())}}));
}

TEST_F(HostFixture, TitleAndMinimumSizeAreApplied)
{
    createWindow();
    ASSERT_TRUE(fakeApp.call(engine::channels::Window, "setTitle", ValueMap{{"title", "Another title"}}).isSuccess());
    EXPECT_EQ(window->windowTitle(), "Another title");
    // The height is passed as an int, so the service must accept either kind of number.
    ASSERT_TRUE(fakeApp.call(engine::channels::Window, "setMinimumSize", ValueMap{{"width", 400.0}, {"height", 400}})
                    .isSuccess());
    EXPECT_EQ(window->minimumSize(), QSize(400, 400));

    // Below the minimum, a frame keeps its corner and takes the minimum size.
    ASSERT_TRUE(fakeApp
                    .call(engine::channels::Window, "setFrame",
                          ValueMap{{"left", 10.0}, {"top", 20.0}, {"right", 310.0}, {"bottom", 270.0}})
                    .isSuccess());
    // The requested 300 by 250 frame is below the 400 by 400 minimum set above.
    EXPECT_EQ(window->geometry(), QRect(10, 20, 400, 400));
}

TEST_F(HostFixture, MalformedFramesAreRefused)
{
    createWindow();
    const QRect before = window->geometry();
    // The frames are, in order: zero width, text for an edge, a NaN edge, and missing right and
    // bottom edges.
    for (const ValueMap& frame : {ValueMap{{"left", 0.0}, {"top", 0.0}, {"right", 0.0}, {"bottom", 100.0}},
                                  ValueMap{{"left", 0.0}, {"top", 0.0}, {"right", "wide"}, {"bottom", 100.0}},
                                  ValueMap{{"left", std::nan("")}, {"top", 0.0}, {"right", 10.0}, {"bottom", 100.0}},
                                  ValueMap{{"left", 0.0}, {"top", 0.0}}}) {
        EXPECT_EQ(fakeApp.call(engine::channels::Window, "setFrame", frame).code, "bad-argument");
    }
    // A refused frame must leave the window where it was.
    EXPECT_EQ(window->geometry(), before);
}
