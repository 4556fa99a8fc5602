// Reading three 50 MB CSVs (UTF-8, quoted cells with commas, doubled quotes and line breaks),
// "repeated" orders of few distinct cells, "unique" orders of mostly unique ones and "distinct"
// rows of codes and numbers each met once: the whole load,
// the reader alone on decoded text, the bare file read, read + decode, and (where installed)
// libcsv reading the same file into rows of QString cells.
//
//   bench_csv                      writes the files into a temporary folder, runs the benchmarks
//   bench_csv --make-files=DIR     only writes repeated.csv, unique.csv and distinct.csv into DIR
//   CSV_BENCH_DIR=DIR bench_csv    runs the benchmarks on the files in DIR
//
// A load is timed as the first of its process ("first"), after a freed load by either side
// ("after_reader", "after_libcsv"), as the second, third and fifth load of a process whose
// earlier tables were freed ("load2", "load3", "load5"), and as the mean of five passes that
// each load and free a table, after a first such pass ("passes"). Each of these is meaningful
// only as the one benchmark of its process (run_csv_bench.sh runs each case so).

#include "shared/Csv.h"
#include "shared/TextConversion.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#if defined(RONDEL_HAVE_LIBCSV)
#include <csv.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr qsizetype kFileSize = 50 * 1000 * 1000;

QByteArray Quote(const QByteArray &cell)
{
    QByteArray quoted = cell;
    quoted.replace("\"", "\"\"");
    return "\"" + quoted + "\"";
}

// Few distinct cells: names, products and amounts repeat down their columns, and quoted cells
// hold commas, doubled quotes and line breaks.
QByteArray RepeatedCells()
{
    std::mt19937 random(20240101);
    QByteArray text = QStringLiteral("受注番号,日時,注文者,住所,電話番号,商品名,個数,金額,備考\r\n").toUtf8();
    const QByteArray names[] = {QStringLiteral("山田 太郎").toUtf8(), QStringLiteral("髙橋 花子").toUtf8(),
                                QStringLiteral("佐藤 \"サトウ\" 一郎").toUtf8()};
    const QByteArray products[] = {
        QStringLiteral("特選ギフトセット【送料無料】①～③ 内祝い").toUtf8(),
        QStringLiteral("北海道産 いくら醤油漬け 500g, お徳用").toUtf8(),
        QStringLiteral("Organic \"Green\" Tea 100g").toUtf8()};
    for (int row = 0; text.size() < kFileSize; ++row) {
        text += "123456-20240101-" + QByteArray::number(1000000 + row) + ",2024-01-01 12:34:56,";
        text += Quote(names[random() % 3]) + ",";
        text += Quote(QStringLiteral("〒100-0001 東京都千代田区千代田1-%1\r\nビル3F").arg(row % 97).toUtf8()) + ",";
        text += "03-1234-5678," + Quote(products[random() % 3]) + "," + QByteArray::number(1 + row % 5) + ",";
        text += "\"3,980\"," + (row % 4 == 0 ? Quote(QStringLiteral("のし（紅白）、お届け日時指定なし").toUtf8()) : QByteArray());
        text += "\r\n";
    }
    return text;
}

