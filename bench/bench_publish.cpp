// Making the order page and its feed: 3 product lines per order, a 10,000-entry product master
// and a 1,000-entry exclusion list, in each page encoding, for 999 and 9,990 orders. Beside it, one
// 64K-character piece of page text written in Shift_JIS by the page writer and by the converter.

#include "quillane/orders/OrderItem.h"
#include "quillane/orders/OrderList.h"
#include "quillane/orders/PageEncoding.h"
#include "quillane/orders/Product.h"
#include "quillane/project/HtmlMakeWork.h"
#include "quillane/project/HtmlTemplate.h"
#include "quillane/project/Project.h"
#include "shared/Codec.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace OrderItem;

// Order addresses cycle through these five by i % 5.
const QString PREFECTURES[] = {QStringLiteral("東京都"), QStringLiteral("大阪府"), QStringLiteral("北海道"),
                               QStringLiteral("福岡県"), QStringLiteral("沖縄県")};

// The shop's catalogue: the names product lines carry.
QString CatalogueName(int i)
{
    // The weight steps through nine values from 100 to 500; i = 10 gives 100 + 1 × 50 = 150 g and
    // "No.10".
    return QStringLiteral("【送料無料】北海道産 いくら醤油漬け %1g お徳用セット No.%2").arg(100 + i % 9 * 50).arg(i);
}

// The order list is held by unique_ptr, and the product lists by value.
struct Data
{
    std::unique_ptr<TOrderList> orders;
    TProductList products;
    TProductList exclusions;
};

Data MakeData(int orderCount)
{
    Data data;
    // The fixed seed gives the same product names on every run. Orders draw their names from
    // catalogue entries 0 to 2999.
    std::mt19937 random(20130405);
    std::uniform_int_distribution<int> catalogue(0, 2999);
    data.orders = std::make_unique<TOrderList>(orderCount);
    // Each order is 60 seconds older than the one before it, so the list is built newest first.
    const Sys::TDateTime start = Sys::TDateTime::EncodeDateTime(2013, 4, 5, 6, 0, 0);
    for (int i = 0; i < orderCount; ++i) {
        std::vector<std::unique_ptr<TRakutenProductItem>> lines;
        for (int j = 0; j < 3; ++j)
            lines.push_back(std::make_unique<TRakutenProductItem>(
                CatalogueName(catalogue(random)), 1200 + j, 1 + j, (1200 + j) * (1 + j), TItemChoices(), QString(),
                QString(), QString(), QString(), QString(), QString(), QString(), TRakutenWrappingItemList()));
        // Ownership of each order passes to the list. The amount is 3600 + i.
        data.orders->Add(std::make_unique<TRakutenOrderItem>(
            start.AddSeconds(-60 * i), QStringLiteral("123456-20130405-%1").arg(i, 10, 10, QLatin1Char('0')),
            PREFECTURES[i % 5] + QStringLiteral("千代田区1-1"), 3600 + i,
            TRakutenProductItemList(std::move(lines))));
    }
    // The master: most entries name one product exactly; some match by prefix, part or suffix.
    for (int i = 0; i < 10000; ++i) {
        const QString url = QStringLiteral("https://shop.example/item/%1/").arg(i);
        const QString image = i % 2 == 0 ? QStringLiteral("https://image.example/%1.jpg").arg(i) : QString();
        // In every hundred entries, 1, 2 and 3 are prefix, partial and suffix patterns and the
        // other 97 are exact names. Exact names use CatalogueName(i × 7 % 13000), so only those
        // that land below 3000 can equal a name the orders carry; i = 5, for example, gives entry
        // 35.
        if (i % 100 == 1)
            data.products.push_back(TProduct(QStringLiteral("限定品%1").arg(i), url, TProduct::MATCH_PREFIX, image));
        else if (i % 100 == 2)
            data.products.push_back(TProduct(QStringLiteral("訳あり%1").arg(i), url, TProduct::MATCH_PARTIAL, image));
        else if (i % 100 == 3)
            data.products.push_back(TProduct(QStringLiteral("セット%1").arg(i), url, TProduct::MATCH_SUFFIX, image));
        else
            data.products.push_back(TProduct(CatalogueName(i * 7 % 13000), url, TProduct::MATCH_EXACT, image));
    }
    // Every tenth exclusion is a prefix pattern. The others name catalogue entries from 3000
    // upward, such as 3013 for i = 1.
    for (int i = 0; i < 1000; ++i) {
        if (i % 10 == 0)
            data.exclusions.push_back(TProduct(QStringLiteral("送料%1").arg(i), QString(), TProduct::MATCH_PREFIX, QString()));
        else
            data.exclusions.push_back(TProduct(CatalogueName(3000 + i * 13 % 2000 + (i % 50 == 0 ? -2900 : 0)),
                                               QString(), TProduct::MATCH_EXACT, QString()));
    }
    return data;
}

