/*
 * Tests for TRakutenExportField and TRakutenExportCsv. They cover the save string and its load
 * defaults, captions and error messages, header column counts per layout, rows for one row per
 * order, per recipient and per product, and CSV files written in code page 932. Most file tests
 * take GetCsvText as the reference: the bytes that SaveToFile or TFileRows writes must equal that
 * text after TrimNullText and UnicodeToAnsi(…, 932). SmallMail and SharedTextMail build mails by
 * hand, and ParsedOrder parses the sample body. The failure tests use the SaveFaults helpers to
 * make a save fail, then check that the old file is still there.
 */
#include "quillane/orders/RakutenExportCsv.h"
#include "quillane/orders/RakutenExportField.h"

#include "RakutenOrderMailTestData.h"
#include "quillane/orders/OrderText.h"
#include "shared/Exceptions.h"
#include "shared/TextConversion.h"

#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace RakutenMailTest;
using Mall::Rakuten::TRakutenExportCsv;
using Mall::Rakuten::TRakutenExportField;
using Mall::Rakuten::TRakutenOrderCustomer;
using Mall::Rakuten::TRakutenOrderItem;
using Mall::Rakuten::TRakutenOrderItemWrapping;
using Mall::Rakuten::TRakutenOrderMail;
using Mall::Types::TOrderType;
using F = TRakutenExportField;

using TestFiles::ReadFile;
using TestFiles::WriteFile;

namespace {

// Parses the shared sample body. The tests below rely on it giving order 123456-20240102-0000001
// with recipients 山田 花子 and 山田 太郎 and three products in all. EXPECT_NE only marks the test failed,
// so the pointer is returned either way.
std::unique_ptr<TRakutenOrderMail> ParsedOrder()
{
    auto mail = TRakutenOrderMail::ParseMail(QStringLiteral("a@b.jp"), OrderBody(), TOrderType::mtRakuten);
    EXPECT_NE(mail, nullptr);
    return mail;
}

// A mail with one recipient holding the given number of products, each with the given number of
// wrappings; names are P1.., wrappings W1...
std::unique_ptr<TRakutenOrderMail> SmallMail(int products, int wrappings, const QString &remarks = QString())
{
    // Order number N-1. The thirteenth string is the remarks, which the file tests read back under
    // 備考. The last number is the total, which omTotal writes as 100.
    auto mail = std::make_unique<TRakutenOrderMail>(Sys::TDateTime(), QStringLiteral("N-1"), QStringLiteral("注文者"),
                                                    QString(), QString(), QString(), QString(), QString(), QString(),
                                                    QString(), QString(), QString(), remarks, QString(), 0, 0, 0, 0,
                                                    0, 100);
    // A single recipient named 送付先 with every other field empty. It is the second cell in the
    // per-recipient rows.
    auto customer = std::make_unique<TRakutenOrderCustomer>(QStringLiteral("送付先"), QString(), QString(), QString(),
                                                            QString(), QString());
    for (int p = 1; p <= products; ++p) {
        // The code sits in the parentheses of the name: for P1, oiCode gives "c1", oiName gives
        // "P1(c1)" and oiPrice gives "10".
        auto item = std::make_unique<TRakutenOrderItem>(QStringLiteral("P%1(c%1)").arg(p), p * 10, 1, p * 10, QString());
        for (int w = 1; w <= wrappings; ++w)
            item->AddWrappingItem(std::make_unique<TRakutenOrderItemWrapping>(QStringLiteral("包装紙"),
                                                                              QStringLiteral("W%1").arg(w), w, 1, w));
        customer->AddOrderItem(std::move(item));
    }
    mail->AddOrderCustomer(std::move(customer));
    return mail;
}

} // namespace

// The keys come in a fixed order, and each set is quoted because its list holds commas. The
// default has no OrderItemWrappingType key, which matches an empty set being left out.
TEST(RakutenExportFieldSave, DefaultSaveString)
{
    EXPECT_EQ(F::GetDefault().ToSaveString(),
              QStringLiteral("RecordType=1,\"OrderMailType=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21\","
                             "\"OrderCustomerType=1,2,3,4,5\",\"OrderItemType=1,3,4,5,6,7,8\",CountOrderCustomer=3,"
                             "CountOrderItem=10,CountOrderItemWrapping=3"));
    // Loading the default string back must give a value equal to GetDefault.
    EXPECT_EQ(F::LoadFromSaveString(F::GetDefault().ToSaveString()), F::GetDefault());
}

TEST(RakutenExportFieldSave, RoundTripsEveryFieldSet)
{
    // The counts include the clamp ends 0 and 999, and each record type appears once.
    const F fields[] = {
        F::New(F::rtOrderCustomer, {F::omNumber}, {F::ocGift}, {F::oiName, F::oiItemChoices},
               {F::owClassification, F::owTotal}, 0, 2, 999),
        F::New(F::rtOrderItem, {}, {}, {}, {F::owName}, 1, 1, 1),
        F::New(F::rtOrderMail, {F::omTotal, F::omDate}, {F::ocName, F::ocTel}, {}, {}, 5, 0, 0),
    };
    for (const F &field : fields) {
        const QString text = field.ToSaveString();
        // Equality of the loaded value and identity of the rewritten text are both checked, so a
        // load that kept the value but changed the text would still fail.
        EXPECT_EQ(F::LoadFromSaveString(text), field) << text.toStdString();
        EXPECT_EQ(F::LoadFromSaveString(text).ToSaveString(), text);
    }
    // An empty set leaves its key out.
    EXPECT_FALSE(fields[1].ToSaveString().contains(QStringLiteral("OrderMailType")));
}

