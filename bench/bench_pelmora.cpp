// Pelmora's jobs: scraping a result page, reading a feed into a page, and a whole keyword run of
// ten pages from the local HTTP fixture server into a fresh database.

#include "pelmora/KeywordSearch.h"
#include "pelmora/MarketplaceUrls.h"
#include "pelmora/SearchRun.h"
#include "pelmora/ShopPlaza.h"
#include "pelmora/UnitDM.h"
#include "tests/servers/http/HttpFixtureServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <memory>

namespace {

// One item block as the result pages lay it out, with the markup around the scraped parts.
QString ResultBlock(int position, int page)
{
    // Twenty-two marked-up filler items. Each block inserts them twice, so the scraper has to skip
    // real-looking markup between the parts it extracts.
    QString filler;
    for (int i = 0; i < 22; ++i)
        filler += QStringLiteral("<div class=\"dui-item content\"><span class=\"label\" data-n=\"%1\">ポイント%1倍</span>"
                                 "<a href=\"http://item.example/x/%1\">詳細</a></div>\n")
                      .arg(i);
    // The chained arg calls fill %1 with the position, %2 with the page and %3 with the filler,
    // and %1 recurs throughout. Position 5, for example, gives a review count of "1,25件" and a
    // price of "3,985". The filler holds no placeholders by the time it is inserted.
    return QStringLiteral(
               "<div class=\"searchAccuracyMeasurement\" itemPosition=\"%1\"  pageNumber=\"%2\">\n%3"
               "<div class=\"rsrSResultPhoto\">\n<a href=\"http://item.example/shop/%1/\">\n"
               "<img alt=\"【送料無料】商品 %1 番\" border=\"0\" src=\"http://img.example/%1.jpg\"></a></div>\n%3"
               "<p class=\"copyTxt\">今だけのお買い得 %1</p>\n"
               "<span class=\"txtIconShopName\"><a href=\"http://www.example/shop%1/\">ショップ%1</a></span>\n"
               "<span class=\"txtIconReviewNum\">(<a href=\"http://review.example/%1\">1,2%1件</a>)</span>\n"
               "<p class=\"price\"><a href=\"http://item.example/shop/%1/\">3,98%1<span>&nbsp;円</span></a>"
               "<span class='priceAssistText'>送料込</span>&nbsp;</p>\n"
               "<!-- あす楽締切時間を表示 -->\n")
        .arg(position)
        .arg(page)
        .arg(filler);
}

QString ResultPage(int page)
{
    // The header line announces items 1 to 45, which matches the 45 blocks appended below and the
    // size check in BM_ParseResultPage.
    QString text = QStringLiteral("<html><head><meta charset=\"UTF-8\"></head><body>\n"
                                  "<div><b>1件\u301C45件</b> (全12,345件)</div>\n");
    for (int i = 1; i <= 45; ++i)
        text += ResultBlock(i, page);
    return text + QStringLiteral("</body></html>\n");
}

// Builds an RSS 1.0 (RDF) feed with `items` entries, returned as UTF-8 bytes. Every title holds an
// escaped ampersand.
QByteArray Feed(int items)
{
    QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rdf:RDF xmlns=\"http://purl.org/rss/1.0/\" "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        "<channel rdf:about=\"http://blog.example/\"><title>店長の部屋</title><link>http://blog.example/</link>"
        "<description>日記</description><dc:language>ja</dc:language><dc:date>2014-12-27T05:18:05+09:00</dc:date></channel>\n");
    for (int i = 0; i < items; ++i)
        text += QStringLiteral("<item rdf:about=\"http://blog.example/%1\"><title>記事 %1 &amp; お知らせ</title>"
                               "<link>http://blog.example/%1</link><description>本文 %1 ですよ。</description>"
                               "<dc:creator>店長</dc:creator><dc:date>2014-12-27T05:18:05+09:00</dc:date></item>\n")
                    .arg(i);
    return (text + QStringLiteral("</rdf:RDF>\n")).toUtf8();
}

