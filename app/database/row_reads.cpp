#include "database/row_reads.h"

#include "database/sql_statement.h"

template <>
TaskList readRow<TaskList>(const Statement& s, int c)
{
    TaskList row;
    row.modifiedAtUtc = s.dateTime(c);
    row.deleted = s.boolean(c + 1);
    row.dirty = s.boolean(c + 2);
    row.id = s.text(c + 3);
    row.title = s.text(c + 4);
    row.type = s.text(c + 5);
    return row;
}

template <>
Task readRow<Task>(const Statement& s, int c)
{
    Task row;
    row.modifiedAtUtc = s.dateTime(c);
    row.deleted = s.boolean(c + 1);
    row.dirty = s.boolean(c + 2);
    row.id = s.text(c + 3);
    row.seriesId = s.optionalText(c + 4);
    row.title = s.text(c + 5);
    row.importance = s.int64(c + 6);
    row.titleBold = s.boolean(c + 7);
    row.listId = s.text(c + 8);
    row.type = s.text(c + 9);
    row.timeToComplete = s.int64(c + 10);
    row.note = s.text(c + 11);
    row.deadlineUtc = s.optionalDateTime(c + 12);
    row.isAllDay = s.boolean(c + 13);
    row.dateTimeCompleted = s.optionalDateTime(c + 14);
    row.sortOrder = s.int64(c + 15);
    row.alertOffsets = s.optionalText(c + 16);
    return row;
}

template <>
RepeatSeries readRow<RepeatSeries>(const Statement& s, int c)
{
    RepeatSeries row;
    row.modifiedAtUtc = s.dateTime(c);
    row.deleted = s.boolean(c + 1);
    row.dirty = s.boolean(c + 2);
    row.id = s.text(c + 3);
    row.repeatRule = s.text(c + 4);
    row.timeZone = s.text(c + 5);
    row.deadlineTODMinutesLocal = s.int64(c + 6);
    row.repeatExceptionsJson = s.text(c + 7);
    row.templateJson = s.text(c + 8);
    return row;
}
