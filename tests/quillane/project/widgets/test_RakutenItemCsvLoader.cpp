/*
 * Covers the marketplace CSV readers and the two dialogs that choose their files. Pure functions
 * build item and thumbnail addresses. LoadProducts turns an item file plus an optional option file
 * into products and exclusions, and GetProducts turns the same files into named, priced entries
 * for test data; both run against Shift-JIS and UTF-8 copies of each fixture. Table-driven suites
 * press OK on the loader dialog and the file-choice dialog, then check the single message that
 * appears or that the dialog accepted and kept its results. A fake file dialog drives the browse
 * buttons.
 */
#include "quillane/project/widgets/FormRakutenItemCsvLoader.h"
#include "quillane/project/widgets/FormSelectRakutenCsv.h"
#include "quillane/project/widgets/View.h"

#include "shared/Exceptions.h"
#include "tests/common/FakePorts.h"
#include "tests/quillane/project/widgets/RakutenCsvTestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace {

using RakutenCsvTest::Fixture;
using View::TViewFormConfigTestData;
using View::TViewFormRakutenItemCsvLoader;

// ---- addresses

struct TImageUrlCase
{
    const char *Name;
    const char *Url;
    int Width;
    int Height;
    const char *Expected;
};

// Prints only the case name, so failure output stays short.
void PrintTo(const TImageUrlCase &c, std::ostream *os)
{
    *os << c.Name;
}

class ImageUrl : public ::testing::TestWithParam<TImageUrlCase>
{};

