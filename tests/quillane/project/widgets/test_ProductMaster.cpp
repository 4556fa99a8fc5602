/*
 * Checks the product master window, which edits working copies of the project's product list and
 * exclusion list and copies them back to the project only when OK is pressed. The fixture gives
 * three products and one exclusion entry. TearDown clears the static edit-runner and CSV-dialog
 * hooks that some tests install. Tests cover deleting and moving rows with reselection, the entry
 * dialog's name check, CSV import and export, and the marketplace import. That import merges rows
 * into the working lists, leaving the project unchanged until OK.
 */
#include "quillane/project/widgets/FormProductMaster.h"

#include "quillane/project/widgets/FormRakutenItemCsvLoader.h"
#include "tests/common/FakePorts.h"
#include "tests/quillane/project/widgets/RakutenCsvTestSupport.h"

#include <QAction>
#include <QButtonGroup>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Copies braced items into a product list, so fixtures can be written inline.
TProductList L(std::initializer_list<TProduct> items)
{
    TProductList list;
    list.assign(items.begin(), items.end());
    return list;
}

class ProductMaster : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Arguments are name, address, match type and image; the list view shows types 0 and 2
        // with the labels checked in ListRowsReadTheWorkingList.
        Project.ProductList = L({TProduct("A", "http://a", 0, "a.png"), TProduct("B", "http://b", 1, ""),
                               TProduct("C", "http://c", 2, "")});
        Project.ExcludeProductList = L({TProduct("送料", "DUMMY", 2, "")});
    }
    void TearDown() override
    {
        // The hooks are static, so a hook left set would carry over into later tests.
        TFormlMasterProduct::SetEditRunner(nullptr);
        TFormlMasterProduct::SetCsvDialog(nullptr);
    }
    static QStringList Names(const TProductList &list)
    {
        QStringList names;
        for (const TProduct &p : list)
            names << p.Name;
        return names;
    }
    // Returns the first selected row, or -1 when nothing is selected.
    static int Sel(QTableView *view)
    {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    static void SelectRow(QTableView *view, int row) { view->selectRow(row); }
    TestPorts::TFakeMessages Messages;
    TProject Project;
};

// Deleting B at row 1 keeps row 1 selected, which is now C. Deleting C leaves row 1 out of range,
// so the selection falls back to the last row, 0. Deleting the last product leaves no selection.
TEST_F(ProductMaster, DeleteReselectsSameIndexElseLastElseNone)
{
    TFormlMasterProduct form(nullptr, &Project);
    SelectRow(form.ListViewProducts, 1);
    form.ActionItemDeleteExecute();
    EXPECT_EQ(Names(form.ProductList()), QStringList({"A", "C"}));
    EXPECT_EQ(Sel(form.ListViewProducts), 1);
    form.ActionItemDeleteExecute();
    EXPECT_EQ(Sel(form.ListViewProducts), 0);
    form.ActionItemDeleteExecute();
    EXPECT_TRUE(form.ProductList().empty());
    EXPECT_EQ(Sel(form.ListViewProducts), -1);
    // Messages records the confirmation text shown before each deletion.
    EXPECT_EQ(Messages.Last(), "選択されている項目を削除します。\nよろしいですか？");
    // Only the working copy shrank; the project still holds all three products.
    EXPECT_EQ(Project.ProductList.size(), 3u);
}

TEST_F(ProductMaster, MovesStopAtTheEnds)
{
    TFormlMasterProduct form(nullptr, &Project);
    // With no row selected, moving does nothing.
    form.ActionItemMoveUpExecute();
    EXPECT_EQ(Names(form.ProductList()), QStringList({"A", "B", "C"}));
    SelectRow(form.ListViewProducts, 0);
    form.ActionItemMoveUpExecute();
    EXPECT_EQ(Names(form.ProductList()), QStringList({"A", "B", "C"}));
    // Moving A down swaps it with B, and the selection follows A to row 1.
    form.ActionItemMoveDownExecute();
    EXPECT_EQ(Names(form.ProductList()), QStringList({"B", "A", "C"}));
    EXPECT_EQ(Sel(form.ListViewProducts), 1);
    SelectRow(form.ListViewProducts, 2);
    form.ActionItemMoveDownExecute();
    EXPECT_EQ(Names(form.ProductList()), QStringList({"B", "A", "C"}));
}

TEST_F(ProductMaster, ExclusionEntriesGetDummyUrl)
{
    TFormlMasterProduct form(nullptr, &Project);
    // The runner stands in for the modal entry dialog: it fills the name, picks match type 3 and
    // returns true as if OK had been pressed.
    TFormlMasterProduct::SetEditRunner([](TFormMasterProductEdit &d) {
        d.EditName->setText("ギフト");
        d.RadioGroupMatchType->button(3)->setChecked(true);
        return true;
    });
    form.ActionItemInsertExcludeProductExecute();
    ASSERT_EQ(form.ExcludeProductList().size(), 2u);
    // Exclusion entries get DUMMY as their address, whatever the dialog held.
    EXPECT_EQ(form.ExcludeProductList()[1], TProduct("ギフト", "DUMMY", 3, ""));
    // An existing entry with another address is rewritten to DUMMY when it is updated.
    Project.ExcludeProductList[0].Url = "old";
    TFormlMasterProduct again(nullptr, &Project);
    SelectRow(again.ListViewExcludeProducts, 0);
    again.ActionItemUpdateExcludeProductExecute();
    EXPECT_EQ(again.ExcludeProductList()[0].Url, "DUMMY");
}

