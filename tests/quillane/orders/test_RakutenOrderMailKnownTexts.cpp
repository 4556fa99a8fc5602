// The order mail parser given the texts another reader already made from the same mail: what it
// reads is the same as without them, whatever texts it is given; equal texts are shared.

#include "quillane/mail/Mail.h"
#include "quillane/orders/OrderItem.h"
#include "quillane/orders/ProductItem.h"
#include "quillane/orders/RakutenOrderMail.h"
#include "quillane/orders/RakutenOrderParser.h"

#include "RakutenOrderMailTestData.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

using namespace RakutenMailTest;
using Mall::Rakuten::TRakutenOrderMail;
using Mall::Types::TOrderTypeUtils;
using TKnownTexts = TRakutenOrderMail::TKnownTexts;

namespace {

// A mail with the given subject, a To: line and the body lines as they are.
TGivenBodyMail BodyMail(const QString &Subject, const QStringList &Body)
{
    // The subject goes in as a UTF-8 Base64 encoded word, so the Japanese subject constants
    // survive the header, and the empty line ends the headers before the body lines.
    return TGivenBodyMail({"Subject: =?UTF-8?B?" + Subject.toUtf8().toBase64() + "?=", "To: A <a@b.jp>", ""}, Body);
}

// Every text of the record, each marked when it is null, and its amounts.
std::string Dump(const TRakutenOrderMail &Mail)
{
    QStringList parts;
    // Null texts are marked "~" and all others "=", so a null and an empty text dump differently
    // and a look-up that turns one into the other makes the dumps unequal.
    auto text = [&](const QString &Text) { parts << (Text.isNull() ? QStringLiteral("~") : QStringLiteral("=")) + Text; };
    for (const QString *field : {&Mail.Number(), &Mail.CustomerName(), &Mail.CustomerYomi(), &Mail.CustomerPost(),
                                 &Mail.CustomerAddress(), &Mail.CustomerTel(), &Mail.CustomerEmailAddress(),
                                 &Mail.PaymentMethod(), &Mail.PointMethod(), &Mail.DeliveryMethod(),
                                 &Mail.DeliveryDate(), &Mail.Remarks(), &Mail.ShopName()})
        text(*field);
    // Dates go in by their raw Value and the amounts as plain numbers, so a change in any of them
    // shows in the compared string.
    parts << QString::number(Mail.Date().Value) << QString::number(Mail.DateOfSale().Value)
          << QString::number(Mail.Subtotal()) << QString::number(Mail.Total());
    // Each recipient's texts and then its items, in the record's own order, so a recipient or item
    // moved or lost changes the dump.
    for (const auto &customer : Mail.OrderCustomers()) {
        for (const QString *field : {&customer.Name(), &customer.Yomi(), &customer.Post(), &customer.Address(),
                                     &customer.Tel(), &customer.Gift()})
            text(*field);
        for (const auto &item : customer.OrderItems())
            parts << QString::fromStdString(Describe(item));
    }
    return parts.join(QLatin1Char('|')).toStdString();
}

std::string Dump(const std::unique_ptr<TRakutenOrderMail> &Mail)
{
    // A mail the mail parser rejects dumps as "(none)", so two rejections compare equal while a
    // record in only one run does not.
    return Mail ? Dump(*Mail) : std::string("(none)");
}

// ---- the look-up itself ----

struct TLookUpCase
{
    const char *Name;
    QList<std::pair<TKnownTexts::TKind, QString>> Known;
    TKnownTexts::TKind Kind;
    QString Text;
    int SharedWith; // the index of the known text the result shares, -1 for a copy
};

QString Nul(const char16_t *Before, const char16_t *After)
{
    // Builds a text with a NUL unit inside, e.g. "東京", NUL, "都", so a comparison that stopped at
    // the NUL would wrongly take "東京\0都" and "東京\0府" as equal.
    return QString::fromUtf16(Before) + QChar(u'\0') + QString::fromUtf16(After);
}

// 100000 units, so a look-up that compared only a prefix would miss the differing last unit of
// VeryLongLastUnitDiffers.
const QString kLong = QString(100000, QLatin1Char('x'));

std::vector<TLookUpCase> LookUpCases()
{
    using K = TKnownTexts;
    // Each case adds the Known texts in order and then looks up Text under Kind; shared cases name
    // the entry whose data the result must point at, the rest expect a copy.
    return {
        {"NothingKnown", {}, K::ktName, QStringLiteral("山田"), -1},
        {"EqualTextIsShared", {{K::ktName, QStringLiteral("山田")}}, K::ktName, QStringLiteral("山田"), 0},
        {"OtherKindIsNotUsed", {{K::ktYomi, QStringLiteral("山田")}}, K::ktName, QStringLiteral("山田"), -1},
        {"ReceiverKindIsNotTheOrderers", {{K::ktReceiverName, QStringLiteral("山田")}}, K::ktName,
         QStringLiteral("山田"), -1},
        {"LastUnitDiffers", {{K::ktTel, QStringLiteral("03-1234-5678")}}, K::ktTel, QStringLiteral("03-1234-5679"), -1},
        {"FirstUnitDiffers", {{K::ktTel, QStringLiteral("03-1234-5678")}}, K::ktTel, QStringLiteral("13-1234-5678"), -1},
        {"ShorterThanKnown", {{K::ktPost, QStringLiteral("100-0001")}}, K::ktPost, QStringLiteral("100-000"), -1},
        {"LongerThanKnown", {{K::ktPost, QStringLiteral("100-0001")}}, K::ktPost, QStringLiteral("100-00012"), -1},
        {"SecondKnownMatches",
         {{K::ktReceiverName, QStringLiteral("花子")}, {K::ktReceiverName, QStringLiteral("太郎")}},
         K::ktReceiverName, QStringLiteral("太郎"), 1},
        {"FirstOfTwoEqualKnown",
         {{K::ktReceiverTel, QStringLiteral("03")}, {K::ktReceiverTel, QStringLiteral("03")}}, K::ktReceiverTel,
         QStringLiteral("03"), 0},
        {"EmptyKnownIsNotKept", {{K::ktYomi, QStringLiteral("")}}, K::ktYomi, QStringLiteral(""), -1},
        {"EmptyTextIsCopied", {{K::ktYomi, QStringLiteral("x")}}, K::ktYomi, QStringLiteral(""), -1},
        {"NullTextStaysNull", {{K::ktYomi, QStringLiteral("x")}}, K::ktYomi, QString(), -1},
        {"NulInBoth", {{K::ktAddress, Nul(u"東京", u"都")}}, K::ktAddress, Nul(u"東京", u"都"), 0},
        {"NulAfterTheSameUnits", {{K::ktAddress, Nul(u"東京", u"都")}}, K::ktAddress, Nul(u"東京", u"府"), -1},
        {"NulOnlyInTheText", {{K::ktAddress, QStringLiteral("東京 都")}}, K::ktAddress, Nul(u"東京", u"都"), -1},
        {"VeryLongEqual", {{K::ktRemarks, kLong}}, K::ktRemarks, kLong, 0},
        {"VeryLongLastUnitDiffers", {{K::ktRemarks, kLong}}, K::ktRemarks, kLong.first(kLong.size() - 1) + u'y', -1},
        {"SurrogatePairEqual", {{K::ktAddress, QString::fromUtf16(u"𠮷野")}}, K::ktAddress,
         QString::fromUtf16(u"𠮷野"), 0},
        {"LoneHighSurrogateAgainstPair", {{K::ktAddress, QString::fromUtf16(u"𠮷")}}, K::ktAddress,
         QString(QChar(u'\xD842')), -1},
        {"OddWidthAgainstEvenWidth", {{K::ktNumber, QStringLiteral("123")}}, K::ktNumber, QStringLiteral("1234"), -1},
    };
}

// Empty fixture: it only binds TLookUpCase as the test parameter.
class KnownTextsLookUp : public testing::TestWithParam<TLookUpCase>
{
};

TEST_P(KnownTextsLookUp, GivesTheViewsTextSharedOnlyWithAnEqualKnownOne)
{
    const TLookUpCase &c = GetParam();
    TKnownTexts known;
    for (const auto &[kind, text] : c.Known)
        known.Add(kind, text);
    // The text read through a view on a copy of its own, as the parser reads its lines.
    const QString line = c.Text.isNull() ? QString() : QString(c.Text.constData(), c.Text.size());
    // A null text gives a null view, which NullTextStaysNull uses to check that the result stays
    // null rather than becoming empty.
    const QStringView view = line.isNull() ? QStringView() : QStringView(line);
    const QString result = known.Text(c.Kind, view);
    const QString plain = view.toString();
    EXPECT_EQ(result, plain);
    // QString equality holds between a null and an empty text, so nullness and emptiness are
    // checked on their own.
    EXPECT_EQ(result.isNull(), plain.isNull());
    EXPECT_EQ(result.isEmpty(), plain.isEmpty());
    if (c.SharedWith >= 0) {
        // Index 0 in FirstOfTwoEqualKnown means that of two equal known texts the one added first
        // is the one shared.
        EXPECT_EQ(result.constData(), c.Known.at(c.SharedWith).second.constData());
    } else {
        for (const auto &[kind, text] : c.Known)
            EXPECT_TRUE(result.isEmpty() || result.constData() != text.constData());
    }
}

// Each case's Name becomes the test name, so names must stay unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, KnownTextsLookUp, testing::ValuesIn(LookUpCases()),
                         [](const testing::TestParamInfo<TLookUpCase> &info) { return std::string(info.param.Name); });

