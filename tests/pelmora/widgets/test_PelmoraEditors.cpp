/*
 * Tests Pelmora's editors and tabs over a fresh temporary database: the banner editor's defaults,
 * validation and page marks, the banner tab's commands and forced upload, the keyword-search
 * condition dialog and tab, and the shop-plaza tab. EditorTest saves one shop with two pages and
 * installs fake message, desktop and clock ports; with the clock fixed at kNow, the dates the
 * editors compute are predictable. The banner and shop-plaza frames are subclassed to replace
 * their edit dialogs, so commands run without a modal loop. Timer runs are started for hour 9
 * while the clock reads 8:05, and they end without work.
 */
#include "tests/common/QtPrinters.h"

#include "pelmora/ModelBanner.h"
#include "pelmora/ModelItemTemplate.h"
#include "pelmora/ModelShop.h"
#include "pelmora/UnitDM.h"
#include "pelmora/widgets/FormBannerEdit.h"
#include "pelmora/widgets/FrameBanner.h"
#include "pelmora/widgets/FrameKeywordSearchCondition.h"
#include "pelmora/widgets/FrameShopPlaza.h"
#include "tests/common/Child.h"
#include "tests/common/FakePorts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <memory>

using namespace Model;
using Sys::TDateTime;

namespace {

using TestWidgets::Child;

// The fake clock's time: the new-banner test expects begin 2024-05-10 and end 2024-05-11 from it.
const TDateTime kNow = TDateTime::EncodeDateTime(2024, 5, 10, 8, 5, 0);

class EditorTest : public testing::Test
{
protected:
    // Saves one shop with pages "P" and "Q" (P.html and Q.html under /banner). FPages keeps their
    // ids in save order, so FPages[1] is Q.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FDM = std::make_unique<UnitDM::TDataModule1>(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
        FDM->Connect(FDir.filePath(QStringLiteral("PELMORA.DB")));
        // The shop has empty address, user and password strings; the forced-upload test replaces
        // the uploader, so no connection is made anyway.
        FShop = SaveShop(Q(), TShop::New(QStringLiteral("A店"), QString(), QString(), QString(), 21, 1, -1));
        for (const char *name : {"P", "Q"}) {
            TShopPage page = TShopPage::Default(FShop);
            page.Name = QString::fromLatin1(name);
            page.FileName = page.Name + QStringLiteral(".html");
            page.Dir = QStringLiteral("/banner");
            FPages.append(SaveShopPage(Q(), page));
        }
    }
    void TearDown() override { FDM.reset(); }
    Db::TQuery &Q() { return FDM->FDQuery1; }
    // Built fresh on each call, so pages and templates saved later in a test are seen.
    std::unique_ptr<PelmoraUi::TFormBannerEdit> Editor()
    {
        return std::make_unique<PelmoraUi::TFormBannerEdit>(*FDM, GetShopPageNames(Q()), GetItemTemplates(Q()));
    }
    // Saves a banner whose range runs from just before kNow to just after it, so GetBanners at
    // kNow returns it, and links it to the given pages.
    int AddBanner(const QString &name, const QList<int> &pages)
    {
        const int id = SaveBanner(Q(), TBanner::New(name, 1, TDateTime(kNow.Value - 1), TDateTime(kNow.Value + 1), QStringLiteral("<b>x</b>"), -1));
        SaveShopPagesBanners(FDM->FDConnection1, id, pages);
        return id;
    }

    QTemporaryDir FDir;
    TestPorts::TFakeMessages FMessages;
    // Fake desktop port, installed for the duration of each test.
    TestPorts::TFakeDesktop FDesktop;
    TestPorts::TFakeClock FClock{kNow};
    std::unique_ptr<UnitDM::TDataModule1> FDM;
    int FShop = -1;
    // Page ids in the order SetUp saved them.
    QList<int> FPages;
};

// ---------------------------------------------------------------------------------------------
// Banner editor

