/*
 * Tests TaskCardWrapper, a card that binds a CardBinding and shows swipe panes whose buttons lead
 * to CardActions. RecordingActions logs each action with the entry id, so a test can tell which
 * bound entry a pane button or a tap reached. make() builds and binds the card, sizes it with
 * heightFor at width 400, shows it and waits until it is exposed. Rebinding the same card models a
 * recycled card. The tests cover a card without actions, long presses and selection mode, where
 * series members are refused with a prompt, and entries a filter excludes, which get zero height.
 */
#include "widgets/task_card.h"

#include "services/animation/entry_fades.h"
#include "support/queued_prompter.h"
#include "support/run_task.h"
#include "widgets/card_actions.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Appends "verb id" for each call, for example "complete b", so a test compares the whole sequence
// in order.
class RecordingActions : public CardActions {
public:
    void complete(QWidget*, const Occurrence& entry) override { calls << QStringLiteral("complete ") + entry.id; }
    void remove(QWidget*, const Occurrence& entry) override { calls << QStringLiteral("delete ") + entry.id; }
    void realive(QWidget*, const Occurrence& entry) override { calls << QStringLiteral("realive ") + entry.id; }
    void open(QWidget*, const Occurrence& entry) override { calls << QStringLiteral("open ") + entry.id; }
    QStringList calls;
};

// Builds an Occurrence from a Task that has only the given id and type and a fixed title.
Occurrence entry(const char* id, const char* type)
{
    Task row;
    row.id = QString::fromLatin1(id);
    row.type = QString::fromLatin1(type);
    row.title = QStringLiteral("An item");
    return Occurrence::fromTask(row);
}

class TaskCardTest : public ::testing::Test {
protected:
    // withActions may be null; the card is then set up without any actions. The card is recreated
    // on each call, replacing any earlier one.
    void make(const CardBinding& binding, CardActions* withActions)
    {
        card = std::make_unique<TaskCardWrapper>();
        card->setEnvironment(withActions, &fades, nullptr);
        card->bind(binding);
        // The card gets exactly the height heightFor reports for this binding at width 400.
        card->resize(400, TaskCardWrapper::heightFor(binding, 400));
        card->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    }
    static CardBinding binding(const Occurrence& o)
    {
        CardBinding b;
        b.entry = o;
        return b;
    }
    QAbstractButton* paneButton(const char* name) const { return card->findChild<QAbstractButton*>(name); }
    // Clicks the face at (100, 10), the same point the long-press tests press and release.
    void tap() const { QTest::mouseClick(card->face(), Qt::LeftButton, {}, QPoint(100, 10)); }

    RecordingActions actions;
    EntryFades fades;
    // asked() lists the prompts the card put up during the test, in order.
    QueuedPrompter prompter;
    std::unique_ptr<TaskCardWrapper> card;
};

TEST_F(TaskCardTest, WithoutActionsThereAreNoPanesAndATapDoesNothing)
{
    make(binding(entry("a", "task")), nullptr);
    EXPECT_EQ(paneButton("cardDelete"), nullptr);
    EXPECT_EQ(paneButton("cardComplete"), nullptr);
    // Asking for the End pane is ignored without actions, and a tap raises no prompt.
    card->swipeRow()->setOpenPane(SwipeRow::Pane::End, false);
    EXPECT_EQ(card->swipeRow()->openPane(), SwipeRow::Pane::None);
    tap();
    EXPECT_TRUE(prompter.asked().empty());
}

TEST_F(TaskCardTest, PanesAndTapReachTheActionsWithTheBoundEntry)
{
    // A bucket shows Delete on the Start pane and Complete on the End pane.
    make(binding(entry("a", "bucket")), &actions);
    card->swipeRow()->setOpenPane(SwipeRow::Pane::Start, false);
    ASSERT_NE(paneButton("cardDelete"), nullptr);
    card->swipeRow()->setOpenPane(SwipeRow::Pane::End, false);
    QAbstractButton* complete = paneButton("cardComplete");
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(complete->text(), QStringLiteral("Complete"));
    // Recycled: the card now shows another entry.
    card->bind(binding(entry("b", "bucket")));
    card->swipeRow()->setOpenPane(SwipeRow::Pane::End, false);
    // After rebinding to "b", the Complete button and then the tap both act on b, logged in that
    // order.
    QTest::mouseClick(paneButton("cardComplete"), Qt::LeftButton);
    tap();
    EXPECT_EQ(actions.calls, QStringList({QStringLiteral("complete b"), QStringLiteral("open b")}));

    // A done entry swaps Complete for Re-alive on the End pane.
    CardBinding done = binding(entry("c", "task"));
    done.done = true;
    card->bind(done);
    card->swipeRow()->setOpenPane(SwipeRow::Pane::End, false);
    EXPECT_EQ(paneButton("cardComplete"), nullptr);
    ASSERT_NE(paneButton("cardRealive"), nullptr);
    EXPECT_EQ(paneButton("cardRealive")->text(), QStringLiteral("Re-alive"));
}

