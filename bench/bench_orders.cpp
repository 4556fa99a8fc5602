// Adding many orders to a full order list, and reading a full ORDER section back.

#include "quillane/orders/OrderItem.h"
#include "quillane/orders/OrderList.h"
#include "shared/IniFile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace OrderItem;

// Builds one order with three product lines. The index keeps order numbers apart by zero-padding
// it to ten digits, so index 7 gives "123456-20130501-0000000007". Only the first line carries a
// recipient name.
std::unique_ptr<TOrderItem> MakeOrder(int index, Sys::TDateTime date)
{
    std::vector<std::unique_ptr<TRakutenProductItem>> lines;
    for (int i = 0; i < 3; ++i) {
        lines.push_back(std::make_unique<TRakutenProductItem>(
            QStringLiteral("商品%1 お徳用セット").arg(i), 1200 + i, 1 + i, (1200 + i) * (1 + i),
            TItemChoices{{QStringLiteral("色"), QStringLiteral("赤")}}, QStringLiteral("12"),
            i == 0 ? QStringLiteral("山田 花子") : QString(), QString(), QStringLiteral("100-0001"),
            QStringLiteral("東京都千代田区1-1"), QString(), QString(), TRakutenWrappingItemList()));
    }
    // The lines are moved into the list, so `lines` must not be used after this.
    const TRakutenProductItemList list(std::move(lines));
    return std::make_unique<TRakutenOrderItem>(
        date, QStringLiteral("123456-20130501-%1").arg(index, 10, 10, QLatin1Char('0')), QStringLiteral("山田 太郎"),
        QStringLiteral("ヤマダ タロウ"), QStringLiteral("100-0001"), QStringLiteral("東京都千代田区1-1"),
        QStringLiteral("03-0000-0000"), QStringLiteral("taro@example.com"), QStringLiteral("クレジットカード"),
        QString(), QStringLiteral("宅配便"), QString(), QString(), QStringLiteral("テスト店"), 3600, 288, 500, 0, 0,
        4388, list);
}

// Dates mostly rising with some going back, as mails arrive out of order.
std::vector<std::unique_ptr<TOrderItem>> MakeOrders(int count)
{
    std::vector<std::unique_ptr<TOrderItem>> orders;
    orders.reserve(static_cast<std::size_t>(count));
    std::uint32_t seed = 12345;
    const double start = Sys::TDateTime::EncodeDate(2013, 1, 1).Value;
    for (int i = 0; i < count; ++i) {
        // A linear congruential step that wraps at 32 bits. The fixed seed gives the same dates on
        // every run.
        seed = seed * 1664525u + 1013904223u;
        // Jitter lies between -0.3 and 0.699 days. Orders are only 0.01 day apart, so one order
        // can land before orders made up to about 100 indices earlier.
        const double jitter = double(seed % 1000) / 1000.0 - 0.3; // days
        orders.push_back(MakeOrder(i, Sys::TDateTime(start + i * 0.01 + jitter)));
    }
    return orders;
}

void BM_AddTenThousandOrders(benchmark::State &state)
{
    // Built once, outside the timed loop, so only the adds are measured.
    const auto orders = MakeOrders(10000);
    for (auto _ : state) {
        // A fresh list for each iteration, so every iteration starts empty and then takes 10,000
        // orders against a size of 999.
        TOrderList list(999);
        // The list gets raw pointers, and `orders` keeps ownership for the whole benchmark.
        for (const auto &order : orders)
            list.Add(order.get());
        benchmark::DoNotOptimize(list.Items.size());
    }
}
BENCHMARK(BM_AddTenThousandOrders)->Unit(benchmark::kMillisecond);

void BM_ReadOrderSection(benchmark::State &state)
{
    // Setup is untimed: 999 orders are saved once into an in-memory INI under ORDER.
    TOrderList source(999);
    for (const auto &order : MakeOrders(999))
        source.Add(order.get());
    Sys::TMemIniFile ini;
    source.SaveToIni(ini, QStringLiteral("ORDER"));

    for (auto _ : state) {
        // Reads the section back as a loader would: ITEM_SIZE for the list size (100 if absent),
        // then COUNT, then ITEM_0 up to ITEM_{COUNT-1}.
        TOrderList list(ini.ReadInteger(QStringLiteral("ORDER"), QStringLiteral("ITEM_SIZE"), 100));
        const int count = ini.ReadInteger(QStringLiteral("ORDER"), QStringLiteral("COUNT"), 0);
        for (int i = 0; i < count; ++i) {
            list.Add(TOrderItem::LoadFromSaveString(
                ini.ReadString(QStringLiteral("ORDER"), QStringLiteral("ITEM_%1").arg(i), QString())));
        }
        benchmark::DoNotOptimize(list.Items.size());
    }
}
BENCHMARK(BM_ReadOrderSection)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
