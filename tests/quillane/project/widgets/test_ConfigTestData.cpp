/*
 * Tests the test-data dialog, which edits a project's TTestDataConfig and product list, and the
 * product-entry dialog. Order frequency is either a fixed minute count or 24 hourly rows in a
 * two-column table, and radio buttons switch between them, hiding one editor or the other. On OK
 * the frequency is validated: a failure shows one warning and focuses the bad editor, and success
 * writes the config back with the last-make time reset. Product commands go through the static
 * product dialog runner and queued message answers. Imports read a plain CSV or a marketplace CSV
 * pair chosen in a selection dialog that WhenModal drives.
 */
#include "quillane/project/widgets/FormConfigTestData.h"

#include "quillane/project/widgets/FormSelectRakutenCsv.h"
#include "tests/common/FakePorts.h"
#include "tests/quillane/project/widgets/RakutenCsvTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTableView>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Reads a cell's display text through the view's model, so it works with whatever model backs the
// product list.
QString Cell(QTableView *view, int row, int column)
{
    return view->model()->index(row, column).data().toString();
}

// Column 1 holds the editable count, and column 0 holds the hour label.
void SetRow(QTableWidget *table, int row, const QString &value)
{
    table->item(row, 1)->setText(value);
}

void SetAllRows(QTableWidget *table, const QString &value)
{
    for (int r = 0; r < table->rowCount(); ++r)
        SetRow(table, r, value);
}

// Opening rebuilds 24 hour rows from the project's interval array. Type 1 selects the hourly table
// and hides the minute edit, and switching to type 0 reverses both. Product rows show the price in
// column 1.
TEST(ConfigTestDataDialog, FillsFromProjectWithRebuiltHourRows)
{
    TProject project;
    project.TestDataConfig.IsUsed = true;
    project.TestDataConfig.Number = "123456";
    project.TestDataConfig.ReceiveTimeIntervalType = 1;
    project.TestDataConfig.ReceiveTimeIntervals[5] = 7;
    project.TestDataConfig.Products = {TTestDataProduct("A", 100)};
    TFormConfigTestData form;
    form.SetProject(&project);
    auto *table = form.ValueListEditorReceiveTimeInterval;
    ASSERT_EQ(table->rowCount(), 24);
    EXPECT_EQ(table->item(0, 0)->text(), "0時～1時");
    EXPECT_EQ(table->item(23, 0)->text(), "23時～24時");
    EXPECT_EQ(table->item(5, 1)->text(), "7");
    EXPECT_TRUE(form.RadioButtonReceiveTimeIntervalType1->isChecked());
    EXPECT_TRUE(form.EditMinute->isHidden());
    EXPECT_FALSE(table->isHidden());
    form.RadioButtonReceiveTimeIntervalType0->click();
    EXPECT_FALSE(form.EditMinute->isHidden());
    EXPECT_TRUE(table->isHidden());
    ASSERT_EQ(form.ListViewProducts->model()->rowCount(), 1);
    EXPECT_EQ(Cell(form.ListViewProducts, 0, 1), "100");
}

// One frequency row: the mode, the minute text, the text for every hour row, an optional row with
// its own value, and the expected warning.
struct TFrequencyCase
{
    const char *Name;
    bool Hourly;
    const char *Minute;
    const char *AllRows;
    int SpecialRow; // -1 for none
    const char *SpecialValue;
    const char *Message; // "" accepted
};

void PrintTo(const TFrequencyCase &c, std::ostream *os)
{
    *os << c.Name;
}


class ConfigTestDataValidation : public ::testing::TestWithParam<TFrequencyCase>
{
};