TEST_F(EditorTest, NewBannerStartsTodayForOneDayWithPriorityOneAndTheFirstTemplate)
{
    auto editor = Editor();
    // Begin is today's date at midnight, and end is one day later.
    EXPECT_EQ(editor->GetBeginTime(), TDateTime::EncodeDate(2024, 5, 10));
    EXPECT_EQ(editor->GetEndTime(), TDateTime::EncodeDate(2024, 5, 11));
    EXPECT_EQ(Child<QLineEdit>(editor.get(), "EditScore")->text(), QStringLiteral("1"));
    // One mark per shop page; a new banner marks none.
    EXPECT_EQ(editor->PageMarks(), QList<bool>({false, false}));
    const QList<TItemTemplate> templates = GetItemTemplates(Q());
    ASSERT_FALSE(templates.isEmpty());
    QStringList defaults;
    // SetValue fills defaults with the first template's starting values, which the editor's grid
    // must show unchanged.
    templates[0].SetValue(defaults);
    EXPECT_EQ(editor->TemplateValues(), defaults);
    // The HTML is made from the grid's values.
    if (!defaults.isEmpty())
        editor->SetTemplateValue(0, QStringLiteral("値"));
    // Captures the values after the edit, so the HTML is checked against what the grid held when
    // Button1 was clicked.
    QStringList values = editor->TemplateValues();
    Child<QPushButton>(editor.get(), "Button1")->click();
    QString made = templates[0].GetHtml(values);
    // The template's CRLF line ends are folded to LF before comparing with the plain-text editor's
    // contents.
    made.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(Child<QPlainTextEdit>(editor.get(), "MemoHtml")->toPlainText().trimmed(), made.trimmed());
    // Shows that the edited value, not only the default, reached the HTML.
    EXPECT_TRUE(made.contains(QStringLiteral("値")));
}

struct BannerCase
{
    const char *Name;
    // An empty Score must be stored as 1.
    QString BannerName, Score, Html;
    int EndDays; // end = begin + days
    // The one message expected; empty means the save must succeed.
    QString Message;
    // Score read back from the database after a successful save.
    int StoredScore;
};
void PrintTo(const BannerCase &c, std::ostream *os) { *os << c.Name; }

class BannerEditTest : public EditorTest, public testing::WithParamInterface<BannerCase>
{
};

TEST_P(BannerEditTest, ValidationAndSave)
{
    const BannerCase &c = GetParam();
    auto editor = Editor();
    Child<QLineEdit>(editor.get(), "EditName")->setText(c.BannerName);
    Child<QLineEdit>(editor.get(), "EditScore")->setText(c.Score);
    Child<QPlainTextEdit>(editor.get(), "MemoHtml")->setPlainText(c.Html);
    // EndDays 0 makes the end equal the begin, which fails the date check.
    Child<QDateEdit>(editor.get(), "DateTimePickerEndDate")->setDate(QDate(2024, 5, 10).addDays(c.EndDays));
    // Marks only the second page, Q, so the saved link list must be {FPages[1]}.
    editor->SetPageMark(1, true);
    editor->BtnOkClick();
    if (!c.Message.isEmpty()) {
        // On failure the dialog is not accepted, exactly one message is shown, and nothing is
        // saved.
        EXPECT_NE(editor->result(), QDialog::Accepted);
        EXPECT_EQ(FMessages.Texts(), QStringList{c.Message});
        // Any banner saved here would cover 2024-05-10 and so would be returned at kNow.
        EXPECT_TRUE(GetBanners(Q(), 0, TBannerField::bfID, kNow).isEmpty());
        return;
    }
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_TRUE(FMessages.Messages.empty()) << FMessages.Last().toStdString();
    const QList<TBanner> banners = GetBanners(Q(), 0, TBannerField::bfID, kNow);
    ASSERT_EQ(banners.size(), 1);
    // The stored row is the one the editor now holds, with its new id.
    EXPECT_EQ(banners[0].Id, editor->Banner().Id);
    EXPECT_EQ(banners[0].Score, c.StoredScore);
    EXPECT_EQ(banners[0].ShopPageIds, QList<int>{FPages[1]});
    // No transaction may be left open after the save.
    EXPECT_FALSE(FDM->FDConnection1.InTransaction());
}