TEST_F(TaskCardTest, LongPressStartsASelectionExceptOnASeriesMember)
{
    make(binding(entry("a", "task")), &actions);
    QSignalSpy enter(card.get(), &TaskCardWrapper::enterSelectionRequested);
    // Holding the press emits enterSelectionRequested with the entry id before release, and the
    // release that follows is not taken as a tap.
    QTest::mousePress(card->face(), Qt::LeftButton, {}, QPoint(100, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return enter.count() == 1; }, 5000));
    QTest::mouseRelease(card->face(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(enter.at(0).at(0).toString(), QStringLiteral("a"));
    EXPECT_TRUE(actions.calls.isEmpty()) << "a long press is no tap";

    // A series member, marked by a seriesId, gets the "Repeating item" prompt for the same hold,
    // and the signal count stays at one.
    Occurrence member = entry("m", "task");
    member.editValues().seriesId = QStringLiteral("S");
    card->bind(binding(member));
    QTest::mousePress(card->face(), Qt::LeftButton, {}, QPoint(100, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.asked().empty(); }, 5000));
    QTest::mouseRelease(card->face(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(prompter.asked().front().title, QStringLiteral("Repeating item"));
    EXPECT_EQ(prompter.asked().front().text,
              QStringLiteral("This is a member of a repeat sequence and cannot be multi-selected."));
    EXPECT_EQ(enter.count(), 1);
}

TEST_F(TaskCardTest, InSelectionModeATapTogglesAndSwipingIsOff)
{
    // In selection mode swiping is off. Each tap emits selectionToggled with the new state as its
    // second argument, true and then false, and opens no editor.
    CardBinding b = binding(entry("a", "memo"));
    b.selectionMode = true;
    make(b, &actions);
    QSignalSpy toggled(card.get(), &TaskCardWrapper::selectionToggled);
    EXPECT_FALSE(card->swipeRow()->isSwipeEnabled());
    tap();
    tap();
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_TRUE(toggled.at(0).at(1).toBool());
    EXPECT_FALSE(toggled.at(1).at(1).toBool());
    EXPECT_TRUE(actions.calls.isEmpty()) << "no editor in selection mode";

    // A series member's tap toggles nothing and raises the "Repeating item" prompt once.
    Occurrence member = entry("m", "appointment");
    member.editValues().seriesId = QStringLiteral("S");
    b.entry = member;
    card->bind(b);
    tap();
    EXPECT_EQ(toggled.count(), 2);
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked().front().title, QStringLiteral("Repeating item"));
}

TEST_F(TaskCardTest, AnEntryTheFilterExcludesTakesNoRoom)
{
    // A filter naming another type gives height 0, as for a task under "appointment" or an
    // appointment under "task". A bucket keeps its height under the "task" filter.
    CardBinding b = binding(entry("a", "task"));
    b.filter = QStringLiteral("appointment");
    EXPECT_EQ(TaskCardWrapper::heightFor(b, 400), 0);
    b.filter = QStringLiteral("task");
    EXPECT_GT(TaskCardWrapper::heightFor(b, 400), 0);
    b.entry = entry("b", "appointment");
    EXPECT_EQ(TaskCardWrapper::heightFor(b, 400), 0);
    b.entry = entry("c", "bucket");
    EXPECT_GT(TaskCardWrapper::heightFor(b, 400), 0) << "buckets whatever the filter";
}

TEST_F(TaskCardTest, TallCardsAreTallerAndCarryIconsOnTheirPanes)
{
    // A deadline makes the card taller than an undated one and at least 49 pixels high. The dated
    // card's Delete button carries an icon, which is gone once the card is rebound to an undated
    // entry.
    Occurrence dated = entry("a", "task");
    dated.deadlineUtc = QDateTime::fromSecsSinceEpoch(1770000000, Qt::UTC);
    const int shortHeight = TaskCardWrapper::heightFor(binding(entry("b", "task")), 400);
    const int tallHeight = TaskCardWrapper::heightFor(binding(dated), 400);
    EXPECT_GT(tallHeight, shortHeight);
    EXPECT_GE(tallHeight, 48 + 1);
    make(binding(dated), &actions);
    card->swipeRow()->setOpenPane(SwipeRow::Pane::Start, false);
    ASSERT_NE(paneButton("cardDelete"), nullptr);
    EXPECT_FALSE(paneButton("cardDelete")->icon().isNull());
    card->bind(binding(entry("b", "task")));
    EXPECT_TRUE(paneButton("cardDelete")->icon().isNull());
}

} // namespace