TEST(RakutenExportFieldSave, DefaultsForMissingOrBadValues)
{
    // An empty string does not give GetDefault: it gives layout 1, no fields and every count 1.
    const F empty = F::LoadFromSaveString(QString());
    EXPECT_EQ(empty, F::New(1, {}, {}, {}, {}, 1, 1, 1));

    struct Case
    {
        const char *text;
        F expected;
    } cases[] = {
        {"\"OrderMailType=1,x\"", F::New(1, {F::omDate}, {}, {}, {}, 1, 1, 1)},
        {"\"OrderCustomerType=0,7,3,22\"", F::New(1, {}, {F::ocPost}, {}, {}, 1, 1, 1)},
        {"RecordType=abc,CountOrderItem=x", F::New(1, {}, {}, {}, {}, 1, 1, 1)},
        {"RecordType=9", F::New(9, {}, {}, {}, {}, 1, 1, 1)},
        {"CountOrderCustomer=-5,CountOrderItem=5000,CountOrderItemWrapping=2147483647",
         F::New(1, {}, {}, {}, {}, 0, 999, 999)},
        {"recordtype=2,\"orderitemtype=8,8,1\"", F::New(2, {}, {}, {F::oiCode, F::oiItemChoices}, {}, 1, 1, 1)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(F::LoadFromSaveString(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(RakutenExportFieldCaptions, CaptionsAndErrors)
{
    EXPECT_EQ(F::ToString(F::rtOrderCustomer), QStringLiteral("一行一送付先…送付先ごとに出力する"));
    EXPECT_EQ(F::ToString(F::omCustomerEmailAddress), QStringLiteral("注文者メールアドレス"));
    EXPECT_EQ(F::ToString(F::oiName), QStringLiteral("商品名と商品コード"));
    EXPECT_EQ(F::ToString(F::oiNameWithoutCode), QStringLiteral("商品名"));
    EXPECT_EQ(F::ToString(F::owName), QStringLiteral("名称(包装紙名orリボン名)"));
    EXPECT_EQ(F::ToString(F::ocGift), QStringLiteral("のし"));

    auto message = [](auto fn) {
        try {
            fn();
        } catch (const EArgumentException &e) {
            return e.Message();
        }
        return QStringLiteral("<none>");
    };
    // Record types outside 1..3 have their own message. The five field enums share one message for
    // out-of-range values.
    EXPECT_EQ(message([] { F::ToString(static_cast<F::TRecordType>(4)); }), QStringLiteral("エクスポート種別に間違いがあります。"));
    EXPECT_EQ(message([] { F::ToString(static_cast<F::TRakutenOrderMailType>(22)); }), QStringLiteral("エクスポート項目が不正です。"));
    EXPECT_EQ(message([] { F::ToString(static_cast<F::TRakutenOrderCustomerType>(0)); }), QStringLiteral("エクスポート項目が不正です。"));
    EXPECT_EQ(message([] { F::ToString(static_cast<F::TRakutenOrderItemType>(9)); }), QStringLiteral("エクスポート項目が不正です。"));
    EXPECT_EQ(message([] { F::ToString(static_cast<F::TRakutenOrderItemWrappingType>(6)); }), QStringLiteral("エクスポート項目が不正です。"));
    const auto mail = SmallMail(1, 0);
    // GetExportData rejects layout 0 with another wording than ToString uses for record type 4.
    EXPECT_EQ(message([&] { F::New(0, {}, {}, {}, {}, 1, 1, 1).GetExportData(*mail); }), QStringLiteral("エクスポート種別が不正です。"));
}

TEST(RakutenExportFieldHeader, DefaultHeaderHas246Columns)
{
    const QStringList header = F::GetDefault().GetExportFieldName();
    // 21 mail columns + 3 recipient slots × (5 recipient columns + 10 item slots × 7 item columns)
    // = 21 + 3 × 75 = 246. The wrapping set is empty, so its count of 3 adds no columns.
    ASSERT_EQ(header.size(), 246);
    EXPECT_EQ(header.at(0), QStringLiteral("注文日時"));
    EXPECT_EQ(header.at(7), QStringLiteral("注文者メールアドレス(ヘッダーのTo:)"));
    EXPECT_EQ(header.at(20), QStringLiteral("合計"));
    // After the 21 order columns, the first recipient slot starts with its five fields. oiCode and
    // oiNameWithoutCode follow with their header captions.
    EXPECT_EQ(header.mid(21, 7), (QStringList{QStringLiteral("送付先名前"), QStringLiteral("送付先名前よみ"),
                                             QStringLiteral("送付先郵便番号"), QStringLiteral("送付先住所"),
                                             QStringLiteral("送付先電話番号"), QStringLiteral("商品コード"),
                                             QStringLiteral("商品コードを取り除いた商品名")}));
    // Each recipient slot is 5 + 10 × 7 = 75 columns wide, so the second slot starts at 96.
    EXPECT_EQ(header.at(21 + 75), QStringLiteral("送付先名前")); // the second recipient slot
}

TEST(RakutenExportFieldHeader, SlotCountsPerLayout)
{
    struct Case
    {
        int recordType;
        int customers, items, wrappings;
        qsizetype columns;
    } cases[] = {
        // 1 order column + customers x (1 recipient column + items x (2 product + wrappings x 1)).
        {1, 2, 3, 2, 1 + 2 * (1 + 3 * (2 + 2))},
        {2, 2, 3, 2, 1 + 1 * (1 + 3 * (2 + 2))},
        {3, 2, 3, 2, 1 + 1 * (1 + 1 * (2 + 2))},
        {1, 0, 3, 2, 1},
        {2, 5, 0, 5, 2},
    };
    for (const Case &c : cases) {
        const F field = F::New(c.recordType, {F::omNumber}, {F::ocName}, {F::oiCode, F::oiTotal}, {F::owName},
                               c.customers, c.items, c.wrappings);
        EXPECT_EQ(field.GetExportFieldName().size(), c.columns) << c.recordType;
    }
}

TEST(RakutenExportFieldRows, OneRowPerOrderWritesEveryRecipientWithPaddedProductSlots)
{
    const auto mail = ParsedOrder();
    // The header has 2 + 1 × (2 + 2 × (2 + 1)) = 10 columns. The row is longer because the second
    // recipient gets its own 8 cells after the first.
    const F field = F::New(F::rtOrderMail, {F::omNumber, F::omAmount}, {F::ocName, F::ocGift},
                           {F::oiCode, F::oiPrice}, {F::owName}, 1, 2, 1);
    const F::TRows rows = field.GetExportData(*mail);
    ASSERT_EQ(rows.size(), 1);
    // Recipients are not cut at the slot count: two recipients although the header has one.
    EXPECT_EQ(rows.at(0), (QStringList{QStringLiteral("123456-20240102-0000001"), QStringLiteral("12386"),
                                       QStringLiteral("山田 花子"), QStringLiteral("御祝"), QStringLiteral("gift-01"),
                                       QStringLiteral("3000"), QStringLiteral("花柄"), QStringLiteral("bag-01"),
                                       QStringLiteral("1500"), QString(), QStringLiteral("山田 太郎"), QString(),
                                       QStringLiteral("towel-9"), QStringLiteral("1000"), QString(), QString(),
                                       QString(), QString()}));
    EXPECT_EQ(field.GetExportFieldName().size(), 2 + 1 * (2 + 2 * (2 + 1)));

    // A mail without recipients gives one row of order values.
    const TRakutenOrderMail bare(Sys::TDateTime(), QStringLiteral("X"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                 {}, 0, 0, 0, 0, 0, 0);
    // No recipient slots are padded when the mail has no recipients: the row holds just the two
    // order cells.
    EXPECT_EQ(field.GetExportData(bare), (F::TRows{{QStringLiteral("X"), QStringLiteral("0")}}));
}

TEST(RakutenExportFieldRows, EmptySecondSlotGetsBlankProductAndWrappingFields)
{
    const auto mail = SmallMail(1, 1);
    const F field = F::New(F::rtOrderMail, {}, {}, {F::oiCode, F::oiPrice}, {F::owName, F::owPrice}, 1, 2, 2);
    const F::TRows rows = field.GetExportData(*mail);
    ASSERT_EQ(rows.size(), 1);
    // Slot 1 holds c1, 10, W1, 1 and then a blank second wrapping (2 cells). The empty product
    // slot 2 is 2 + 2 × 2 = 6 blank cells, so the row has 12 cells.
    EXPECT_EQ(rows.at(0), (QStringList{QStringLiteral("c1"), QStringLiteral("10"), QStringLiteral("W1"),
                                       QStringLiteral("1"), QString(), QString(), QString(), QString(), QString(),
                                       QString(), QString(), QString()}));
}

TEST(RakutenExportFieldRows, OneRowPerRecipientCutsProductsAtTheSlotCount)
{
    // In the per-recipient layout the recipient count of 9 gives no extra slots; only the item
    // count of 2 shapes the row.
    const F field = F::New(F::rtOrderCustomer, {F::omNumber}, {F::ocName}, {F::oiName}, {}, 9, 2, 0);
    // Three products with two slots: P3 is left out of the row.
    EXPECT_EQ(field.GetExportData(*SmallMail(3, 0)),
              (F::TRows{{QStringLiteral("N-1"), QStringLiteral("送付先"), QStringLiteral("P1(c1)"), QStringLiteral("P2(c2)")}}));
    // One product: the second slot is padded with a blank cell.
    EXPECT_EQ(field.GetExportData(*SmallMail(1, 0)),
              (F::TRows{{QStringLiteral("N-1"), QStringLiteral("送付先"), QStringLiteral("P1(c1)"), QString()}}));

    const auto mail = ParsedOrder();
    const F::TRows rows = field.GetExportData(*mail);
    // The parsed order has two recipients, so two rows. The second recipient's single product
    // leaves the second slot blank.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1), (QStringList{QStringLiteral("123456-20240102-0000001"), QStringLiteral("山田 太郎"),
                                       QStringLiteral("タオル(towel-9)"), QString()}));
}

TEST(RakutenExportFieldRows, OneRowPerProduct)
{
    const auto mail = ParsedOrder();
    // Columns come in value order whatever order they were given in.
    const F field = F::New(F::rtOrderItem, {F::omNumber}, {F::ocName}, {F::oiNameWithoutCode, F::oiItemChoices,
                                                                         F::oiAcquisitionPoint},
                           {F::owClassification}, 1, 1, 2);
    const F::TRows rows = field.GetExportData(*mail);
    ASSERT_EQ(rows.size(), 3);
    // The order and recipient cells repeat in each product row. The item choices are joined with
    // CRLF. The second wrapping slot, where there is no wrapping, is blank.
    EXPECT_EQ(rows.at(0), (QStringList{QStringLiteral("123456-20240102-0000001"), QStringLiteral("山田 花子"),
                                       QStringLiteral("ギフトセット"), QStringLiteral("1234"),
                                       QStringLiteral("(色: 赤)\r\n(サイズ: M)"), QStringLiteral("包装紙"), QString()}));
    // The third row is the second recipient's towel, without its code.
    EXPECT_EQ(rows.at(2).at(2), QStringLiteral("タオル"));
    // Recipients without products give no row; a mail without recipients gives none either.
    const TRakutenOrderMail bare(Sys::TDateTime(), QStringLiteral("X"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                 {}, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(field.GetExportData(bare).isEmpty());
    EXPECT_TRUE(F::New(F::rtOrderCustomer, {F::omNumber}, {}, {}, {}, 1, 1, 1).GetExportData(bare).isEmpty());
}

TEST(RakutenExportFieldFile, WritesCodePage932WithCrLfAndQuoting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The new/sub folders do not exist beforehand, so the save must create them.
    const QString path = dir.filePath(QStringLiteral("new/sub/out.csv"));
    const auto first = SmallMail(1, 0, QStringLiteral("一行目\r\n二行目"));
    const F field = F::New(F::rtOrderMail, {F::omDate, F::omNumber, F::omRemarks, F::omTotal}, {}, {}, {}, 0, 0, 0);
    field.SaveToFile(path, {first.get()}, false);

    const QString expected = QStringLiteral("注文日時,注文番号,備考,合計\r\n"
                                            "\"1899/12/30 00:00:00\",N-1,\"一行目\r\n二行目\",100\r\n");
    const QByteArray bytes = ReadFile(path);
    // The whole file is the CP932 form of the text, with CRLF line ends.
    EXPECT_EQ(bytes, StringUtility::TUtility::UnicodeToAnsi(expected, 932));
    // No UTF-8 byte order mark is written.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("\x92\x8D\x95\xB6\x93\xFA\x8E\x9E")); // 注文日時 in Shift_JIS

    // Appending adds rows without a header.
    field.SaveToFile(path, {first.get()}, true);
    EXPECT_EQ(ReadFile(path), StringUtility::TUtility::UnicodeToAnsi(
                                  expected + QStringLiteral("\"1899/12/30 00:00:00\",N-1,\"一行目\r\n二行目\",100\r\n"), 932));
}

// A cell is scanned and copied by blocks of units: quotes, commas, blanks and NULs before, on and
// after the block edges give the comma text of the reference quoting, and a NUL anywhere (also in
// the order cells copied into each product row) is left out of the file as before.
TEST(RakutenExportFieldFile, CellsAroundBlockEdgesAndNuls)
{
    // Puts one character at the given index of a 20-unit text: ten kanji, then ten ASCII letters.
    // Indexes 7/8 and 15/16 lie on either side of the 8-unit block edges.
    auto at = [](qsizetype index, QChar c) {
        QString text = QStringLiteral("一二三四五六七八九十abcdefghij");
        text[index] = c;
        return text;
    };
    const QList<std::pair<const char *, QString>> cases{
        {"plain longer than two blocks", QStringLiteral("一二三四五六七八九十abcdefghijklmn")},
        {"quote first", at(0, u'"')},
        {"quote before the block edge", at(7, u'"')},
        {"quote on the block edge", at(8, u'"')},
        {"comma in the second block", at(15, u',')},
        {"blank after two blocks", at(16, u' ')},
        {"only quotes", QStringLiteral("\"\"\"\"\"\"\"\"\"")},
        {"ends with a quote", QStringLiteral("abcdefgh\"")},
        {"plus and minus are not quoted", QStringLiteral("+-*)(!#$%&'+-*)(!")},
        {"NUL before a comma keeps it plain", at(9, QChar(0)) + QStringLiteral(",x")},
        {"NUL after a quote in a quoted cell", at(2, u'"') + QChar(0) + QStringLiteral("abcdefghij")},
        {"NUL on the block edge", at(8, QChar(0))},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &[name, remarks] : cases) {
        SCOPED_TRACE(name);
        const auto mail = SmallMail(2, 0, remarks);
        QString cell;
        // AppendCommaElement gives the reference quoting for the cell, including any NUL it holds.
        OrderText::AppendCommaElement(cell, remarks);
        for (const int layout : {int(F::rtOrderMail), int(F::rtOrderItem)}) {
            // Counts of 0 give no recipient slots. In the per-product layout the quantity still
            // adds a column, and the two products give two rows.
            const F field = F::New(layout, {F::omNumber, F::omRemarks}, {}, {F::oiQuantity}, {}, 0, 0, 0);
            // Each row carries N-1 and the remarks cell. Per product, the quantity 1 follows.
            const QString row = QStringLiteral("N-1,") + cell + (layout == F::rtOrderItem ? QStringLiteral(",1") : QString())
                                + QStringLiteral("\r\n");
            const QString expected = QStringLiteral("注文番号,備考") + (layout == F::rtOrderItem ? QStringLiteral(",個数") : QString())
                                     + QStringLiteral("\r\n") + row + (layout == F::rtOrderItem ? row : QString());
            // GetCsvText keeps the NULs of the cell.
            EXPECT_EQ(field.GetCsvText({mail.get()}, false), expected);
            const QString path = dir.filePath(QStringLiteral("out.csv"));
            field.SaveToFile(path, {mail.get()}, false);
            // The file must equal the same text with NULs removed, then encoded.
            EXPECT_EQ(ReadFile(path), StringUtility::TUtility::UnicodeToAnsi(
                                          StringUtility::TUtility::TrimNullText(expected), 932));
        }
    }
}

// The file is encoded while its cells are written: its bytes are still those of the whole CSV text
// through UnicodeToAnsi. Quotes put in after two-byte characters, runs of ASCII around the block
// length, characters the mapping fix moves or the converter leaves out, and texts the converter has
// to see whole (combining marks, surrogates, also after a NUL), in a later mail and in the order
// cells copied into each product row.
TEST(RakutenExportFieldFile, EncodedCellsGiveTheBytesOfTheWholeText)
{
    // Builds a string from raw UTF-16 units, so lone surrogates and isolated combining marks can
    // be written.
    auto units = [](std::initializer_list<char16_t> list) {
        QString text;
        for (const char16_t unit : list)
            text += QChar(unit);
        return text;
    };
    const QList<std::pair<const char *, QString>> cases{
        {"empty", QString()},
        {"blank after kanji", QStringLiteral("山田 花子")},
        {"quote after kanji", QStringLiteral("株式会社\"ＡＢＣ\"商店")},
        {"comma after a long run of kanji", QStringLiteral("東京都千代田区丸の内一丁目,二番")},
        {"line break at the end", QStringLiteral("一行目\r\n")},
        {"seven ASCII then a blank", QStringLiteral("abcdefg h")},
        {"eight ASCII then a comma", QStringLiteral("abcdefgh,i")},
        {"ASCII between kanji", QStringLiteral("電話0120-123-456内線12番")},
        {"nine ASCII after kanji", QStringLiteral("番号abcdefghi")},
        {"blank and kanji in the last eight of an ASCII run", QStringLiteral("abcdefghij 山")},
        {"kanji in the last eight of an ASCII run", QStringLiteral("abcdefghijk山x")},
        {"comma last after fifteen ASCII", QStringLiteral("abcdefghijklmno,")},
        {"NUL in the last eight of an ASCII run", QStringLiteral("abcdefghijkl") + QChar(0) + QStringLiteral("x")},
        {"ASCII below the comma", QStringLiteral("#1&2'3(4)*+ok")},
        {"half-width kana", QStringLiteral("ｶﾀｶﾅ ﾃｽﾄ")},
        {"moved by the mapping fix", units({0x2212, 0x301C, 0x2016, 0x00A5, 0x203E, 0x2014, 0xFE63})},
        {"left out by the converter", units({0x200B})},
        {"left out, then a blank", units({0x00AD, u' ', 0xFEFF})},
        {"voicing mark after kana", units({0x304B, 0x3099, u' ', 0x30CF, 0x309A})},
        {"combining mark first", units({0x0301, u'e', 0x0301})},
        {"emoji", QString::fromUcs4(U"注文\U0001F600です")},
        {"lone surrogate then a quote", units({u'a', 0xD83D, u'"'})},
        {"NUL after a combining mark", units({u'e', 0x0301, 0, u'x'})},
        {"combining mark after a NUL", units({u'x', 0, u'e', 0x0301})},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    // The three layouts are: remarks alone; one row per order with a recipient and two product
    // slots; and one row per product, whose remarks come before the number once sorted.
    const std::vector<F> fields{
        F::New(F::rtOrderMail, {F::omRemarks}, {}, {}, {}, 0, 0, 0),
        F::New(F::rtOrderMail, {F::omNumber, F::omRemarks}, {F::ocName}, {F::oiQuantity}, {}, 1, 2, 0),
        F::New(F::rtOrderItem, {F::omRemarks, F::omNumber}, {F::ocName}, {F::oiName, F::oiQuantity}, {}, 1, 1, 0),
    };
    for (const auto &[name, remarks] : cases) {
        SCOPED_TRACE(name);
        // The ordinary mail comes first, so the case under test is always a later mail.
        const auto plain = SmallMail(1, 0, QStringLiteral("普通の備考"));
        const auto mail = SmallMail(2, 0, remarks);
        const Mall::Rakuten::TRakutenOrderMailDynArray mails{plain.get(), mail.get()};
        for (size_t k = 0; k < fields.size(); ++k) {
            SCOPED_TRACE(k);
            // Without append each save replaces the file, so every case starts from a fresh file.
            fields[k].SaveToFile(path, mails, false);
            // Comparing hex strings makes a failure show the bytes.
            EXPECT_EQ(ReadFile(path).toHex(' '),
                      StringUtility::TUtility::UnicodeToAnsi(
                          StringUtility::TUtility::TrimNullText(fields[k].GetCsvText(mails, false)), 932)
                          .toHex(' '));
        }
    }
}

// A file's rows made mail by mail (TFileRows, as the import writes them) are the bytes of the whole
// text too: a mail the table cannot encode alone before, between and after mails it can, with and
// without the header.
TEST(RakutenExportFieldFile, RowsMadeMailByMailGiveTheBytesOfTheWholeText)
{
    const QList<std::pair<const char *, QString>> cases{
        {"NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {"combining mark first", QString::fromUtf16(u"\u0301e\u0301")},
        {"voicing mark after kana", QString::fromUtf16(u"\u304B\u3099")},
        {"emoji", QString::fromUcs4(U"注文\U0001F600です")},
        {"lone surrogate", QString::fromUtf16(u"a\xD83D\"")},
        {"moved by the mapping fix", QString::fromUtf16(u"\u2212\u301C\u2016")},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    const std::vector<F> fields{
        F::New(F::rtOrderMail, {F::omNumber, F::omRemarks}, {F::ocName}, {F::oiQuantity}, {}, 1, 2, 0),
        F::New(F::rtOrderItem, {F::omRemarks, F::omNumber}, {F::ocName}, {F::oiName, F::oiQuantity}, {}, 1, 1, 0),
    };
    for (const auto &[name, remarks] : cases) {
        SCOPED_TRACE(name);
        const auto odd1 = SmallMail(1, 0, remarks);
        const auto plain = SmallMail(2, 1, QStringLiteral("普通の備考"));
        const auto odd2 = SmallMail(3, 0, remarks + QStringLiteral("、二通目"));
        // The two mails that cannot be encoded alone sit before, between and after two copies of
        // an ordinary mail.
        const Mall::Rakuten::TRakutenOrderMailDynArray mails{odd1.get(), plain.get(), odd2.get(), plain.get()};
        for (size_t k = 0; k < fields.size(); ++k) {
            for (const bool append : {false, true}) {
                SCOPED_TRACE(testing::Message() << "layout " << k << (append ? " appended" : ""));
                // The file is removed first. With append set, Save on an absent file must then
                // give just the rows, matching GetCsvText with append, which leaves out the
                // header.
                QFile::remove(path);
                F::TFileRows rows(fields[k], append);
                for (const auto *mail : mails)
                    rows.Add(*mail);
                rows.Save(path);
                EXPECT_EQ(ReadFile(path).toHex(' '),
                          StringUtility::TUtility::UnicodeToAnsi(
                              StringUtility::TUtility::TrimNullText(fields[k].GetCsvText(mails, append)), 932)
                              .toHex(' '));
            }
        }
    }
}

namespace {

// A mail whose payment method, shop name and product code and name are the given strings (shared
// copies, as the order parser hands out texts that recur).
std::unique_ptr<TRakutenOrderMail> SharedTextMail(const QString &number, const QString &payment, const QString &shop,
                                                  const QString &code, const QString &name)
{
    // The ninth string is the payment method and the fourteenth is the shop name. Both products
    // get the same code and name strings.
    auto mail = std::make_unique<TRakutenOrderMail>(Sys::TDateTime(), number, QStringLiteral("注文者"), QString(),
                                                    QString(), QString(), QString(), QString(), payment, QString(),
                                                    QString(), QString(), QString(), shop, 0, 0, 0, 0, 0, 100);
    auto customer = std::make_unique<TRakutenOrderCustomer>(QStringLiteral("送付先"), QString(), QString(), QString(),
                                                            QString(), QString());
    for (int p = 1; p <= 2; ++p)
        customer->AddOrderItem(std::make_unique<TRakutenOrderItem>(name + QStringLiteral("(") + code + QStringLiteral(")"),
                                                                   code, name, p * 10, p, p * 10, QString()));
    mail->AddOrderCustomer(std::move(customer));
    return mail;
}

// The bytes TFileRows writes for the mails, and those of the whole text through UnicodeToAnsi.
std::pair<QByteArray, QByteArray> FileAndTextBytes(const F &field, const Mall::Rakuten::TRakutenOrderMailDynArray &mails,
                                                   const QString &path)
{
    F::TFileRows rows(field, false);
    for (const auto *mail : mails)
        rows.Add(*mail);
    rows.Save(path);
    // The file is read back before the reference is built from the same mails.
    return {ReadFile(path),
            StringUtility::TUtility::UnicodeToAnsi(
                StringUtility::TUtility::TrimNullText(field.GetCsvText(mails, false)), 932)};
}

const std::vector<F> &SharedTextLayouts()
{
    // Shared by both recurring-text tests. The first layout writes the code and the name into
    // several columns of each product slot, and the second repeats the shop name and payment in
    // each product row.
    static const std::vector<F> fields{
        F::New(F::rtOrderMail, {F::omNumber, F::omPaymentMethod, F::omShopName}, {F::ocName},
               {F::oiCode, F::oiName, F::oiNameWithoutCode, F::oiQuantity}, {}, 1, 2, 0),
        F::New(F::rtOrderItem, {F::omShopName, F::omNumber, F::omPaymentMethod}, {F::ocName},
               {F::oiNameWithoutCode, F::oiCode}, {}, 1, 1, 0),
    };
    return fields;
}

} // namespace

// A text that recurs from mail to mail is written once and its bytes are reused: quoted ones, one
// too long to keep, a literal, one the table cannot encode alone, the same string in two columns
// and in the order cells copied into each product row, all as the whole text gives them.
TEST(RakutenExportFieldFile, RecurringTextsGiveTheBytesOfTheWholeText)
{
    const QString quoted = QString::fromUtf16(u"クレジット カード");
    const QString quote = QString::fromUtf16(u"山里\"の\"茶園");
    const QString comma = QString::fromUtf16(u"tea,001");
    const QString plain = QString::fromUtf16(u"gyokuro-100");
    const QString kanji = QString::fromUtf16(u"玉露");
    const QString longName = QString(80, QChar(u'茶'));
    const QString combining = QString::fromUtf16(u"\u0301e\u0301");
    const QString literal = QStringLiteral("銀行 振込");
    // Each tuple is payment, shop, code, name. The same string objects recur across tuples and
    // across rounds.
    const QList<std::tuple<QString, QString, QString, QString>> texts{
        {quoted, quote, plain, kanji},
        {literal, quote, comma, longName},
        {quoted, plain, plain, plain},
        {combining, quote, comma, kanji},
        {quoted, longName, comma, quoted},
    };
    std::vector<std::unique_ptr<TRakutenOrderMail>> owned;
    Mall::Rakuten::TRakutenOrderMailDynArray mails;
    // Three rounds of five tuples give 15 mails, numbered N-0 to N-14 from the size before each
    // push.
    for (int round = 0; round < 3; ++round) {
        for (const auto &[payment, shop, code, name] : texts) {
            owned.push_back(SharedTextMail(QStringLiteral("N-%1").arg(owned.size()), payment, shop, code, name));
            mails.push_back(owned.back().get());
        }
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (size_t k = 0; k < SharedTextLayouts().size(); ++k) {
        SCOPED_TRACE(k);
        const auto [file, text] = FileAndTextBytes(SharedTextLayouts()[k], mails, dir.filePath(QStringLiteral("out.csv")));
        EXPECT_EQ(file.toHex(' '), text.toHex(' '));
    }
}

// Each mail's texts are new strings of one length, the mail and its strings gone before the next
// is made, so that a new string may stand where an old one stood: the bytes are those of each
// mail's own texts.
TEST(RakutenExportFieldFile, RecurringTextsOfMailsThatAreGone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    for (size_t k = 0; k < SharedTextLayouts().size(); ++k) {
        SCOPED_TRACE(k);
        const F &field = SharedTextLayouts()[k];
        // Built with append, so the expected text is the rows of each mail with no header, joined
        // in order.
        F::TFileRows rows(field, true);
        QString expected;
        for (int i = 0; i < 200; ++i) {
            // A text of the same length each time, different from the one before.
            const QString text = QString::fromUtf16(i % 2 ? u"銀行振込" : u"代金引換").left(2)
                                 + QString::number(10 + i % 90);
            // The mail is destroyed at the end of each loop pass, after its rows were added and
            // its reference text taken.
            const auto mail = SharedTextMail(QStringLiteral("N-%1").arg(i), text, text, text, text);
            rows.Add(*mail);
            expected += field.GetCsvText({mail.get()}, true);
        }
        QFile::remove(path);
        rows.Save(path);
        // These texts hold no NUL, so the reference needs no TrimNullText.
        EXPECT_EQ(ReadFile(path), StringUtility::TUtility::UnicodeToAnsi(expected, 932));
    }
}

// A long file is kept in blocks: rows on both sides of a block's end, also rows of mails the table
// cannot encode alone, give the bytes of the whole text.
TEST(RakutenExportFieldFile, RowsAcrossBlocks)
{
    const QString remarks = QString(2000, QChar(u'備'));
    std::vector<std::unique_ptr<TRakutenOrderMail>> owned;
    Mall::Rakuten::TRakutenOrderMailDynArray mails;
    for (int i = 0; i < 400; ++i) {
        // Mails 0, 37, 74, … end in a lone combining mark. The other multiples of 41 end in "a"
        // and a NUL.
        const QString odd = i % 37 == 0 ? QString::fromUtf16(u"\u0301") : i % 41 == 0 ? QStringLiteral("a") + QChar(0)
                                                                                          : QString();
        // i × 7 % 1000 groups as (i × 7) % 1000, so the remarks run 1000..1999 characters.
        // Products cycle 1..3, and every odd mail has one wrapping.
        owned.push_back(SmallMail(1 + i % 3, i % 2, remarks.left(1000 + i * 7 % 1000) + odd));
        mails.push_back(owned.back().get());
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const F field = F::New(F::rtOrderItem, {F::omNumber, F::omRemarks}, {F::ocName}, {F::oiName, F::oiQuantity}, {},
                           1, 1, 0);
    const auto [file, text] = FileAndTextBytes(field, mails, dir.filePath(QStringLiteral("out.csv")));
    // The file must pass 1 MiB so that rows fall on both sides of block ends.
    EXPECT_GT(file.size(), 1 << 20);
    // EXPECT_TRUE avoids printing megabytes of bytes on a failure.
    EXPECT_TRUE(file == text);
}

// Number cells are written two digits at a time: one and two digits, the powers of ten, the
// ends of the range and negative amounts give the digits of the whole text.
TEST(RakutenExportFieldFile, NumberCells)
{
    // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
    const QList<int> values{0, 7, 10, 99, 100, 999, 1000, 12345, 100000, 2147483647, -1, -10, -100, -2147483647 - 1};
    std::vector<std::unique_ptr<TRakutenOrderMail>> owned;
    Mall::Rakuten::TRakutenOrderMailDynArray mails;
    for (const int value : values) {
        // The six numbers feed, in order, the subtotal, tax, shipping, delivery, point-use and
        // total columns selected below.
        owned.push_back(std::make_unique<TRakutenOrderMail>(Sys::TDateTime(), QStringLiteral("N"), QString(), QString(),
                                                            QString(), QString(), QString(), QString(), QString(),
                                                            QString(), QString(), QString(), QString(), QString(), value,
                                                            value / 3, -(value % 1000), value / 7, value % 1000, value));
        mails.push_back(owned.back().get());
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const F field = F::New(F::rtOrderMail, {F::omNumber, F::omSubtotal, F::omTax, F::omShippingCost, F::omDeliveryCost,
                                            F::omPointUse, F::omTotal},
                           {}, {}, {}, 0, 0, 0);
    const auto [file, text] = FileAndTextBytes(field, mails, dir.filePath(QStringLiteral("out.csv")));
    EXPECT_EQ(file, text);
    // For INT_MIN: value / 3 = -715827882, value % 1000 = -648 (negated to 648), value / 7 =
    // -306783378, and value % 1000 = -648 again.
    EXPECT_TRUE(text.contains("\r\nN,-2147483648,-715827882,648,-306783378,-648,-2147483648\r\n"));
}

// Each mail is added to two files in turn, as the import adds it to each of its CSV files: the
// date cells (the same date in a row, dates that differ by a second, dates beyond the four-digit
// year and before 1899) are those of each file's whole text.
TEST(RakutenExportFieldFile, DatesOfMailsAddedToTwoFiles)
{
    // Equal dates come in a row and apart. 45306.43595 differs from 45306.4359375 by about a
    // second. The list also holds zero and negative zero, a date before 1899, one beyond year
    // 9999, and one second after day zero.
    const QList<double> dates{45306.4359375, 45306.4359375, 45306.43595, 0.0, -0.0, -700000.25, 3000000.5,
                              45306.4359375, 1.0 / 86400, 45306.4359375};
    std::vector<std::unique_ptr<TRakutenOrderMail>> owned;
    Mall::Rakuten::TRakutenOrderMailDynArray mails;
    for (const double date : dates) {
        owned.push_back(std::make_unique<TRakutenOrderMail>(Sys::TDateTime(date), QStringLiteral("N"), QString(),
                                                            QString(), QString(), QString(), QString(), QString(),
                                                            QString(), QString(), QString(), QString(), QString(),
                                                            QString(), 0, 0, 0, 0, 0, 1));
        mails.push_back(owned.back().get());
    }
    const F first = F::New(F::rtOrderMail, {F::omDate, F::omNumber}, {}, {}, {}, 0, 0, 0);
    const F second = F::New(F::rtOrderMail, {F::omNumber, F::omDate, F::omTotal}, {}, {}, {}, 0, 0, 0);
    F::TFileRows firstRows(first, false);
    F::TFileRows secondRows(second, false);
    // Both files get each mail in turn, so one file's work is done between two adds of the other.
    for (const auto *mail : mails) {
        firstRows.Add(*mail);
        secondRows.Add(*mail);
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The pointer pairs let the loop pick each field's file and rows. The file name is chosen by
    // pointer identity.
    for (const auto &[field, rows] : {std::pair{&first, &firstRows}, std::pair{&second, &secondRows}}) {
        const QString path = dir.filePath(field == &first ? QStringLiteral("first.csv") : QStringLiteral("second.csv"));
        rows->Save(path);
        // With no NUL in these mails, the reference is the plain encoded text.
        EXPECT_EQ(ReadFile(path), StringUtility::TUtility::UnicodeToAnsi(field->GetCsvText(mails, false), 932));
    }
}

TEST(RakutenExportFieldFile, EmptySaveStringWritesEmptyLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.csv"));
    const auto a = SmallMail(1, 0);
    const auto b = SmallMail(2, 1);
    // The empty save string has layout 1 and no fields, so the header and each of the two mails
    // give an empty line: three CRLFs.
    F::LoadFromSaveString(QString()).SaveToFile(path, {a.get(), b.get()}, false);
    EXPECT_EQ(ReadFile(path), QByteArray("\r\n\r\n\r\n"));
}

TEST(RakutenExportFieldFile, UnknownLayoutLeavesTheOldFileUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.csv"));
    WriteFile(path, "old,content\r\n");
    const auto mail = SmallMail(1, 0);
    for (bool append : {false, true}) {
        try {
            // Record type 4 must raise before anything is written, whether appending or not.
            F::New(4, {F::omNumber}, {}, {}, {}, 1, 1, 1).SaveToFile(path, {mail.get()}, append);
            ADD_FAILURE();
        } catch (const EArgumentException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("エクスポート種別が不正です。"));
        }
        EXPECT_EQ(ReadFile(path), QByteArray("old,content\r\n"));
    }
    // Also without any mail.
    EXPECT_THROW(F::New(0, {}, {}, {}, {}, 1, 1, 1).SaveToFile(path, {}, false), EArgumentException);
    EXPECT_EQ(ReadFile(path), QByteArray("old,content\r\n"));
}

TEST(RakutenExportFieldFile, FolderAndFileErrors)
{
    QTemporaryDir dir;
    const F field = F::GetDefault();
    // A bare file name with no folder is rejected as an argument, as is an empty path.
    EXPECT_THROW(field.SaveToFile(QStringLiteral("no-folder.csv"), {}, false), EArgumentException);
    EXPECT_THROW(field.SaveToFile(QString(), {}, false), EArgumentException);
    // A plain file where a folder should be.
    WriteFile(dir.filePath(QStringLiteral("blocker")), "x");
    // The parent path is a file, so the folder cannot be made. This is an I/O error, not an
    // argument error.
    EXPECT_THROW(field.SaveToFile(dir.filePath(QStringLiteral("blocker/out.csv")), {}, false), EInOutError);
    // The target is a folder: nothing is replaced.
    QDir(dir.path()).mkdir(QStringLiteral("target.csv"));
    // A folder at the target path makes the save fail and is left in place.
    EXPECT_THROW(field.SaveToFile(dir.filePath(QStringLiteral("target.csv")), {}, false), EInOutError);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("target.csv"))).isDir());
}

// Cancellation mails are deleted after their export: a save that fails on the way must raise (so
// that they are kept) and leave the earlier CSV file as it was, for a new file and for appending.
TEST(RakutenExportFieldFile, FailedSaveRaisesAndKeepsTheOldFile)
{
    using SafeFile::Testing::TStep;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cancel.csv"));
    const auto mail = SmallMail(1, 0);
    const F field = F::GetDefault();
    const SaveFaults::TFullDevice full;
    // One fault per step of the save, each with the errno that its message must report.
    const std::pair<TStep, int> faults[] = {
        {TStep::Open, EACCES}, {TStep::Write, ENOSPC}, {TStep::Sync, EIO}, {TStep::Rename, EIO}};
    for (const bool append : {false, true}) {
        for (const auto &[step, error] : faults) {
            SCOPED_TRACE(testing::Message() << "append " << append << ", step " << int(step));
            // The old file is written again before each case, so every fault starts from the same
            // content.
            WriteFile(path, "old,content\r\n");
            {
                // The fault lives only inside this block, so the checks below read the file
                // without it.
                const SaveFaults::TFault fault(step, error);
                try {
                    field.SaveToFile(path, {mail.get()}, append);
                    ADD_FAILURE() << "no exception";
                } catch (const EFCreateError &e) {
                    // The message holds the path and the strerror text of the injected errno.
                    EXPECT_EQ(e.Message(), QStringLiteral("ファイル %1 を保存できません。%2")
                                               .arg(path, QString::fromLocal8Bit(std::strerror(error))));
                }
            }
            EXPECT_EQ(ReadFile(path), QByteArray("old,content\r\n"));
            // Only cancel.csv may remain in the folder, so no other file is left beside it.
            EXPECT_EQ(SaveFaults::Entries(dir.path()), QStringList{"cancel.csv"});
        }
        // A save to full.Path() must also raise EFCreateError, in both modes.
        EXPECT_THROW(field.SaveToFile(full.Path(), {mail.get()}, append), EFCreateError);
    }
}

TEST(RakutenExportFieldFile, FullDiskRaisesAndKeepsTheOldFile)
{
    SaveFaults::TSmallDisk disk;
    // The test is skipped when the small disk cannot be mounted, and the reason is reported.
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Reason();
    const QString path = disk.FilePath(QStringLiteral("cancel.csv"));
    WriteFile(path, "old,content\r\n");
    std::vector<std::unique_ptr<TRakutenOrderMail>> mails;
    Mall::Rakuten::TRakutenOrderMailDynArray array;
    for (int i = 0; i < 2000; ++i) {
        // 2000 mails with 100-character remarks are more rows than the small disk holds.
        mails.push_back(SmallMail(1, 0, QString(100, u'x')));
        array.push_back(mails.back().get());
    }
    const F field = F::New(F::rtOrderMail, {F::omNumber, F::omRemarks}, {}, {}, {}, 0, 0, 0);
    // More rows than the disk holds; then one mail on a disk that is full already.
    for (const bool full : {false, true}) {
        if (full)
            disk.Fill();
        for (const bool append : {false, true}) {
            SCOPED_TRACE(testing::Message() << (full ? "full disk" : "too big") << ", append " << append);
            // On the full disk, a single mail is enough to fail. Either way the old file and a
            // lone directory entry must remain.
            EXPECT_THROW(field.SaveToFile(path, full ? Mall::Rakuten::TRakutenOrderMailDynArray{array.front()} : array,
                                          append),
                         EFCreateError);
            EXPECT_EQ(ReadFile(path), QByteArray("old,content\r\n"));
            EXPECT_EQ(SaveFaults::Entries(disk.Path()), QStringList{"cancel.csv"});
        }
    }
}

TEST(RakutenExportCsv, DefinitionCloneEqualsAndField)
{
    // A CSV definition is a file name plus a save string. GetExportField parses that string.
    const TRakutenExportCsv csv(QStringLiteral("/tmp/a.csv"), F::GetDefault().ToSaveString());
    EXPECT_EQ(csv.GetExportField(), F::GetDefault());
    const auto clone = csv.Clone();
    EXPECT_TRUE(clone->Equals(csv));
    // Names are compared with case, so /tmp/A.csv is not equal to /tmp/a.csv.
    EXPECT_FALSE(TRakutenExportCsv(QStringLiteral("/tmp/A.csv"), csv.ExportFieldSaveString()).Equals(csv));
    // The save string is compared as text, so a trailing blank is enough to make the definitions
    // differ.
    EXPECT_FALSE(TRakutenExportCsv(csv.Name(), csv.ExportFieldSaveString() + QLatin1Char(' ')).Equals(csv));
}
