// Recurrence expansion and list assembly on the GUI thread's budget.

#include "util/clock.h"
#include "util/local_time.h"
#include "util/recurrence_rule.h"
#include "util/timezone_utils.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kWindowBefore = 7776000;
constexpr qint64 kWindowAfter = 31536000;

QDateTime benchNow()
{
    return localDateTime(QDate(2026, 3, 1), QTime(12, 0));
}

RecurrenceRule makeRule(const char* frequency, int i)
{
    RecurrenceRule rule;
    rule.frequency = QString::fromLatin1(frequency);
    rule.duration = QStringLiteral("forever");
    const QDate anchorDate = QDate(2025, 6, 1).addDays(i % 200);
    rule.anchorLocal = localDateTime(anchorDate, QTime(6 + i % 14, (i * 5) % 60));
    if (rule.frequency == QLatin1String("weekly"))
        rule.weekday = 1 + i % 7;
    if (rule.frequency == QLatin1String("monthly")) {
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

// (a) 1,000 daily, 500 weekly and 200 monthly rules, each over the 455-day display window.
void BM_ExpandRules(benchmark::State& state)
{
    std::vector<RecurrenceRule> rules;
    for (int i = 0; i < 1000; ++i)
        rules.push_back(makeRule("daily", i));
    for (int i = 0; i < 500; ++i)
        rules.push_back(makeRule("weekly", i));
    for (int i = 0; i < 200; ++i)
        rules.push_back(makeRule("monthly", i));
    const QDateTime now = benchNow();
    const QDateTime from = now.addSecs(-kWindowBefore);
    const QDateTime to = now.addSecs(kWindowAfter);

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

} // namespace

int main(int argc, char** argv)
{
    TimeZoneUtils::setAppZone(QTimeZone("America/New_York"));
    const QDateTime now = benchNow();
    Clock::setNowFunction([now] { return now; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
