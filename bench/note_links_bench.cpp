// Finding the links of a note whose link is followed by a long run of closing parentheses (pasted or
// hostile text; the search runs on every keystroke and preview), against the bare match of the link
// pattern over the same text. The ratio of the two stays the same from 12,500 to 100,000 parentheses
// when the search is linear in the link's length.

#include "domain/note_links.h"

#include <QRegularExpression>

#include <benchmark/benchmark.h>

namespace {

QString noteWithClosers(int closers)
{
    return QStringLiteral("see https://example.org/page ") + QStringLiteral("https://example.org/x")
           + QString(closers, QLatin1Char(')')) + QStringLiteral(" end");
}

void BM_FindLinks(benchmark::State& state)
{
    const QString note = noteWithClosers(int(state.range(0)));
    for (auto _ : state) {
        const QList<LinkRange> links = findLinks(note);
        benchmark::DoNotOptimize(links.constData());
    }
    state.SetItemsProcessed(state.iterations() * note.size());
}
BENCHMARK(BM_FindLinks)->Arg(12500)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_BareLinkPatternMatch(benchmark::State& state)
{
    const QString note = noteWithClosers(int(state.range(0)));
    const QRegularExpression pattern(QStringLiteral("(?:https?://|www\\.)\\S+"),
                                     QRegularExpression::CaseInsensitiveOption
                                         | QRegularExpression::UseUnicodePropertiesOption);
    for (auto _ : state) {
        qsizetype ends = 0;
        QRegularExpressionMatchIterator it = pattern.globalMatch(note);
        while (it.hasNext())
            ends += it.next().capturedEnd();
        benchmark::DoNotOptimize(ends);
    }
    state.SetItemsProcessed(state.iterations() * note.size());
}
BENCHMARK(BM_BareLinkPatternMatch)->Arg(12500)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
