#pragma once

// The data set of one busy to-do list: 200 daily, 200 weekly and 100 monthly series and 5,000 stored
// items, laid around "now" so the display window holds past, present and future entries. Deterministic.
// Shared by the benchmarks that measure the list's assembly and its view.

#include "domain/exception_days.h"
#include "domain/local_time.h"
#include "domain/recurrence_rule.h"
#include "domain/rows.h"
#include "domain/series_template.h"

#include <QDateTime>
#include <QString>

#include <set>
#include <vector>

// A rule that never ends, varied by i: time of day, weekday, monthly pattern, and one in ten all-day.
inline RecurrenceRule makeBenchRule(const char* frequency, int i, const QDate& anchorDate)
{
    RecurrenceRule rule;
    rule.frequency = QString::fromLatin1(frequency);
    rule.duration = QStringLiteral("forever");
    rule.anchorLocal = localDateTime(anchorDate, QTime(6 + i % 15, (i * 5) % 60));
    rule.isAllDay = i % 10 == 0;
    if (rule.frequency == QLatin1String("weekly")) {
        rule.weekday = 1 + i % 7;
    } else if (rule.frequency == QLatin1String("monthly")) {
        if (i % 2) {
            rule.pattern = QStringLiteral("nthWeekday");
            rule.week = 1 + i % 4;
            rule.weekday = 1 + i % 7;
        } else {
            rule.pattern = QStringLiteral("dayOfMonth");
            rule.day = 1 + i % 31;
        }
    }
    return rule;
}

struct AssemblyDataset {
    QString listId;
    std::vector<RepeatSeries> series;
    std::vector<Task> tasks;
};

inline AssemblyDataset makeAssemblyDataset(const QDateTime& now, int daily = 200, int weekly = 200, int monthly = 100,
                                           int storedTasks = 5000)
{
    AssemblyDataset data;
    data.listId = QStringLiteral("bench-list");
    const QDate today = localDateOf(now);

    int n = 0;
    const auto addSeries = [&](const char* frequency, int i) {
        // Anchored from 200 days ago to 20 days ahead, at a spread of times.
        const RecurrenceRule rule = makeBenchRule(frequency, i, today.addDays(-200 + (i * 37) % 220));
        SeriesTemplate t;
        t.listId = data.listId;
        t.type = i % 3 ? QStringLiteral("appointment") : QStringLiteral("task");
        t.title = QStringLiteral("%1 series %2").arg(QString::fromLatin1(frequency)).arg(i);
        t.note =
            QStringLiteral("A note long enough to look like a real one, with a link https://example.org/%1").arg(i);
        t.importance = i % 5;
        t.timeToComplete = (i % 4) * 1800;
        t.isAllDay = rule.isAllDay.value_or(false);
        t.alertOffsets = i % 2 ? std::optional<QString>(QStringLiteral("900,0")) : std::nullopt;

        std::set<qint64> exceptions;
        if (i % 4 == 0) {
            for (int k = 1; k <= 3; ++k)
                exceptions.insert(epochDayFromLocalDate(today.addDays(-k * 5 + i % 5)));
        }

        RepeatSeries s;
        s.modifiedAtUtc = now.toUTC();
        s.id = QStringLiteral("series-%1").arg(n++, 4, 10, QLatin1Char('0'));
        s.repeatRule = rule.toJson();
        s.timeZone = QStringLiteral("America/New_York");
        s.repeatExceptionsJson = encodeExceptions(exceptions);
        s.templateJson = t.encode();
        data.series.push_back(std::move(s));
    };
    for (int i = 0; i < daily; ++i)
        addSeries("daily", i);
    for (int i = 0; i < weekly; ++i)
        addSeries("weekly", i);
    for (int i = 0; i < monthly; ++i)
        addSeries("monthly", i);

    const qint64 nowSecs = now.toSecsSinceEpoch();
    for (int i = 0; i < storedTasks; ++i) {
        Task t;
        t.modifiedAtUtc = now.toUTC();
        t.id = QStringLiteral("task-%1").arg(i, 5, 10, QLatin1Char('0'));
        t.title = QStringLiteral("Stored item %1").arg(i);
        t.note = i % 3 ? QString() : QStringLiteral("Some words about item %1").arg(i);
        t.listId = data.listId;
        t.type = i % 4 ? QStringLiteral("task") : QStringLiteral("appointment");
        t.importance = i % 5;
        t.timeToComplete = (i % 6) * 3600;
        t.isAllDay = i % 17 == 0;
        t.sortOrder = i;
        if (i % 10 != 0) // one in ten has no deadline
            t.deadlineUtc =
                QDateTime::fromSecsSinceEpoch(nowSecs - 60 * 86400 + qint64(i) * 7919 % (300 * 86400), Qt::UTC);
        if (i % 9 == 0) // some are completed, a few of them series members
            t.dateTimeCompleted = QDateTime::fromSecsSinceEpoch(nowSecs - qint64(i) * 600, Qt::UTC);
        if (i % 45 == 0)
            t.seriesId = data.series[std::size_t(i) % data.series.size()].id;
        data.tasks.push_back(std::move(t));
    }
    return data;
}
