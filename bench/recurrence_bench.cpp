// Recurrence expansion and list assembly on the GUI thread's budget.

#include "bench/assembly_dataset.h"
#include "domain/clock.h"
#include "domain/list_ordering.h"
#include "domain/local_time.h"
#include "domain/occurrence.h"
#include "domain/recurrence_rule.h"
#include "domain/timezone_utils.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

// The display window spans 90 days before now (7,776,000 s = 90 × 86,400) and 365 days after it
// (31,536,000 s = 365 × 86,400).
constexpr qint64 kWindowBefore = 7776000;
constexpr qint64 kWindowAfter = 31536000;

// The same fixed noon that main pins the Clock to, so every run expands over identical dates.
QDateTime benchNow()
{
    return localDateTime(QDate(2026, 3, 1), QTime(12, 0));
}

// (a) 1,000 daily, 500 weekly and 200 monthly rules, each over the 455-day display window.
void BM_ExpandRules(benchmark::State& state)
{
    // Rules are built once, outside the timed loop; i % 200 staggers start dates over 200 days, so
    // rule 205 starts five days after the first.
    std::vector<RecurrenceRule> rules;
    for (int i = 0; i < 1000; ++i)
        rules.push_back(makeBenchRule("daily", i, QDate(2025, 6, 1).addDays(i % 200)));
    for (int i = 0; i < 500; ++i)
        rules.push_back(makeBenchRule("weekly", i, QDate(2025, 6, 1).addDays(i % 200)));
    for (int i = 0; i < 200; ++i)
        rules.push_back(makeBenchRule("monthly", i, QDate(2025, 6, 1).addDays(i % 200)));
    const QDateTime now = benchNow();
    const QDateTime from = now.addSecs(-kWindowBefore);
    const QDateTime to = now.addSecs(kWindowAfter);

    // Summed over every iteration, so the rate counter divides by the run's total time and the
    // per-iteration figure divides by the iteration count.
    qint64 occurrences = 0;
    for (auto _ : state) {
        for (const RecurrenceRule& rule : rules) {
            const QList<QDateTime> times = rule.getRepeatDts(from, to);
            occurrences += times.size();
            benchmark::DoNotOptimize(times.constData());
        }
    }
    state.counters["occurrences/s"] = benchmark::Counter(double(occurrences), benchmark::Counter::kIsRate);
    state.counters["occurrences/iter"] = double(occurrences) / double(state.iterations());
}
BENCHMARK(BM_ExpandRules)->Unit(benchmark::kMillisecond);

// (b) One to-do list's display window: assembly of its entries, then the collapse, the sort and the day
// grouping the list view runs on every redraw.
void BM_AssembleTodoList(benchmark::State& state)
{
    // The data set is built once; the window is recomputed inside the loop, so its cost counts as
    // part of each redraw.
    const AssemblyDataset data = makeAssemblyDataset(benchNow());
    qint64 entries = 0;
    for (auto _ : state) {
        const DisplayWindow window = displayWindow();
        std::vector<Occurrence> collapsed =
            collapsedOccurrencesForList(window.from, data.listId, data.series, data.tasks, window.to);
        // The size is read before the move into the sort, because the vector must not be relied on
        // afterwards.
        entries += qint64(collapsed.size());
        std::vector<TodoLayoutEntry> layout =
            groupTodosByStartDate(sortOccurrencesForListType(QStringLiteral("todo"), std::move(collapsed)));
        benchmark::DoNotOptimize(layout.data());
    }
    state.counters["entries/s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsRate);
    state.counters["entries/iter"] = double(entries) / double(state.iterations());
}
BENCHMARK(BM_AssembleTodoList)->Unit(benchmark::kMillisecond);

// (b) The sort and the grouping alone, over the collapsed entries of the same list.
void BM_SortAndGroupTodoList(benchmark::State& state)
{
    // Collapse runs once, before timing, so only the sort and the day grouping are measured.
    const AssemblyDataset data = makeAssemblyDataset(benchNow());
    const DisplayWindow window = displayWindow();
    const std::vector<Occurrence> collapsed =
        collapsedOccurrencesForList(window.from, data.listId, data.series, data.tasks, window.to);
    qint64 entries = 0;
    for (auto _ : state) {
        std::vector<TodoLayoutEntry> layout =
            groupTodosByStartDate(sortOccurrencesForListType(QStringLiteral("todo"), collapsed));
        entries += qint64(collapsed.size());
        benchmark::DoNotOptimize(layout.data());
    }
    state.counters["entries/s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsRate);
    state.counters["entries/iter"] = double(entries) / double(state.iterations());
}
BENCHMARK(BM_SortAndGroupTodoList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The zone and the clock are fixed before any benchmark runs, so code asking the Clock for now
    // always gets benchNow's instant.
    TimeZoneUtils::setAppZone(QTimeZone("America/New_York"));
    const QDateTime now = benchNow();
    Clock::setNowFunction([now] { return now; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
