// Parsing one header block of many distinct header names. The time per line stays the same from
// 10,000 to 100,000 lines: the time of a block grows in proportion to its lines.
//
//   bench_headers        runs the benchmarks; compare the per-line times (items_per_second)

#include "quillane/mail/HeaderFields.h"

#include <benchmark/benchmark.h>

namespace {

StringUtility::TRawByteStringDynArray DistinctNames(qsizetype count)
{
    StringUtility::TRawByteStringDynArray lines;
    lines.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        lines << "X-Header-" + QByteArray::number(i) + ": value " + QByteArray::number(i);
    return lines;
}

void ParseDistinctHeaderNames(benchmark::State &state)
{
    const StringUtility::TRawByteStringDynArray lines = DistinctNames(state.range(0));
    for (auto _ : state) {
        const THeaderMap map = ParseHeaderLines(lines);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(ParseDistinctHeaderNames)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
