// Every structure that carries an item's fields copies all of them: each trip below starts from rows
// with every field unlike its default and compares whole values at the end.

#include "domain/ids.h"
#include "domain/local_time.h"
#include "domain/occurrence.h"
#include "domain/recurrence_rule.h"
#include "domain/series_template.h"

#include "support/sample_rows.h"
#include "support/value_printer.h"

#include <gtest/gtest.h>

namespace {

// The row as a new, unsent copy stamped at `now`.
Task stamped(Task task, const QDateTime& now)
{
    task.modifiedAtUtc = now;
    task.deleted = false;
    task.dirty = true;
    return task;
}

// The template of an item, written out field by field.
SeriesTemplate templateOf(const Task& task)
{
    SeriesTemplate t;
    t.listId = task.listId;
    t.type = task.type;
    t.title = task.title;
    t.note = task.note;
    t.importance = task.importance;
    t.titleBold = task.titleBold;
    t.timeToComplete = task.timeToComplete;
    t.isAllDay = task.isAllDay;
    t.alertOffsets = task.alertOffsets;
    return t;
}

TEST(ItemCopies, AStoredRowTravelsThroughItsListEntryAndBackUnchanged)
{
    for (const Task& task : sampleItems()) {
        const Occurrence entry = Occurrence::fromTask(task);
        EXPECT_EQ(entry.task, task);
        EXPECT_FALSE(entry.isVirtual);
        const Task back = syntheticTaskForOccurrence(entry);
        EXPECT_TRUE(back.modifiedAtUtc.isValid());
        EXPECT_EQ(back, stamped(task, back.modifiedAtUtc));
    }
}

TEST(ItemCopies, ATemplateAndItsGeneratedEntriesCarryEveryItemField)
{
    const QDateTime start(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC);
    for (const Task& task : sampleItems()) {
        const SeriesTemplate t = seriesTemplateFromTask(task);
        EXPECT_EQ(t, templateOf(task));
        EXPECT_EQ(SeriesTemplate::decode(t.encode()), t);

        RecurrenceRule rule;
        rule.frequency = QStringLiteral("daily");
        rule.duration = QStringLiteral("forever");
        rule.anchorLocal = toLocal(start);
        const std::vector<Occurrence> entries =
            generateOccurrences({}, sampleInstant(0), rule, QStringLiteral("series-id"), t, sampleInstant(12));
        ASSERT_EQ(entries.size(), 1u);
        const Task back = syntheticTaskForOccurrence(entries.front());
        Task expected = stamped(task, back.modifiedAtUtc);
        expected.id = occurrenceId(QStringLiteral("series-id"), start);
        expected.deadlineUtc = start;
        expected.dateTimeCompleted = std::nullopt;
        expected.sortOrder = Occurrence::kVirtualSortOrder;
        EXPECT_EQ(back, expected);
    }
}

} // namespace