// NameMissing also has an empty HTML and end equal to begin, yet only the name message is
// expected; EndNotAfterBegin has an empty HTML too, yet only the date message is expected. The
// checks therefore run name, then date, then HTML, stopping at the first failure.
INSTANTIATE_TEST_SUITE_P(
    Rows, BannerEditTest,
    testing::Values(BannerCase{"Saved", QStringLiteral("夏"), QStringLiteral("5"), QStringLiteral("<b>夏</b>"), 1, QString(), 5},
                    BannerCase{"EmptyScoreIsOne", QStringLiteral("夏"), QString(), QStringLiteral("<b>夏</b>"), 1, QString(), 1},
                    BannerCase{"NameMissing", QString(), QStringLiteral("5"), QString(), 0, QStringLiteral("設定名が入力されていません。"), 0},
                    BannerCase{"EndNotAfterBegin", QStringLiteral("夏"), QStringLiteral("5"), QString(), 0, QStringLiteral("掲載日時が不正です。"), 0},
                    BannerCase{"HtmlMissing", QStringLiteral("夏"), QStringLiteral("5"), QString(), 1, QStringLiteral("掲載HTMLが入力されていません。"), 0}),
    [](const testing::TestParamInfo<BannerCase> &info) { return std::string(info.param.Name); });

TEST_F(EditorTest, StoredBannerMarksItsPagesACopyMarksNone)
{
    // Linked to both pages, so a stored banner must mark both.
    AddBanner(QStringLiteral("b"), {FPages[0], FPages[1]});
    const TBanner stored = GetBanners(Q(), 0, TBannerField::bfID, kNow).value(0);
    ASSERT_EQ(stored.ShopPageIds.size(), 2);
    auto editor = Editor();
    editor->SetBanner(stored);
    EXPECT_EQ(editor->PageMarks(), QList<bool>({true, true}));
    TBanner copy = stored;
    // An id of -1 makes the editor treat the banner as a copy: its pages are unmarked, but its
    // name is kept.
    copy.Id = -1;
    auto copyEditor = Editor();
    copyEditor->SetBanner(copy);
    EXPECT_EQ(copyEditor->PageMarks(), QList<bool>({false, false}));
    EXPECT_EQ(Child<QLineEdit>(copyEditor.get(), "EditName")->text(), QStringLiteral("b"));
}

// ---------------------------------------------------------------------------------------------
// Banner tab

class TestFrameBanner : public PelmoraUi::TFrameBanner
{
public:
    using TFrameBanner::TFrameBanner;
    // One entry per edit request: the banner's Id, or -2 when no banner was given.
    QList<int> EditedIds; // -2 for a new banner
    // Returned as the dialog's result, which tells the frame whether the edit was accepted.
    bool Answer = true;

protected:
    // Replaces the modal editor, recording what the frame asked to edit.
    bool EditBanner(const TBanner *Banner, int &) override
    {
        EditedIds.append(Banner ? Banner->Id : -2);
        return Answer;
    }
};

