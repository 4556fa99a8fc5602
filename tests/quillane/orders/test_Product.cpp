/*
 * Checks the product table: matching an order line's name by an exact, prefix, partial or suffix
 * rule, picking the first matching entry, excluding order lines, merging and editing lists, and
 * storing lists both in two ini layouts and in CSV files. Lists are built from initializer lists
 * and compared through a one-line rendering of every field, so a failure prints the whole list.
 * The ini tests also feed in hand-written files holding malformed entries. The CSV tests read
 * fixture files and write into temporary folders.
 */
#include "quillane/orders/Product.h"

#include "quillane/orders/ProductItem.h"
#include "shared/Exceptions.h"
#include "shared/IniFile.h"

#include "tests/common/TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using TestFiles::ReadFile;

namespace {

// RONDEL_FIXTURES_DIR must expand to a string literal, because it is joined to "/csv/" by literal
// concatenation inside QStringLiteral.
QString FixturePath(const char *name)
{
    return QStringLiteral(RONDEL_FIXTURES_DIR "/csv/") + QString::fromUtf8(name);
}

// Renders each entry as name|url|match type|image and joins them with " ; ", so comparing two
// renderings checks order, count and all four fields at once.
std::string Show(const TProductList &list)
{
    QStringList items;
    for (const TProduct &p : list)
        items << QStringLiteral("%1|%2|%3|%4").arg(p.Name, p.Url).arg(p.MatchType).arg(p.Image);
    return items.join(QStringLiteral(" ; ")).toStdString();
}

// Inserts the entries at the end in the given order, so index 0 is the first listed entry.
TProductList ListOf(std::initializer_list<TProduct> products)
{
    TProductList list;
    list.insert(list.end(), products);
    return list;
}

} // namespace

TEST(Product, MatchKinds)
{
    struct Case
    {
        int kind;
        QString name;
        QString productName;
        bool match;
    };
    // The expected values pin the rules. Exact needs identical text, with letter case and a
    // trailing blank both counting. Prefix and partial fold neither case nor width. An empty name
    // matches under exact only an empty text, never matches under prefix or partial, and always
    // matches under suffix.
    const Case cases[] = {
        {TProduct::MATCH_EXACT, "ABC", "ABC", true},
        {TProduct::MATCH_EXACT, "ABC", "abc", false},
        {TProduct::MATCH_EXACT, "ABC", "ABC ", false},
        {TProduct::MATCH_PREFIX, "ABC", "ABCD", true},
        {TProduct::MATCH_PREFIX, "ABC", "ABC", true},
        {TProduct::MATCH_PREFIX, "ABC", "xABC", false},
        {TProduct::MATCH_PREFIX, "ABC", "abcd", false},
        {TProduct::MATCH_PARTIAL, "BC", "ABCD", true},
        {TProduct::MATCH_PARTIAL, "BC", "AbcD", false},
        {TProduct::MATCH_PARTIAL, "シャツ", "Ｔシャツ（白）", true},
        {TProduct::MATCH_PARTIAL, "ｼｬﾂ", "Ｔシャツ", false}, // no width folding
        {TProduct::MATCH_SUFFIX, "ABC", "xABC", true},
        {TProduct::MATCH_SUFFIX, "ABC", "ABCx", false},
        {TProduct::MATCH_SUFFIX, "xxABC", "ABC", false},
        // An empty name
        {TProduct::MATCH_EXACT, "", "", true},
        {TProduct::MATCH_EXACT, "", "A", false},
        {TProduct::MATCH_PREFIX, "", "A", false},
        {TProduct::MATCH_PREFIX, "", "", false},
        {TProduct::MATCH_PARTIAL, "", "A", false},
        {TProduct::MATCH_SUFFIX, "", "A", true},
        {TProduct::MATCH_SUFFIX, "", "", true},
    };
    for (const Case &c : cases) {
        // Every case gets the same URL and no image, so only the name, the kind and the tested
        // text vary.
        const TProduct product(c.name, "url", c.kind, "");
        EXPECT_EQ(product.IsMatch(c.productName), c.match)
            << c.kind << " " << c.name.toStdString() << " / " << c.productName.toStdString();
    }
}

