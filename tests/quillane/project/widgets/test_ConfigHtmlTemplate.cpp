/*
 * Tests the HTML template dialog, which edits a TProject given through SetProject and writes it
 * back only when OK passes validation. A validation table checks the order in which fields are
 * checked, the warning shown, the tab brought forward on failure, and that a failure leaves the
 * project untouched. Other tests cover the encoding and mask fields, the fallback timings used
 * when their edits are empty, and the read-only group-buy mask. They also cover the static hooks
 * SetSaveDialog and SetItemDialogRunner, which replace the file and item-selection dialogs; each
 * test resets its hook to nullptr so later tests get the default.
 */
#include "quillane/project/widgets/FormConfigHtmlTemplate.h"

#include "quillane/orders/OrderMaskConfig.h"
#include "tests/common/FakePorts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <ostream>

using Mall::Types::TOrderType;

namespace {

// Expected warning texts. They are compared with what the fake message port recorded, so they must
// match the dialog's text exactly.
const char *const MaxMessage =
    "「HTMLテンプレート」→「HTMLファイルの設定」→「データ件数」は1以上999以下の数値を入力してください。";
const char *const VisibleMessage =
    "「HTMLテンプレート」→「HTMLファイルの設定」→「表示件数」は1以上999以下の数値を入力してください。";
const char *const FileMessage = "「HTMLファイルを保存するファイル名」を入力してください。";

// One validation row: the texts for the data-count, display-count and file-name edits, and the
// expected warning.
struct TCase
{
    const char *Name;
    const char *MaxSize;
    const char *VisibleSize;
    const char *FileName;
    const char *Message; // "" accepted
};

void PrintTo(const TCase &c, std::ostream *os)
{
    *os << c.Name;
}

class ConfigHtmlTemplateValidation : public ::testing::TestWithParam<TCase>
{};

TEST_P(ConfigHtmlTemplateValidation, Table)
{
    const TCase &c = GetParam();
    TestPorts::TFakeMessages messages;
    TProject project;
    // A file name is set on the project so that a failed OK can be seen to leave it as it was.
    project.HtmlFileName = "/tmp/x.html";
    const THtmlTemplate before = project.HtmlTemplate;
    const int itemSizeBefore = project.OrderList.ItemSize;
    TFormConfigHtmlTemplate form;
    form.SetProject(&project);
    // Starting on tab index 3 lets the last check see a failure move the tab to the page that
    // holds the bad field.
    form.PageControlMain->setCurrentIndex(3);
    form.EditItemMaxSize->setText(QString::fromUtf8(c.MaxSize));
    form.EditItemVisibleSize->setText(QString::fromUtf8(c.VisibleSize));
    form.EditFolderHtml->setText(QString::fromUtf8(c.FileName));
    // A header change marks whether the template was written back: on acceptance it must appear in
    // the project, and on failure it must not.
    form.MemoHtmlTemplateHeader->setPlainText("changed");
    form.findChild<QPushButton *>("BtnOk")->click();
    const QString message = QString::fromUtf8(c.Message);
    if (message.isEmpty()) {
        EXPECT_TRUE(messages.Messages.empty());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        // On acceptance the data-count edit is stored as the order list's item size.
        EXPECT_EQ(project.OrderList.ItemSize, QString::fromUtf8(c.MaxSize).toInt());
        EXPECT_EQ(project.HtmlTemplate.Header, "changed");
    } else {
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Kind, "warning");
        EXPECT_EQ(messages.Last(), message);
        EXPECT_NE(form.result(), QDialog::Accepted);
        EXPECT_EQ(project.HtmlTemplate, before);
        EXPECT_EQ(project.OrderList.ItemSize, itemSizeBefore);
        EXPECT_EQ(project.HtmlFileName, "/tmp/x.html");
        // The file-name warning brings the file-saving tab forward; both count warnings bring the
        // template tab forward.
        EXPECT_EQ(form.PageControlMain->tabText(form.PageControlMain->currentIndex()),
                  message == QString::fromUtf8(FileMessage) ? QStringLiteral("ファイル保存設定")
                                                            : QStringLiteral("HTMLテンプレート"));
    }
}

// MaxEmptyBeforeVisible has all three fields bad and expects only the data-count warning. Checks
// therefore run data count, then display count, then file name, and stop at the first failure. 1
// and 999 are both accepted.
INSTANTIATE_TEST_SUITE_P(Rules, ConfigHtmlTemplateValidation,
                         ::testing::Values(TCase{"MaxZero", "0", "10", "a.html", MaxMessage},
                                           TCase{"MaxNegative", "-1", "10", "a.html", MaxMessage},
                                           TCase{"MaxEmptyBeforeVisible", "", "", "", MaxMessage},
                                           TCase{"VisibleZero", "1", "0", "a.html", VisibleMessage},
                                           TCase{"EmptyFileName", "1", "999", "", FileMessage},
                                           TCase{"MaxOne", "1", "1", "a.html", ""},
                                           TCase{"Max999", "999", "999", "a.html", ""}),
                         [](const auto &info) { return std::string(info.param.Name); });

