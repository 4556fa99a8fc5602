// The import of 5,000 saved order mails into a project's order list with two CSV export
// definitions, beside parsing the same mails alone.
//
//   bench_import          makes a temporary folder of mails from tests/fixtures/orders-mail, runs
//                         the benchmarks, removes it
//
// BM_ParseMails is the parse-only figure (the mail benchmark's folder parse over these mails);
// BM_ParseOrders adds the order parser; BM_ImportWithoutExport is the import with no definitions,
// BM_Export the CSV exporter alone over the files; BM_Import is the whole import without deleting
// the files, BM_ImportAndDelete with deleting them (the folder is written again between
// iterations, untimed).

#include "quillane/mail/EMLParser.h"
#include "quillane/orders/ExportRakutenOrderMail.h"
#include "quillane/orders/OrderList.h"
#include "quillane/orders/OrderParser.h"
#include "quillane/orders/RakutenExportCsvList.h"
#include "quillane/orders/RakutenExportField.h"
#include "quillane/project/EmlLoad.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kMailCount = 5000;

QString FixtureFolder()
{
    return QStringLiteral(RONDEL_FIXTURES_DIR "/orders-mail");
}

struct TBench
{
    QTemporaryDir Temp;
    QList<QByteArray> Mails;
    QString Folder;
    QString CsvFolder;
};

TBench &Bench()
{
    static TBench bench;
    return bench;
}

// The marketplace order samples in turn, each with its own order number where the sample writes
// it as plain text, and a header line of its own.
bool MakeMails()
{
    const QDir fixtures(FixtureFolder());
    QList<QByteArray> samples;
    for (const QString &name : fixtures.entryList({QStringLiteral("rakuten_*.eml")}, QDir::Files, QDir::Name)) {
        if (name.contains(QStringLiteral("cancel")))
            continue;
        QFile file(fixtures.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            samples << file.readAll();
    }
    if (samples.isEmpty())
        return false;
    for (int i = 0; i < kMailCount; ++i) {
        QByteArray mail = samples.at(i % samples.size());
        mail.replace("20240115-0000123", "20240115-" + QByteArray::number(i).rightJustified(7, '0'));
        Bench().Mails << "X-Sequence: " + QByteArray::number(i) + "\r\n" + mail;
    }
    return true;
}

bool WriteFolder()
{
    const QDir dir(Bench().Folder);
    for (int i = 0; i < kMailCount; ++i) {
        QFile file(dir.filePath(QStringLiteral("%1.eml").arg(i, 5, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(Bench().Mails.at(i)) != Bench().Mails.at(i).size())
            return false;
    }
    return true;
}

std::unique_ptr<Project::TOrderTypeRakutenExportCsvListMap> Definitions()
{
    auto map = std::make_unique<Project::TOrderTypeRakutenExportCsvListMap>(true);
    auto list = std::make_shared<Project::TRakutenExportCsvList>();
    const QString layout = Mall::Rakuten::TRakutenExportField::GetDefault().ToSaveString();
    list->Add(std::make_unique<Mall::Rakuten::TRakutenExportCsv>(Bench().CsvFolder + "/orders.csv", layout));
    using Field = Mall::Rakuten::TRakutenExportField;
    const QString perItem = Field::New(Field::rtOrderItem, {Field::omNumber, Field::omDate}, {Field::ocName},
                                       {Field::oiCode, Field::oiQuantity}, {}, 1, 1, 0)
                                .ToSaveString();
    list->Add(std::make_unique<Mall::Rakuten::TRakutenExportCsv>(Bench().CsvFolder + "/items.csv", perItem));
    map->Add(Mall::Types::TOrderType::mtRakuten, list);
    return map;
}

void BM_ParseMails(benchmark::State &state)
{
    for (auto _ : state) {
        TEMLParser parser(Bench().Folder, TMailOptions());
        for (int32_t i = 0; i < parser.GetCount(); ++i) {
            const std::unique_ptr<TEMLMail> mail = parser.GetMail(i, QString());
            benchmark::DoNotOptimize(mail.get());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMailCount);
}

void BM_ParseOrders(benchmark::State &state)
{
    const auto orderParser = TOrderParser::Create(Mall::Types::TOrderType::mtRakuten);
    for (auto _ : state) {
        TEMLParser parser(Bench().Folder, TMailOptions());
        for (int32_t i = 0; i < parser.GetCount(); ++i) {
            const std::unique_ptr<TEMLMail> mail = parser.GetMail(i, QString());
            auto order = orderParser->Parse(mail.get());
            benchmark::DoNotOptimize(order.get());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMailCount);
}

// The CSV exporter alone over the same files with the same two definitions.
void BM_Export(benchmark::State &state)
{
    const auto definitions = Definitions();
    const QStringList files = TEMLParser(Bench().Folder, TMailOptions()).GetFileNames();
    for (auto _ : state) {
        Project::TExportRakutenOrderMail exporter;
        exporter.SetFileNames(files);
        exporter.ExportToCsv(definitions->GetItem(Mall::Types::TOrderType::mtRakuten));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMailCount);
}

void RunImport(benchmark::State &state, bool deleteFiles)
{
    const auto definitions = Definitions();
    const TEmlLoad::TFolders folders{{Mall::Types::TOrderType::mtRakuten, Bench().Folder}};
    for (auto _ : state) {
        TOrderList orders;
        TEmlLoad load(deleteFiles, true, &orders, &folders);
        load.SetExportCsvListMap(definitions.get());
        load.SetUnimportedFolders({});
        load.SetFailedMailsDir(Bench().Temp.filePath(QStringLiteral("failed")));
        load.Execute();
        if (!load.IsSucceeded()) {
            state.SkipWithError("import failed");
            return;
        }
        if (deleteFiles) {
            state.PauseTiming();
            if (!WriteFolder())
                state.SkipWithError("cannot write the mails");
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMailCount);
}

// The import without export definitions: the engine's own cost over parsing.
void BM_ImportWithoutExport(benchmark::State &state)
{
    const TEmlLoad::TFolders folders{{Mall::Types::TOrderType::mtRakuten, Bench().Folder}};
    for (auto _ : state) {
        TOrderList orders;
        TEmlLoad load(false, true, &orders, &folders);
        load.SetUnimportedFolders({});
        load.Execute();
        benchmark::DoNotOptimize(orders.Items.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMailCount);
}

void BM_Import(benchmark::State &state)
{
    RunImport(state, false);
}

void BM_ImportAndDelete(benchmark::State &state)
{
    RunImport(state, true);
}

} // namespace

BENCHMARK(BM_ParseMails)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseOrders)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ImportWithoutExport)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ImportAndDelete)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!Bench().Temp.isValid())
        return 1;
    Bench().Folder = Bench().Temp.filePath(QStringLiteral("mails"));
    Bench().CsvFolder = Bench().Temp.filePath(QStringLiteral("csv"));
    if (!QDir().mkpath(Bench().Folder) || !QDir().mkpath(Bench().CsvFolder) || !MakeMails() || !WriteFolder()) {
        std::fprintf(stderr, "cannot make the mail folder\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