// An order export as a shop makes it: 18 cells a row, most of them (order numbers, dates, post
// codes, addresses, phones, mail addresses, totals) met once; products, prices and counts repeat.
// About 62 % of the cells are neither empty, one ASCII character nor one of the last few of
// their column.
QByteArray UniqueCells()
{
    std::mt19937 random(20240202);
    const auto pick = [&random](const auto &list) { return list[random() % std::size(list)]; };
    const auto digits = [&random](int count) {
        QByteArray number;
        for (int i = 0; i < count; ++i)
            number += char('0' + random() % 10);
        return number;
    };
    const char16_t *const families[] = {u"山田", u"髙橋", u"佐藤", u"鈴木", u"田中", u"伊藤", u"渡辺", u"中村",
                                        u"小林", u"加藤", u"吉田", u"山本", u"斎藤", u"松本", u"井上", u"木村"};
    const char16_t *const givens[] = {u"太郎", u"花子", u"一郎", u"美咲", u"健太", u"由美", u"翔太", u"愛",
                                      u"大輔", u"陽子", u"直樹", u"恵", u"拓也", u"真由美", u"隆", u"彩"};
    const char16_t *const places[] = {u"東京都千代田区千代田", u"大阪府大阪市北区梅田", u"北海道札幌市中央区北一条西",
                                      u"福岡県福岡市博多区博多駅前", u"愛知県名古屋市中村区名駅", u"宮城県仙台市青葉区本町"};
    const char *const domains[] = {"example.co.jp", "example.ne.jp", "mail.example.com", "example.jp"};
    struct Product
    {
        const char *number;
        const char16_t *name;
        int price;
    };
    const Product products[] = {{"gift-001", u"特選ギフトセット【送料無料】①～③ 内祝い", 3980},
                                {"ikura-500", u"北海道産 いくら醤油漬け 500g, お徳用", 5400},
                                {"tea-100", u"Organic \"Green\" Tea 100g", 1200},
                                {"rice-5kg", u"新潟県産 コシヒカリ 5kg", 2980},
                                {"towel-3", u"今治タオル フェイスタオル 3枚組", 2200}};
    const auto name = [&] { return QString::fromUtf16(pick(families)) + u'\u3000' + QString::fromUtf16(pick(givens)); };
    const auto postCode = [&] { return digits(3) + "-" + digits(4); };
    const auto address = [&] {
        return Quote((QString::fromUtf16(pick(places)) + QStringLiteral("%1-%2-%3").arg(1 + random() % 9).arg(1 + random() % 30).arg(1 + random() % 20))
                         .toUtf8());
    };
    const auto phone = [&] { return "0" + digits(2) + "-" + digits(4) + "-" + digits(4); };
    const auto date = [](qint64 seconds) {
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    };
    QByteArray text = QStringLiteral("受注番号,注文日時,入金日時,注文者氏名,注文者郵便番号,注文者住所,注文者電話番号,"
                                     "注文者メールアドレス,送付先氏名,送付先郵便番号,送付先住所,送付先電話番号,"
                                     "商品番号,商品名,単価,個数,合計金額,備考\r\n")
                          .toUtf8();
    qint64 ordered = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    for (int row = 0; text.size() < kFileSize; ++row) {
        ordered += 1 + random() % 300;
        const Product &product = pick(products);
        const int count = 1 + int(random() % 5);
        text += "123456-" + date(ordered).left(10).replace("-", "") + "-" + QByteArray::number(1000000 + row) + ",";
        // Unpaid orders have no payment date; orders sent to the orderer have no recipient.
        text += date(ordered) + "," + (row % 4 == 0 ? QByteArray() : date(ordered + 600 + random() % 86400)) + ",";
        text += Quote(name().toUtf8()) + "," + postCode() + "," + address() + "," + phone() + ",";
        text += "user" + digits(6) + "@" + pick(domains) + ",";
        if (row % 2 == 0)
            text += Quote(name().toUtf8()) + "," + postCode() + "," + address() + "," + phone() + ",";
        else
            text += ",,,,";
        text += QByteArray(product.number) + "," + Quote(QString::fromUtf16(product.name).toUtf8()) + ",";
        text += QByteArray::number(product.price) + "," + QByteArray::number(count) + ",";
        text += QByteArray::number(product.price * count + (random() % 3) * 110) + ",";
        text += (row % 8 == 0 ? Quote(QStringLiteral("のし（紅白）、お届け日時指定なし").toUtf8()) : QByteArray()) + "\r\n";
    }
    return text;
}

// A stock list of codes, counts and prices, 12 cells a row, every cell met once: many small
// blocks of the same few sizes, none of them shared.
QByteArray DistinctCells()
{
    std::mt19937 random(20240303);
    const auto digits = [&random](int count) {
        QByteArray number;
        for (int i = 0; i < count; ++i)
            number += char('0' + random() % 10);
        return number;
    };
    QByteArray text = QStringLiteral("管理番号,JAN,在庫1,在庫2,在庫3,在庫4,単価1,単価2,単価3,単価4,棚番,備考\r\n").toUtf8();
    for (int row = 0; text.size() < kFileSize; ++row) {
        const QByteArray number = QByteArray::number(row);
        text += "S" + number + ",49" + digits(11) + ",";
        for (int col = 0; col < 8; ++col)
            text += number + "-" + digits(6) + ",";
        text += "A" + digits(3) + "-" + number + "," + Quote(QStringLiteral("入荷%1、検品済").arg(row).toUtf8()) + "\r\n";
    }
    return text;
}

