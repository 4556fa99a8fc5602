/*
 * Tests the item-CSV and option-CSV import. Parse joins an item file with an optional option file
 * into a list of products. Item::Parse maps header cells to the asked columns, and LoadFromString
 * trims the asked cells of each row. TRowData::GetImages splits an image cell into parts.
 * NewProduct and Clone build products whose record type depends on whether option entries are
 * attached. The fixture writes temporary files through Write and reads Parse's failures through
 * ParseError. Error messages are compared as exact strings, so any change to their wording or to
 * the order of listed columns fails here.
 */
#include "quillane/orders/RakutenItemCsv.h"

#include "shared/Exceptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Mall::Rakuten;
using Item = TRakutenItemCsv::TRakutenItemCsvColInfo;
using Select = TRakutenSelectCsv::TRakutenSelectCsvColInfo;
using Product = TRakutenCsvParser::IRakutenProduct;

namespace {

// Builds the path from RONDEL_FIXTURES_DIR by string-literal concatenation, so that macro must
// expand to a narrow string literal naming the fixture root.
QString FixturePath(const char *name)
{
    return QStringLiteral(RONDEL_FIXTURES_DIR "/csv/") + QString::fromUtf8(name);
}

// The columns the item-CSV import dialog asks for.
const TRakutenItemCsv::TFieldDynArray kImportItemFields{Item::riURL,   Item::riNUMBER,         Item::riNAME,
                                                        Item::riIMAGE, Item::riSTOCK_QUANTITY, Item::riYAMIICHI};
// Every option column is asked for in each call, so only the item-column list differs between
// cases.
const TRakutenSelectCsv::TFieldDynArray kAllSelectFields{
    Select::rsURL,           Select::rsCHOICETYPE,         Select::rsCROSSAXLE,     Select::rsCROSSAXLENUMBER,
    Select::rsVERTICALAXIS, Select::rsVERTICALAXISNUMBER, Select::rsSTOCK_QUANTITY};

// Each test gets a fresh QTemporaryDir, removed together with the fixture, so files made by Write
// never carry over between tests.
class RakutenCsvFiles : public ::testing::Test
{
protected:
    // Writes the text as UTF-8 behind a fixed three-byte prefix. A failed open is recorded as a
    // test failure, but the path is still returned. An empty text still gives a file holding only
    // the prefix, and Parse must report that file as a read failure.
    QString Write(const QString &name, const QString &text)
    {
        const QString path = FDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF" + text.toUtf8());
        return path;
    }

    // Message of the exception Parse raises, with its kind checked.
    template <typename E>
    QString ParseError(const QString &itemFile, const QString &selectFile,
                       const TRakutenItemCsv::TFieldDynArray &itemFields = kImportItemFields)
    {
        // A normal return falls through to "no exception", so a missing throw can never equal an
        // expected message. Exceptions not derived from Exception are not caught here and fail the
        // test.
        try {
            TRakutenCsvParser::Parse(itemFile, selectFile, itemFields, kAllSelectFields);
        } catch (const E &e) {
            return e.Message();
        } catch (const Exception &e) {
            return QStringLiteral("wrong kind: ") + e.Message();
        }
        return QStringLiteral("no exception");
    }

    QTemporaryDir FDir;
    // Names the six columns of kImportItemFields in that order, ended by CRLF; tests append rows
    // of six cells to it.
    const QString kItemHeader = QStringLiteral("商品管理番号（商品URL）,商品番号,商品名,商品画像URL,在庫数,闇市パスワード\r\n");
};

} // namespace