// An out-of-range kind makes SetMatchType return false and sets MatchType to 0 instead of keeping
// the previous value (3 becomes 0 here). The constructor maps -1 and 4 to 0 as well, so the valid
// kinds are 0 to 3.
TEST(Product, MatchTypeValidity)
{
    TProduct product("n", "u", TProduct::MATCH_SUFFIX, "i");
    EXPECT_FALSE(product.SetMatchType(7));
    EXPECT_EQ(product.MatchType, 0);
    EXPECT_TRUE(product.SetMatchType(2));
    EXPECT_EQ(product.MatchType, 2);
    EXPECT_EQ(TProduct("n", "u", -1, "").MatchType, 0);
    EXPECT_EQ(TProduct("n", "u", 4, "").MatchType, 0);

    // Display names are indexed by kind in the order exact, prefix, partial, suffix; any other
    // kind yields an empty string.
    const QString names[] = {"完全一致", "前方一致", "部分一致", "後方一致"};
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(TProduct::GetMatchTypeName(kind), names[kind]);
    EXPECT_EQ(TProduct::GetMatchTypeName(7), "");
    EXPECT_EQ(TProduct::GetMatchTypeName(-1), "");
}

// FindMatch walks the list in order and stops at the first hit, not the most specific one. "Tシャツ"
// matches both the partial rule "シャツ" and the exact rule "Tシャツ", and the partial entry wins
// because it comes first. On a miss, found is set to false and a default-constructed entry is
// returned.
TEST(ProductList, FindMatchTakesTheFirstEntryInListOrder)
{
    const TProductList list = ListOf({TProduct("シャツ", "/partial/", TProduct::MATCH_PARTIAL, "p.jpg"),
                                      TProduct("Tシャツ", "/exact/", TProduct::MATCH_EXACT, "e.jpg")});
    bool found = false;
    const TProduct hit = list.FindMatch("Tシャツ", found);
    EXPECT_TRUE(found);
    EXPECT_EQ(hit, TProduct("シャツ", "/partial/", TProduct::MATCH_PARTIAL, "p.jpg"));

    const TProduct miss = list.FindMatch("帽子", found);
    EXPECT_FALSE(found);
    EXPECT_EQ(miss, TProduct());
}

TEST(ProductList, Exclusion)
{
    using OrderItem::TProductItemList;
    const TProductList exclude = ListOf({TProduct("送料", "DUMMY", TProduct::MATCH_PREFIX, "")});
    const TProductList empty;
    const TProductItemList noLines;
    const TProductItemList allExcluded(QStringList{"送料無料", "送料"});
    const TProductItemList mixed(QStringList{"送料", "Tシャツ"});

    // With no order lines, IsAllExcluded is true whatever the list holds. An empty exclusion list
    // excludes nothing else. The prefix rule "送料" excludes both "送料無料" and "送料", but not a list
    // that also holds "Tシャツ".
    EXPECT_TRUE(empty.IsAllExcluded(noLines));
    EXPECT_TRUE(exclude.IsAllExcluded(noLines));
    EXPECT_FALSE(empty.IsAllExcluded(allExcluded));
    EXPECT_TRUE(exclude.IsAllExcluded(allExcluded));
    EXPECT_FALSE(exclude.IsAllExcluded(mixed));
    EXPECT_TRUE(exclude.IsExcluded(*mixed.GetItem(0)));
    EXPECT_FALSE(exclude.IsExcluded(*mixed.GetItem(1)));
}

// Merge compares each incoming entry only with the entries held before the merge. "New" and "NEW"
// are therefore both appended, even though they are equal when case is ignored.
TEST(ProductList, MergeComparesOnlyWithEntriesHeldBefore)
{
    TProductList list = ListOf({TProduct("Shirt", "/old/", 0, ""), TProduct("Cap", "/cap/", 0, "")});
    const TProductList incoming = ListOf({TProduct("shirt", "/lower/", 0, ""), TProduct("Cap", "/cap2/", 1, "c.jpg"),
                                          TProduct("New", "/n1/", 0, ""), TProduct("NEW", "/n2/", 0, "")});
    list.Merge(incoming);
    // Names are matched ignoring letter case; the incoming entry takes the place, its own Name included.
    EXPECT_EQ(Show(list), Show(ListOf({TProduct("shirt", "/lower/", 0, ""), TProduct("Cap", "/cap2/", 1, "c.jpg"),
                                       TProduct("New", "/n1/", 0, ""), TProduct("NEW", "/n2/", 0, "")})));

    // Case folding also covers full-width letters, so "ａｂｃ" replaces "ＡＢＣ". Width is not folded,
    // so the ASCII "ABC" matches neither and is appended.
    TProductList wide = ListOf({TProduct("ＡＢＣ", "/w/", 0, "")});
    wide.Merge(ListOf({TProduct("ａｂｃ", "/w2/", 0, ""), TProduct("ABC", "/ascii/", 0, "")}));
    EXPECT_EQ(Show(wide), Show(ListOf({TProduct("ａｂｃ", "/w2/", 0, ""), TProduct("ABC", "/ascii/", 0, "")})));

    // Only the first held entry with an equal name is replaced (/1/ becomes /3/); the second "A"
    // stays as it was.
    TProductList twice = ListOf({TProduct("A", "/1/", 0, ""), TProduct("A", "/2/", 0, "")});
    twice.Merge(ListOf({TProduct("A", "/3/", 0, "")}));
    EXPECT_EQ(Show(twice), Show(ListOf({TProduct("A", "/3/", 0, ""), TProduct("A", "/2/", 0, "")})));
}

