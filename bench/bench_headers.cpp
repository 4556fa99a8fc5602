// Parsing one header block of many distinct header names. Each key is found in constant time, so
// the time of a block grows with its lines, not with the square of its distinct names: compare
// the per-line rates (items_per_second) of 10,000, 40,000 and 100,000 lines. At 100,000 lines
// the working set outgrows the caches and the allocator's lists, which costs some rate per line.
// LookUpOrderMailKeys: the two keys an import asks of each order mail ("TO:", "SUBJECT:") read
// singly from a typical header block, the Content-Type's code page given as a mail's parse gives it.
//
//   bench_headers        runs the benchmarks

#include "quillane/mail/HeaderFields.h"

#include <benchmark/benchmark.h>

#include <QVarLengthArray>

#include <iterator>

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

// The header block of an order mail: a folded Received field, a sender and a subject of encoded
// words, the subject folded.
const StringUtility::TRawByteStringDynArray &OrderMailHeader()
{
    static const StringUtility::TRawByteStringDynArray lines{
        "X-Sequence: 1",
        "Return-Path: <order@shop.example>",
        "Received: from mail.shop.example (localhost [127.0.0.1])",
        "\tby mx.example.jp with ESMTP id 4F2A1B3C;",
        "\tMon, 15 Jan 2024 10:23:50 +0900",
        "Date: Mon, 15 Jan 2024 10:23:50 +0900",
        "From: =?ISO-2022-JP?B?GyRCM1pFNztUPmxFORsoQg==?= <order@shop.example>",
        "To: yamada@example.jp",
        "Subject: =?ISO-2022-JP?B?GyRCIVozWkU3O1Q+bCFbQ21KOEZiTUYbKEI=?=",
        " =?ISO-2022-JP?B?GyRCJDQzTkcnIUo8K0YwR1s/LiVhITwlayFLGyhC?=",
        "Message-ID: <20240115102350.123@order.shop.example>",
        "MIME-Version: 1.0",
        "Content-Type: text/plain; charset=\"ISO-2022-JP\"",
        "Content-Transfer-Encoding: 7bit",
    };
    return lines;
}

void LookUpOrderMailKeys(benchmark::State &state)
{
    const StringUtility::TRawByteStringDynArray &lines = OrderMailHeader();
    const QVarLengthArray<QByteArrayView, 16> views(lines.cbegin(), lines.cend());
    TContentHeaders content;
    ParseContentHeaders(views.constData(), views.size(), content);
    const QString keys[] = {QStringLiteral("TO:"), kHeaderSubject};
    for (auto _ : state) {
        for (const QString &key : keys) {
            QStringList values;
            ParseHeaderKey(views.constData(), views.size(), key, values, content.CodePage);
            benchmark::DoNotOptimize(values);
        }
    }
    state.SetItemsProcessed(state.iterations() * qsizetype(std::size(keys)));
}

} // namespace

BENCHMARK(LookUpOrderMailKeys);
BENCHMARK(ParseDistinctHeaderNames)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
