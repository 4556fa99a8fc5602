// Parsing one header block of many distinct header names. Each key is found in constant time, so
// the time of a block grows with its lines, not with the square of its distinct names: compare
// the per-line rates (items_per_second) of 10,000, 40,000 and 100,000 lines. At 100,000 lines
// the working set outgrows the caches and the allocator's lists, which costs some rate per line.
//
//   bench_headers        runs the benchmarks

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