bool MakeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
}

struct TInput
{
    const char *name;
    QByteArray (*make)();
};
// The file of each input is <name>.csv in the bench folder.
const TInput kInputs[] = {{"repeated", RepeatedCells}, {"unique", UniqueCells}, {"distinct", DistinctCells}};

QString InputPath(const QString &folder, const TInput &input)
{
    return QDir(folder).filePath(QString::fromLatin1(input.name) + QStringLiteral(".csv"));
}

bool MakeFiles(const QString &folder)
{
    for (const TInput &input : kInputs) {
        if (!MakeFile(InputPath(folder, input), input.make()))
            return false;
    }
    return true;
}

long MinorFaults()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void SetBytes(benchmark::State &state, const QString &path)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(path).size());
}

bool LoadWithReader(const QString &path, CSV::TStringDynArrayArray &table)
{
    CSV::TCsv csv;
    if (!csv.LoadFromFile(path))
        return false;
    table = csv.GetCells();
    return true;
}

#if defined(RONDEL_HAVE_LIBCSV)
// libcsv on the file's bytes, each field decoded from UTF-8 into a QString cell of a row.
bool LoadWithLibcsv(const QString &path, CSV::TStringDynArrayArray &table)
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
        Table &built = *static_cast<Table *>(data);
        built.rows.append(std::move(built.row));
        built.row = QStringList();
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    csv_parser parser;
    if (csv_init(&parser, 0) != 0)
        return false;
    Table built;
    const bool parsed =
        csv_parse(&parser, bytes.constData(), size_t(bytes.size()), field, rowEnd, &built) == size_t(bytes.size());
    csv_fini(&parser, field, rowEnd, &built);
    csv_free(&parser);
    table = std::move(built.rows);
    return parsed;
}
#endif

using TLoad = bool (*)(const QString &, CSV::TStringDynArrayArray &);

// A load made and freed untimed; false, with the run skipped for Failure, when it failed.
bool UntimedLoad(benchmark::State &state, TLoad load, const QString &path, const char *Failure)
{
    CSV::TStringDynArrayArray table;
    if (!load(path, table)) {
        state.SkipWithError(Failure);
        return false;
    }
    return true;
}

// One load timed from a paused state, its minor page faults added to faults; false, with the run
// skipped, when it failed.
bool TimedLoad(benchmark::State &state, TLoad load, const QString &path, CSV::TStringDynArrayArray &table,
               long &faults)
{
    const long before = MinorFaults();
    state.ResumeTiming();
    if (!load(path, table)) {
        state.SkipWithError("load failed");
        return false;
    }
    faults += MinorFaults() - before;
    benchmark::DoNotOptimize(table.size());
    return true;
}

// The minor page faults per iteration as the counter minflt, and the bytes of the file.
void Report(benchmark::State &state, long faults, const QString &path)
{
    state.counters["minflt"] = double(faults) / double(std::max<int64_t>(1, state.iterations()));
    SetBytes(state, path);
}

// One side's load timed, with the minor page faults it takes as the counter minflt. Before each
// timed load the previous table is freed and, when warmUp is given, a load by warmUp is made and
// freed, untimed: the timed load then runs on the heap that load left.
void BM_Load(benchmark::State &state, TLoad load, TLoad warmUp, const QString &path)
{
    CSV::TStringDynArrayArray table;
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        table = {};
        if (warmUp != nullptr && !UntimedLoad(state, warmUp, path, "warm-up load failed"))
            return;
        if (!TimedLoad(state, load, path, table, faults))
            return;
    }
    Report(state, faults, path);
}

