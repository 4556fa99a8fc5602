#include "quillane/project/widgets/FormProductMaster.h"

#include "tests/common/FakePorts.h"

#include <QButtonGroup>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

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
        Project.ProductList = L({TProduct("A", "http://a", 0, "a.png"), TProduct("B", "http://b", 1, ""),
                               TProduct("C", "http://c", 2, "")});
        Project.ExcludeProductList = L({TProduct("送料", "DUMMY", 2, "")});
    }
    void TearDown() override
    {
        TFormlMasterProduct::SetEditRunner(nullptr);
        TFormlMasterProduct::SetCsvDialog(nullptr);
        TFormlMasterProduct::SetRakutenLoader(nullptr);
    }
    static QStringList Names(const TProductList &list)
    {
        QStringList names;
        for (const TProduct &p : list)
            names << p.Name;
        return names;
    }
    static int Sel(QTreeWidget *view)
    {
        const auto s = view->selectedItems();
        return s.isEmpty() ? -1 : view->indexOfTopLevelItem(s.first());
    }
    TestPorts::TFakeMessages Messages;
    TProject Project;
};

TEST_F(ProductMaster, DeleteReselectsSameIndexElseLastElseNone)
{
    TFormlMasterProduct form(nullptr, &Project);
    form.ListViewProducts->setCurrentItem(form.ListViewProducts->topLevelItem(1));
    form.ActionItemDeleteExecute();
    EXPECT_EQ(Names(form.ProductList()), QStringList({"A", "C"}));
    EXPECT_EQ(Sel(form.ListViewProducts), 1);
    form.ActionItemDeleteExecute();
    EXPECT_EQ(Sel(form.ListViewProducts), 0);
    form.ActionItemDeleteExecute();
    EXPECT_TRUE(form.ProductList().empty());
    EXPECT_EQ(Sel(form.ListViewProducts), -1);
    EXPECT_EQ(Messages.Last(), "選択されている項目を削除します。\nよろしいですか？");
    EXPECT_EQ(Project.ProductList.size(), 3u);
}

TEST_F(ProductMaster, MovesStopAtTheEnds)
{
    TFormlMasterProduct form(nullptr, &Project);
    form.ActionItemMoveUpExecute();
    EXPECT_EQ(Names(form.ProductList()), QStringList({"A", "B", "C"}));
    form.ListViewProducts->setCurrentItem(form.ListViewProducts->topLevelItem(0));
    form.ActionItemMoveUpExecute();
    EXPECT_EQ(Names(form.ProductList()), QStringList({"A", "B", "C"}));
    form.ActionItemMoveDownExecute();
    EXPECT_EQ(Names(form.ProductList()), QStringList({"B", "A", "C"}));
    EXPECT_EQ(Sel(form.ListViewProducts), 1);
    form.ListViewProducts->setCurrentItem(form.ListViewProducts->topLevelItem(2));
    form.ActionItemMoveDownExecute();
    EXPECT_EQ(Names(form.ProductList()), QStringList({"B", "A", "C"}));
}

TEST_F(ProductMaster, ExclusionEntriesGetDummyUrl)
{
    TFormlMasterProduct form(nullptr, &Project);
    TFormlMasterProduct::SetEditRunner([](TFormMasterProductEdit &d) {
        d.EditName->setText("ギフト");
        d.RadioGroupMatchType->button(3)->setChecked(true);
        return true;
    });
    form.ActionItemInsertExcludeProductExecute();
    ASSERT_EQ(form.ExcludeProductList().size(), 2u);
    EXPECT_EQ(form.ExcludeProductList()[1], TProduct("ギフト", "DUMMY", 3, ""));
    Project.ExcludeProductList[0].Url = "old";
    TFormlMasterProduct again(nullptr, &Project);
    again.ListViewExcludeProducts->setCurrentItem(again.ListViewExcludeProducts->topLevelItem(0));
    again.ActionItemUpdateExcludeProductExecute();
    EXPECT_EQ(again.ExcludeProductList()[0].Url, "DUMMY");
}

TEST_F(ProductMaster, EntryDialogRefusesEmptyName)
{
    TFormMasterProductEdit dialog;
    dialog.show();
    dialog.BtnOkClick();
    EXPECT_EQ(Messages.Last(), "商品名が入力されていません。");
    EXPECT_EQ(dialog.focusWidget(), dialog.EditName);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.EditName->setText("x");
    dialog.BtnOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetProduct(), TProduct("x", "", 0, ""));
}

TEST_F(ProductMaster, CsvImportAppendsAndCancelDiscardsEverything)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("p.csv");
    TProductList source = L({TProduct("Z", "http://z", 0, "")});
    source.SaveToCsvFile(csv, 1);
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
        form.findChild<QPushButton *>("BtnCancel")->click();
    }
    EXPECT_EQ(Project.ProductList, before);

    TFormlMasterProduct::SetCsvDialog([&](QWidget *, bool, QString &path, int &) {
        path = dir.filePath("missing.csv");
        return true;
    });
    TFormlMasterProduct form(nullptr, &Project);
    form.ActionImportCsvToExcludeProductsExecute();
    EXPECT_EQ(form.ExcludeProductList().size(), 1u);
}

TEST_F(ProductMaster, MarketplaceMergeReplacesInPlaceAndOkWritesBack)
{
    TFormlMasterProduct::SetRakutenLoader([](QWidget *, TProject::TRakutenItemCsvLoadConfig &config,
                                             TProductList &products, TProductList &exclusions) {
        config.ShopUrl = "myshop";
        products = L({TProduct("b", "http://new-b", 3, "nb.png"), TProduct("(x1)", "http://x1", 3, "")});
        exclusions = L({TProduct("(y)", "http://y", 3, "")});
        return true;
    });
    TFormlMasterProduct form(nullptr, &Project);
    form.ActionImportCsvRakutenExecute();
    EXPECT_EQ(Names(form.ProductList()), QStringList({"A", "b", "C", "(x1)"}));
    EXPECT_EQ(form.ProductList()[1].Url, "http://new-b");
    form.findChild<QPushButton *>("BtnOk")->click();
    EXPECT_EQ(Names(Project.ProductList), QStringList({"A", "b", "C", "(x1)"}));
    EXPECT_EQ(Project.ExcludeProductList.size(), 2u);
    EXPECT_EQ(Project.RakutenItemCsvLoadConfig.ShopUrl, "myshop");
}

} // namespace