TEST_F(EditorTest, BannerTabDeletesOnlyOnYesAndCopiesWithANewId)
{
    const int id = AddBanner(QStringLiteral("b"), {FPages[0]});
    TestFrameBanner frame(*FDM);
    frame.Init();
    ASSERT_EQ(frame.Banners().size(), 1);
    // Delete needs a selected row.
    EXPECT_FALSE(frame.ActionProjectDelete->isEnabled()); // nothing selected
    Child<QTableWidget>(&frame, "ListViewBanners")->selectRow(0);
    EXPECT_TRUE(frame.ActionProjectDelete->isEnabled());
    // Copy edits a banner whose Id is -1, hence the first entry of EditedIds; row 0 is selected
    // again before Update.
    frame.ActionProjectCopyExecute();
    Child<QTableWidget>(&frame, "ListViewBanners")->selectRow(0);
    frame.ActionProjectUpdateExecute();
    EXPECT_EQ(frame.EditedIds, QList<int>({-1, id}));

    // Only the first confirmation is answered No. The second gets the fake's default answer, under
    // which the banner is deleted.
    FMessages.Answers = {Ports::TMsgResult::No};
    frame.ActionProjectDeleteExecute();
    EXPECT_EQ(frame.Banners().size(), 1);
    frame.ActionProjectDeleteExecute();
    EXPECT_TRUE(frame.Banners().isEmpty());
    // The same confirmation was asked on both delete attempts.
    EXPECT_EQ(FMessages.Texts(), QStringList(2, QStringLiteral("選択されている項目を削除します。よろしいですか？")));

    // While the timer runs, insert and the timer-upload action are disabled; clearing the flag
    // turns the upload action back on.
    frame.SetTimerIsExecuting(true);
    EXPECT_FALSE(frame.ActionProjectInsert->isEnabled());
    EXPECT_FALSE(frame.ActionTimerUpload->isEnabled());
    frame.SetTimerIsExecuting(false);
    EXPECT_TRUE(frame.ActionTimerUpload->isEnabled());
}

TEST_F(EditorTest, ForcedUploadLogsPagesOfAShopWithoutFtpAndReenablesTheActions)
{
    AddBanner(QStringLiteral("b"), {FPages[0]});
    PelmoraUi::TFrameBanner frame(*FDM);
    QStringList log;
    frame.SetAddLog([&log](const QString &m) { log.append(m); });
    // Every upload throws, so each page produces one error line and no network is used.
    frame.Uploader = [](const TShop &, const QString &, const QString &) { throw std::runtime_error("接続できません"); };
    frame.UploadBanner(true);
    frame.WaitForUpload();
    // Both of the shop's pages are logged, P and Q, even though the banner is linked only to P, in
    // the form [shop][page][tag]message.
    EXPECT_EQ(log, QStringList({QStringLiteral("[A店][P][バナーエラー]接続できません"), QStringLiteral("[A店][Q][バナーエラー]接続できません")}));
    // After the run the actions are enabled again.
    EXPECT_TRUE(frame.ActionTimerUpload->isEnabled());
    // While the timer runs the actions stay off after the run.
    frame.SetTimerIsExecuting(true);
    frame.UploadBanner(true);
    frame.WaitForUpload();
    EXPECT_FALSE(frame.ActionTimerUpload->isEnabled());
}

TEST_F(EditorTest, ShopPageSettingsWithoutShopsSaysSo)
{
    // Removes the only shop, so the shop-page command has no shop to open.
    DeleteShop(FDM->FDConnection1, FShop);
    PelmoraUi::TFrameBanner frame(*FDM);
    frame.ActionConfigShopPageExecute();
    EXPECT_EQ(FMessages.Texts(), QStringList{QStringLiteral("店舗が登録されていません。")});
    // The message is shown as a notice.
    EXPECT_EQ(FMessages.Messages[0].Kind, QStringLiteral("notice"));
}

// ---------------------------------------------------------------------------------------------
// Keyword-search condition dialog and tab

TEST_F(EditorTest, ConditionDialogOkOnlyWithKeywordAndPages)
{
    // Starts from the default condition, which has no keyword and 5 pages.
    PelmoraUi::TFormSearchCondition dialog(Q(), TKeywordSearchCondition::GetDefault());
    auto *ok = Child<QPushButton>(&dialog, "BtnOk");
    auto *keyword = Child<QLineEdit>(&dialog, "EditKeyword");
    auto *pages = Child<QLineEdit>(&dialog, "EditPageCount");
    EXPECT_FALSE(ok->isEnabled());
    // OK is not the default button, so pressing Enter cannot accept the dialog.
    EXPECT_FALSE(ok->isDefault());
    // The page count is a single character, so valid counts are 1 to 9; an empty field and "0"
    // both disable OK.
    EXPECT_EQ(pages->maxLength(), 1);
    keyword->setText(QStringLiteral("りんご"));
    EXPECT_TRUE(ok->isEnabled()); // 5 pages by default
    pages->setText(QString());
    EXPECT_FALSE(ok->isEnabled());
    pages->setText(QStringLiteral("0"));
    EXPECT_FALSE(ok->isEnabled());
    pages->setText(QStringLiteral("9"));
    EXPECT_TRUE(ok->isEnabled());
    // Condition() reads the current fields: the keyword and page count 9.
    EXPECT_EQ(dialog.Condition().Keyword(), QStringLiteral("りんご"));
    EXPECT_EQ(dialog.Condition().PageCount(), 9);
}

