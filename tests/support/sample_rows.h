#pragma once

#include "domain/rows.h"

#include <QDateTime>

#include <vector>

// Rows with every field set to a value unlike its default, for round trips that must lose nothing.
inline QDateTime sampleInstant(int hour)
{
    return QDateTime(QDate(2026, 3, 4), QTime(hour, 5, 6), Qt::UTC);
}

inline TaskList sampleTaskList()
{
    return TaskList{
        sampleInstant(1),        true, false, QStringLiteral("list-id"), QStringLiteral("Errands \"and\" more"),
        QStringLiteral("bucket")};
}

inline Task sampleTask()
{
    Task task;
    task.modifiedAtUtc = sampleInstant(1);
    task.deleted = true;
    task.dirty = false;
    task.id = QStringLiteral("task-id");
    task.seriesId = QStringLiteral("series-id");
    task.title = QStringLiteral("Call the plumber");
    task.importance = 3;
    task.titleBold = false;
    task.listId = QStringLiteral("list-id");
    task.type = QStringLiteral("appointment");
    task.timeToComplete = 5400;
    task.note = QStringLiteral("Ask about the boiler\nand the tap");
    task.deadlineUtc = sampleInstant(2);
    task.isAllDay = true;
    task.dateTimeCompleted = sampleInstant(3);
    task.sortOrder = 42;
    task.alertOffsets = QStringLiteral("900,0");
    return task;
}

inline RepeatSeries sampleSeries()
{
    return RepeatSeries{sampleInstant(1),
                        true,
                        false,
                        QStringLiteral("series-id"),
                        QStringLiteral("{\"frequency\":\"daily\"}"),
                        QStringLiteral("Europe/Paris"),
                        480,
                        QStringLiteral("[\"2026-03-05\"]"),
                        QStringLiteral("{\"title\":\"t\"}")};
}

// The samples of item copies: every item field unlike its default, once with titleBold false (unlike a
// row's default) and once true (unlike a template's, an entry's and the editor's).
inline std::vector<Task> sampleItems()
{
    Task bold = sampleTask();
    bold.titleBold = true;
    return {sampleTask(), bold};
}