// The three products come back in item-file order. Only the first gains option entries, which
// makes it rtSELECT. Each entry carries its own code and a name in name(code) form, built like the
// product's own GetNameWithCode.
TEST_F(RakutenCsvFiles, ItemAndOptionFilesJoined)
{
    const auto products = TRakutenCsvParser::Parse(FixturePath("rakuten_item_sjis.csv"),
                                                   FixturePath("rakuten_select_sjis.csv"), kImportItemFields,
                                                   kAllSelectFields);
    ASSERT_EQ(products.size(), 3);

    const Product &shirt = *products[0];
    EXPECT_EQ(shirt.GetRecordType(), TRakutenCsvParser::rtSELECT);
    EXPECT_EQ(shirt.GetUrl(), "tshirt");
    EXPECT_EQ(shirt.GetItemCode(), "abc");
    EXPECT_EQ(shirt.GetNameWithCode(), "Tシャツ(abc)");
    EXPECT_EQ(shirt.GetImage(), "http://img.example.jp/a.jpg");
    EXPECT_EQ(shirt.GetSalesPrice(), ""); // not asked for
    EXPECT_FALSE(shirt.GetYamiichi());
    const auto &entries = shirt.GetRakutenSelectItemList();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].GetItemCode(), "abc-r");
    EXPECT_EQ(entries[0].GetNameWithCode(), "Tシャツ(abc-r)");
    EXPECT_EQ(entries[0].FCrossAxleChoice, "赤");
    EXPECT_EQ(entries[0].FStockQuantity, "4");
    EXPECT_EQ(entries[1].GetItemCode(), "abc-b");
    EXPECT_EQ(entries[1].GetNameWithCode(), "Tシャツ(abc-b)");

    const Product &cap = *products[1];
    EXPECT_EQ(cap.GetRecordType(), TRakutenCsvParser::rtITEM); // choice type "I" is not "i"
    EXPECT_EQ(cap.GetName(), "帽子, 赤");
    EXPECT_EQ(cap.GetStockQuantity(), "5"); // trimmed
    EXPECT_EQ(cap.GetImage(), "");
    EXPECT_FALSE(cap.GetYamiichi()); // blank-only cell
    EXPECT_TRUE(cap.GetRakutenSelectItemList().isEmpty());

    EXPECT_TRUE(products[2]->GetYamiichi());
    EXPECT_EQ(products[2]->GetItemCode(), "sec-9");
}

// An empty path, a missing file and a directory all count as "no option file" rather than an
// error, so every product stays rtITEM. A header-only item file yields an empty list, not an
// exception.
TEST_F(RakutenCsvFiles, WithoutOptionFileEveryProductIsAnItem)
{
    for (const QString &select : {QString(), FDir.filePath("missing.csv"), FDir.path()}) {
        SCOPED_TRACE(testing::PrintToString(select));
        const auto products = TRakutenCsvParser::Parse(FixturePath("rakuten_item_sjis.csv"), select,
                                                       kImportItemFields, kAllSelectFields);
        ASSERT_EQ(products.size(), 3);
        for (const auto &p : products)
            EXPECT_EQ(p->GetRecordType(), TRakutenCsvParser::rtITEM);
    }
    const QString headerOnly = Write("header.csv", kItemHeader);
    EXPECT_TRUE(TRakutenCsvParser::Parse(headerOnly, "", kImportItemFields, kAllSelectFields).isEmpty());
}

// A missing or empty item file raises EInOutError with the item message. An option file that
// exists but is empty also raises, with its own message, unlike a missing one. Absent columns
// raise EArgumentException listing every missing name. A repeated URL raises EListError naming the
// value.
TEST_F(RakutenCsvFiles, FailuresCarryTheirMessages)
{
    const QString itemRead = QStringLiteral("通常商品登録用CSVファイルの読み込みに失敗しました。");
    const QString selectRead = QStringLiteral("項目選択肢登録用CSVファイルの読み込みに失敗しました。");
    const QString goodItems = FixturePath("rakuten_item_sjis.csv");
    const QString empty = Write("empty.csv", "");

    EXPECT_EQ(ParseError<EInOutError>(FDir.filePath("none.csv"), ""), itemRead);
    EXPECT_EQ(ParseError<EInOutError>(empty, ""), itemRead);
    EXPECT_EQ(ParseError<EInOutError>(goodItems, empty), selectRead);

    // 商品名 followed by a blank does not match the name column, so both it and the absent 在庫数 column
    // are reported in one message.
    const QString noNameNoStock = Write("cols.csv", "商品管理番号（商品URL）,商品番号,商品名 ,商品画像URL,闇市パスワード\r\nu,n,x,i,\r\n");
    EXPECT_EQ(ParseError<EArgumentException>(noNameNoStock, ""),
              QStringLiteral("「商品名」「在庫数」の列が見つかりません。"));

    const QString noCrossAxle = Write(
        "sel.csv", "商品管理番号（商品URL）,選択肢タイプ,項目選択肢別在庫用横軸選択肢子番号,"
                   "項目選択肢別在庫用縦軸選択肢,項目選択肢別在庫用縦軸選択肢子番号,項目選択肢別在庫用在庫数\r\n");
    EXPECT_EQ(ParseError<EArgumentException>(goodItems, noCrossAxle),
              QStringLiteral("「項目選択肢別在庫用横軸選択肢子」の列が見つかりません。"));

    const QString duplicate = Write("dup.csv", kItemHeader + "a,1,A,,,\r\nb,2,B,,,\r\na,3,C,,,\r\n");
    EXPECT_EQ(ParseError<EListError>(duplicate, ""), QStringLiteral("商品管理番号（商品URL）が重複しています。(a)"));
    // Empty URLs are compared like any other value, so two blank cells already count as a
    // duplicate, reported with empty parentheses.
    const QString emptyUrls = Write("dup2.csv", kItemHeader + ",1,A,,,\r\n,2,B,,,\r\n");
    EXPECT_EQ(ParseError<EListError>(emptyUrls, ""), QStringLiteral("商品管理番号（商品URL）が重複しています。()"));
}