TEST(ProductList, SetItemAndComparison)
{
    TProductList list;
    // An index of -1 appends, and index 0 replaces that entry in place. After the three calls the
    // list holds C and B, and the count stays at two.
    list.SetItem(TProduct("A", "/a/", 0, ""), -1);
    list.SetItem(TProduct("B", "/b/", 0, ""), -1);
    list.SetItem(TProduct("C", "/c/", 0, ""), 0);
    EXPECT_EQ(Show(list), Show(ListOf({TProduct("C", "/c/", 0, ""), TProduct("B", "/b/", 0, "")})));

    // operator!= notices a changed field in a single entry, and also a difference in length.
    TProductList copy = list;
    EXPECT_FALSE(copy != list);
    copy[1].Image = "x";
    EXPECT_TRUE(copy != list);
    copy = list;
    copy.pop_back();
    EXPECT_TRUE(copy != list);
    list.Clear();
    EXPECT_TRUE(list.empty());
}

// The version-1 layout writes VERSION=1 and no COUNT. Fields holding a blank, a comma or double
// quotes survive the round trip.
TEST(ProductList, IniVersionOneRoundTrip)
{
    const TProductList list = ListOf({TProduct("Tシャツ Mサイズ", "/item/t,m/", 1, "http://img/a \"b\".jpg"),
                                      TProduct("plain", "/p/", 3, "")});
    Sys::TMemIniFile ini;
    list.SaveToIni(ini, "PRODUCT", 1);
    EXPECT_EQ(ini.ReadString("PRODUCT", "VERSION", ""), "1");
    EXPECT_FALSE(ini.ValueExists("PRODUCT", "COUNT"));

    TProductList loaded;
    loaded.LoadFromIni(ini, "PRODUCT");
    EXPECT_EQ(Show(loaded), Show(list));

    Sys::TMemIniFile simple;
    // A version-1 ITEM value is one quoted, comma-joined string in the order name, URL, image,
    // match type. This differs from the CSV column order, where the match type comes third.
    ListOf({TProduct("a", "b", 2, "c")}).SaveToIni(simple, "P", 1);
    EXPECT_EQ(simple.ReadString("P", "ITEM", ""), "\"a,b,c,2\"");
}