TEST_F(EditorTest, KeywordTabSearchAllIsOffWithoutConditionsAndStopIsTheOpposite)
{
    PelmoraUi::TFrameKeywordSearchCondition frame(*FDM);
    frame.Init();
    // Search-all needs at least one saved condition; Init reloads the list after one is saved.
    EXPECT_FALSE(frame.ActionSearchStartAll->isEnabled());
    EXPECT_TRUE(frame.ActionSearchConditionInsert->isEnabled());
    EXPECT_FALSE(frame.ActionSearchStop->isEnabled());
    TKeywordSearchCondition condition = TKeywordSearchCondition::GetDefault();
    condition.SetKeyword(QStringLiteral("a"));
    TKeywordSearchConditionRepository::Save(Q(), condition);
    frame.Init();
    EXPECT_TRUE(frame.ActionSearchStartAll->isEnabled());
    // While the timer runs, search-all and stop swap their enabled states.
    frame.SetTimerIsExecuting(true);
    EXPECT_FALSE(frame.ActionSearchStartAll->isEnabled());
    EXPECT_TRUE(frame.ActionSearchStop->isEnabled());
    // Not due before the hour: the worker ends without a search.
    int began = 0, ended = 0;
    QObject::connect(&frame, &PelmoraUi::TFrameKeywordSearchCondition::SearchBegin, [&began] { ++began; });
    QObject::connect(&frame, &PelmoraUi::TFrameKeywordSearchCondition::RunEnded, [&ended] { ++ended; });
    // A true return means a worker started; RunEnded fires once it finishes, without SearchBegin,
    // because 8:05 is before hour 9.
    ASSERT_TRUE(frame.TimerSearch(9));
    EXPECT_TRUE(TestWidgets::WaitUntil([&ended] { return ended > 0; }));
    EXPECT_FALSE(frame.Searching());
    EXPECT_EQ(began, 0);
    EXPECT_EQ(ended, 1);
}

// ---------------------------------------------------------------------------------------------
// Shop-plaza tab

class TestFrameShopPlaza : public PelmoraUi::TFrameShopPlaza
{
public:
    using TFrameShopPlaza::TFrameShopPlaza;
    // Each insert saves a plaza with this directory, so changing it between inserts gives records
    // that can be told apart.
    QString Dir = QStringLiteral("/plaza");

protected:
    // Fills the plaza in place of the dialog and accepts it.
    bool EditDialog(TShopPlaza &ShopPlaza) override
    {
        ShopPlaza.ShopId = ShopId;
        ShopPlaza.Dir = Dir;
        ShopPlaza.FileName = QStringLiteral("index.html");
        return true;
    }

public:
    // Shop the saved plazas belong to; the test sets it before inserting.
    int ShopId = -1;
};

