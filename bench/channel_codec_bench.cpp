// Decoding a channel map of many keys, as the host's settings answer is decoded at every start, against
// a bare reader that takes the same bytes apart into a vector of pairs without any map. The ratio of the
// two stays the same from 20,000 to 160,000 keys when decoding is linear in the key count.

#include "engine/codec.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

QByteArray encodedMap(int keys)
{
    engine::ValueMap map;
    for (int i = 0; i < keys; ++i)
        map.insert(QStringLiteral("setting.%1").arg(i), engine::Value(std::int64_t(i)));
    return engine::encode(engine::Value(std::move(map)));
}

// Reads a map of integers in the codec's byte layout; checks nothing the benchmark does not need.
class BareReader {
public:
    explicit BareReader(const QByteArray& bytes)
        : m_data(reinterpret_cast<const quint8*>(bytes.constData()))
    {
    }

    std::vector<std::pair<QString, engine::Value>> readMap()
    {
        ++m_pos; // the map tag
        const std::size_t n = readVarint();
        std::vector<std::pair<QString, engine::Value>> entries;
        entries.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t length = readVarint();
            QString key = QString::fromUtf8(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(length));
            m_pos += length + 1; // the key, then the integer tag
            quint64 bits = 0;
            for (int b = 0; b < 8; ++b)
                bits |= quint64(m_data[m_pos + b]) << (8 * b);
            m_pos += 8;
            entries.emplace_back(std::move(key), engine::Value(std::int64_t(bits)));
        }
        return entries;
    }

private:
    std::size_t readVarint()
    {
        std::size_t n = 0;
        for (int shift = 0;; shift += 7) {
            const quint8 byte = m_data[m_pos++];
            n |= std::size_t(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return n;
        }
    }

    const quint8* m_data;
    std::size_t m_pos = 0;
};

void BM_DecodeMap(benchmark::State& state)
{
    const QByteArray bytes = encodedMap(int(state.range(0)));
    for (auto _ : state) {
        engine::Value value = engine::decode(bytes);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeMap)->Arg(20000)->Arg(160000)->Unit(benchmark::kMillisecond);

void BM_BareDecodeIntoVector(benchmark::State& state)
{
    const QByteArray bytes = encodedMap(int(state.range(0)));
    for (auto _ : state) {
        auto entries = BareReader(bytes).readMap();
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareDecodeIntoVector)->Arg(20000)->Arg(160000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