TEST_F(ProductMaster, EntryDialogRefusesEmptyName)
{
    TFormMasterProductEdit dialog;
    dialog.show();
    // OK with an empty name shows a message, moves focus to the name box and leaves the dialog
    // unaccepted.
    dialog.BtnOkClick();
    EXPECT_EQ(Messages.Last(), "商品名が入力されていません。");
    EXPECT_EQ(dialog.focusWidget(), dialog.EditName);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.EditName->setText("x");
    dialog.BtnOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // An entry with only a name has an empty address and image and match type 0.
    EXPECT_EQ(dialog.GetProduct(), TProduct("x", "", 0, ""));
}

TEST_F(ProductMaster, CsvImportAppendsAndCancelDiscardsEverything)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("p.csv");
    TProductList source = L({TProduct("Z", "http://z", 0, "")});
    // The second argument is the encoding, the same value the dialog hook reports below.
    source.SaveToCsvFile(csv, 1);
    // The hook chooses a path by the save flag, so import reads the source file and export writes
    // out.csv. Importing twice appends Z twice.
    TFormlMasterProduct::SetCsvDialog([&](QWidget *, bool save, QString &path, int &encoding) {
        path = save ? dir.filePath("out.csv") : csv;
        encoding = 1;
        return true;
    });
    const TProductList before = Project.ProductList;
    {
        TFormlMasterProduct form(nullptr, &Project);
        form.ActionImportCsvToProductsExecute();
        form.ActionImportCsvToProductsExecute();
        EXPECT_EQ(Names(form.ProductList()), QStringList({"A", "B", "C", "Z", "Z"}));
        form.ActionExportCsvToProductsExecute();
        EXPECT_EQ(Messages.Last(), "ファイルに保存しました。");
        EXPECT_EQ(TProductList::LoadFromCsvFile(dir.filePath("out.csv"), 1).size(), 5u);
        // Cancel discards the working lists, so once the form is gone the project matches its
        // earlier copy.
        form.findChild<QPushButton *>("BtnCancel")->click();
    }
    EXPECT_EQ(Project.ProductList, before);

    // Importing from a path that does not exist leaves the exclusion list at its single entry.
    TFormlMasterProduct::SetCsvDialog([&](QWidget *, bool, QString &path, int &) {
        path = dir.filePath("missing.csv");
        return true;
    });
    TFormlMasterProduct form(nullptr, &Project);
    form.ActionImportCsvToExcludeProductsExecute();
    EXPECT_EQ(form.ExcludeProductList().size(), 1u);
}

TEST_F(ProductMaster, MarketplaceImportMergesInPlaceAndOkWritesBack)
{
    // The upper-case name matches the imported lower-case code, so the import replaces row 1 in
    // place, taking the new name, address, image and type 3, instead of appending.
    Project.ProductList[1] = TProduct("(TS-1-M-R)", "http://old", 0, "");
    // Arguments are shop, height and width. After the width box is set to 100, the config stored
    // on OK is (myshop, 64, 100), and images get the size 100x64, width first.
    Project.RakutenItemCsvLoadConfig = TProject::TRakutenItemCsvLoadConfig("oldshop", 64, 64);
    TFormlMasterProduct form(nullptr, &Project);
    // The lambda fills the loader dialog opened by the import action and presses OK.
    RakutenCsvTest::WhenModal<TFormRakutenItemCsvLoader>([](TFormRakutenItemCsvLoader &loader) {
        EXPECT_EQ(loader.EditShopUrl->text(), "oldshop");
        loader.EditShopUrl->setText("myshop");
        loader.EditItemCsv->setText(RakutenCsvTest::Fixture("sjis", "dl-item.csv"));
        loader.EditSelectCsv->setText(RakutenCsvTest::Fixture("sjis", "dl-select.csv"));
        loader.EditImageWidth->setText("100");
        loader.findChild<QPushButton *>("BtnOk")->click();
    });
    form.findChild<QAction *>("ActionImportCsvRakuten")->trigger();
    EXPECT_TRUE(Messages.Messages.empty()) << Messages.Last().toStdString();
    // Rows that are not matched are appended in file order, duplicates included.
    EXPECT_EQ(Names(form.ProductList()), QStringList({"A", "(ts-1-m-r)", "C", "(pl-100)", "(ts-1-s-r)", "(ts-1-l-b)",
                                                      "(cap-7)", "(ni-1)", "(pl-100)", "(pl-100)"}));
    EXPECT_EQ(form.ProductList()[1],
              TProduct("(ts-1-m-r)", "https://item.rakuten.co.jp/myshop/tshirt/", 3,
                       "https://thumbnail.image.rakuten.co.jp/@0_mall/myshop/cabinet/ts.jpg?_ex=100x64&s=0&r=1"));
    // The password item goes to the exclusion list, and that list shows its match type label.
    EXPECT_EQ(Names(form.ExcludeProductList()), QStringList({"送料", "(sec-9)"}));
    EXPECT_EQ(form.ListViewProducts->model()->rowCount(), 10);
    EXPECT_EQ(form.ListViewProducts->model()->index(1, 1).data().toString(),
              "https://item.rakuten.co.jp/myshop/tshirt/");
    EXPECT_EQ(form.ListViewExcludeProducts->model()->index(1, 1).data().toString(), "後方一致");
    // The project keeps its old name until OK copies the working lists back.
    EXPECT_EQ(Project.ProductList[1].Name, "(TS-1-M-R)");

    form.findChild<QPushButton *>("BtnOk")->click();
    EXPECT_EQ(Project.ProductList, form.ProductList());
    EXPECT_EQ(Project.ExcludeProductList, form.ExcludeProductList());
    EXPECT_EQ(Project.RakutenItemCsvLoadConfig, TProject::TRakutenItemCsvLoadConfig("myshop", 64, 100));
}