// Header cells must equal the column text exactly: a trailing blank or full-width letters do not
// match. Missing columns are listed in field order, not in the order asked, and asking for nothing
// is OK.
TEST(RakutenColumns, FoundByExactHeaderText)
{
    struct Case
    {
        const char *name;
        TRakutenItemCsv::TFieldDynArray fields;
        QStringList header;
        QString error;
    };
    const Case cases[] = {
        {"all present", {Item::riNAME, Item::riURL}, {"x", "商品名", "商品管理番号（商品URL）"}, ""},
        {"trailing blank", {Item::riNAME}, {"商品名 "}, "「商品名」の列が見つかりません。"},
        {"full-width letters count", {Item::riIMAGE}, {"商品画像ＵＲＬ"}, "「商品画像URL」の列が見つかりません。"},
        {"missing in field order, not asked order",
         {Item::riYAMIICHI, Item::riSALESPRICE, Item::riURL},
         {"商品管理番号（商品URL）"},
         "「販売価格」「闇市パスワード」の列が見つかりません。"},
        {"nothing asked", {}, {}, ""},
    };
    for (const Case &c : cases) {
        const auto info = Item::Parse(c.fields, c.header);
        EXPECT_EQ(info.GetError(), c.error) << c.name;
        EXPECT_EQ(info.IsOk(), c.error.isEmpty()) << c.name;
    }

    // LoadFromString reports missing columns through IsOk and GetError instead of throwing. An
    // empty row list throws EInOutError, and a default-constructed object already carries the
    // read-failure message.
    const auto csv = TRakutenItemCsv::LoadFromString({{"商品名"}}, {Item::riNAME, Item::riNUMBER});
    EXPECT_FALSE(csv.IsOk());
    EXPECT_EQ(csv.GetError(), "「商品番号」の列が見つかりません。");
    EXPECT_THROW(TRakutenItemCsv::LoadFromString({}, {Item::riNAME}), EInOutError);
    EXPECT_EQ(TRakutenItemCsv().GetError(), "通常商品登録用CSVファイルの読み込みに失敗しました。");
}

TEST(RakutenColumns, ScanStopsOnceEveryAskedColumnIsFound)
{
    const QStringList header{"商品名", "商品管理番号（商品URL）", "商品名", "商品番号"};
    // Complete after the second cell: the later 商品名 is not looked at.
    const auto early = Item::Parse({Item::riURL, Item::riNAME}, header);
    EXPECT_EQ(early.Index(Item::riNAME), 0);
    EXPECT_EQ(early.Index(Item::riNUMBER), -1);
    // Still missing 商品番号 at the third cell: the later 商品名 wins.
    const auto late = Item::Parse({Item::riURL, Item::riNAME, Item::riNUMBER}, header);
    EXPECT_EQ(late.Index(Item::riNAME), 2);
    EXPECT_EQ(late.Index(Item::riNUMBER), 3);
    // New takes the asked fields, then one index per column in field order starting with URL,
    // number and name, with -1 for columns not found. The comparison covers the fields and all
    // twelve indexes.
    EXPECT_TRUE(late == Item::New({Item::riURL, Item::riNAME, Item::riNUMBER}, 1, 3, 2, -1, -1, -1, -1, -1, -1, -1,
                                  -1));
}