// ---- whole mails ----

QStringList Replaced(QStringList Body, const QString &From, const QString &To)
{
    // Joining with newlines lets From and To span lines; replacing with an empty text removes a
    // whole line when From includes its newline.
    QString text = Body.join(QLatin1Char('\n'));
    // A sample that no longer holds From fails here instead of silently testing the unchanged
    // order.
    EXPECT_TRUE(text.contains(From)) << From.toStdString();
    text.replace(From, To);
    // Splitting again turns any newline in To into separate lines.
    return text.split(QLatin1Char('\n'));
}

QStringList WithoutLinesStarting(QStringList Body, const QString &Prefix)
{
    // Every line with the prefix goes, the orderer's and each recipient's alike.
    Body.removeIf([&](const QString &line) { return line.startsWith(Prefix); });
    return Body;
}

// The sample order with the end rule both parsers read (the order parser wants sixty-nine
// asterisks), so that the order parser gives an order whose texts can be lent.
QStringList Order()
{
    QStringList body = OrderBody();
    // If the 68-asterisk rule is missing, the EXPECT fails and the body is returned unchanged.
    const qsizetype end = body.indexOf(kAsterisks68);
    EXPECT_GE(end, 0);
    if (end >= 0)
        body[end] = QString(69, QLatin1Char('*'));
    return body;
}