TEST(ProductList, IniOlderLayoutAndMixedFiles)
{
    Sys::TMemIniFile ini;
    // The older layout, selected by version 0, writes COUNT plus one section per entry, named
    // PRODUCT_ITEM_<index>, with the keys NAME, URL, IMAGE and MATCH_TYPE.
    ListOf({TProduct("old", "/o/", 2, "o.jpg")}).SaveToIni(ini, "PRODUCT", 0);
    EXPECT_EQ(ini.ReadString("PRODUCT", "COUNT", ""), "1");
    EXPECT_EQ(ini.ReadSectionValues("PRODUCT_ITEM_0"), (QStringList{"NAME=old", "URL=/o/", "IMAGE=o.jpg", "MATCH_TYPE=2"}));

    // The file mixes a version-1 ITEM list with older COUNT-based sections. From ITEM, an entry of
    // five fields and one of two fields are dropped, while a type of 9 is kept and stored as 0.
    // From the sections, an entry lacking URL, one lacking MATCH_TYPE and one with MATCH_TYPE=4
    // are all dropped.
    ini.SetStrings({
        "[PRODUCT]", "VERSION=1",
        R"(ITEM="v1,/v1/,,0","too,many,fields,0,x","short,0","range9,/k/,,9")", "COUNT=4",
        "[PRODUCT_ITEM_0]", "NAME=legacy", "URL=/l/", "MATCH_TYPE=1",
        "[PRODUCT_ITEM_1]", "NAME=no url", "MATCH_TYPE=0",
        "[PRODUCT_ITEM_2]", "NAME=no match type", "URL=/m/",
        "[PRODUCT_ITEM_3]", "NAME=bad type", "URL=/b/", "MATCH_TYPE=4",
    });
    // LoadFromIni appends to what the list already holds: "kept" stays first, and the ITEM entries
    // come before the section entries. An equal URL ("/k/") does not prevent appending.
    TProductList list = ListOf({TProduct("kept", "/k/", 0, "")});
    list.LoadFromIni(ini, "PRODUCT");
    // A version-1 entry's match type out of range is stored as 0 (only the ini layout rejects it).
    EXPECT_EQ(Show(list), Show(ListOf({TProduct("kept", "/k/", 0, ""), TProduct("v1", "/v1/", 0, ""),
                                       TProduct("range9", "/k/", 0, ""), TProduct("legacy", "/l/", 1, "")})));
}

// COUNT is only a claim of the file: reading goes no further than the items it holds.
TEST(ProductList, IniCountFarBeyondTheItemsIsReadAsFarAsTheItems)
{
    Sys::TMemIniFile ini;
    // Index 1 is missing and is skipped. The section name in lower case is still found as index 2,
    // so section lookup ignores case. "02" is not read as an index. Index 9 lies past the gap and
    // is still read, because the huge COUNT does not stop the reading.
    ini.SetStrings({"[PRODUCT]", "COUNT=2147483647",
                    "[PRODUCT_ITEM_0]", "NAME=first", "URL=/1/", "MATCH_TYPE=1",
                    "[product_item_2]", "NAME=third", "URL=/3/", "MATCH_TYPE=2",
                    "[PRODUCT_ITEM_02]", "NAME=not an index", "URL=/x/", "MATCH_TYPE=0",
                    "[PRODUCT_ITEM_9]", "NAME=after count", "URL=/9/", "MATCH_TYPE=0"});
    TProductList list;
    list.LoadFromIni(ini, "PRODUCT");
    EXPECT_EQ(Show(list), Show(ListOf({TProduct("first", "/1/", 1, ""), TProduct("third", "/3/", 2, ""),
                                       TProduct("after count", "/9/", 0, "")})));

    // With COUNT=3 only indexes 0 to 2 are looked up, so the entry at index 9 is no longer read.
    ini.WriteInteger("PRODUCT", "COUNT", 3); // COUNT still ends the list
    TProductList counted;
    counted.LoadFromIni(ini, "PRODUCT");
    EXPECT_EQ(Show(counted), Show(ListOf({TProduct("first", "/1/", 1, ""), TProduct("third", "/3/", 2, "")})));
}

TEST(ProductList, CsvLines)
{
    struct Case
    {
        QString line;
        bool ok;
        TProduct product;
    };
    // The columns are name, URL, match type and image; a quoted field keeps its comma and extra
    // columns are ignored. A match type of 9 or "x" sets ok to false but keeps the name and URL,
    // with type 0. Fewer than three columns give a default entry. An empty name sets ok to false
    // while the URL and type are still read.
    const Case cases[] = {
        {"Tシャツ Mサイズ,/t/,0,img.jpg", true, TProduct("Tシャツ Mサイズ", "/t/", 0, "img.jpg")},
        {"\"a, b\",/ab/,2", true, TProduct("a, b", "/ab/", 2, "")},
        {"name,/u/,3,img,extra", true, TProduct("name", "/u/", 3, "img")},
        {"name,/u/,9", false, TProduct("name", "/u/", 0, "")},
        {"name,/u/,x", false, TProduct("name", "/u/", 0, "")},
        {"name,/u/", false, TProduct()},
        {",/u/,1", false, TProduct("", "/u/", 1, "")},
        {"", false, TProduct()},
    };
    for (const Case &c : cases) {
        // ok starts as the opposite of the expected value, so the test fails unless
        // LoadFromCsvLine writes ok on every path.
        bool ok = !c.ok;
        const TProduct product = TProduct::LoadFromCsvLine(c.line, ok);
        EXPECT_EQ(ok, c.ok) << c.line.toStdString();
        EXPECT_EQ(product, c.product) << c.line.toStdString();
    }
}

