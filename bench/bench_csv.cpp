// Reading a 50 MB order CSV (UTF-8, quoted cells with commas, doubled quotes and line breaks):
// the whole load, the reader alone on decoded text, the bare file read, read + decode, and
// (where installed) libcsv reading the same file into rows of QString cells.
//
//   bench_csv                     writes a temporary file, runs the benchmarks, removes it
//   bench_csv --make-file=PATH    only writes the file (for run_csv_bench.sh)
//   CSV_BENCH_FILE=PATH bench_csv runs the benchmarks on that file

#include "shared/Csv.h"
#include "shared/TextConversion.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#if defined(RONDEL_HAVE_LIBCSV)
#include <csv.h>
#endif

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr qsizetype kFileSize = 50 * 1000 * 1000;

bool MakeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::mt19937 random(20240101);
    QByteArray text = QStringLiteral("受注番号,日時,注文者,住所,電話番号,商品名,個数,金額,備考\r\n").toUtf8();
    const QByteArray names[] = {QStringLiteral("山田 太郎").toUtf8(), QStringLiteral("髙橋 花子").toUtf8(),
                                QStringLiteral("佐藤 \"サトウ\" 一郎").toUtf8()};
    const QByteArray products[] = {
        QStringLiteral("特選ギフトセット【送料無料】①～③ 内祝い").toUtf8(),
        QStringLiteral("北海道産 いくら醤油漬け 500g, お徳用").toUtf8(),
        QStringLiteral("Organic \"Green\" Tea 100g").toUtf8()};
    const auto quote = [](const QByteArray &cell) {
        QByteArray quoted = cell;
        quoted.replace("\"", "\"\"");
        return "\"" + quoted + "\"";
    };
    for (int row = 0; text.size() < kFileSize; ++row) {
        text += "123456-20240101-" + QByteArray::number(1000000 + row) + ",2024-01-01 12:34:56,";
        text += quote(names[random() % 3]) + ",";
        text += quote(QStringLiteral("〒100-0001 東京都千代田区千代田1-%1\r\nビル3F").arg(row % 97).toUtf8()) + ",";
        text += "03-1234-5678," + quote(products[random() % 3]) + "," + QByteArray::number(1 + row % 5) + ",";
        text += "\"3,980\"," + (row % 4 == 0 ? quote(QStringLiteral("のし（紅白）、お届け日時指定なし").toUtf8()) : QByteArray());
        text += "\r\n";
    }
    return file.write(text) == text.size();
}

QString &BenchFile()
{
    static QString path;
    return path;
}

void SetBytes(benchmark::State &state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(BenchFile()).size());
}

void BM_LoadFromFile(benchmark::State &state)
{
    for (auto _ : state) {
        CSV::TCsv csv;
        if (!csv.LoadFromFile(BenchFile())) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(csv.GetRowSize());
    }
    SetBytes(state);
}

void BM_ReadData(benchmark::State &state)
{
    QFile file(BenchFile());
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("unreadable");
        return;
    }
    const QString text = StringUtility::TUtility::ToUnicode(file.readAll(), 65001);
    for (auto _ : state) {
        CSV::TStringDynArrayArray rows = CSV::TCsv::ReadData(text, 0);
        benchmark::DoNotOptimize(rows.size());
    }
    SetBytes(state);
}

void BM_ReadFile(benchmark::State &state)
{
    for (auto _ : state) {
        QFile file(BenchFile());
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("unreadable");
            return;
        }
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
    }
    SetBytes(state);
}

void BM_ReadAndDecode(benchmark::State &state)
{
    for (auto _ : state) {
        QFile file(BenchFile());
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("unreadable");
            return;
        }
        const QString text = StringUtility::TUtility::ToUnicode(file.readAll(), 65001);
        benchmark::DoNotOptimize(text.constData());
    }
    SetBytes(state);
}

#if defined(RONDEL_HAVE_LIBCSV)
// libcsv on the file's bytes, each field decoded from UTF-8 into a QString cell of a row.
void BM_Libcsv(benchmark::State &state)
{
    struct Table
    {
        CSV::TStringDynArrayArray rows;
        QStringList row;
    };
    const auto field = [](void *bytes, size_t size, void *data) {
        static_cast<Table *>(data)->row.append(QString::fromUtf8(static_cast<const char *>(bytes), qsizetype(size)));
    };
    const auto rowEnd = [](int, void *data) {
        Table &table = *static_cast<Table *>(data);
        table.rows.append(std::move(table.row));
        table.row = QStringList();
    };
    for (auto _ : state) {
        QFile file(BenchFile());
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("unreadable");
            return;
        }
        const QByteArray bytes = file.readAll();
        csv_parser parser;
        if (csv_init(&parser, 0) != 0) {
            state.SkipWithError("csv_init");
            return;
        }
        Table table;
        if (csv_parse(&parser, bytes.constData(), size_t(bytes.size()), field, rowEnd, &table) != size_t(bytes.size()))
            state.SkipWithError("csv_parse");
        csv_fini(&parser, field, rowEnd, &table);
        csv_free(&parser);
        benchmark::DoNotOptimize(table.rows.size());
    }
    SetBytes(state);
}
BENCHMARK(BM_Libcsv)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

} // namespace

BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadData)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadAndDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--make-file=", 12) == 0) {
            if (!MakeFile(QString::fromLocal8Bit(argv[i] + 12))) {
                std::fprintf(stderr, "cannot write %s\n", argv[i] + 12);
                return 1;
            }
            return 0;
        }
    }
    std::unique_ptr<QTemporaryDir> temporary;
    BenchFile() = qEnvironmentVariable("CSV_BENCH_FILE");
    if (BenchFile().isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        BenchFile() = temporary->filePath(QStringLiteral("orders.csv"));
        if (!temporary->isValid() || !MakeFile(BenchFile())) {
            std::fprintf(stderr, "cannot write the CSV file\n");
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