struct TMailCase
{
    const char *Name;
    // A function rather than a list, so each body is built when its test runs, after the sample
    // data exists.
    std::function<QStringList()> Body;
    const QString *Subject;
    // False where the shown parser is expected to give no order, so the known set is empty and
    // only the look-up without texts is exercised.
    bool OrderExpected = true; // the order parser gives an order whose texts are lent
};

std::vector<TMailCase> MailCases()
{
    const QString *order = &TOrderTypeUtils::SUBJECT_RAKUTEN;
    // Three units followed by 5000 more, far longer than any address in the sample.
    const QString longAddress = QStringLiteral("東京都") + QString(5000, QChar(u'丁'));
    return {
        {"SampleOrder", [] { return Order(); }, order},
        {"RecipientNameDiffersByItsLastUnit",
         [] { return Replaced(Order(), QStringLiteral("[送付先]   山田 太郎"), QStringLiteral("[送付先]   山田 太朗")); },
         order},
        {"OrdererWithoutReading",
         [] {
             return Replaced(Order(), QStringLiteral("[注文者]   山田 太郎 (やまだ たろう) 様"),
                             QStringLiteral("[注文者]   山田 太郎 様"));
         },
         order},
        {"NoTelephoneLines", [] { return WithoutLinesStarting(Order(), QStringLiteral("           (TEL)")); },
         order, false},
        {"NoPostalLines", [] { return WithoutLinesStarting(Order(), QStringLiteral("           〒")); }, order, false},
        {"RecipientWithoutTelephoneLine",
         [] { return Replaced(Order(), QStringLiteral("           (TEL) 03-9999-0000\n"), QString()); }, order},
        {"RecipientWithoutPostalLine",
         [] {
             return Replaced(Order(), QStringLiteral("           〒150-0001 東京都渋谷区神宮前1-2-3\n"), QString());
         },
         order},
        {"EmptyRemarks",
         [] {
             return Replaced(Order(), QStringLiteral("  よろしくお願いします。\n  玄関前に置いてください。"),
                             QString());
         },
         order},
        {"MalformedPriceLines",
         [] {
             // The first price line loses its numbers and the second keeps only its label, so the
             // amounts the mail parser reads from broken lines are also compared.
             QStringList body = Replaced(Order(), QStringLiteral("価格  1,500(円) x 1(個) = 1,500(円)"),
                                         QStringLiteral("価格  1,5,,0(円) x (個) = "));
             return Replaced(body, QStringLiteral("価格  1,000(円) x 3(個) = 3,000(円)"), QStringLiteral("価格"));
         },
         order},
        {"NulInNamesAndAddress",
         [] {
             QStringList body = Replaced(Order(), QStringLiteral("山田 太郎 (やまだ"),
                                         QStringLiteral("山田") + QChar(u'\0') + QStringLiteral("太郎 (やまだ"));
             return Replaced(body, QStringLiteral("千代田1-1"), QStringLiteral("千代田") + QChar(u'\0') + QStringLiteral("1-1"));
         },
         order},
        {"VeryLongAddresses",
         [longAddress] { return Replaced(Order(), QStringLiteral("東京都千代田区千代田1-1"), longAddress); }, order},
        {"SurrogatePairsInNames",
         [] { return Replaced(Order(), QStringLiteral("山田 太郎"), QString::fromUtf16(u"𠮷田 太郎")); }, order},
        {"CutShortInTheProducts",
         [] {
             QStringList body = Order();
             // Cuts the body just before the first product line, leaving the headers and addresses
             // but no products.
             body.resize(body.indexOf(QStringLiteral("バッグ(bag-01)")));
             return body;
         },
         order, false},
        {"Cancellation", [] { return CancelBody(); }, &TOrderTypeUtils::SUBJECT_RAKUTEN_CANCEL, false},
        {"Subscription", [] { return SubscriptionBody(); }, &TOrderTypeUtils::SUBJECT_RAKUTEN_SUBSCRIPTION, false},
        {"EmptyBody", [] { return QStringList(); }, order, false},
    };
}