// The nth load of a process by one side, the loads before it untimed and each table freed before
// the next load is made: the timed load runs on the heap the earlier ones left.
void BM_NthLoad(benchmark::State &state, TLoad load, int nth, const QString &path)
{
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 1; i < nth; ++i) {
            if (!UntimedLoad(state, load, path, "earlier load failed"))
                return;
        }
        CSV::TStringDynArrayArray table;
        if (!TimedLoad(state, load, path, table, faults))
            return;
        state.PauseTiming();
        table = {};
        state.ResumeTiming();
    }
    Report(state, faults, path);
}

// Passes that each load a table and free it, the free timed with the load, after a first pass
// untimed; the time and minor page faults are those of one pass.
void BM_Passes(benchmark::State &state, TLoad load, const QString &path)
{
    if (!UntimedLoad(state, load, path, "first load failed"))
        return;
    const long before = MinorFaults();
    for (auto _ : state) {
        CSV::TStringDynArrayArray table;
        if (!load(path, table)) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(table.size());
    }
    Report(state, MinorFaults() - before, path);
}

void BM_ReadData(benchmark::State &state, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("unreadable");
        return;
    }
    const QString text = StringUtility::TUtility::ToUnicode(file.readAll(), 65001);
    for (auto _ : state) {
        CSV::TStringDynArrayArray rows = CSV::TCsv::ReadData(text, 0);
        benchmark::DoNotOptimize(rows.size());
    }
    SetBytes(state, path);
}

void BM_ReadFile(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("unreadable");
            return;
        }
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
    }
    SetBytes(state, path);
}

void BM_ReadAndDecode(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("unreadable");
            return;
        }
        const QString text = StringUtility::TUtility::ToUnicode(file.readAll(), 65001);
        benchmark::DoNotOptimize(text.constData());
    }
    SetBytes(state, path);
}

void RegisterBenchmarks(const QString &folder)
{
    struct TSide
    {
        const char *name;
        TLoad load;
    };
    std::vector<TSide> sides = {{"BM_LoadFromFile", LoadWithReader}};
#if defined(RONDEL_HAVE_LIBCSV)
    sides.push_back({"BM_Libcsv", LoadWithLibcsv});
#endif
    for (const TInput &input : kInputs) {
        const QString path = InputPath(folder, input);
        const std::string suffix = std::string("/") + input.name;
        for (const TSide &side : sides) {
            // first: the one load of a fresh process, when it runs alone in it.
            benchmark::RegisterBenchmark((side.name + suffix + "/first").c_str(), BM_Load, side.load, nullptr, path)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
            // load2, load3, load5: the second, third and fifth load of a process by the side alone.
            for (const int nth : {2, 3, 5}) {
                benchmark::RegisterBenchmark((side.name + suffix + "/load" + std::to_string(nth)).c_str(), BM_NthLoad,
                                             side.load, nth, path)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
            }
            benchmark::RegisterBenchmark((side.name + suffix + "/passes").c_str(), BM_Passes, side.load, path)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
            for (const TSide &before : sides) {
                benchmark::RegisterBenchmark((side.name + suffix + "/after_" + (before.load == LoadWithReader ? "reader" : "libcsv")).c_str(),
                                             BM_Load, side.load, before.load, path)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(3);
            }
        }
        benchmark::RegisterBenchmark(("BM_ReadData" + suffix).c_str(), BM_ReadData, path)->Unit(benchmark::kMillisecond)->MinTime(2.0);
        benchmark::RegisterBenchmark(("BM_ReadFile" + suffix).c_str(), BM_ReadFile, path)->Unit(benchmark::kMillisecond)->MinTime(2.0);
        benchmark::RegisterBenchmark(("BM_ReadAndDecode" + suffix).c_str(), BM_ReadAndDecode, path)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--make-files=", 13) == 0) {
            if (!MakeFiles(QString::fromLocal8Bit(argv[i] + 13))) {
                std::fprintf(stderr, "cannot write the CSV files into %s\n", argv[i] + 13);
                return 1;
            }
            return 0;
        }
    }
    std::unique_ptr<QTemporaryDir> temporary;
    QString folder = qEnvironmentVariable("CSV_BENCH_DIR");
    if (folder.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        folder = temporary->path();
        if (!temporary->isValid() || !MakeFiles(folder)) {
            std::fprintf(stderr, "cannot write the CSV files\n");
            return 1;
        }
    }
    RegisterBenchmarks(folder);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
