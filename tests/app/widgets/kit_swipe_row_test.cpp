/*
 * Checks the swipe row: dragging, wheeling or calling setOpenPane slides the content aside to show
 * a start or end action pane, and the test then checks which pane is open and where the content
 * has come to rest. The fixture puts two rows in one SwipeGroup inside a 400-wide window. Each
 * row's content is a button that counts clicks, its start pane has a Delete action that counts
 * runs, and its end pane has a Complete action. A drag is built from a press, raw move events and
 * a release. The slide can animate, so final offsets are polled with qWaitFor instead of read at
 * once.
 */
#include "widgets/kit/swipe_row.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Pane = SwipeRow::Pane;

// Builds a window holding two swipe rows and the counters that the tests compare against.
class SwipeRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        // The tests take a pane's extent to be a quarter of the row's width, so this width, less
        // the layout margins, sets the distances every drag must cover.
        window->resize(400, 300);
        auto* layout = new QVBoxLayout(window.get());
        for (int i = 0; i < 2; ++i) {
            auto* row = new SwipeRow;
            auto* content = new QPushButton(QStringLiteral("card %1").arg(i));
            content->setObjectName(QStringLiteral("card%1").arg(i));
            content->setMinimumHeight(60);
            // Counts real clicks on the content, which lets a test tell a drag from a click.
            QObject::connect(content, &QPushButton::clicked, [this] { ++cardClicks; });
            row->setContent(content);
            // The last field is the action button's object name ("delete"), which tests use to
            // find the button. The fourth field runs when the button is clicked.
            row->setStartActions({{"Delete", QColor(0xFFE53935), {}, [this] { ++deletes; }, "delete"}});
            // This action has no callback, so only its pane and button can be checked.
            row->setEndActions({{"Complete", QColor(0xFF43A047), {}, {}, "complete"}});
            // Both rows share one group, so opening a pane in one row closes the other row's pane.
            row->setGroup(&group);
            layout->addWidget(row);
            rows.append(row);
        }
        window->show();
        // A failed ASSERT here stops the test before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Drags the row's content horizontally by the given steps, with the left button held.
    static void drag(SwipeRow* row, std::initializer_list<int> steps)
    {
        QWidget* content = row->content();
        // Starts in the middle of the content, so small steps stay inside it.
        QPoint pos(content->width() / 2, content->height() / 2);
        // The content moves under the pointer: global positions come from where it started.
        const QPoint origin = content->mapToGlobal(QPoint(0, 0));
        QTest::mousePress(content, Qt::LeftButton, {}, pos);
        for (int dx : steps) {
            pos.rx() += dx;
            // The button is NoButton but the held buttons include LeftButton, as in a real move
            // while the button is down. Sending the event directly keeps that held state.
            QMouseEvent move(QEvent::MouseMove, pos, origin + pos, Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(content, &move);
        }
        // Releases where the last move ended, so the whole distance counts as one drag.
        QTest::mouseRelease(content, Qt::LeftButton, {}, pos);
    }

    // Exact match, meant to be polled with qWaitFor until any slide has finished.
    static bool settled(SwipeRow* row, int offset) { return row->contentOffset() == offset; }

    // Owns the window. The rows and their content are its children and are deleted with it.
    std::unique_ptr<QWidget> window;
    SwipeGroup group;
    QList<SwipeRow*> rows;
    int cardClicks = 0;
    int deletes = 0;
};

TEST_F(SwipeRowTest, DragPastHalfThePaneOpensItWithoutClickingTheContent)
{
    SwipeRow* row = rows[0];
    // For example, a 380-wide row gives an extent of 95, and the 60 px drag below is past half of
    // that (47).
    const int extent = row->width() / 4;
    QSignalSpy changed(row, &SwipeRow::openPaneChanged);

    // Three steps of 20 px to the right, 60 px in all, toward the start pane.
    drag(row, {20, 20, 20});
    EXPECT_EQ(row->openPane(), Pane::Start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(row, extent); }, 5000));
    EXPECT_TRUE(row->findChild<QWidget*>("swipeStartPane")->isVisible());
    EXPECT_EQ(cardClicks, 0) << "a drag is not a click";
    // Exactly one change signal, although the drag passed through several offsets.
    ASSERT_EQ(changed.size(), 1);

    // A short drag back is not enough to close; a long one is.
    drag(row, {-15, -15});
    // From an offset of extent, 30 px back still leaves more than half the pane in view, so the
    // row settles open again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(row, extent); }, 5000));
    EXPECT_EQ(row->openPane(), Pane::Start);
    // 200 px to the left takes the offset past zero and past half of the end pane, so the end pane
    // opens and the start pane closes.
    drag(row, {-50, -50, -50, -50});
    EXPECT_EQ(row->openPane(), Pane::End) << "past the middle the other pane opens";
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(row, -extent); }, 5000));

    // A plain click is still a click.
    row->closePane(false);
    QTest::mouseClick(row->content(), Qt::LeftButton);
    EXPECT_EQ(cardClicks, 1);
}