// Row 0 is the header and is returned like data, so the count of 2 includes it. Only the asked
// columns are filled; the tab and ASCII blanks around them are trimmed.
TEST(RakutenRows, AskedColumnsTrimmed)
{
    const auto csv = TRakutenItemCsv::LoadFromString(
        {{"商品管理番号（商品URL）", "商品名", "販売価格"}, {" u1\t", "\u3000名前 ", " 100 "}}, {Item::riURL, Item::riNAME});
    EXPECT_TRUE(csv.IsOk());
    EXPECT_EQ(csv.GetRowCount(), 2);
    const auto row = csv.GetRow(1);
    EXPECT_EQ(row.Url, "u1");
    EXPECT_EQ(row.Name, "\u3000名前"); // the ideographic space stays
    EXPECT_EQ(row.SalesPrice, "");    // found but not asked for
    EXPECT_EQ(csv.GetRow(0).Name, "商品名");
}

// Parts are split at single ASCII spaces, so a double space leaves an empty part at index 1 and
// moves the second image to index 2. An index past the end gives empty, and U+3000 does not split.
TEST(RakutenRows, ImagesSplitAtBlanks)
{
    struct Case
    {
        QString image;
        int index;
        QString part;
    };
    const Case cases[] = {
        {"a.jpg b.jpg", 0, "a.jpg"}, {"a.jpg b.jpg", 1, "b.jpg"}, {"a.jpg  b.jpg", 1, ""},
        {"a.jpg  b.jpg", 2, "b.jpg"}, {"", 0, ""},               {"a.jpg", 3, ""},
        {"a.jpg\u3000b.jpg", 0, "a.jpg\u3000b.jpg"},
    };
    for (const Case &c : cases) {
        TRakutenItemCsv::TRowData row;
        row.Image = c.image;
        EXPECT_EQ(row.GetImages(c.index), c.part) << c.image.toStdString() << " " << c.index;
    }
}

// A new product starts as rtITEM and becomes rtSELECT once an entry is added. The entry code joins
// the product code with both suffixes: n + -r + -s gives n-r-s. Clone(false) drops the entries and
// so reverts to rtITEM, keeping the other fields. Clone(true) gives the copy an entry list of its
// own.
TEST(RakutenProducts, CloneWithAndWithoutOptionEntries)
{
    auto product = TRakutenCsvParser::NewProduct("u", "n", "名", "1", "2", "0", "i", "1", "3", "0", true);
    EXPECT_EQ(product->GetRecordType(), TRakutenCsvParser::rtITEM);
    product->AddSelectItem(TRakutenCsvParser::TRakutenSelectItem::New("n", "名", "赤", "-r", "S", "-s", "1"));
    EXPECT_EQ(product->GetRecordType(), TRakutenCsvParser::rtSELECT);
    EXPECT_EQ(product->GetRakutenSelectItemList().first().GetItemCode(), "n-r-s");

    const auto bare = product->Clone(false);
    EXPECT_EQ(bare->GetRecordType(), TRakutenCsvParser::rtITEM);
    EXPECT_TRUE(bare->GetRakutenSelectItemList().isEmpty());
    EXPECT_TRUE(bare->GetYamiichi());
    EXPECT_EQ(bare->GetStockQuantity(), "3");

    const auto full = product->Clone(true);
    EXPECT_EQ(full->GetRecordType(), TRakutenCsvParser::rtSELECT);
    EXPECT_EQ(full->GetRakutenSelectItemList(), product->GetRakutenSelectItemList());
    full->AddSelectItem(TRakutenCsvParser::TRakutenSelectItem::New("n", "名", "青", "-b", "", "", "0"));
    EXPECT_EQ(product->GetRakutenSelectItemList().size(), 1); // the copy has its own entries
}
