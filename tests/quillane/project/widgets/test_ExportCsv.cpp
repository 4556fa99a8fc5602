/*
 * Exercises the CSV export definition dialog and its list window through their widgets. Edit tests
 * load a definition with SetRakutenExportCsv, change check boxes, count edits or radio buttons,
 * and then either read the result back with GetetRakutenExportCsv or click BtnOk and inspect the
 * warnings captured by TestPorts::TFakeMessages. List tests share a two-entry fixture list. They
 * install an edit runner through the static SetEditRunner, which stands in for the modal edit
 * dialog. TearDown resets that runner to nullptr so that a later test never calls a lambda that
 * captures a finished test's locals.
 */
#include "quillane/project/widgets/FormExportCsv.h"

#include "tests/common/FakePorts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <ostream>

using Mall::Rakuten::TRakutenExportCsv;
using Mall::Rakuten::TRakutenExportField;
using Mall::Types::TOrderType;
using TField = TRakutenExportField;

namespace {

// Sets column 0 of each top-level row to Checked or Unchecked; child rows are not visited.
void SetAll(QTreeWidget *list, bool on)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// Counts the top-level rows whose column-0 state is exactly Qt::Checked, so a PartiallyChecked row
// counts as unchecked.
int CheckedCount(QTreeWidget *list)
{
    int n = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        n += list->topLevelItem(i)->checkState(0) == Qt::Checked;
    return n;
}

// A definition with an empty file name and the default fields opens in the one-row-per-order
// layout. All 21 order fields and all 7 item fields are ticked, 5 of the 6 customer fields are
// ticked, and no wrapping field is ticked. Reading the untouched dialog back must give
// GetDefault() again.
TEST(ExportCsvEditor, NewDefinitionShowsTheDefault)
{
    TFormConfigCsvOrderEdit dialog;
    dialog.SetRakutenExportCsv(TRakutenExportCsv(QString(), TField::GetDefault().ToSaveString()), TOrderType::mtRakuten);
    TFrameConfigCsvOrderEdit *f = dialog.FrameConfigCsvOrderEdit1;
    EXPECT_EQ(dialog.windowTitle(), "楽天市場受注情報CSVファイル設定");
    EXPECT_EQ(dialog.HelpContext(), 48);
    EXPECT_TRUE(f->RadioButtonMailTypeOrder->isChecked());
    EXPECT_EQ(f->RadioButtonMailTypeOrder->text(), "一行一注文…注文ごとに出力する");
    EXPECT_EQ(f->ListViewExportFieldOrder->topLevelItemCount(), 21);
    EXPECT_EQ(CheckedCount(f->ListViewExportFieldOrder), 21);
    // ASSERT rather than EXPECT, so that topLevelItem(5) below is only read when the sixth row
    // exists.
    ASSERT_EQ(f->ListViewExportFieldCustomer->topLevelItemCount(), 6);
    EXPECT_EQ(CheckedCount(f->ListViewExportFieldCustomer), 5);
    // The single unticked customer field is the last row, index 5.
    EXPECT_EQ(f->ListViewExportFieldCustomer->topLevelItem(5)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(f->ListViewExportFieldItem->topLevelItemCount(), 7);
    EXPECT_EQ(CheckedCount(f->ListViewExportFieldItem), 7);
    EXPECT_EQ(CheckedCount(f->ListViewExportFieldItemWrapping), 0);
    EXPECT_EQ(f->EditCountOrderCustomer->text(), "3");
    EXPECT_EQ(f->EditCountOrderItem->text(), "10");
    EXPECT_EQ(f->EditCountOrderItemWrapping->text(), "3");
    // Nothing is changed between load and read-back, so this checks that load and save round-trip
    // to equal field sets.
    const auto result = dialog.GetetRakutenExportCsv();
    EXPECT_EQ(result->GetExportField(), TField::GetDefault());
}

// One row of the validation table. It holds the file name, the three count edit texts, whether a
// layout stays selected, how the field boxes are set, and the one warning expected on OK. An empty
// Message means the dialog must accept.
struct TEditCase
{
    const char *Name;
    const char *File;
    bool Radio;
    const char *Customer;
    const char *Item;
    const char *Wrapping;
    bool OnlyOneWrapping; // else all default fields
    bool NoFields;
    const char *Message;
};

// gtest uses this to print a failing parameter by its Name instead of dumping the struct's bytes.
void PrintTo(const TEditCase &c, std::ostream *os)
{
    *os << c.Name;
}


class ExportCsvValidation : public ::testing::TestWithParam<TEditCase>
{
};

TEST_P(ExportCsvValidation, Table)
{
    const TEditCase &c = GetParam();
    TestPorts::TFakeMessages messages;
    TFormConfigCsvOrderEdit dialog;
    TField field = TField::GetDefault();
    // A RecordType of 7 in place of the default is how the NoLayout row reaches its "no output
    // format" warning.
    if (!c.Radio)
        field.RecordType = 7;
    dialog.SetRakutenExportCsv(TRakutenExportCsv(QString::fromUtf8(c.File), field.ToSaveString()),
                               TOrderType::mtRakutenCancel);
    TFrameConfigCsvOrderEdit *f = dialog.FrameConfigCsvOrderEdit1;
    // The count edits are filled with raw text, so the rows can also test empty text, as in
    // ItemEmpty.
    f->EditCountOrderCustomer->setText(QString::fromUtf8(c.Customer));
    f->EditCountOrderItem->setText(QString::fromUtf8(c.Item));
    f->EditCountOrderItemWrapping->setText(QString::fromUtf8(c.Wrapping));
    // Either flag first clears all four lists. OnlyOneWrapping then ticks only the third wrapping
    // row, and OneWrappingFieldPasses expects that single box to satisfy the at-least-one-field
    // rule.
    if (c.OnlyOneWrapping || c.NoFields) {
        for (QTreeWidget *l : {f->ListViewExportFieldOrder, f->ListViewExportFieldCustomer, f->ListViewExportFieldItem,
                               f->ListViewExportFieldItemWrapping})
            SetAll(l, false);
        if (c.OnlyOneWrapping)
            f->ListViewExportFieldItemWrapping->topLevelItem(2)->setCheckState(0, Qt::Checked);
    }
    // Validation is started from the OK button, found by object name, as a user click would start
    // it. A failing rule must leave the dialog not accepted.
    dialog.findChild<QPushButton *>("BtnOk")->click();
    const QString message = QString::fromUtf8(c.Message);
    if (message.isEmpty()) {
        // Streaming Last() shows the text of any unexpected warning when this fails.
        EXPECT_TRUE(messages.Messages.empty()) << messages.Last().toStdString();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    } else {
        // Exactly one warning is required, so a row that broke several rules at once would fail
        // here. Each row therefore breaks only one rule.
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Kind, "warning");
        EXPECT_EQ(messages.Last(), message);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
}

// Each failing row breaks a single rule. EmptyFile has no name, NoLayout has no layout, the Zero
// and Empty rows have a count outside 1 to 99, and NoFields has no ticked field. ItemEmpty shows
// the empty edit text inside the warning's parentheses as "()". WrappingZero uses 1 and 99 for the
// other counts, so both bounds are accepted. Defaults passes with a folder that does not exist, so
// the dialog does not check the folder.
INSTANTIATE_TEST_SUITE_P(
    Rules, ExportCsvValidation,
    ::testing::Values(
        TEditCase{"EmptyFile", "", true, "3", "10", "3", false, false, "CSVファイルの保存場所が指定されていません。"},
        TEditCase{"NoLayout", "a.csv", false, "3", "10", "3", false, false, "出力形式が選択されていません。"},
        TEditCase{"CustomerZero", "a.csv", true, "0", "10", "3", false, false,
                  "送付先情報の出力件数(0)が範囲外です。1～99までの整数を入力してください。"},
        TEditCase{"ItemEmpty", "a.csv", true, "3", "", "3", false, false,
                  "商品情報の出力件数()が範囲外です。1～99までの整数を入力してください。"},
        TEditCase{"WrappingZero", "a.csv", true, "1", "99", "0", false, false,
                  "ラッピング情報の出力件数(0)が範囲外です。1～99までの整数を入力してください。"},
        TEditCase{"NoFields", "a.csv", true, "1", "99", "1", false, true,
                  "出力項目が選択されていません。1つ以上の項目を選択してください。"},
        TEditCase{"OneWrappingFieldPasses", "a.csv", true, "1", "99", "99", true, false, ""},
        TEditCase{"Defaults", "/no/such/folder/a.csv", true, "3", "10", "3", false, false, ""}),
    [](const auto &info) { return std::string(info.param.Name); });

// Loads an item-per-row definition with oiName added to the item fields. The dialog selects the
// item radio. Reading it back drops oiName but keeps oiCode, the layout and the file name.
TEST(ExportCsvEditor, ItemValueTwoIsDroppedOnSave)
{
    TField field = TField::GetDefault();
    field.OrderItemType.insert(TField::oiName);
    field.RecordType = TField::rtOrderItem;
    TFormConfigCsvOrderEdit dialog;
    dialog.SetRakutenExportCsv(TRakutenExportCsv("x.csv", field.ToSaveString()), TOrderType::mtRakuten);
    EXPECT_TRUE(dialog.FrameConfigCsvOrderEdit1->RadioButtonMailTypeItem->isChecked());
    const auto result = dialog.GetetRakutenExportCsv();
    const TField stored = result->GetExportField();
    EXPECT_FALSE(stored.OrderItemType.contains(TField::oiName));
    EXPECT_TRUE(stored.OrderItemType.contains(TField::oiCode));
    EXPECT_EQ(stored.RecordType, TField::rtOrderItem);
    EXPECT_EQ(result->Name(), "x.csv");
}

// Two default definitions, a.csv and then b.csv, fill rows 0 and 1 of the list view in every test
// that uses this fixture.
class ExportCsvList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        List.Add(std::make_unique<TRakutenExportCsv>("a.csv", TField::GetDefault().ToSaveString()));
        List.Add(std::make_unique<TRakutenExportCsv>("b.csv", TField::GetDefault().ToSaveString()));
    }
    void TearDown() override { TFormConfigCsvOrderList::SetEditRunner(nullptr); }
    Project::TRakutenExportCsvList List;
};