// Checks that the group allows one open pane and that closeOpenSlides closes everything.
TEST_F(SwipeRowTest, GroupKeepsOnePaneOpenAndClosesAllOnNotice)
{
    QSignalSpy allClosed(&group, &SwipeGroup::allClosed);
    rows[0]->setOpenPane(Pane::End);
    rows[1]->setOpenPane(Pane::Start);
    // The second setOpenPane went to the other row, but the group closed this one.
    EXPECT_EQ(rows[0]->openPane(), Pane::None) << "opening one pane closes the other";
    EXPECT_EQ(group.openRow(), rows[1]);

    // Dragging a row closes the others as soon as it starts to slide.
    drag(rows[0], {20, 20, 20});
    EXPECT_EQ(rows[1]->openPane(), Pane::None);
    EXPECT_EQ(rows[0]->openPane(), Pane::Start);

    // The notice sent from inside a row closes every pane, that row's own included.
    SwipeRow::closeOpenSlides(rows[0]->content());
    EXPECT_EQ(rows[0]->openPane(), Pane::None);
    EXPECT_EQ(group.openRow(), nullptr);
    EXPECT_EQ(allClosed.size(), 1);

    // A child of the window that is in no row, so the notice finds no row to act on.
    QLabel outside("outside", window.get());
    SwipeRow::closeOpenSlides(&outside); // no row: nothing happens
    EXPECT_EQ(allClosed.size(), 1);
}

TEST_F(SwipeRowTest, ActionClosesThePaneThenRuns)
{
    SwipeRow* row = rows[0];
    // Opened with false, so the button can be clicked at once without waiting for an animation.
    row->setOpenPane(Pane::Start, false);
    auto* button = row->findChild<QWidget*>("delete");
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    // The Delete callback ran once, and the pane was closed as well.
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(row->openPane(), Pane::None);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(row, 0); }, 5000));
}

// Checks that horizontal wheel movement slides the row and vertical movement is left unaccepted
// for a parent list.
TEST_F(SwipeRowTest, HorizontalWheelSlidesAndVerticalWheelPassesOn)
{
    SwipeRow* row = rows[1];
    const QPointF pos(row->width() / 2.0, 10);
    auto wheel = [&](QPoint pixels) {
        // The pixel delta is the given vector and the angle delta is twice that. The returned flag
        // tells whether the row took the event.
        QWheelEvent event(pos, row->mapToGlobal(pos), pixels, pixels * 2, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(row, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(wheel({0, -40})) << "vertical scrolling is left to the list";
    EXPECT_EQ(row->contentOffset(), 0);

    // Two 60 px moves to the left ask for -120, more than the end pane's extent.
    EXPECT_TRUE(wheel({-60, 0}));
    EXPECT_TRUE(wheel({-60, 0}));
    EXPECT_EQ(row->contentOffset(), -row->width() / 4) << "clamped at the pane's extent";
    // The pane opens only once the wheel movement has settled, so the test polls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->openPane() == Pane::End; }, 5000));

    wheel({30, 0}); // not back past the middle: it settles open again
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(row, -row->width() / 4); }, 5000));
    EXPECT_EQ(row->openPane(), Pane::End);
}

// Checks that pane widgets are built only the first time they are needed and sit below the content
// in stacking order.
TEST_F(SwipeRowTest, APaneIsMadeWhenFirstSwipedIntoViewAndStaysUnderTheContent)
{
    SwipeRow* row = rows[0];
    EXPECT_EQ(row->findChild<QWidget*>("swipeStartPane"), nullptr) << "never swiped: no pane yet";
    EXPECT_EQ(row->findChild<QWidget*>("swipeEndPane"), nullptr);

    drag(row, {20, 20, 20});
    QWidget* pane = row->findChild<QWidget*>("swipeStartPane");
    ASSERT_NE(pane, nullptr);
    EXPECT_NE(pane->findChild<QAbstractButton*>("delete"), nullptr);
    const QObjectList& children = row->children();
    // A child earlier in the children list is stacked below later siblings, so the content covers
    // the pane.
    EXPECT_LT(children.indexOf(pane), children.indexOf(row->content())) << "the content is drawn over it";
    EXPECT_EQ(row->findChild<QWidget*>("swipeEndPane"), nullptr);

    // New actions replace a made pane; it is made again when shown.
    row->setStartActions({{"Move", QColor(0xFF1E88E5), {}, {}, "move"}});
    // Opening the pane again after new actions must build a pane that holds only the new button.
    row->setOpenPane(Pane::Start, false);
    pane = row->findChild<QWidget*>("swipeStartPane");
    ASSERT_NE(pane, nullptr);
    EXPECT_NE(pane->findChild<QAbstractButton*>("move"), nullptr);
    EXPECT_EQ(pane->findChild<QAbstractButton*>("delete"), nullptr);
}