// The texts the order parser's order of the same mail holds, as the import gives them.
struct TOrderTexts
{
    std::unique_ptr<OrderItem::TOrderItem> Order;
    // Filled only when the order parser gives an order; otherwise it is an empty set and lends
    // nothing.
    TKnownTexts Known;
};

TOrderTexts OrderTextsOf(const TMail &Mail)
{
    TOrderTexts texts;
    texts.Order = TRakutenOrderParser().Parse(&Mail);
    if (texts.Order)
        texts.Known = TKnownTexts::Of(*texts.Order);
    return texts;
}

// Every text of the mail's order again, each with its last unit changed or one unit more, and each
// under every other kind: none of them equals a text of its own kind.
TKnownTexts NearMisses(const OrderItem::TOrderItem *Order, std::list<QString> &Storage)
{
    TKnownTexts known;
    // Near misses come only from a Rakuten order item; a null order or one of any other kind gives
    // an empty set.
    const auto *order = dynamic_cast<const OrderItem::TRakutenOrderItem *>(Order);
    if (!order)
        return known;
    const QString *texts[] = {&order->FNumber,      &order->FCustomerName, &order->FCustomerYomi,
                              &order->FCustomerPost, &order->FCustomerAddress, &order->FCustomerTel,
                              &order->FRemarks};
    // Each near miss is added under every kind, its own included, so neither a near-equal text of
    // the right kind nor one of a wrong kind may be lent.
    for (int k = 0; k < TKnownTexts::ktCount; ++k) {
        const auto kind = TKnownTexts::TKind(k);
        for (const QString *text : texts) {
            // Skipped because the near misses below need at least one unit to cut and change.
            if (text->isEmpty())
                continue;
            // Flips the lowest bit of the last unit, e.g. "03-1234-5678" ends in 0x38, which
            // becomes 0x39, giving "03-1234-5679"; the list keeps each stored text at a fixed
            // address as more are added.
            known.Add(kind, Storage.emplace_back(text->first(text->size() - 1) + QChar(char16_t(text->back().unicode() ^ 1u))));
            known.Add(kind, Storage.emplace_back(*text + QLatin1Char('x')));
        }
    }
    return known;
}