TEST_F(ProductMaster, MarketplaceImportRefusedOrCancelledChangesNothing)
{
    const TProductList products = Project.ProductList;
    const TProductList exclusions = Project.ExcludeProductList;
    TFormlMasterProduct form(nullptr, &Project);
    // The missing-column file makes OK fail: the loader stays visible and is then cancelled, so
    // the import adds nothing.
    RakutenCsvTest::WhenModal<TFormRakutenItemCsvLoader>([](TFormRakutenItemCsvLoader &loader) {
        loader.EditShopUrl->setText("myshop");
        loader.EditItemCsv->setText(RakutenCsvTest::Fixture("utf8", "dl-item-missing-columns.csv"));
        loader.findChild<QPushButton *>("BtnOk")->click();
        EXPECT_TRUE(loader.isVisible());
        loader.findChild<QPushButton *>("BtnCancel")->click();
    });
    form.ActionImportCsvRakutenExecute();
    EXPECT_EQ(Messages.Texts(), QStringList({"「商品画像URL」「闇市パスワード」の列が見つかりません。"}));
    EXPECT_EQ(form.ProductList(), products);
    EXPECT_EQ(form.ExcludeProductList(), exclusions);
    // The form's config stays at the project's default value after the refused import.
    EXPECT_EQ(form.RakutenItemCsvLoadConfig(), TProject::TRakutenItemCsvLoadConfig());

    RakutenCsvTest::WhenModal<TFormRakutenItemCsvLoader>([](TFormRakutenItemCsvLoader &loader) {
        loader.EditShopUrl->setText("myshop");
        loader.EditItemCsv->setText(RakutenCsvTest::Fixture("utf8", "dl-item.csv"));
        loader.findChild<QPushButton *>("BtnOk")->click();
    });
    form.ActionImportCsvRakutenExecute();
    // Without an option file the UTF-8 item file adds six products; Cancel then drops them along
    // with the config change.
    EXPECT_EQ(form.ProductList().size(), products.size() + 6);
    form.findChild<QPushButton *>("BtnCancel")->click();
    EXPECT_EQ(Project.ProductList, products);
    EXPECT_EQ(Project.ExcludeProductList, exclusions);
    EXPECT_EQ(Project.RakutenItemCsvLoadConfig, TProject::TRakutenItemCsvLoadConfig());
}

TEST_F(ProductMaster, ListRowsReadTheWorkingList)
{
    TFormlMasterProduct form(nullptr, &Project);
    QAbstractItemModel *model = form.ListViewProducts->model();
    ASSERT_EQ(model->rowCount(), 3);
    // The product view has four columns and the exclusion view two, and neither lets cells be
    // edited in place.
    ASSERT_EQ(model->columnCount(), 4);
    const QStringList row = {model->index(0, 0).data().toString(), model->index(0, 1).data().toString(),
                             model->index(0, 2).data().toString(), model->index(0, 3).data().toString()};
    EXPECT_EQ(row, QStringList({"A", "http://a", "完全一致", "a.png"}));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), "画像ファイル");
    EXPECT_FALSE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));
    QAbstractItemModel *excluded = form.ListViewExcludeProducts->model();
    ASSERT_EQ(excluded->columnCount(), 2);
    EXPECT_EQ(excluded->index(0, 1).data().toString(), "部分一致");
    EXPECT_EQ(form.ListViewProducts->selectionBehavior(), QAbstractItemView::SelectRows);
}

} // namespace
