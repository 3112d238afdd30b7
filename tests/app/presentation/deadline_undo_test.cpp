#include "support/time_fixtures.h"

#include "domain/local_time.h"
#include "presentation/deadline_undo.h"
#include "presentation/editor_form_rules.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::seconds;

// A timed member at 09:00 on 18 June with an alarm an hour before and a daily repeat anchored there.
TaskEditorData timedMember()
{
    TaskEditorData d;
    d.listId = "L";
    d.type = ItemKind::Task;
    d.seriesId = QStringLiteral("S");
    d.deadlineUtc = localDateTime(QDate(2025, 6, 18), QTime(9, 0)).toUTC();
    d.alertOffsets = {seconds(3600)};
    d.recurrenceJson = QStringLiteral(R"({"frequency":"daily","duration":"forever"})");
    return d;
}

// The form's deadline pick, as the form makes it: remembered, then applied.
void pickAllDayNextDay(DeadlineUndo& undo, TaskEditorData& data, bool hasChanges)
{
    undo.beforeChange(data, hasChanges);
    applyPickedDeadline(data, localDateTime(QDate(2025, 6, 19), QTime(0, 0)), true, data.isAllDay);
    undo.afterChange(data);
}

TEST(DeadlineUndo, PutsBackEveryFieldTheDeadlineChangesTouchedAndTheUnchangedState)
{
    const TaskEditorData opened = timedMember();
    TaskEditorData data = opened;
    DeadlineUndo undo;
    pickAllDayNextDay(undo, data, false);
    ASSERT_TRUE(data.alertOffsets.isEmpty());
    ASSERT_NE(data.recurrenceJson, opened.recurrenceJson) << "the pick anchors the repeat";
    // A second change: the deadline cleared.
    undo.beforeChange(data, true);
    clearDeadline(data);
    undo.afterChange(data);

    EXPECT_FALSE(undo.undo(data, opened.deadlineUtc, true));
    EXPECT_EQ(data, opened);
}

TEST(DeadlineUndo, KeepsWhatWasChangedBesideTheDeadline)
{
    const TaskEditorData opened = timedMember();
    DeadlineUndo undo;

    // Changed before the deadline: still changed afterwards.
    TaskEditorData data = opened;
    pickAllDayNextDay(undo, data, true);
    EXPECT_TRUE(undo.undo(data, opened.deadlineUtc, true));
    EXPECT_EQ(data, opened);

    // An alarm set by hand after the pick stays, and the form stays changed.
    data = opened;
    pickAllDayNextDay(undo, data, false);
    data.alertOffsets = {seconds(0)};
    undo.otherChange();
    EXPECT_TRUE(undo.undo(data, opened.deadlineUtc, true));
    EXPECT_EQ(data.alertOffsets, QList<OptionalDuration>{seconds(0)});
    EXPECT_FALSE(data.isAllDay);
    EXPECT_EQ(data.recurrenceJson, opened.recurrenceJson);
}

TEST(DeadlineUndo, WithoutADeadlineChangeOnlyTheDeadlineIsSet)
{
    // A draft reopened after a restart: its deadline was changed before the form opened.
    TaskEditorData data = timedMember();
    const TaskEditorData draft = data;
    DeadlineUndo undo;
    undo.otherChange();
    const QDateTime stored = localDateTime(QDate(2025, 6, 17), QTime(9, 0)).toUTC();
    EXPECT_TRUE(undo.undo(data, stored, true));
    EXPECT_EQ(data.deadlineUtc, stored);
    data.deadlineUtc = draft.deadlineUtc;
    EXPECT_EQ(data, draft);
    EXPECT_FALSE(undo.undo(data, stored, false));
}

} // namespace