class KnownTextsMail : public testing::TestWithParam<TMailCase>
{
};

TEST_P(KnownTextsMail, ReadsTheSameWithAnyKnownTexts)
{
    const TMailCase &c = GetParam();
    const TGivenBodyMail mail = BodyMail(*c.Subject, c.Body());
    // The record read with no known texts at all, which every later run must match exactly.
    const std::string plain = Dump(TRakutenOrderMail::ParseMail(mail));

    const TOrderTexts own = OrderTextsOf(mail);
    EXPECT_EQ(own.Order != nullptr, GetParam().OrderExpected);
    // The order's own texts are equal to what the mail parser reads, so this run is where sharing
    // happens, yet the dump must not change.
    EXPECT_EQ(Dump(TRakutenOrderMail::ParseMail(mail, &own.Known)), plain) << "the order's own texts";

    // Declared before misses, so the stored near misses outlive the set built from them.
    std::list<QString> storage;
    const TKnownTexts misses = NearMisses(own.Order.get(), storage);
    EXPECT_EQ(Dump(TRakutenOrderMail::ParseMail(mail, &misses)), plain) << "near misses";

    // An empty set given explicitly must read the same as none given.
    const TKnownTexts none;
    EXPECT_EQ(Dump(TRakutenOrderMail::ParseMail(mail, &none)), plain) << "none known";
}

INSTANTIATE_TEST_SUITE_P(Cases, KnownTextsMail, testing::ValuesIn(MailCases()),
                         [](const testing::TestParamInfo<TMailCase> &info) { return std::string(info.param.Name); });

// The sample order's record shares the order's texts: the orderer's, the remarks and a recipient
// that is not the orderer.
TEST(KnownTextsMail, SampleOrderSharesTheOrdersTexts)
{
    const TGivenBodyMail mail = BodyMail(TOrderTypeUtils::SUBJECT_RAKUTEN, Order());
    const TOrderTexts own = OrderTextsOf(mail);
    const auto *order = dynamic_cast<const OrderItem::TRakutenOrderItem *>(own.Order.get());
    ASSERT_NE(order, nullptr);
    const auto parsed = TRakutenOrderMail::ParseMail(mail, &own.Known);
    ASSERT_NE(parsed, nullptr);
    // Pointer equality proves these orderer texts and the remarks are the order's own data, not
    // equal copies.
    EXPECT_EQ(parsed->Number().constData(), order->FNumber.constData());
    EXPECT_EQ(parsed->CustomerName().constData(), order->FCustomerName.constData());
    EXPECT_EQ(parsed->CustomerAddress().constData(), order->FCustomerAddress.constData());
    EXPECT_EQ(parsed->CustomerTel().constData(), order->FCustomerTel.constData());
    EXPECT_EQ(parsed->Remarks().constData(), order->FRemarks.constData());
    ASSERT_GE(parsed->OrderCustomers().Count(), 1);
    const auto &first = parsed->OrderCustomers()[0];
    // Recipient and orderer names must differ, or the check below could not tell which known entry
    // was shared.
    ASSERT_NE(first.Name(), parsed->CustomerName());
    // The first recipient's name shares the data of the first product item's receiver name, the
    // receiver kind rather than the orderer's.
    EXPECT_EQ(first.Name().constData(), order->GetProductItems()->GetItem(0)->GetReceiverName().constData());
}

// A known set made of an order of another kind lends nothing.
TEST(KnownTextsMail, AnOrderOfAnotherKindLendsNothing)
{
    const OrderItem::TYahooOrderItem yahoo(Sys::TDateTime(), QStringLiteral("123456-20240102-0000001"),
                                           QStringLiteral("東京都千代田区千代田1-1"), 0, OrderItem::TProductItemList());
    // The set is built from a Yahoo order item carrying the same number text.
    const TKnownTexts known = TKnownTexts::Of(yahoo);
    const QString number = QStringLiteral("123456-20240102-0000001");
    // The equal number is looked up under the number kind, and the result must not point at the
    // Yahoo item's number data.
    EXPECT_NE(known.Text(TKnownTexts::ktNumber, number).constData(), yahoo.FNumber.constData());
}

} // namespace
