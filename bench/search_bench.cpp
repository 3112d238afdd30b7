// Search and the exports of completed items, each against the bare string work it cannot avoid: the
// search of the five-list assembly data set against a case-insensitive contains over the same titles and
// notes; each export of 10,000 completed items against concatenating their texts unescaped.

#include "bench/search_dataset.h"
#include "domain/completed_exports.h"
#include "domain/ics_export.h"
#include "domain/local_time.h"
#include "domain/occurrence.h"
#include "domain/search.h"
#include "domain/timezone_utils.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Three letters: "ite" is in every stored item's title, "wor" in a third of their notes.
const QString kQueries[] = {QStringLiteral("wor"), QStringLiteral("ite")};

// Everything search is given, as the search page reads it: the whole store over the display window.
struct SearchFixture {
    SearchDataset data = makeSearchDataset(nowLocal());
    std::vector<Occurrence> entries;

    SearchFixture()
    {
        const DisplayWindow window = displayWindow();
        entries = allOccurrences(window.from, data.series, data.tasks, window.to);
    }
    static SearchFixture& get()
    {
        static SearchFixture fixture;
        return fixture;
    }
};

void BM_SearchItems(benchmark::State& state)
{
    SearchFixture& f = SearchFixture::get();
    const QString& query = kQueries[state.range(0)];
    std::size_t matches = 0;
    for (auto _ : state) {
        const std::vector<SearchResultGroup> groups = searchItems(f.data.lists, f.entries, query);
        matches = 0;
        for (const SearchResultGroup& group : groups)
            matches += group.items.size();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["entries"] = double(f.entries.size());
    state.counters["matches"] = double(matches);
}
BENCHMARK(BM_SearchItems)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The yardstick: which entries hold the query in their title or note, ignoring case, and nothing else.
void BM_BareContains(benchmark::State& state)
{
    SearchFixture& f = SearchFixture::get();
    const QString& query = kQueries[state.range(0)];
    for (auto _ : state) {
        std::vector<const Occurrence*> hits;
        for (const Occurrence& entry : f.entries) {
            if (entry.title().contains(query, Qt::CaseInsensitive) || entry.note().contains(query, Qt::CaseInsensitive))
                hits.push_back(&entry);
        }
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_BareContains)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 10,000 completed items over the five lists, completed ten minutes apart (some 70 days).
struct ExportFixture {
    SearchDataset data;
    QSet<QString> listIds;

    ExportFixture()
        : data(makeSearchDataset(nowLocal(), 10000))
    {
        const QDateTime now = nowLocal().toUTC();
        for (std::size_t i = 0; i < data.tasks.size(); ++i)
            data.tasks[i].dateTimeCompleted = now.addSecs(-qint64(i) * 600);
        for (const TaskList& list : data.lists)
            listIds.insert(list.id);
    }
    static ExportFixture& get()
    {
        static ExportFixture fixture;
        return fixture;
    }
};

void BM_ExportText(benchmark::State& state)
{
    ExportFixture& f = ExportFixture::get();
    for (auto _ : state) {
        const QString text = completedAsText(f.data.lists, f.data.tasks);
        benchmark::DoNotOptimize(text.constData());
    }
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond);

void BM_ExportRtf(benchmark::State& state)
{
    ExportFixture& f = ExportFixture::get();
    for (auto _ : state) {
        const QString text = completedAsRtf(f.data.lists, f.data.tasks);
        benchmark::DoNotOptimize(text.constData());
    }
}
BENCHMARK(BM_ExportRtf)->Unit(benchmark::kMillisecond);

void BM_ExportIcs(benchmark::State& state)
{
    ExportFixture& f = ExportFixture::get();
    for (auto _ : state) {
        const QString text = completedAsIcs(f.data.tasks, f.listIds);
        benchmark::DoNotOptimize(text.constData());
    }
}
BENCHMARK(BM_ExportIcs)->Unit(benchmark::kMillisecond);

// The yardstick: every item's title and note, one line each, as they are.
void BM_BareConcatenation(benchmark::State& state)
{
    ExportFixture& f = ExportFixture::get();
    for (auto _ : state) {
        QString text;
        for (const Task& task : f.data.tasks) {
            text += task.title;
            text += QLatin1Char('\n');
            text += task.note;
            text += QLatin1Char('\n');
        }
        benchmark::DoNotOptimize(text.constData());
    }
}
BENCHMARK(BM_BareConcatenation)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TimeZoneUtils::setAppZone(QTimeZone(QByteArray("America/New_York")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