TEST_P(ConfigTestDataValidation, Table)
{
    const TFrequencyCase &c = GetParam();
    TestPorts::TFakeMessages messages;
    TProject project;
    project.TestDataConfig.Number = "9";
    const TTestDataConfig before = project.TestDataConfig;
    TFormConfigTestData form;
    form.SetProject(&project);
    form.show();
    // Moving to the second tab lets a failure be seen switching back to tab 0.
    form.PageControl1->setCurrentIndex(1);
    (c.Hourly ? form.RadioButtonReceiveTimeIntervalType1 : form.RadioButtonReceiveTimeIntervalType0)->click();
    form.EditMinute->setText(QString::fromUtf8(c.Minute));
    SetAllRows(form.ValueListEditorReceiveTimeInterval, QString::fromUtf8(c.AllRows));
    if (c.SpecialRow >= 0)
        SetRow(form.ValueListEditorReceiveTimeInterval, c.SpecialRow, QString::fromUtf8(c.SpecialValue));
    form.findChild<QPushButton *>("BtnOk")->click();
    const QString message = QString::fromUtf8(c.Message);
    if (message.isEmpty()) {
        EXPECT_TRUE(messages.Messages.empty()) << messages.Last().toStdString();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    } else {
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Kind, "warning");
        EXPECT_EQ(messages.Last(), message);
        EXPECT_EQ(form.PageControl1->currentIndex(), 0);
        QWidget *expectedFocus = c.Hourly ? static_cast<QWidget *>(form.ValueListEditorReceiveTimeInterval)
                                          : static_cast<QWidget *>(form.EditMinute);
        EXPECT_EQ(form.focusWidget(), expectedFocus);
        EXPECT_NE(form.result(), QDialog::Accepted);
        EXPECT_EQ(project.TestDataConfig, before);
    }
}

// In fixed mode the table is not checked, since empty rows pass. Hourly mode first rejects an
// empty row, then requires some row to be at least 1: all zeros fail, while a single 5 passes.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConfigTestDataValidation,
    ::testing::Values(
        TFrequencyCase{"FixedZero", false, "0", "x", -1, "", "注文頻度には1以上の数値を入力してください。"},
        TFrequencyCase{"FixedEmpty", false, "", "x", -1, "", "注文頻度には1以上の数値を入力してください。"},
        TFrequencyCase{"FixedOneIgnoresTable", false, "1", "", -1, "", ""},
        TFrequencyCase{"HourlyEmptyRow", true, "", "1", 3, "", "注文頻度には0以上の数値を入力してください。"},
        TFrequencyCase{"HourlyAllZero", true, "", "0", -1, "",
                       "注文頻度のいずれかの時間帯には1以上の数値を入力してください。"},
        TFrequencyCase{"HourlyOneFive", true, "", "0", 7, "5", ""}),
    [](const auto &info) { return std::string(info.param.Name); });

// OK clears LastMakeTime to 0 and stores the chosen mode. The other mode's values come out as 30:
// after hourly OK the minute becomes 30, and after fixed OK hour row 9 becomes 30.
TEST(ConfigTestDataDialog, OkResetsThenStoresChosenMode)
{
    TestPorts::TFakeMessages messages;
    TProject project;
    project.TestDataConfig.LastMakeTime = Sys::TDateTime(45000.5);
    project.TestDataConfig.Minute = 12;
    {
        TFormConfigTestData form;
        form.SetProject(&project);
        form.RadioButtonReceiveTimeIntervalType1->click();
        SetAllRows(form.ValueListEditorReceiveTimeInterval, "0");
        SetRow(form.ValueListEditorReceiveTimeInterval, 9, "5");
        form.BtnOkClick();
    }
    const TTestDataConfig &c = project.TestDataConfig;
    EXPECT_EQ(c.LastMakeTime, Sys::TDateTime(0));
    EXPECT_EQ(c.ReceiveTimeIntervalType, 1);
    EXPECT_EQ(c.Minute, 30);
    EXPECT_EQ(c.ReceiveTimeIntervals[9], 5);
    EXPECT_EQ(c.ReceiveTimeIntervals[0], 0);

    TFormConfigTestData form;
    form.SetProject(&project);
    form.RadioButtonReceiveTimeIntervalType0->click();
    form.EditMinute->setText("15");
    form.CheckBoxIsUsed->setChecked(true);
    // An empty number edit is stored as an empty string.
    form.EditNumber->setText("");
    form.BtnOkClick();
    EXPECT_EQ(c.Minute, 15);
    EXPECT_EQ(c.ReceiveTimeIntervalType, 0);
    EXPECT_EQ(c.ReceiveTimeIntervals[9], 30);
    EXPECT_TRUE(c.IsUsed);
    EXPECT_EQ(c.Number, "");
}

TEST(ConfigTestDataDialog, CancelWritesNothing)
{
    TProject project;
    project.TestDataConfig.LastMakeTime = Sys::TDateTime(45000.5);
    const TTestDataConfig before = project.TestDataConfig;
    TFormConfigTestData form;
    form.SetProject(&project);
    form.CheckBoxIsUsed->setChecked(!before.IsUsed);
    form.findChild<QPushButton *>("BtnCancel")->click();
    EXPECT_EQ(project.TestDataConfig, before);
}