// The title and help context follow the order type given to SetList. Each row shows the file name
// and then its layout text. ButtonUpdate is only enabled once a row is current.
TEST_F(ExportCsvList, CaptionsAndRows)
{
    TFormConfigCsvOrderList form;
    form.SetList(&List, TOrderType::mtRakutenCancel);
    EXPECT_EQ(form.windowTitle(), "楽天市場キャンセル情報CSVファイル設定一覧");
    EXPECT_EQ(form.HelpContext(), 49);
    ASSERT_EQ(form.ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(form.ListView1->topLevelItem(1)->text(0), "b.csv");
    EXPECT_EQ(form.ListView1->topLevelItem(1)->text(1), "一行一注文…注文ごとに出力する");
    EXPECT_FALSE(form.findChild<QPushButton *>("ButtonUpdate")->isEnabled());
    form.ListView1->setCurrentItem(form.ListView1->topLevelItem(0));
    EXPECT_TRUE(form.findChild<QPushButton *>("ButtonUpdate")->isEnabled());
}

// One runner stands in for the edit dialog in insert, update and delete. It records the name the
// dialog opened with, sets new.csv and the per-customer layout, and returns accept, which decides
// whether the list changes.
TEST_F(ExportCsvList, InsertUpdateDeleteChangeTheListAtOnce)
{
    TestPorts::TFakeMessages messages;
    TFormConfigCsvOrderList form;
    form.SetList(&List, TOrderType::mtRakuten);
    bool accept = false;
    QString seenName;
    TFormConfigCsvOrderList::SetEditRunner([&](TFormConfigCsvOrderEdit &d) {
        seenName = d.EditCsvFileName->text();
        d.EditCsvFileName->setText("new.csv");
        d.FrameConfigCsvOrderEdit1->RadioButtonMailTypeCustomer->setChecked(true);
        return accept;
    });
    // The runner returns false here, so the list keeps its two entries.
    form.ActionInsertExecute();
    EXPECT_EQ(List.Count(), 2);
    accept = true;
    // An accepted insert appends at index 2, and the dialog it opened started with an empty name.
    form.ActionInsertExecute();
    ASSERT_EQ(List.Count(), 3);
    EXPECT_EQ(seenName, "");
    EXPECT_EQ(List[2].Name(), "new.csv");
    EXPECT_EQ(List[2].GetExportField().RecordType, TField::rtOrderCustomer);

    // Called with no current row. Row 0 still holds a.csv when the next update opens it, as
    // seenName then shows.
    form.ActionUpdateExecute(); // nothing selected
    form.ListView1->setCurrentItem(form.ListView1->topLevelItem(0));
    form.ActionUpdateExecute();
    EXPECT_EQ(seenName, "a.csv");
    EXPECT_EQ(List[0].Name(), "new.csv");
    // The row text is refreshed at once and shows the per-customer layout's description.
    EXPECT_EQ(form.ListView1->topLevelItem(0)->text(1), "一行一送付先…送付先ごとに出力する");

    // The fake answers the two delete confirmations in order. No keeps all three entries, and Yes
    // removes the current row 0, so b.csv moves up to index 0.
    messages.Answers = {Ports::TMsgResult::No, Ports::TMsgResult::Yes};
    form.ActionDeleteExecute();
    EXPECT_EQ(List.Count(), 3);
    form.ActionDeleteExecute();
    EXPECT_EQ(List.Count(), 2);
    EXPECT_EQ(List[0].Name(), "b.csv");
    EXPECT_EQ(messages.Last(), "選択されている項目を削除します。\r\nよろしいですか？");
}

// A row added by 追加 is the current and the selected row, with 修正 and 削除 on, whatever row was
// selected before (or none, or none yet in an empty list).
struct TInsertCase
{
    const char *Name;
    bool Empty;      // the list starts without definitions
    int SelectedRow; // -1: none
};
void PrintTo(const TInsertCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Reuses the two-entry fixture and its runner reset, with TInsertCase as the parameter.
class ExportCsvListInsert : public ExportCsvList, public ::testing::WithParamInterface<TInsertCase>
{};

TEST_P(ExportCsvListInsert, NewRowIsCurrentAndSelected)
{
    // Clear runs before SetList, so the window starts with zero rows.
    if (GetParam().Empty)
        List.Clear();
    TFormConfigCsvOrderList form;
    form.SetList(&List, TOrderType::mtRakuten);
    // The window is shown and the list focused before anything is selected, so the current row and
    // the selection are checked as a visible window holds them.
    form.show();
    form.ListView1->setFocus();
    if (GetParam().SelectedRow >= 0)
        form.ListView1->setCurrentItem(form.ListView1->topLevelItem(GetParam().SelectedRow));
    TFormConfigCsvOrderList::SetEditRunner([](TFormConfigCsvOrderEdit &d) {
        d.EditCsvFileName->setText("new.csv");
        return true;
    });
    form.findChild<QPushButton *>("ButtonInsert")->click();

    // last is 0 for EmptyList; otherwise the two fixture rows plus the new one give last = 2.
    const int last = int(List.Count()) - 1;
    ASSERT_EQ(form.ListView1->topLevelItemCount(), last + 1);
    // Exactly one row is selected after the insert, however many were selected before.
    ASSERT_EQ(form.ListView1->selectedItems().size(), 1);
    EXPECT_EQ(form.ListView1->indexOfTopLevelItem(form.ListView1->selectedItems().first()), last);
    EXPECT_EQ(form.ListView1->currentIndex().row(), last);
    EXPECT_EQ(form.ListView1->topLevelItem(last)->text(0), "new.csv");
    EXPECT_TRUE(form.findChild<QPushButton *>("ButtonUpdate")->isEnabled());
    EXPECT_TRUE(form.findChild<QPushButton *>("ButtonDelete")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Selections, ExportCsvListInsert,
                         ::testing::Values(TInsertCase{"EmptyList", true, -1}, TInsertCase{"NoneSelected", false, -1},
                                           TInsertCase{"FirstSelected", false, 0},
                                           TInsertCase{"LastSelected", false, 1}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ExportCsvList, CancelledEditLeavesTheListUntouched)
{
    // The copy is taken before the window opens. The runner renames the entry and clears every
    // order field but returns false, and Equals then shows that no entry changed.
    const Project::TRakutenExportCsvList before = List;
    TFormConfigCsvOrderList form;
    form.SetList(&List, TOrderType::mtRakuten);
    TFormConfigCsvOrderList::SetEditRunner([&](TFormConfigCsvOrderEdit &d) {
        d.EditCsvFileName->setText("zzz.csv");
        SetAll(d.FrameConfigCsvOrderEdit1->ListViewExportFieldOrder, false);
        return false;
    });
    form.ListView1->setCurrentItem(form.ListView1->topLevelItem(1));
    form.ActionUpdateExecute();
    EXPECT_TRUE(List.Equals(before));
}

} // namespace