TEST(ProductList, CsvFilesSavedBySpreadsheets)
{
    const TProductList expected =
        ListOf({TProduct("Tシャツ Mサイズ", "/item/tshirt-m/", 0, "http://img.example.jp/t m.jpg"),
                TProduct("帽子, 赤", "/item/cap/", 2, ""), TProduct("引用\"符", "/item/q/", 3, "")});
    // The second argument selects the file encoding: 0 is the legacy page and 1 is UTF-8, whose
    // file starts with a byte order mark. Both fixtures must yield the same three entries,
    // including a quoted comma and an embedded double quote.
    EXPECT_EQ(Show(TProductList::LoadFromCsvFile(FixturePath("products_spreadsheet_sjis.csv"), 0)), Show(expected));
    EXPECT_EQ(Show(TProductList::LoadFromCsvFile(FixturePath("products_spreadsheet_utf8_bom.csv"), 1)),
              Show(expected));
    // A missing file raises EFOpenError rather than returning an empty list.
    EXPECT_THROW(TProductList::LoadFromCsvFile(FixturePath("no_such_products.csv"), 0), EFOpenError);
}

TEST(ProductList, CsvRoundTripInBothEncodings)
{
    QTemporaryDir dir;
    // The entries cover a comma, double quotes, a line break inside a field and a leading blank in
    // the image, all of which must survive writing and reading in both encodings.
    const TProductList list =
        ListOf({TProduct("Tシャツ Mサイズ", "/item/t m/", 0, "http://img/t.jpg"), TProduct("a,\"b\"", "/ab/", 1, ""),
                TProduct("二行\n目", "/two/", 2, " lead blank"), TProduct("表示ソ", "/sjis/", 3, "x")});
    for (int utf8 : {0, 1}) {
        const QString path = dir.filePath(QString("products%1.csv").arg(utf8));
        list.SaveToCsvFile(path, utf8);
        const QByteArray bytes = ReadFile(path);
        EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), utf8 == 1);
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_EQ(Show(TProductList::LoadFromCsvFile(path, utf8)), Show(list)) << utf8;
    }
    // The file written with encoding 0 must hold this byte run unchanged, 0x5C bytes included.
    EXPECT_TRUE(ReadFile(dir.filePath("products0.csv")).contains("\x95\x5C\x8E\xA6\x83\x5C"));

    // Entries without a name do not come back.
    const QString path = dir.filePath("noname.csv");
    ListOf({TProduct("", "/u/", 0, ""), TProduct("n", "/u/", 0, "")}).SaveToCsvFile(path, 1);
    // The nameless entry is written, but it is skipped on reading, as the empty-name CSV line case
    // returns ok false.
    EXPECT_EQ(TProductList::LoadFromCsvFile(path, 1).size(), 1u);
}

TEST(ProductList, CsvSaveFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.csv");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("existing");
    }
    // Saving an empty list does not touch an existing file at that path.
    TProductList().SaveToCsvFile(path, 1);
    EXPECT_EQ(ReadFile(path), "existing");

    // An exception type other than EArgumentException would escape this catch and fail the test,
    // so both the type and the message are pinned.
    try {
        ListOf({TProduct("a", "b", 0, "")}).SaveToCsvFile(dir.filePath("no/folder/x.csv"), 0);
        FAIL() << "no exception";
    } catch (const EArgumentException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ファイルのオープンに失敗しました。"));
    }
}

TEST(ProductList, CsvExportLayout)
{
    // Columns name, URL, match type, image; a name with a blank is quoted; CR LF after every row.
    QTemporaryDir dir;
    const QString path = dir.filePath("layout.csv");
    // An empty image still leaves a trailing comma. "a" has no blank and is not quoted.
    ListOf({TProduct("Tシャツ Mサイズ", "/t/", 1, "img.jpg"), TProduct("a", "/a/", 2, "")}).SaveToCsvFile(path, 1);
    EXPECT_EQ(ReadFile(path), QByteArray("\xEF\xBB\xBF") + QStringLiteral("\"Tシャツ Mサイズ\",/t/,1,img.jpg\r\n"
                                                                           "a,/a/,2,\r\n")
                                                               .toUtf8());
}