// Each runner call takes the next queued name and price and fills the product dialog with them.
TEST(ConfigTestDataDialog, ProductCommandsWorkOnTheCopy)
{
    TestPorts::TFakeMessages messages;
    TProject project;
    project.TestDataConfig.Products = {TTestDataProduct("A", 1), TTestDataProduct("B", 2)};
    TFormConfigTestData form;
    form.SetProject(&project);
    std::vector<std::pair<QString, QString>> inputs = {{"C", "3"}, {"B2", "20"}};
    TFormConfigTestData::SetProductDialogRunner([&](TFormConfigTestDataProduct &d) {
        auto input = inputs.front();
        inputs.erase(inputs.begin());
        d.EditName->setText(input.first);
        d.EditPrice->setText(input.second);
        return true;
    });
    form.ActionDataInsertExecute();
    ASSERT_EQ(form.Products().size(), 3u);
    EXPECT_EQ(form.Products()[2], TTestDataProduct("C", 3));

    // The unchanged input count shows that update with no selection did not call the runner.
    form.ActionDataUpdateExecute(); // nothing selected: no dialog
    EXPECT_EQ(inputs.size(), 1u);
    form.ListViewProducts->selectRow(1);
    form.ActionDataUpdateExecute();
    EXPECT_EQ(form.Products()[1], TTestDataProduct("B2", 20));
    EXPECT_EQ(Cell(form.ListViewProducts, 1, 0), "B2");

    // Delete asks first and removes the selected row only on Yes: the queued No keeps three
    // products, and the following Yes removes row 0.
    messages.Answers = {Ports::TMsgResult::No, Ports::TMsgResult::Yes};
    form.ListViewProducts->selectRow(0);
    form.ActionDataDeleteExecute();
    EXPECT_EQ(form.Products().size(), 3u);
    form.ActionDataDeleteExecute();
    ASSERT_EQ(form.Products().size(), 2u);
    EXPECT_EQ(messages.Texts().at(0), "選択されている商品を削除します。\nよろしいですか？");
    EXPECT_EQ(form.Products()[0].Name, "B2");
    EXPECT_EQ(project.TestDataConfig.Products.size(), 2u);

    // Delete-all keeps the list when the answer is Cancel; the second call empties it.
    messages.Answers = {Ports::TMsgResult::Cancel};
    form.ActionDataDeleteAllExecute();
    EXPECT_EQ(form.Products().size(), 2u);
    form.ActionDataDeleteAllExecute();
    EXPECT_TRUE(form.Products().empty());
    EXPECT_EQ(messages.Last(), "すべての商品を削除します。\nよろしいですか？");
    TFormConfigTestData::SetProductDialogRunner(nullptr);
}

// Imports append without dropping duplicates. An empty file-dialog answer imports nothing, and the
// CSV adds both of its rows, including a second ("A", 100).
TEST(ConfigTestDataDialog, ImportsAppendKeepingDuplicates)
{
    TestPorts::TFakeMessages messages;
    TestPorts::TFakeFileDialogs files;
    QTemporaryDir dir;
    const QString csv = dir.filePath("p.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("A,100\r\nZ,5\r\n");
    }
    TProject project;
    project.TestDataConfig.Products = {TTestDataProduct("A", 100)};
    TFormConfigTestData form;
    form.SetProject(&project);
    files.Answers = {"", csv};
    form.ActionDataImportCsvExecute();
    EXPECT_EQ(form.Products().size(), 1u);
    form.ActionDataImportCsvExecute();
    ASSERT_EQ(form.Products().size(), 3u);
    EXPECT_EQ(form.Products()[1], TTestDataProduct("A", 100));

    // The marketplace files, twice: the second import appends the same products again.
    for (int round = 0; round < 2; ++round) {
        // WhenModal sets up an action for the next selection dialog that opens, so it must be set
        // before the import call that runs that dialog.
        RakutenCsvTest::WhenModal<TFormSelectRakutenCsv>([](TFormSelectRakutenCsv &select) {
            select.EditItemCsv->setText(RakutenCsvTest::Fixture("sjis", "dl-item.csv"));
            select.EditSelectCsv->setText(RakutenCsvTest::Fixture("sjis", "dl-select.csv"));
            select.findChild<QPushButton *>("BtnOk")->click();
        });
        form.ActionDataImportRakutenCsvExecute();
    }
    // 1 original product, 2 CSV rows and 7 products per marketplace round, twice, give 17.
    ASSERT_EQ(form.Products().size(), 3u + 2 * 7);
    EXPECT_EQ(form.Products()[3], TTestDataProduct("無地トート(pl-100)", 1200));
    EXPECT_EQ(form.Products()[4], TTestDataProduct("Tシャツ(ts-1-s-r)", 2500));
    EXPECT_EQ(form.Products()[9], TTestDataProduct("無地トート(pl-100)", 1300));
    // Index 10 is the first product of the second round (3 + 7) and equals index 3 from the first
    // round.
    EXPECT_EQ(form.Products()[10], form.Products()[3]);
    EXPECT_EQ(form.ListViewProducts->model()->rowCount(), 17);
}

