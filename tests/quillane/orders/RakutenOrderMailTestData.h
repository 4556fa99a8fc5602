#pragma once
// Sample bodies of the mails the CSV export reads, a mail of given body lines, and a readable dump
// of a parsed mail.

#include "quillane/mail/Mail.h"
#include "quillane/orders/RakutenOrderMail.h"
#include "tests/common/TestFiles.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <string>
#include <utility>

namespace RakutenMailTest {

inline QStringList Lines(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

inline const QString kAsterisks68 = QString(68, QLatin1Char('*'));

// The sample order confirmation of tests/fixtures/sample-order-mail with its placeholders filled in, as
// lines. Fails the test when the file is missing, a name has no placeholder or a placeholder is left.
inline QStringList SampleOrderMail(const QList<std::pair<QString, QString>> &values)
{
    const QString path = QStringLiteral(RONDEL_FIXTURES_DIR "/sample-order-mail/order-mail.txt");
    QString text = QString::fromUtf8(TestFiles::ReadFile(path));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    for (const auto &[name, value] : values) {
        const QString placeholder = QLatin1Char('{') + name + QLatin1Char('}');
        if (!text.contains(placeholder))
            ADD_FAILURE() << "no placeholder " << placeholder.toStdString() << " in " << path.toStdString();
        text.replace(placeholder, value);
    }
    static const QRegularExpression unfilled(QStringLiteral("\\{[a-z_]+\\}"));
    if (const auto left = unfilled.match(text); left.hasMatch())
        ADD_FAILURE() << "placeholder " << left.captured().toStdString() << " left unfilled in " << path.toStdString();
    return text.split(QLatin1Char('\n'));
}

// An order confirmation: two recipients, choices, points, gift and wrapping, every footer amount.
inline QStringList OrderBody()
{
    return SampleOrderMail({
        {QStringLiteral("greeting"), QStringLiteral("この度はご注文ありがとうございます。")},
        {QStringLiteral("order_number"), QStringLiteral("123456-20240102-0000001")},
        {QStringLiteral("ordered_at"), QStringLiteral("2024-01-02 10:20:30")},
        {QStringLiteral("yomi"), QStringLiteral("やまだ たろう")},
        {QStringLiteral("delivery_date"), QStringLiteral("2024-01-05")},
        {QStringLiteral("remarks"), QStringLiteral("  よろしくお願いします。\n  玄関前に置いてください。")},
        {QStringLiteral("shop"), QStringLiteral("テストショップ")},
        {QStringLiteral("recipients"), QString::fromUtf8(R"([送付先]   山田 花子 (やまだ はなこ) 様
           〒150-0001 東京都渋谷区神宮前1-2-3
           (TEL) 03-9999-0000
           (のし) 御祝
[商品]
ギフトセット(gift-01)
(色:赤)
(サイズ:M)
価格  3,000(円) x 2(個) = 6,000(円)
獲得ポイント 1,234
[ラッピング]
(包装紙:花柄)
価格  200(円) x 1(個) = 200(円)
----------
バッグ(bag-01)
価格  1,500(円) x 1(個) = 1,500(円)
----------
[送付先]   山田 太郎 (やまだ たろう) 様
           〒100-0001 東京都千代田区千代田1-1
           (TEL) 03-1234-5678
[商品]
タオル(towel-9)
価格  1,000(円) x 3(個) = 3,000(円)
)")},
        {QStringLiteral("end_rule"), kAsterisks68},
        // Amounts carry the blanks that align them.
        {QStringLiteral("subtotal"), QStringLiteral("       10,700")},
        {QStringLiteral("tax"), QStringLiteral("     856")},
        {QStringLiteral("postage"), QStringLiteral("       500")},
        {QStringLiteral("cod_fee"), QStringLiteral("     330")},
        {QStringLiteral("point_use"), QStringLiteral("-300")},
        {QStringLiteral("total"), QStringLiteral("       12,086")},
        {QStringLiteral("closing"), QStringLiteral("■ ショップ名 ：テストショップ")},
    });
}

// A cancellation notice: full-width price marks, postal code and address on two lines.
inline QStringList CancelBody()
{
    QStringList lines = Lines(R"(以下のご注文がキャンセルされました。
[受注番号] 123456-20240103-0000002
[受付日時] 2024-01-04 08:00:00
[注文者]   佐藤 次郎 (さとう じろう) 様
           〒530-0001
           大阪府大阪市北区梅田1-1
           (TEL) 06-1111-2222
[支払方法] 銀行振込
[ポイント利用方法] 利用しない
[配送方法] 宅配便
[備考]
  キャンセル理由：重複注文
【ご注意】
このメールは送信専用です。
==========
[送付先]   佐藤 次郎 (さとう じろう) 様
           〒530-0001
           大阪府大阪市北区梅田1-1
           (TEL) 06-1111-2222
[商品]
マグカップ(mug-2)
価格  1,200（円） × 2（個） ＝ 2,400（円）
)");
    lines.append(kAsterisks68);
    lines.append(Lines(R"(小計       2,400（円）
税額計 192（円） 送料計 600（円）
合計       3,192（円）
以上)"));
    return lines;
}

// A reservation application without the point-use method.
inline QStringList SubscriptionBody()
{
    QStringList lines = Lines(R"([申込番号] 999999-20240201-0000003
[申込日時] 2024-02-01 12:00:00
[発売日]
  2024-03-15
[注文者]   鈴木 一郎 (すずき いちろう) 様
           〒060-0001 北海道札幌市中央区北1条西1
           (TEL) 011-222-3333
[支払方法] 代金引換
[配送方法] メール便
[備考]
  発売日にお届け
[ショップ名] 予約ショップ
==========
[送付先]   鈴木 一郎 (すずき いちろう) 様
           〒060-0001 北海道札幌市中央区北1条西1
           (TEL) 011-222-3333
[商品]
新作ゲーム(game-10)
価格  6,800(円) x 1(個) = 6,800(円)
)");
    lines.append(kAsterisks68);
    lines.append(Lines(R"(小計 6,800(円)
消費税 0(円)
送料 0(円)
合計 6,800(円)
)"));
    return lines;
}

// The short cancellation notice of the mobile shop.
inline QStringList MobileCancelBody()
{
    return Lines(R"(楽天市場をご利用いただきありがとうございます。
注文番号:123-456
商品名:
携帯ケース

充電器
ご利用店舗:モバイルショップ
)");
}

// A mail whose body lines are given as they are, as a decoder without the mapping fix gives them.
class TGivenBodyMail : public TMail
{
public:
    TGivenBodyMail(const StringUtility::TRawByteStringDynArray &Header, const QStringList &Body)
        : TMail(Header, TMailOptions(), 65001, QString()), FBody(Body)
    {
    }
    QStringList GetBodyLines() const override { return FBody; }
    QList<QStringView> GetBodyLineViews() const override { return QList<QStringView>(FBody.cbegin(), FBody.cend()); }

private:
    QStringList FBody;
};

inline std::string Describe(const Mall::Rakuten::TRakutenOrderItem &item)
{
    QStringList parts{item.Code(), item.Name(), item.NameWithoutCode(), QString::number(item.Price()),
                      QString::number(item.Quantity()), QString::number(item.Total()), item.AcquisitionPoint()};
    for (const auto &choice : item.ItemChoices())
        parts.append(QStringLiteral("{%1/%2}").arg(choice.Name(), choice.Option()));
    for (const auto &w : item.WrappingItems())
        parts.append(QStringLiteral("[%1/%2/%3/%4/%5]")
                         .arg(w.Classification(), w.Name())
                         .arg(w.Price())
                         .arg(w.Amount())
                         .arg(w.Total()));
    return parts.join(QLatin1Char('|')).toStdString();
}

inline std::string Describe(const Mall::Rakuten::TRakutenOrderCustomer &customer)
{
    return QStringList{customer.Name(), customer.Yomi(), customer.Post(), customer.Address(), customer.Tel(),
                       customer.Gift()}
        .join(QLatin1Char('|'))
        .toStdString();
}

} // namespace RakutenMailTest