TEST_F(EditorTest, ShopPlazaTabSelectsTheSavedSettingAndTheFirstAfterADelete)
{
    TestFrameShopPlaza frame(*FDM);
    frame.ShopId = FShop;
    frame.Init();
    // Upload-all stays off until a plaza exists.
    EXPECT_FALSE(frame.ActionRdfPageUplaodAll->isEnabled());
    frame.ActionShopPlazaInsertExecute();
    frame.Dir = QStringLiteral("/plaza2");
    frame.ActionShopPlazaInsertExecute();
    ASSERT_EQ(frame.ShopPlazas().size(), 2);
    auto *list = Child<QTableWidget>(&frame, "ListViewShopPlazas");
    // Reads the directory of the selected row, or an empty string that fails the check when
    // nothing is current; the last saved plaza, /plaza2, must be selected.
    EXPECT_EQ(list->currentRow() >= 0 ? frame.ShopPlazas()[list->selectionModel()->selectedRows().value(0).row()].Dir : QString(),
              QStringLiteral("/plaza2"));
    EXPECT_TRUE(frame.ActionRdfPageUplaodAll->isEnabled());
    frame.ActionShopPlazaDeleteExecute();
    ASSERT_EQ(frame.ShopPlazas().size(), 1);
    // After a delete the first row is selected.
    EXPECT_EQ(list->selectionModel()->selectedRows().value(0).row(), 0);
    // The shop-plaza confirmation has a CRLF inside its text, unlike the banner tab's.
    EXPECT_EQ(FMessages.Texts(), QStringList{QStringLiteral("選択されている項目を削除します。\r\nよろしいですか？")});
    // Not due before the hour: the worker ends without a run, no mark.
    int ended = 0;
    QObject::connect(&frame, &PelmoraUi::TFrameShopPlaza::RunEnded, [&ended] { ++ended; });
    ASSERT_TRUE(frame.TimerUpload(9));
    EXPECT_TRUE(TestWidgets::WaitUntil([&ended] { return ended > 0; }));
    EXPECT_FALSE(frame.Running());
    EXPECT_EQ(ended, 1);
    // A run that does nothing leaves the last-upload time at the empty TDateTime.
    EXPECT_EQ(ReadSystemSettings(Q()).RakutenShopPlazaLastUpload, TDateTime());
}

TEST_F(EditorTest, ShopPlazaAddWithoutShopsSaysSo)
{
    // With no shop left, adding a plaza only shows the message.
    DeleteShop(FDM->FDConnection1, FShop);
    TestFrameShopPlaza frame(*FDM);
    frame.ActionShopPlazaInsertExecute();
    EXPECT_EQ(FMessages.Texts(), QStringList{QStringLiteral("店舗が登録されていません。")});
}

} // namespace

namespace {

TEST_F(EditorTest, PickListFieldGetsADropDownAndUploadFieldIsKnown)
{
    // Three fields: link is plain, image uses the upload style, and size is a pick list of S, M
    // and L with M as its value.
    const QString html = QStringLiteral("<a href=\"<#P NAME=link>\"><img src=\"<#P NAME=image EditStyle=UploadFile>\" "
                                        "alt=\"<#P NAME=size VALUE=M EditStyle=PickList PickList=\"S,M,L\">\"></a>");
    SaveItemTemplate(FDM->FDConnection1, TItemTemplate::Create(QStringLiteral("選択"), html));
    QList<TItemTemplate> templates = GetItemTemplates(Q());
    const TItemTemplate chosen = templates.last();
    // The editor is given only the newly saved template, which is last in the list.
    PelmoraUi::TFormBannerEdit editor(*FDM, GetShopPageNames(Q()), {chosen});
    auto *grid = Child<QTableWidget>(&editor, "ValueListEditorItemTemplate");
    ASSERT_EQ(grid->rowCount(), 3);
    // A plain field has no cell widget.
    EXPECT_EQ(grid->cellWidget(0, 1), nullptr);
    auto *pick = qobject_cast<QComboBox *>(grid->cellWidget(2, 1));
    ASSERT_NE(pick, nullptr);
    // The pick-list row gets a combo box with its three choices, starting on the value M.
    EXPECT_EQ(pick->count(), 3);
    EXPECT_EQ(pick->currentText(), QStringLiteral("M"));
    // Choosing index 2 selects L, which TemplateValues then reports.
    pick->setCurrentIndex(2);
    EXPECT_FALSE(editor.IsUploadField(0));
    // Only the UploadFile field, row 1, counts as an upload field.
    EXPECT_TRUE(editor.IsUploadField(1));
    EXPECT_FALSE(editor.IsUploadField(2));
    // Values come back as name=value in field order, with empty values for link and image.
    EXPECT_EQ(editor.TemplateValues(), QStringList({QStringLiteral("link="), QStringLiteral("image="), QStringLiteral("size=L")}));
}

} // namespace