// With empty animation edits the stored times fall back to 3000 and 1200, and an empty mask length
// is stored as 3. The encoding index goes into both the project encoding and the template charset.
TEST(ConfigHtmlTemplateDialog, WritesEncodingMaskAndFallbacks)
{
    TProject project;
    project.HtmlFileName = "/tmp/x.html";
    TFormConfigHtmlTemplate form;
    form.SetProject(&project);
    EXPECT_EQ(form.ComboBoxHtmlEncoding->count(), 3);
    EXPECT_EQ(form.ComboBoxHtmlEncoding->itemText(1), "UTF-8");
    form.ComboBoxHtmlEncoding->setCurrentIndex(2);
    form.EditRakutenOrderItemNumberMaskLength->setText("");
    form.EditRakutenOrderItemNumberMaskType->setCurrentIndex(1);
    form.EditHtmlAnimationUp->setText("");
    form.EditHtmlAnimationShow->setText("");
    form.CheckBoxShowProductName->setChecked(false);
    form.BtnOkClick();
    EXPECT_EQ(project.Encoding, 2);
    EXPECT_EQ(project.HtmlTemplate.Charset, 2);
    EXPECT_EQ(project.HtmlTemplate.AnimationUpTime, 3000);
    EXPECT_EQ(project.HtmlTemplate.AnimationShowTime, 1200);
    EXPECT_FALSE(project.HtmlTemplate.ShowProductName);
    const auto mask = project.HtmlTemplate.MaskConfigList.Get(TOrderType::mtRakuten);
    EXPECT_EQ(mask.GetMaskLength(), 3);
    EXPECT_EQ(mask.GetMaskType(), 1);
}

// The group-buy mask fields show the effective mask from the project's mask list, but neither can
// be edited.
TEST(ConfigHtmlTemplateDialog, GroupBuyMaskShownReadOnly)
{
    TProject project;
    TFormConfigHtmlTemplate form;
    form.SetProject(&project);
    const auto effective = project.HtmlTemplate.MaskConfigList.Get(TOrderType::mtGroupBuy);
    EXPECT_EQ(form.EditGroupBuyOrderItemNumberMaskLength->text(), QString::number(effective.GetMaskLength()));
    EXPECT_EQ(form.EditGroupBuyOrderItemNumberMaskType->currentIndex(), effective.GetMaskType());
    EXPECT_TRUE(form.EditGroupBuyOrderItemNumberMaskLength->isReadOnly());
    EXPECT_FALSE(form.EditGroupBuyOrderItemNumberMaskType->isEnabled());
}

// The save hook receives the current edit text as its starting path and may change both path and
// encoding; encoding 1 selects the UTF-8 item. A hook that returns false leaves the edit
// unchanged.
TEST(ConfigHtmlTemplateDialog, SaveDialogSetsFileAndEncoding)
{
    TProject project;
    TFormConfigHtmlTemplate form;
    form.SetProject(&project);
    QString started;
    TFormConfigHtmlTemplate::SetSaveDialog([&](QWidget *, QString &path, int &encoding) {
        started = path;
        path = "/tmp/new.html";
        encoding = 1;
        return true;
    });
    form.EditFolderHtml->setText("/tmp/old.html");
    form.EditFolderHtmlRightButtonClick();
    EXPECT_EQ(started, "/tmp/old.html");
    EXPECT_EQ(form.EditFolderHtml->text(), "/tmp/new.html");
    EXPECT_EQ(form.ComboBoxHtmlEncoding->currentText(), "UTF-8");
    TFormConfigHtmlTemplate::SetSaveDialog([](QWidget *, QString &, int &) { return false; });
    form.EditFolderHtmlRightButtonClick();
    EXPECT_EQ(form.EditFolderHtml->text(), "/tmp/new.html");
    // Resetting the static hook keeps it from reaching later tests.
    TFormConfigHtmlTemplate::SetSaveDialog(nullptr);
}

// The item runner receives the item dialog with all six entries ticked.
TEST(ConfigHtmlTemplateDialog, GeneratedTemplateReachesMemosButNotProjectBeforeOk)
{
    TProject project;
    const THtmlTemplate before = project.HtmlTemplate;
    TFormConfigHtmlTemplate form;
    form.SetProject(&project);
    bool allTickedAtOpen = false;
    TFormConfigHtmlTemplate::SetItemDialogRunner([&](TFormConfigHtmlTemplateItem &d) {
        allTickedAtOpen = true;
        for (int i = 0; i < 6; ++i)
            allTickedAtOpen = allTickedAtOpen && d.CheckListBox1->item(i)->checkState() == Qt::Checked;
        // Unticking entries 0, 2, 3 and 5 leaves 1 and 4, matching the true arguments passed to
        // CreateHtmlTemplate below.
        for (int i : {0, 2, 3, 5})
            d.CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(d.IsOrderNumber());
        EXPECT_TRUE(d.IsProductName());
        EXPECT_FALSE(d.IsMallName());
        return true;
    });
    form.EditHtmlTemplateNameRightButtonClick();
    EXPECT_TRUE(allTickedAtOpen);
    const THtmlTemplate expected = CreateHtmlTemplate(false, true, false, false, true, false);
    EXPECT_EQ(form.EditHtmlTemplateName->text(), expected.Name);
    EXPECT_EQ(form.MemoHtmlTemplateOrderProduct->toPlainText(), expected.OrderProduct);
    // Cancel after generating leaves the project's template as it was, so generated text lives
    // only in the dialog's edits until OK.
    form.findChild<QPushButton *>("BtnCancel")->click();
    EXPECT_EQ(project.HtmlTemplate, before);
    TFormConfigHtmlTemplate::SetItemDialogRunner(nullptr);
}

} // namespace