TEST_P(ImageUrl, Table)
{
    const TImageUrlCase &c = GetParam();
    // Only an address that starts with the exact secure image-host prefix, trailing slash
    // included, becomes a thumbnail address with the size written width first. For 120 and 80 that
    // gives _ex=120x80. A different letter case, plain http, a missing slash or another host
    // leaves the address unchanged, and an empty address stays empty.
    EXPECT_EQ(TViewFormRakutenItemCsvLoader::CreateImageUrl(QString::fromUtf8(c.Url), c.Width, c.Height),
              QString::fromUtf8(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ImageUrl,
    ::testing::Values(
        TImageUrlCase{"Empty", "", 64, 64, ""},
        TImageUrlCase{"OnImageHostWidthFirst", "https://image.rakuten.co.jp/shop/cabinet/a.jpg", 120, 80,
                      "https://thumbnail.image.rakuten.co.jp/@0_mall/shop/cabinet/a.jpg?_ex=120x80&s=0&r=1"},
        TImageUrlCase{"PrefixOnly", "https://image.rakuten.co.jp/", 64, 64,
                      "https://thumbnail.image.rakuten.co.jp/@0_mall/?_ex=64x64&s=0&r=1"},
        TImageUrlCase{"OtherHostUnchanged", "http://img.example.jp/a.jpg", 64, 64, "http://img.example.jp/a.jpg"},
        TImageUrlCase{"PrefixIsCaseSensitive", "https://IMAGE.rakuten.co.jp/a.jpg", 64, 64,
                      "https://IMAGE.rakuten.co.jp/a.jpg"},
        TImageUrlCase{"PlainHttpIsAnotherPrefix", "http://image.rakuten.co.jp/a.jpg", 64, 64,
                      "http://image.rakuten.co.jp/a.jpg"},
        TImageUrlCase{"HostWithoutSlash", "https://image.rakuten.co.jp", 64, 64, "https://image.rakuten.co.jp"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(ItemUrl, ShopAndItemPathBetweenSlashes)
{
    // Shop and item are placed between slashes without any check, so two empty strings still give
    // three slashes in a row.
    EXPECT_EQ(TViewFormRakutenItemCsvLoader::CreateItemUrl("myshop", "tshirt"),
              "https://item.rakuten.co.jp/myshop/tshirt/");
    EXPECT_EQ(TViewFormRakutenItemCsvLoader::CreateItemUrl("", ""), "https://item.rakuten.co.jp///");
}

// ---- reading the fixture files (both encodings)

class ItemCsvFiles : public ::testing::TestWithParam<const char *>
{
protected:
    // The parameter names the encoding folder the fixture is read from.
    QString File(const char *name) const { return Fixture(GetParam(), name); }
};

// Builds the expected thumbnail address for an image in myshop's cabinet at a given size.
QString Thumb(const char *path, const char *size)
{
    return QStringLiteral("https://thumbnail.image.rakuten.co.jp/@0_mall/myshop/cabinet/%1?_ex=%2&s=0&r=1")
        .arg(QString::fromLatin1(path), QString::fromLatin1(size));
}

QString ItemPage(const char *item)
{
    return QStringLiteral("https://item.rakuten.co.jp/myshop/%1/").arg(item);
}

TEST_P(ItemCsvFiles, LoadProductsSplitsItemsIntoProductsAndExclusions)
{
    // Products and exclusions come back as a pair, unpacked here.
    const auto [products, exclusions] =
        TFormRakutenItemCsvLoader::LoadProducts("myshop", File("dl-item.csv"), File("dl-select.csv"), 120, 80);
    const TProductList expected = [] {
        TProductList l;
        // Every imported product gets match type 3 and its item page as its address.
        l.push_back(TProduct("(pl-100)", ItemPage("plain-item"), 3, Thumb("tote.jpg", "120x80")));
        // three options of type "i" in option-file order; the "s" row is not one of them
        l.push_back(TProduct("(ts-1-s-r)", ItemPage("tshirt"), 3, Thumb("ts.jpg", "120x80")));
        l.push_back(TProduct("(ts-1-m-r)", ItemPage("tshirt"), 3, Thumb("ts.jpg", "120x80")));
        l.push_back(TProduct("(ts-1-l-b)", ItemPage("tshirt"), 3, Thumb("ts.jpg", "120x80")));
        // options of other types only: the item number; an image elsewhere kept as it is
        l.push_back(TProduct("(cap-7)", ItemPage("cap"), 3, "http://img.example.jp/cap.jpg"));
        l.push_back(TProduct("(ni-1)", ItemPage("noimage"), 3, ""));
        // Items with the same code stay separate products, each with its own page.
        l.push_back(TProduct("(pl-100)", ItemPage("plain-item-2"), 3, ""));
        l.push_back(TProduct("(pl-100)", ItemPage("plain-item-3"), 3, ""));
        return l;
    }();
    EXPECT_EQ(products, expected);
    ASSERT_EQ(exclusions.size(), 1u);
    // The password item is the only exclusion, and its image is rewritten like any other.
    EXPECT_EQ(exclusions[0], TProduct("(sec-9)", ItemPage("secret"), 3, Thumb("s.jpg", "120x80")));
}

TEST_P(ItemCsvFiles, LoadProductsWithoutOptionFileGivesItemNumbers)
{
    // Without an option file, the T-shirt's three options collapse into one product named by the
    // item number, which gives 6 products instead of 8.
    const auto [products, exclusions] =
        TFormRakutenItemCsvLoader::LoadProducts("myshop", File("dl-item.csv"), "", 64, 64);
    ASSERT_EQ(products.size(), 6u);
    EXPECT_EQ(products[1].Name, "(ts-1)");
    EXPECT_EQ(exclusions.size(), 1u);
}

TEST_P(ItemCsvFiles, GetProductsNamesWithCodesDropsPasswordItemsAndDuplicates)
{
    // Each name here is the item name followed by the code. The eight loaded products become seven
    // entries, and the code pl-100 appears twice only because its two prices differ.
    const QList<TViewFormConfigTestData::TProduct> products =
        TViewFormConfigTestData::GetProducts(File("dl-item.csv"), File("dl-select.csv"));
    using P = TViewFormConfigTestData::TProduct;
    const QList<P> expected = {
        P::New("無地トート(pl-100)", 1200), P::New("Tシャツ(ts-1-s-r)", 2500),  P::New("Tシャツ(ts-1-m-r)", 2500),
        P::New("Tシャツ(ts-1-l-b)", 2500),  P::New("キャップ, 赤(cap-7)", 980), P::New("画像なし(ni-1)", 0),
        P::New("無地トート(pl-100)", 1300),
    };
    EXPECT_EQ(products, expected);
}

struct TReadError
{
    const char *Item;
    const char *Select;
    bool ForLoader;
    const char *Message;
};

TEST_P(ItemCsvFiles, ReaderErrorsReachTheCaller)
{
    // Both readers report a duplicate item the same way, but for missing columns each names only
    // the columns it needs itself, so the loader's message lists more of them.
    const TReadError cases[] = {
        {"dl-item-duplicate.csv", "dl-select.csv", true, "商品管理番号（商品URL）が重複しています。(bag)"},
        {"dl-item-duplicate.csv", "dl-select.csv", false, "商品管理番号（商品URL）が重複しています。(bag)"},
        {"dl-item-missing-columns.csv", "", true, "「商品画像URL」「闇市パスワード」の列が見つかりません。"},
        {"dl-item-missing-columns.csv", "", false, "「闇市パスワード」の列が見つかりません。"},
        {"dl-item.csv", "dl-select-missing-columns.csv", true,
         "「項目選択肢別在庫用横軸選択肢子」「項目選択肢別在庫用縦軸選択肢子」「項目選択肢別在庫用縦軸選択肢子番号」"
         "「項目選択肢別在庫用在庫数」の列が見つかりません。"},
        {"dl-item.csv", "dl-select-missing-columns.csv", false,
         "「項目選択肢別在庫用縦軸選択肢子番号」の列が見つかりません。"},
    };
    for (const TReadError &c : cases) {
        SCOPED_TRACE(std::string(c.Item) + " " + c.Select + (c.ForLoader ? " loader" : " products"));
        // An empty Select means that no option file is passed.
        const QString select = *c.Select ? File(c.Select) : QString();
        try {
            if (c.ForLoader)
                TFormRakutenItemCsvLoader::LoadProducts("s", File(c.Item), select, 64, 64);
            else
                TViewFormConfigTestData::GetProducts(File(c.Item), select);
            // Reaching this line means the reader returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, ItemCsvFiles, ::testing::Values("sjis", "utf8"),
                         [](const auto &info) { return std::string(info.param); });

TEST(TestDataProductComparer, SameOnlyWithNameAndPriceEqual)
{
    using P = TViewFormConfigTestData::TProduct;
    const auto comparer = P::CreateComparer();
    // Entries compare by name and then by price, and names compare with letter case.
    EXPECT_EQ(comparer->Compare(P::New("a", 1), P::New("a", 1)), 0);
    EXPECT_LT(comparer->Compare(P::New("a", 1), P::New("a", 2)), 0);
    EXPECT_GT(comparer->Compare(P::New("b", 1), P::New("a", 9)), 0);
    EXPECT_NE(comparer->Compare(P::New("A", 1), P::New("a", 1)), 0);
    // INT_MAX against INT_MIN must still compare as greater, which a plain subtraction of prices
    // would not give.
    EXPECT_GT(comparer->Compare(P::New("a", INT_MAX), P::New("a", INT_MIN)), 0);
}

// ---- the loader dialog

struct TLoaderCase
{
    const char *Name;
    const char *Shop;
    const char *Item; // "@" the fixture item file, "?" a missing file, "/" a folder
    const char *Select;
    const char *Width;
    const char *Height;
    const char *Message; // "" accepted
};

void PrintTo(const TLoaderCase &c, std::ostream *os)
{
    *os << c.Name;
}

class LoaderValidation : public ::testing::TestWithParam<TLoaderCase>
{
protected:
    // Maps the table's markers to paths: "@item" and "@select" give the Shift-JIS fixtures, "?"
    // gives a file in the temporary folder that is never created, "/" gives that folder itself,
    // and any other text is used as it stands.
    QString Path(const char *given)
    {
        const QString s = QString::fromUtf8(given);
        if (s == "@item")
            return Fixture("sjis", "dl-item.csv");
        if (s == "@select")
            return Fixture("sjis", "dl-select.csv");
        if (s == "?")
            return Dir.filePath("missing.csv");
        if (s == "/")
            return Dir.path();
        return s;
    }
    QTemporaryDir Dir;
};

TEST_P(LoaderValidation, Table)
{
    const TLoaderCase &c = GetParam();
    TestPorts::TFakeMessages messages;
    TFormRakutenItemCsvLoader dialog(nullptr, TProject::TRakutenItemCsvLoadConfig());
    dialog.show();
    dialog.EditShopUrl->setText(QString::fromUtf8(c.Shop));
    dialog.EditItemCsv->setText(Path(c.Item));
    dialog.EditSelectCsv->setText(Path(c.Select));
    dialog.EditImageWidth->setText(QString::fromUtf8(c.Width));
    dialog.EditImageHeight->setText(QString::fromUtf8(c.Height));
    dialog.findChild<QPushButton *>("BtnOk")->click();
    // An empty expected message means the dialog must accept and hold products.
    if (*c.Message == 0) {
        EXPECT_TRUE(messages.Messages.empty()) << messages.Last().toStdString();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.ProductList().empty());
        return;
    }
    // A refusal shows exactly one message, of kind error, and leaves both lists empty.
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, "error");
    EXPECT_EQ(messages.Last(), QString::fromUtf8(c.Message));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.ProductList().empty());
    EXPECT_TRUE(dialog.ExcludeProductList().empty());
}

// The table pins the order of checks. EmptyShop fails every field but reports only the shop, so
// the shop is checked first. MissingOptionFile has a width of 0 yet reports the option file, so
// files are checked before sizes, and width is checked before height. A shop of only spaces and
// tabs counts as empty, while a size of 1 and an empty option path are accepted.
INSTANTIATE_TEST_SUITE_P(
    Rules, LoaderValidation,
    ::testing::Values(
        TLoaderCase{"EmptyShop", "", "?", "?", "0", "0", "ショップのURLが未入力です。"},
        TLoaderCase{"BlankShop", " \t ", "@item", "", "64", "64", "ショップのURLが未入力です。"},
        TLoaderCase{"EmptyItemPath", "s", "", "", "64", "64", "通常商品登録用CSVファイルが見つかりません。"},
        TLoaderCase{"MissingItemFile", "s", "?", "", "64", "64", "通常商品登録用CSVファイルが見つかりません。"},
        TLoaderCase{"ItemPathIsFolder", "s", "/", "", "64", "64", "通常商品登録用CSVファイルが見つかりません。"},
        TLoaderCase{"MissingOptionFile", "s", "@item", "?", "0", "64", "項目選択肢登録用CSVファイルが見つかりません。"},
        TLoaderCase{"ZeroWidth", "s", "@item", "", "0", "0", "画像サイズの幅が不正な値です。"},
        TLoaderCase{"EmptyWidth", "s", "@item", "@select", "", "64", "画像サイズの幅が不正な値です。"},
        TLoaderCase{"ZeroHeight", "s", "@item", "", "64", "0", "画像サイズの高さが不正な値です。"},
        TLoaderCase{"EmptyHeight", "s", "@item", "", "64", "", "画像サイズの高さが不正な値です。"},
        TLoaderCase{"EmptyOptionPathAccepted", "s", "@item", "", "1", "1", ""},
        TLoaderCase{"BothFilesAccepted", "s", "@item", "@select", "64", "64", ""}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(Loader, ShowsSettingsAndTrimsShopOnlyForAddresses)
{
    TestPorts::TFakeMessages messages;
    // The second argument fills the height box and the third the width box, so 80 and 120 show as
    // width 120 and height 80.
    TFormRakutenItemCsvLoader dialog(nullptr, TProject::TRakutenItemCsvLoadConfig("shop", 80, 120));
    EXPECT_EQ(dialog.EditShopUrl->text(), "shop");
    EXPECT_EQ(dialog.EditImageWidth->text(), "120");
    EXPECT_EQ(dialog.EditImageHeight->text(), "80");
    dialog.show();
    dialog.EditShopUrl->setText("  myshop ");
    dialog.EditItemCsv->setText(Fixture("utf8", "dl-item.csv"));
    dialog.findChild<QPushButton *>("BtnOk")->click();
    // The shop is trimmed when addresses are built, yet the returned config keeps the spaces as
    // typed.
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << messages.Last().toStdString();
    EXPECT_EQ(dialog.ProductList()[0].Url, ItemPage("plain-item"));
    EXPECT_EQ(dialog.ProductList()[0].Image, Thumb("tote.jpg", "120x80"));
    EXPECT_EQ(dialog.GetRakutenItemCsvLoadConfig(), TProject::TRakutenItemCsvLoadConfig("  myshop ", 80, 120));

    dialog.EditImageWidth->setText("");
    dialog.EditImageHeight->setText("x");
    // A width or height box that is empty or not a number falls back to 64 in the returned config.
    EXPECT_EQ(dialog.GetRakutenItemCsvLoadConfig(), TProject::TRakutenItemCsvLoadConfig("  myshop ", 64, 64));
}

TEST(Loader, ReaderErrorKeepsDialogOpenAndResultsOfEarlierRead)
{
    TestPorts::TFakeMessages messages;
    TFormRakutenItemCsvLoader dialog(nullptr, TProject::TRakutenItemCsvLoadConfig("s", 64, 64));
    dialog.show();
    dialog.EditItemCsv->setText(Fixture("utf8", "dl-item.csv"));
    dialog.BtnOkClick();
    const TProductList first = dialog.ProductList();
    ASSERT_EQ(first.size(), 6u);
    // Resetting the result makes the next check see only the second click's outcome.
    dialog.setResult(0);
    dialog.show();
    dialog.EditItemCsv->setText(Fixture("utf8", "dl-item-duplicate.csv"));
    dialog.findChild<QPushButton *>("BtnOk")->click();
    // A reader error keeps the dialog open and leaves the products and exclusion from the first
    // read in place.
    EXPECT_EQ(messages.Last(), "商品管理番号（商品URL）が重複しています。(bag)");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ProductList(), first);
    EXPECT_EQ(dialog.ExcludeProductList().size(), 1u);
}

// ---- file pickers and the browse buttons

TEST(FilePickers, BrowseButtonsStartAtTheBoxAndFillItOnlyOnConfirmation)
{
    // The fake consumes Answers in order, and an empty answer acts as a cancel that leaves the box
    // unchanged. Dirs records where each dialog started, which is the box's current text, so the
    // option picker starts from an empty string.
    TestPorts::TFakeFileDialogs files;
    TFormSelectRakutenCsv dialog;
    dialog.EditItemCsv->setText("/data/dl-item1.csv");
    files.Answers = {"", "/data/dl-item2.csv", "/data/dl-select2.csv"};
    dialog.ActionRefferItemCsv->trigger();
    EXPECT_EQ(dialog.EditItemCsv->text(), "/data/dl-item1.csv");
    dialog.ActionRefferItemCsv->trigger();
    EXPECT_EQ(dialog.EditItemCsv->text(), "/data/dl-item2.csv");
    dialog.ActionRefferSelectItemCsv->trigger();
    EXPECT_EQ(dialog.EditSelectCsv->text(), "/data/dl-select2.csv");
    EXPECT_EQ(files.Dirs, QStringList({"/data/dl-item1.csv", "/data/dl-item1.csv", ""}));
    // Each type shows its pattern once, in the parentheses the dialog takes it from.
    EXPECT_EQ(files.Filters.at(0), "通常商品登録用CSVファイル(dl-item*.csv);;CSVファイル(*.CSV);;すべてのファイル(*)");
    EXPECT_EQ(files.Filters.at(2),
              "項目選択肢登録用CSVファイル(dl-select*.csv);;CSVファイル(*.CSV);;すべてのファイル(*)");
    // Pipe-separated description and pattern pairs become Qt filters joined by ";;". A description
    // without parentheses gets " (pattern)" added, while one that already holds its pattern in
    // parentheses is kept as it is.
    EXPECT_EQ(View::ToQtFilter("画像|*.png|テキスト(*.txt)|*.txt"), "画像 (*.png);;テキスト(*.txt)");

    View::TRakutenSelectCsvOpenDialog picker;
    picker.FileName = "kept";
    // Execute returning false leaves FileName as it was.
    EXPECT_FALSE(picker.Execute(nullptr, ""));
    EXPECT_EQ(picker.FileName, "kept");
}

TEST(FilePickers, LoaderBrowseButtonsFillItsBoxes)
{
    TestPorts::TFakeFileDialogs files;
    TFormRakutenItemCsvLoader dialog(nullptr, TProject::TRakutenItemCsvLoadConfig());
    // Answers are taken item first, then option, matching the order the actions are triggered.
    files.Answers = {"/x/dl-item.csv", "/x/dl-select.csv"};
    dialog.ActionRefferItemCsv->trigger();
    dialog.ActionRefferSelectItemCsv->trigger();
    EXPECT_EQ(dialog.EditItemCsv->text(), "/x/dl-item.csv");
    EXPECT_EQ(dialog.EditSelectCsv->text(), "/x/dl-select.csv");
}

// ---- the file choice for demonstration orders

struct TSelectCase
{
    const char *Name;
    const char *Item; // "@" a fixture file, "?" a missing file
    const char *Select;
    const char *Message; // "" accepted
};

void PrintTo(const TSelectCase &c, std::ostream *os)
{
    *os << c.Name;
}

class SelectCsvValidation : public ::testing::TestWithParam<TSelectCase>
{};

TEST_P(SelectCsvValidation, Table)
{
    const TSelectCase &c = GetParam();
    QTemporaryDir dir;
    // " @" gives the fixture path with a leading space, and "?" a file in the temporary folder
    // that is never created.
    auto path = [&](const char *given) {
        const QString s = QString::fromUtf8(given);
        if (s == "@")
            return Fixture("utf8", "dl-item.csv");
        if (s == " @")
            return " " + Fixture("utf8", "dl-item.csv");
        if (s == "?")
            return dir.filePath("missing.csv");
        return s;
    };
    TestPorts::TFakeMessages messages;
    TFormSelectRakutenCsv dialog;
    dialog.show();
    dialog.EditItemCsv->setText(path(c.Item));
    dialog.EditSelectCsv->setText(path(c.Select));
    dialog.findChild<QPushButton *>("BtnOk")->click();
    if (*c.Message == 0) {
        EXPECT_TRUE(messages.Messages.empty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // On acceptance both names come back exactly as they were typed.
        EXPECT_EQ(dialog.ItemCsvFileName(), path(c.Item));
        EXPECT_EQ(dialog.SelectCsvFileName(), path(c.Select));
        return;
    }
    ASSERT_EQ(messages.Messages.size(), 1u);
    // This dialog warns, whereas the loader dialog reports errors.
    EXPECT_EQ(messages.Messages[0].Kind, "warning");
    EXPECT_EQ(messages.Last(), QString::fromUtf8(c.Message));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// The item file is checked before the option file, and for each an empty path is reported before a
// missing one. A leading space is not trimmed, so " @" is reported as not found.
INSTANTIATE_TEST_SUITE_P(
    Rules, SelectCsvValidation,
    ::testing::Values(TSelectCase{"EmptyItem", "", "", "通常商品登録用CSVファイルが選択されていません。"},
                      TSelectCase{"MissingItem", "?", "", "通常商品登録用CSVファイルが見つかりませんでした。"},
                      TSelectCase{"ItemNotTrimmed", " @", "@", "通常商品登録用CSVファイルが見つかりませんでした。"},
                      TSelectCase{"EmptyOption", "@", "", "項目選択肢登録用CSVファイルが選択されていません。"},
                      TSelectCase{"MissingOption", "@", "?", "項目選択肢登録用CSVファイルが見つかりませんでした。"},
                      TSelectCase{"BothPresent", "@", "@", ""}),
    [](const auto &info) { return std::string(info.param.Name); });

} // namespace
