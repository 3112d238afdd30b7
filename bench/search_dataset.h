#pragma once

// The assembly data set spread over five to-do lists: series and stored item i belong to list i % 5.
// Shared by the benchmarks of the search and of the search page.

#include "bench/assembly_dataset.h"

#include <vector>

struct SearchDataset {
    std::vector<TaskList> lists;
    std::vector<RepeatSeries> series;
    std::vector<Task> tasks;
};

inline SearchDataset makeSearchDataset(const QDateTime& now, int storedTasks = 5000)
{
    AssemblyDataset data = makeAssemblyDataset(now, 200, 200, 100, storedTasks);
    SearchDataset out;
    for (int i = 0; i < 5; ++i) {
        TaskList list;
        list.id = QStringLiteral("bench-list-%1").arg(i);
        list.title = QStringLiteral("List %1").arg(i);
        list.type = QStringLiteral("todo");
        list.modifiedAtUtc = now.toUTC();
        out.lists.push_back(std::move(list));
    }
    const auto listOf = [&](std::size_t i) { return out.lists[i % out.lists.size()].id; };
    for (std::size_t i = 0; i < data.series.size(); ++i) {
        RepeatSeries s = std::move(data.series[i]);
        SeriesTemplate t = SeriesTemplate::decode(s.templateJson);
        t.listId = listOf(i);
        s.templateJson = t.encode();
        out.series.push_back(std::move(s));
    }
    for (std::size_t i = 0; i < data.tasks.size(); ++i) {
        Task t = std::move(data.tasks[i]);
        t.listId = listOf(i);
        out.tasks.push_back(std::move(t));
    }
    return out;
}