void BM_ParseResultPage(benchmark::State &state)
{
    const QString page = ResultPage(2);
    // Size of the UTF-8 form, which is the basis for the bytes-per-second figure.
    const qint64 bytes = page.toUtf8().size();
    for (auto _ : state) {
        // The per-page count is read from the page inside the loop, so it is part of the timed
        // work.
        const int perPage = Model::GetItemsPerPage(page);
        Model::TKeywordSearchResultItemList items = Model::ParseSearchResultPage(page, 1, perPage);
        // A sanity check: exactly 45 items and a non-negative price on the last one. Any other
        // result marks the benchmark as failed.
        if (items.size() != 45 || items[44].Price() < 0)
            state.SkipWithError("wrong parse");
        benchmark::DoNotOptimize(items);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ParseResultPage)->Unit(benchmark::kMillisecond);

void BM_FeedToPage(benchmark::State &state)
{
    const QByteArray feed = Feed(100);
    QTemporaryDir dir;
    const Model::TShopPlaza plaza = Model::TShopPlaza::Default();
    for (auto _ : state) {
        // Parsing the feed and writing the page are both timed. The same output file is
        // overwritten on every iteration.
        const Model::TRdf rdf = Model::TRdf::LoadFromBytes(feed);
        Model::TRdfPage::SavePageToFile(dir.filePath(QStringLiteral("p.html")), rdf, plaza.TemplateHeader,
                                        plaza.TemplateBody, plaza.TemplateFooter, 0);
    }
    // Throughput is measured against the input feed size, not the size of the written page.
    state.SetBytesProcessed(state.iterations() * feed.size());
}
BENCHMARK(BM_FeedToPage)->Unit(benchmark::kMillisecond);

// Ten pages from the local server: HTTP, decoding, scraping and 450 rows, one transaction.
void BM_KeywordRunTenPages(benchmark::State &state)
{
    QTemporaryDir dir;
    QFile pageFile(dir.filePath(QStringLiteral("page.html")));
    // The fixture page is written once into the directory the server serves from.
    if (!pageFile.open(QIODevice::WriteOnly) || pageFile.write(ResultPage(1).toUtf8()) < 0) {
        state.SkipWithError("cannot write the page");
        return;
    }
    pageFile.close();
    TestServers::THttpFixtureServer server(dir.path());
    const QJsonObject answer = TestServers::THttpFixtureServer::Answer(QStringLiteral("page.html"), QStringLiteral("utf-8"),
                                                                       QStringLiteral("text/html; charset=UTF-8"));
    // Every request under /search/mall/ gets the same answer, so all ten pages the run fetches
    // carry page 1's content.
    if (!server.Start(QJsonObject{{QStringLiteral("routes"), QJsonObject{{QStringLiteral("/search/mall/*"), QJsonArray{answer}}}}})) {
        state.SkipWithError(server.Error().toStdString().c_str());
        return;
    }
    // Points the searches at the local server; this has to happen before the run starts.
    Model::SetSearchBaseUrl(server.BaseUrl());
    UnitDM::TDataModule1 dm(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
    // A fresh database file in the temporary directory, removed with it.
    dm.Connect(dir.filePath(QStringLiteral("PELMORA.DB")));
    Model::TKeywordSearchCondition condition = Model::TKeywordSearchCondition::GetDefault();
    condition.SetKeyword(QStringLiteral("りんご"));
    condition.SetPageCount(10);
    // The condition is saved and then read back, because the run takes the stored list.
    Model::TKeywordSearchConditionRepository::Save(dm.FDQuery1, condition);
    const Model::TKeywordSearchConditionList targets =
        Model::TKeywordSearchConditionRepository::GetList(dm.FDQuery1, Model::TKeywordSearchConditionRepository::TSortField::sfKEYWORD);
    Model::TKeywordSearchRun run(dm.FDConnection1, dm.FDQuery1);
    // All five iterations run the same targets into the same database, so rows accumulate across
    // iterations.
    for (auto _ : state) {
        if (!run.Run(targets))
            state.SkipWithError("run stopped");
    }
}
BENCHMARK(BM_KeywordRunTenPages)->Unit(benchmark::kMillisecond)->Iterations(5);

// The storage part of a run alone: 450 items in one transaction.
void BM_StoreItems(benchmark::State &state)
{
    QTemporaryDir dir;
    UnitDM::TDataModule1 dm(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
    dm.Connect(dir.filePath(QStringLiteral("PELMORA.DB")));
    const QString page = ResultPage(1);
    Model::TKeywordSearchCondition condition = Model::TKeywordSearchCondition::GetDefault();
    condition.SetKeyword(QStringLiteral("k"));
    // The saved condition's id becomes the owner of each search time row inserted below.
    const int id = Model::TKeywordSearchConditionRepository::Save(dm.FDQuery1, condition);
    for (auto _ : state) {
        // One transaction per iteration holds one search time row and 10 × 45 = 450 item rows.
        dm.FDConnection1.StartTransaction();
        // The value Insert returns goes to ParseSearchResultPage in the place where
        // BM_ParseResultPage passes 1.
        const int time = Model::TKeywordSearchTimeRepository::Insert(dm.FDQuery1, Model::TKeywordSearchTime(-1, id, Sys::TDateTime::Now()));
        // The page is parsed again on each pass, so parsing is counted along with the storage.
        for (int i = 0; i < 10; ++i)
            Model::TKeywordSearchResultItemRepository::InsertList(dm.FDQuery1, Model::ParseSearchResultPage(page, time, 45));
        dm.FDConnection1.Commit();
    }
}
BENCHMARK(BM_StoreItems)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // The QCoreApplication exists before any benchmark runs and lives until main returns, which is
    // why this file has its own main instead of BENCHMARK_MAIN.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Any flag the library does not recognise ends the program with exit code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