const Data &SharedData(int orderCount)
{
    // Each order count's data is built once and shared by every encoding and repetition. Map nodes
    // do not move, so the returned references stay valid.
    static std::map<int, Data> cache;
    auto it = cache.find(orderCount);
    if (it == cache.end())
        it = cache.emplace(orderCount, MakeData(orderCount)).first;
    return it->second;
}

void BM_PageAndFeed(benchmark::State &state)
{
    // The first argument is the order count and the second is the encoding, taken from the
    // ArgsProduct grid.
    const int orderCount = static_cast<int>(state.range(0));
    const int encoding = static_cast<int>(state.range(1));
    const Data &data = SharedData(orderCount);
    THtmlTemplate htmlTemplate;
    htmlTemplate.Charset = encoding;
    // The encoding's code page is what SetHtmlFile gets for writing the page.
    const quint16 codePage = Project::TPageEncoding::GetCodePage(encoding);
    QTemporaryDir dir;
    const TProject::TRssConfig rss(dir.filePath("order.rss"), QStringLiteral("最新の注文"),
                                   QStringLiteral("https://shop.example/"), QString(), QString(),
                                   QStringLiteral("<#p type=\"PRODUCT_NAME\">"), QStringLiteral("<#p type=\"PRODUCT_URL\">"),
                                   QStringLiteral("<#p type=\"DATE\">に<#p type=\"ADDRESS\">から<#p type=\"PRODUCT_NAME\">"
                                                  "の注文が入りました。<#p type=\"PRODUCT_IMAGE\">"),
                                   QStringLiteral("<#p type=\"PUB_DATE\">"));
    qint64 bytes = 0;
    for (auto _ : state) {
        THtmlMakeWork work;
        work.ScriptSource.clear();
        work.SetHtmlFile(dir.filePath("order.html"), codePage);
        work.Setup(&htmlTemplate, data.orders.get(), &data.products, Sys::TDateTime::Now(), data.exclusions, rss);
        // A failed make marks the benchmark as an error and leaves the loop.
        if (!work.Run()) {
            state.SkipWithError("make failed");
            break;
        }
        // Adds the sizes of both written files, so the reported throughput is output bytes.
        bytes += QFileInfo(dir.filePath("order.html")).size() + QFileInfo(dir.filePath("order.rss")).size();
    }
    state.SetBytesProcessed(bytes);
    state.counters["orders"] = orderCount;
}

// A piece of page text as the page writer hands it over: markup, names, a character 932 lacks.
QString PagePiece()
{
    QString text;
    // Appends rows until the text holds at least 64 × 1024 UTF-16 units.
    for (int i = 0; text.size() < 64 * 1024; ++i)
        text += QStringLiteral("<tr><td class=\"name\">%1</td><td>%2円 Café</td></tr>\r\n")
                    .arg(CatalogueName(i), QString::number(1200 + i));
    return text;
}

void BM_PagePieceShiftJis(benchmark::State &state)
{
    const QString text = PagePiece();
    for (auto _ : state)
        benchmark::DoNotOptimize(THtmlMakeWork::EncodeText(text, 932));
    // Items here are the UTF-16 units of the text, counted once per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * text.size());
}

void BM_PagePieceConverter(benchmark::State &state)
{
    const QString text = PagePiece();
    for (auto _ : state)
        benchmark::DoNotOptimize(Codec::Encode(text, 932));
    state.SetItemsProcessed(int64_t(state.iterations()) * text.size());
}

BENCHMARK(BM_PagePieceShiftJis)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PagePieceConverter)->Unit(benchmark::kMicrosecond);

// Six runs: 999 and 9,990 orders, each with encodings 0, 1 and 2.
BENCHMARK(BM_PageAndFeed)
    ->ArgsProduct({{999, 9990}, {0, 1, 2}})
    ->ArgNames({"orders", "encoding"})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