// On a very wide row, a quarter of the width would be more than kMaxPaneExtent, so the cap decides
// both the offset and the pane's width.
TEST_F(SwipeRowTest, PaneOnAWideRowIsCappedSoTheContentStaysInView)
{
    window->resize(1400, 300);
    SwipeRow* row = rows[0];
    // The resize reaches the row through the layout, so the test waits until the row has grown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->width() > 1200; }, 5000));

    row->setOpenPane(Pane::End, false);
    EXPECT_EQ(row->contentOffset(), -SwipeRow::kMaxPaneExtent) << "not a quarter of the row";
    EXPECT_EQ(row->findChild<QWidget*>("swipeEndPane")->width(), SwipeRow::kMaxPaneExtent);
    // A drag far past the pane stops at the cap.
    row->closePane(false);
    // 600 px to the right, far beyond the cap, still comes to rest at kMaxPaneExtent.
    drag(row, {200, 200, 200});
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(row, SwipeRow::kMaxPaneExtent); }, 5000));
    EXPECT_EQ(row->openPane(), Pane::Start);
}

// At each width and for each side, the content must shrink to fit beside the open pane, not slide
// partly out of view.
TEST_F(SwipeRowTest, TheContentIsDrawnWholeBesideAnOpenPaneAtAnyWidth)
{
    SwipeRow* row = rows[0];
    for (int width : {1400, 400}) {
        window->resize(width, 300);
        // Waits for the layout to pass on the new width. The 50 px allows for margins.
        ASSERT_TRUE(QTest::qWaitFor([&] { return row->width() > width - 50; }, 5000));
        for (Pane pane : {Pane::Start, Pane::End}) {
            row->setOpenPane(pane, false);
            QWidget* content = row->content();
            QWidget* shown = row->findChild<QWidget*>(pane == Pane::Start ? "swipeStartPane" : "swipeEndPane");
            // The whole content is visible, so nothing of it is clipped by the row.
            EXPECT_EQ(content->visibleRegion(), QRegion(content->rect())) << width << " nothing of it is cut off";
            EXPECT_FALSE(content->geometry().intersects(shown->geometry())) << width;
            // The content and the pane together fill the row exactly.
            EXPECT_EQ(content->width() + shown->width(), row->width()) << width << " it gives the pane its room";
        }
        row->closePane(false);
        // Once closed, the content fills the row again.
        EXPECT_EQ(row->content()->geometry(), row->rect());
    }
}

// Checks that a press in another row closes the open pane without swallowing the press, and that
// Escape pressed elsewhere closes a pane too.
TEST_F(SwipeRowTest, EscapeOrAPressOutsideTheRowClosesItsPane)
{
    rows[0]->setOpenPane(Pane::End, false);
    // The click lands on the other row's content: it closes this pane and still reaches that
    // button.
    QTest::mouseClick(rows[1]->content(), Qt::LeftButton);
    EXPECT_EQ(rows[0]->openPane(), Pane::None);
    EXPECT_EQ(cardClicks, 1) << "the press goes on to what was pressed";

    rows[0]->setOpenPane(Pane::Start, false);
    QTest::mouseClick(rows[0]->content(), Qt::LeftButton);
    EXPECT_EQ(rows[0]->openPane(), Pane::Start) << "a press in the row itself is the row's to answer";
    // Escape is sent to the other row's content, not to this row, and it still closes this row's
    // pane.
    QTest::keyClick(rows[1]->content(), Qt::Key_Escape);
    EXPECT_EQ(rows[0]->openPane(), Pane::None);
}

// Checks that restoreOpenPane opens a pane without a change signal, and that turning swiping off
// closes the pane and ignores later drags.
TEST_F(SwipeRowTest, RestoredStateIsSilentAndDisabledRowsDoNotSlide)
{
    SwipeRow* row = rows[0];
    QSignalSpy changed(row, &SwipeRow::openPaneChanged);
    row->restoreOpenPane(Pane::End);
    EXPECT_EQ(row->openPane(), Pane::End);
    // The restored pane is in place at once, with no animation to wait for.
    EXPECT_EQ(row->contentOffset(), -row->width() / 4);
    EXPECT_EQ(changed.size(), 0);

    row->setSwipeEnabled(false);
    EXPECT_EQ(row->openPane(), Pane::None);
    EXPECT_EQ(row->contentOffset(), 0);
    // The same 60 px drag that opens the start pane elsewhere now leaves the row closed.
    drag(row, {20, 20, 20});
    EXPECT_EQ(row->openPane(), Pane::None);
    EXPECT_EQ(row->contentOffset(), 0);
}

} // namespace