// The selection dialog refuses OK without an option file, showing a message and staying open, and
// cancelling then imports nothing. A duplicated item number in the item file gives an error
// message and leaves the list unchanged.
TEST(ConfigTestDataDialog, MarketplaceImportCancelledOrFailingKeepsProducts)
{
    TestPorts::TFakeMessages messages;
    TProject project;
    project.TestDataConfig.Products = {TTestDataProduct("A", 100)};
    TFormConfigTestData form;
    form.SetProject(&project);
    RakutenCsvTest::WhenModal<TFormSelectRakutenCsv>([](TFormSelectRakutenCsv &select) {
        select.EditItemCsv->setText(RakutenCsvTest::Fixture("utf8", "dl-item.csv"));
        select.findChild<QPushButton *>("BtnOk")->click(); // no option file: refused
        EXPECT_TRUE(select.isVisible());
        select.findChild<QPushButton *>("BtnCancel")->click();
    });
    form.findChild<QAction *>("ActionDataImportRakutenCsv")->trigger();
    EXPECT_EQ(messages.Texts(), QStringList({"項目選択肢登録用CSVファイルが選択されていません。"}));
    EXPECT_EQ(form.Products().size(), 1u);

    RakutenCsvTest::WhenModal<TFormSelectRakutenCsv>([](TFormSelectRakutenCsv &select) {
        select.EditItemCsv->setText(RakutenCsvTest::Fixture("utf8", "dl-item-duplicate.csv"));
        select.EditSelectCsv->setText(RakutenCsvTest::Fixture("utf8", "dl-select.csv"));
        select.findChild<QPushButton *>("BtnOk")->click();
    });
    form.findChild<QAction *>("ActionDataImportRakutenCsv")->trigger();
    ASSERT_EQ(messages.Messages.size(), 2u);
    EXPECT_EQ(messages.Messages[1].Kind, "error");
    EXPECT_EQ(messages.Last(), "商品管理番号（商品URL）が重複しています。(bag)");
    EXPECT_EQ(form.Products().size(), 1u);
}

// One product-entry row: the name and price texts, the expected message, and the object name of
// the widget that should hold focus after a refusal.
struct TProductCase
{
    const char *Name;
    const char *ProductName;
    const char *Price;
    const char *Message;
    const char *Focus;
};

void PrintTo(const TProductCase &c, std::ostream *os)
{
    *os << c.Name;
}


class ConfigTestDataProductValidation : public ::testing::TestWithParam<TProductCase>
{
};

TEST_P(ConfigTestDataProductValidation, Table)
{
    const TProductCase &c = GetParam();
    TestPorts::TFakeMessages messages;
    TFormConfigTestDataProduct dialog;
    dialog.show();
    // A new product dialog starts with a price of 0.
    EXPECT_EQ(dialog.EditPrice->text(), "0");
    dialog.EditName->setText(QString::fromUtf8(c.ProductName));
    dialog.EditPrice->setText(QString::fromUtf8(c.Price));
    dialog.BtnOkClick();
    // An empty message string marks a case that should be accepted.
    if (*c.Message == 0) {
        EXPECT_TRUE(messages.Messages.empty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    } else {
        EXPECT_EQ(messages.Last(), QString::fromUtf8(c.Message));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.focusWidget()->objectName(), QString::fromUtf8(c.Focus));
    }
}

// A zero price is accepted while an empty price is refused. Each refusal moves focus to the field
// it names.
INSTANTIATE_TEST_SUITE_P(Rules, ConfigTestDataProductValidation,
                         ::testing::Values(TProductCase{"EmptyName", "", "5", "商品名が入力されていません。", "EditName"},
                                           TProductCase{"EmptyPrice", "A", "", "金額が不正な値です。", "EditPrice"},
                                           TProductCase{"ZeroPrice", "A", "0", "", ""}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
