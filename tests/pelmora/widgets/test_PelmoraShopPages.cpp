/*
 * Exercises the shop, page, item-template and banner dialogs: field checks on OK, FTP folder
 * making, image upload, the list dialogs' current row and commands after each change, and F1 help.
 * Every test opens a new database in a temporary directory through ShopPagesTest. FMessages
 * records each message box, so the tests compare texts, kinds and answers. The list dialogs' edit
 * steps are replaced by subclasses that fill in a valid entry and return true, so no modal editor
 * opens. Network tests use a local FTP test server or a listener that never answers, checking that
 * results are correct and that the dialogs stay responsive and can be stopped.
 */
#include "tests/common/QtPrinters.h"

#include "pelmora/ModelBanner.h"
#include "pelmora/ModelItemTemplate.h"
#include "pelmora/ModelShop.h"
#include "pelmora/UnitDM.h"
#include "pelmora/widgets/FormShop.h"
#include "pelmora/widgets/FormShopPages.h"
#include "pelmora/widgets/FrameBanner.h"
#include "shared/widgets/WindowPlacement.h"
#include "tests/common/Child.h"
#include "tests/common/FakePorts.h"
#include "tests/common/LayoutCheck.h"
#include "tests/servers/ftp/FtpTestServer.h"
#include "tests/servers/silent/SilentListener.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Model;

namespace {

using TestWidgets::Child;

// Gives each test its own database; unlike PelmoraLook, it sets no test font unless a test asks
// for one.
class ShopPagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FDM = std::make_unique<UnitDM::TDataModule1>(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
        FDM->Connect(FDir.filePath(QStringLiteral("PELMORA.DB")));
    }
    void TearDown() override { FDM.reset(); }
    Db::TQuery &Q() { return FDM->FDQuery1; }

    QTemporaryDir FDir;
    // FMessages records every message box shown while it lives; tests read Texts(), Kind and
    // Last(), and set Answers to reply to questions.
    TestPorts::TFakeMessages FMessages;
    std::unique_ptr<UnitDM::TDataModule1> FDM;
};

// One case of the page editor. Message is the single warning expected when OK is refused;
// StoredCount is only compared when the dialog accepts.
struct PageCase
{
    const char *Name;
    QString PageName, BannerCount, FileName;
    QString Message; // "" = accepted
    int StoredCount;
};
void PrintTo(const PageCase &c, std::ostream *os) { *os << c.Name; }

class PageEditTest : public ShopPagesTest, public testing::WithParamInterface<PageCase>
{
};

TEST_P(PageEditTest, BannerCountAndRequiredFields)
{
    const PageCase &c = GetParam();
    // The page is for shop id 1, and no shop is saved in this test; the three fields typed below
    // are what vary between the cases.
    TShopPage page = TShopPage::Default(1);
    page.Template = QStringLiteral("<#BANNER>");
    PelmoraUi::TFormConfigShopPageEdit dialog(Q(), page);
    Child<QLineEdit>(&dialog, "EditName")->setText(c.PageName);
    Child<QLineEdit>(&dialog, "EditBannerCount")->setText(c.BannerCount);
    Child<QLineEdit>(&dialog, "EditFtpFileName")->setText(c.FileName);
    // BtnOkClick is called directly, and result() is then read to see whether the dialog accepted.
    dialog.BtnOkClick();
    if (c.Message.isEmpty()) {
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(FMessages.Messages.empty());
        EXPECT_EQ(dialog.ShopPage().BannerCount, c.StoredCount);
    } else {
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(FMessages.Texts(), QStringList{c.Message});
        EXPECT_EQ(FMessages.Messages[0].Kind, QStringLiteral("warning"));
    }
}

// Traced cases: an empty count is stored as 1, "12" as 12, and "0" is refused with a warning. A
// missing name is refused even though its count of 2 is valid.
INSTANTIATE_TEST_SUITE_P(
    Rows, PageEditTest,
    testing::Values(PageCase{"EmptyCountIsOne", QStringLiteral("P"), QString(), QStringLiteral("p.html"), QString(), 1},
                    PageCase{"Count12", QStringLiteral("P"), QStringLiteral("12"), QStringLiteral("p.html"), QString(), 12},
                    PageCase{"ZeroRefused", QStringLiteral("P"), QStringLiteral("0"), QStringLiteral("p.html"), QStringLiteral("バナー数が不正な値です。"), 0},
                    PageCase{"NameMissing", QString(), QStringLiteral("2"), QStringLiteral("p.html"), QStringLiteral("設定名が入力されていません。"), 0}),
    [](const testing::TestParamInfo<PageCase> &info) { return std::string(info.param.Name); });

// Records the folders it is asked to make instead of contacting a server, so the click handler's
// checks can be tested offline.
class TestPageEdit : public PelmoraUi::TFormConfigShopPageEdit
{
public:
    using TFormConfigShopPageEdit::TFormConfigShopPageEdit;
    QStringList Made;

protected:
    // The int argument is ignored; only the folder list is kept.
    void MakeFolders(const QStringList &Directories, int) override { Made = Directories; }
};

TEST_F(ShopPagesTest, UploadFoldersNeedBothFoldersAndAreTakenAsTyped)
{
    TShopPage page = TShopPage::Default(1);
    TestPageEdit dialog(Q(), page);
    Child<QLineEdit>(&dialog, "EditFtpDir")->setText(QString());
    Child<QLineEdit>(&dialog, "EditFtpImageDir")->setText(QStringLiteral("/img"));
    // The first click, with an empty HTML folder, gives the first message; the second click, with
    // an empty image folder, gives the second.
    dialog.BtnCreateUploadFolderClick();
    Child<QLineEdit>(&dialog, "EditFtpDir")->setText(QStringLiteral("/banner"));
    Child<QLineEdit>(&dialog, "EditFtpImageDir")->setText(QString());
    dialog.BtnCreateUploadFolderClick();
    EXPECT_EQ(FMessages.Texts(), QStringList({QStringLiteral("バナーHTMLファイルアップロード先フォルダーが指定されていません。"),
                                              QStringLiteral("バナー画像アップロード先フォルダーが指定されていません。")}));
    // Neither refused click reached MakeFolders.
    EXPECT_TRUE(dialog.Made.isEmpty());
    Child<QLineEdit>(&dialog, "EditFtpImageDir")->setText(QStringLiteral("/banner/image"));
    dialog.BtnCreateUploadFolderClick();
    // The folders are passed exactly as typed, HTML folder first, then image folder.
    EXPECT_EQ(dialog.Made, QStringList({QStringLiteral("/banner"), QStringLiteral("/banner/image")}));
}

TEST_F(ShopPagesTest, FolderDialogReportsTheFoldersItMadeAndEnds)
{
    TestServers::FtpTestServer ftp;
    RONDEL_REQUIRE_FTP_SERVER(ftp);
    // Only "banner" exists on the server beforehand, so the expected lines report making
    // /banner/image alone and nothing for /banner.
    ASSERT_TRUE(QDir().mkpath(ftp.Path(QStringLiteral("banner"))));
    const int shop = SaveShop(Q(), TShop::New(QStringLiteral("A店"), ftp.Host(), ftp.User(), ftp.Password(), ftp.Port(), 1, -1));
    PelmoraUi::TFormConfigShopPageEditMakeFtpDir dialog(Q());
    dialog.SetDirectories({QStringLiteral("/banner"), QStringLiteral("/banner/image")});
    dialog.SetShopId(shop);
    dialog.Run();
    // Run starts the work; WaitForRun blocks until it has ended, so Lines is complete when read.
    dialog.WaitForRun();
    EXPECT_EQ(dialog.Lines(), QStringList({QStringLiteral("FTPサーバーに接続します。"), QStringLiteral("FTPサーバーに接続しました。"),
                                           QStringLiteral("フォルダーを作成します。(/banner/image)"),
                                           QStringLiteral("フォルダーを作成しました。(/banner/image)"), QStringLiteral("終了しました。")}));
    EXPECT_TRUE(QDir(ftp.Path(QStringLiteral("banner/image"))).exists());
    // The close button is enabled once the work has ended.
    EXPECT_TRUE(Child<QPushButton>(&dialog, "BtnClose")->isEnabled());
    // Its caption and the folders it reports are shown whole.
    LayoutCheck::UseTestFont();
    EXPECT_EQ(LayoutCheck::Problems(dialog), QStringList());
}

TEST_F(ShopPagesTest, FolderDialogForAMissingShopStillEnds)
{
    PelmoraUi::TFormConfigShopPageEditMakeFtpDir dialog(Q());
    dialog.SetDirectories({QStringLiteral("/banner")});
    // No shop with id 12345 is saved in this new database.
    dialog.SetShopId(12345);
    dialog.Run();
    // For a missing shop, Run has already ended when it returns: only the end line is written,
    // with no WaitForRun needed, and a single error box reports the problem.
    EXPECT_EQ(dialog.Lines(), QStringList{QStringLiteral("終了しました。")});
    EXPECT_TRUE(Child<QPushButton>(&dialog, "BtnClose")->isEnabled());
    ASSERT_EQ(FMessages.Messages.size(), 1u);
    EXPECT_EQ(FMessages.Messages[0].Kind, QStringLiteral("error"));
}

TEST_F(ShopPagesTest, PageListAddsChangesAndDeletesPagesOfItsShop)
{
    const int shop = SaveShop(Q(), TShop::New(QStringLiteral("A店"), QString(), QString(), QString(), 21, 1, -1));
    // EditPage is overridden to fill in a valid page named NextName and accept it, so no editor
    // opens.
    struct TList : PelmoraUi::TFormConfigShopPageList
    {
        using TFormConfigShopPageList::TFormConfigShopPageList;
        QString NextName;
        bool EditPage(TShopPage &Page) override
        {
            Page.Name = NextName;
            Page.Template = QStringLiteral("<#BANNER>");
            Page.FileName = QStringLiteral("p.html");
            return true;
        }
    } list(*FDM);
    list.SetShopId(shop);
    list.SetShopName(QStringLiteral("A店"));
    EXPECT_EQ(list.windowTitle(), QStringLiteral("A店 ページ一覧"));
    list.NextName = QStringLiteral("P");
    // The inserted page takes the list's shop id, set just above.
    list.ActionInsertExecute();
    ASSERT_EQ(list.ShopPages().size(), 1);
    EXPECT_EQ(list.ShopPages()[0].ShopId, shop);
    // Update and Delete act on the selected row, so row 0 is selected before each of them.
    Child<QTableWidget>(&list, "ListViewShopPages")->selectRow(0);
    list.NextName = QStringLiteral("Q");
    list.ActionUpdateExecute();
    ASSERT_EQ(list.ShopPages().size(), 1);
    EXPECT_EQ(list.ShopPages()[0].Name, QStringLiteral("Q"));
    Child<QTableWidget>(&list, "ListViewShopPages")->selectRow(0);
    list.ActionDeleteExecute();
    EXPECT_TRUE(list.ShopPages().isEmpty());
}

// The page list shows the banner count right-aligned and the encoding centred, the other columns
// as they come.
TEST_F(ShopPagesTest, PageListAlignsTheBannerCountRightAndTheEncodingCentred)
{
    const int shop = SaveShop(Q(), TShop::New(QStringLiteral("A店"), QString(), QString(), QString(), 21, 1, -1));
    TShopPage page = TShopPage::Default(shop);
    page.Name = QStringLiteral("P");
    page.BannerCount = 3;
    page.Dir = QStringLiteral("/banner");
    page.FileName = QStringLiteral("p.html");
    SaveShopPage(Q(), page);
    PelmoraUi::TFormConfigShopPageList dialog(*FDM);
    dialog.SetShopId(shop);
    auto *list = Child<QTableWidget>(&dialog, "ListViewShopPages");
    // One saved page gives one row of five columns.
    ASSERT_EQ(list->rowCount(), 1);
    ASSERT_EQ(list->columnCount(), 5);
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("掲載バナー数"));
    EXPECT_EQ(list->horizontalHeaderItem(2)->text(), QStringLiteral("文字コード"));
    EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("3"));
    // Reads the alignment of row 0's item in the given column.
    const auto alignment = [list](int column) { return Qt::Alignment(list->item(0, column)->textAlignment()); };
    EXPECT_EQ(alignment(1), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(alignment(2), Qt::Alignment(Qt::AlignCenter));
    // A fresh QTableWidgetItem's alignment is what "as they come" means for columns 0, 3 and 4.
    const Qt::Alignment asTheyCome = Qt::Alignment(QTableWidgetItem().textAlignment());
    for (int column : {0, 3, 4})
        EXPECT_EQ(alignment(column), asTheyCome) << column;
}

// A list of the master data, its edit dialog answered by the test with a valid new entry.
struct TListCase
{
    const char *Name;
    const char *List, *Insert, *Update, *Delete;
    const char *Copy;     // null: the list has no copy command
    QString DeleteReport; // the notice after a delete; empty: none
    int HelpContext;      // the page F1 opens
    // Make receives the shop id: the saved shop in the list test, and -1 in the F1 test.
    std::function<std::unique_ptr<QWidget>(UnitDM::TDataModule1 &DM, int Shop)> Make;
};
void PrintTo(const TListCase &c, std::ostream *os)
{
    *os << c.Name;
}

class ListDialogs : public ShopPagesTest, public testing::WithParamInterface<TListCase>
{};

TEST_P(ListDialogs, AddedChangedOrCopiedRowIsCurrentWithItsCommandsAndNoRowAfterADelete)
{
    // A shop and one page are saved first, so the Pages list opens with a row; the ASSERT_GE below
    // requires at least one row in every list.
    const int shop = SaveShop(Q(), TShop::New(QStringLiteral("A店"), QString(), QString(), QString(), 21, 1, -1));
    TShopPage first = TShopPage::Default(shop);
    first.Name = QStringLiteral("P");
    first.FileName = QStringLiteral("p.html");
    SaveShopPage(Q(), first);
    const std::unique_ptr<QWidget> dialog = GetParam().Make(*FDM, shop);
    auto *list = Child<QTableWidget>(dialog.get(), GetParam().List);
    auto *update = Child<QAction>(dialog.get(), GetParam().Update);
    auto *remove = Child<QAction>(dialog.get(), GetParam().Delete);
    auto *copy = GetParam().Copy ? Child<QAction>(dialog.get(), GetParam().Copy) : nullptr;
    const int rows = list->rowCount();
    ASSERT_GE(rows, 1);
    // Nothing is selected when the list opens, so Update starts disabled.
    EXPECT_FALSE(update->isEnabled());

    // Summarises the list state as text. The selected value is the selected row when exactly one
    // row is selected, otherwise -(n+1): 0 rows gives -1, 2 rows gives -3. Commands are "on" or
    // "off" only when Update, Delete and Copy (where there is one) all agree.
    auto current = [&] {
        const QList<QModelIndex> selected = list->selectionModel()->selectedRows();
        const bool on = update->isEnabled() && remove->isEnabled() && (!copy || copy->isEnabled());
        const bool off = !update->isEnabled() && !remove->isEnabled() && (!copy || !copy->isEnabled());
        return QStringLiteral("current %1, selected %2, commands %3")
            .arg(list->currentRow())
            .arg(selected.size() == 1 ? selected.front().row() : -selected.size() - 1)
            .arg(on    ? QStringLiteral("on")
                 : off ? QStringLiteral("off")
                       : QStringLiteral("mixed"));
    };
    // The expected state: the row is both current and the only selected row, and every command is
    // enabled.
    const auto expected = [](int row) { return QStringLiteral("current %1, selected %1, commands on").arg(row); };
    Child<QAction>(dialog.get(), GetParam().Insert)->trigger();
    ASSERT_EQ(list->rowCount(), rows + 1);
    // The added row is appended at the end, so its index is the old row count.
    EXPECT_EQ(current(), expected(rows)) << "the added row";
    // Changing the first entry keeps it current after the list is read again.
    list->selectRow(0);
    update->trigger();
    EXPECT_EQ(current(), expected(0)) << "the changed row";
    int count = rows + 1;
    if (copy) {
        copy->trigger();
        // The copy is appended too, becoming row count-1.
        ASSERT_EQ(list->rowCount(), ++count);
        EXPECT_EQ(current(), expected(count - 1)) << "the copy";
    }
    FMessages.Messages.clear();
    // The row count drops by one, so the fake's default answer to the confirmation lets the delete
    // go ahead.
    remove->trigger();
    EXPECT_EQ(list->rowCount(), count - 1);
    // After a delete there is no current row, no selected row (selected -1 means none), and every
    // command is off.
    EXPECT_EQ(current(), QStringLiteral("current -1, selected -1, commands off")) << "after a delete";
    ASSERT_FALSE(FMessages.Messages.empty());
    EXPECT_EQ(FMessages.Messages[0].Kind, QStringLiteral("confirm"));
    // With an empty DeleteReport only the confirmation is shown; otherwise exactly one notice
    // follows it, with that text.
    if (GetParam().DeleteReport.isEmpty()) {
        EXPECT_EQ(FMessages.Messages.size(), 1u) << FMessages.Last().toStdString();
    } else {
        ASSERT_EQ(FMessages.Messages.size(), 2u);
        EXPECT_EQ(FMessages.Messages[1].Kind, QStringLiteral("notice"));
        EXPECT_EQ(FMessages.Messages[1].Text, GetParam().DeleteReport);
    }
}

using ListHelpKey = ListDialogs;

TEST_P(ListHelpKey, F1OpensTheListsHelpPage)
{
    // Shop -1: the F1 check needs no rows in the list.
    const std::unique_ptr<QWidget> dialog = GetParam().Make(*FDM, -1);
    TestPorts::TFakeDesktop desktop;
    dialog->show();
    // F1 goes to the list widget itself, as a press made while the list has focus. The fake
    // desktop records the page that opens.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(Child<QTableWidget>(dialog.get(), GetParam().List), &f1);
    ASSERT_EQ(desktop.Opened.size(), 1);
    // The expected path comes from HelpPagePath for the case's help context, such as 103 for the
    // shop list.
    EXPECT_EQ(desktop.Opened.front(), Ports::HelpPagePath(QStringLiteral("pelmora"), GetParam().HelpContext));
    EXPECT_EQ(LayoutCheck::HelpPageProblems(desktop.Opened.front()), QStringList());
}

// The notice the shop list shows after a delete.
const QString kDeleted = QStringLiteral("削除しました。");

// A banner shown from now for a day.
TBanner NewBanner(const QString &Name)
{
    // The start time comes from PelmoraUi::Now(), the application's own notion of now.
    const Sys::TDateTime now = PelmoraUi::Now();
    return TBanner::New(Name, 1, now, Sys::TDateTime(now.Value + 1), QStringLiteral("<b>x</b>"), -1);
}

// Banners must stay the last entry, because ListHelpKey drops the last one.
const TListCase kLists[] = {
    TListCase{"Shops", "ListViewShops", "ActionShopInsert", "ActionShopUpdate", "ActionShopDelete", nullptr, kDeleted,
              103,
              [](UnitDM::TDataModule1 &DM, int) -> std::unique_ptr<QWidget> {
                  struct TList : PelmoraUi::TFormShopList
                  {
                      explicit TList(UnitDM::TDataModule1 &DM)
                          : TFormShopList(DM.FDConnection1, DM.FDQuery1), Query(DM.FDQuery1)
                      {}
                      // Saves the shop under the id it receives and hands back the id SaveShop
                      // returns, so the list can make that row current.
                      bool EditShop(int &Id) override
                      {
                          Id = SaveShop(Query, TShop::New(QStringLiteral("Z店"), QStringLiteral("h"),
                                                          QStringLiteral("u"), QStringLiteral("p"), 21, 1, Id));
                          return true;
                      }
                      Db::TQuery &Query;
                  };
                  return std::make_unique<TList>(DM);
              }},
    // The page and template lists ask, delete and read again, with no further box.
    TListCase{"Pages", "ListViewShopPages", "ActionShopPageInsert", "ActionShopPageUpdate", "ActionShopPageDelete",
              nullptr, QString(), 116,
              [](UnitDM::TDataModule1 &DM, int Shop) -> std::unique_ptr<QWidget> {
                  struct TList : PelmoraUi::TFormConfigShopPageList
                  {
                      using TFormConfigShopPageList::TFormConfigShopPageList;
                      // Fills in a name and file name and accepts; the shop id is left as the list
                      // set it.
                      bool EditPage(TShopPage &Page) override
                      {
                          Page.Name = QStringLiteral("Z");
                          Page.FileName = QStringLiteral("z.html");
                          return true;
                      }
                  };
                  auto list = std::make_unique<TList>(DM);
                  list->SetShopId(Shop);
                  return list;
              }},
    TListCase{"Templates", "ListViewTemplates", "ActionTemplateInsert", "ActionTemplateUpdate", "ActionTemplateDelete",
              nullptr, QString(), 114,
              [](UnitDM::TDataModule1 &DM, int) -> std::unique_ptr<QWidget> {
                  struct TList : PelmoraUi::TFormConfigTemplateItemList
                  {
                      using TFormConfigTemplateItemList::TFormConfigTemplateItemList;
                      // Keeps the template's FId, so an update overwrites the same row. The
                      // template text holds one parameter tag.
                      bool EditTemplate(TItemTemplate &Template) override
                      {
                          Template = TItemTemplate::Create(Template.FId, QStringLiteral("Z"),
                                                           QStringLiteral("<img src=\"<#P NAME=src>\">"));
                          return true;
                      }
                  };
                  return std::make_unique<TList>(DM);
              }},
    // The banner tab's list, whose delete reports nothing.
    TListCase{"Banners", "ListViewBanners", "ActionProjectInsert", "ActionProjectUpdate", "ActionProjectDelete",
              "ActionProjectCopy", QString(), 0,
              [](UnitDM::TDataModule1 &DM, int) -> std::unique_ptr<QWidget> {
                  struct TTab : PelmoraUi::TFrameBanner
                  {
                      explicit TTab(UnitDM::TDataModule1 &DM) : TFrameBanner(DM), Query(DM.FDQuery1) {}
                      bool EditBanner(const TBanner *Banner, int &SavedId) override
                      {
                          // Banner is null on insert, so a new banner is made; otherwise the edit
                          // starts from the given banner. SavedId returns the id SaveBanner gave.
                          TBanner saved = Banner ? *Banner : NewBanner(QStringLiteral("Z"));
                          saved.Name = QStringLiteral("Z");
                          SavedId = SaveBanner(Query, saved);
                          return true;
                      }
                      Db::TQuery &Query;
                  };
                  // A banner is saved before the tab is built, so the list has a row; Init follows
                  // construction, as the tab needs it before its list is read.
                  SaveBanner(DM.FDQuery1, NewBanner(QStringLiteral("A")));
                  auto tab = std::make_unique<TTab>(DM);
                  tab->Init();
                  return tab;
              }},
};

std::string ListName(const testing::TestParamInfo<TListCase> &info)
{
    return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Lists, ListDialogs, testing::ValuesIn(kLists), ListName);
// The banner tab's F1 is the main window's help.
INSTANTIATE_TEST_SUITE_P(Lists, ListHelpKey, testing::ValuesIn(std::begin(kLists), std::end(kLists) - 1), ListName);

TEST_F(ShopPagesTest, LastItemTemplateCannotBeDeleted)
{
    PelmoraUi::TFormConfigTemplateItemList list(*FDM);
    // Counts whatever templates the new database starts with; at least one is required.
    const int initial = int(list.ItemTemplates().size());
    ASSERT_GE(initial, 1);
    // Deletes initial-1 times, selecting row 0 each time, until one template remains.
    for (int i = initial; i > 1; --i) {
        Child<QTableWidget>(&list, "ListViewTemplates")->selectRow(0);
        list.ActionDeleteExecute();
    }
    ASSERT_EQ(list.ItemTemplates().size(), 1);
    // Clearing the messages keeps only what the refused delete shows.
    FMessages.Messages.clear();
    Child<QTableWidget>(&list, "ListViewTemplates")->selectRow(0);
    list.ActionDeleteExecute();
    // The last template survives the delete, and the refusal is the only message.
    EXPECT_EQ(list.ItemTemplates().size(), 1);
    EXPECT_EQ(FMessages.Texts(), QStringList{QStringLiteral("すべてのテンプレートを削除することはできません。\r\n"
                                                            "少なくとも一つのテンプレートが登録されている必要があります。")});
}

TEST_F(ShopPagesTest, TemplateDialogNeedsNameThenTemplate)
{
    PelmoraUi::TFormConfigTemplateItemEdit dialog;
    // Id 7 with an empty name and an empty template: the first OK is refused for the name.
    dialog.SetItemTemplate(TItemTemplate::Create(7, QString(), QString()));
    dialog.BtnOkClick();
    Child<QLineEdit>(&dialog, "EditName")->setText(QStringLiteral("画像"));
    // The name is now set, so the second OK is refused for the template.
    dialog.BtnOkClick();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    Child<QPlainTextEdit>(&dialog, "MemoTemplate")->setPlainText(QStringLiteral("<img src=\"<#P NAME=src>\">"));
    dialog.BtnOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // One message for each refused click, in order: name first, then template.
    EXPECT_EQ(FMessages.Texts(), QStringList({QStringLiteral("設定名が入力されていません。"), QStringLiteral("テンプレートHTMLが入力されていません。")}));
    const TItemTemplate t = dialog.ItemTemplate();
    EXPECT_EQ(t.FId, 7);
    // The one <#P NAME=src> tag in the template text is parsed into a tag named src.
    ASSERT_EQ(t.FTags.size(), 1);
    EXPECT_EQ(t.FTags[0].Name, QStringLiteral("src"));
}

} // namespace

#include "pelmora/widgets/FormBannerEditUpdateFile.h"

namespace {

// The shop "myshop" on the FTP server with one page whose images go into /banner/image there.
void SaveShopWithImageFolder(TestServers::FtpTestServer &ftp, Db::TQuery &query)
{
    // ASSERT in a void helper only returns from the helper; callers wrap it in
    // ASSERT_NO_FATAL_FAILURE so the test stops too.
    ASSERT_TRUE(QDir().mkpath(ftp.Path(QStringLiteral("banner/image"))));
    TShop shop = TShop::New(QStringLiteral("A店"), ftp.Host(), ftp.User(), ftp.Password(), ftp.Port(), 1, -1);
    // "myshop" becomes a path segment of the address that the upload gives back.
    shop.RakutenUrl = QStringLiteral("myshop");
    TShopPage page = TShopPage::Default(SaveShop(query, shop));
    page.Name = QStringLiteral("P");
    page.FileName = QStringLiteral("p.html");
    page.ImageDir = QStringLiteral("/banner/image");
    SaveShopPage(query, page);
}

TEST_F(ShopPagesTest, ImageUploadSendsTheFileAndGivesItsAddress)
{
    TestServers::FtpTestServer ftp;
    RONDEL_REQUIRE_FTP_SERVER(ftp);
    ASSERT_NO_FATAL_FAILURE(SaveShopWithImageFolder(ftp, Q()));
    const QString local = FDir.filePath(QStringLiteral("logo.png"));
    {
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x89PNG\r\n\x1a\n", 8));
    }
    TestPorts::TFakeFileDialogs dialogs;
    // The first file dialog answers empty (a cancel); the second answers the local file.
    dialogs.Answers = {QString(), local};
    PelmoraUi::TFormBannerEditUpdateFile dialog(Q());
    auto *ok = Child<QPushButton>(&dialog, "BtnOk");
    // With no local file chosen, an upload is refused with the not-found message.
    dialog.JvFooterBtn1Click();
    EXPECT_EQ(FMessages.Texts(), QStringList{QStringLiteral("アップロードするファイルが見つかりません。")});
    dialog.EditLocalFileRightButtonClick(); // cancelled
    EXPECT_TRUE(Child<QLineEdit>(&dialog, "EditLocalFile")->text().isEmpty());
    dialog.EditLocalFileRightButtonClick();
    // Choosing the file fills the remote name with the local file's name.
    EXPECT_EQ(Child<QLineEdit>(&dialog, "EditRemoteFileName")->text(), QStringLiteral("logo.png"));
    // OK stays disabled until an upload has succeeded.
    EXPECT_FALSE(ok->isEnabled());
    dialog.JvFooterBtn1Click();
    // WaitForUpload blocks until the transfer has ended, so the message, the bar and Value are
    // final.
    dialog.WaitForUpload();
    EXPECT_EQ(FMessages.Last(), QStringLiteral("完了しました。"));
    EXPECT_TRUE(ok->isEnabled());
    auto *bar = Child<QProgressBar>(&dialog, "ProgressBarUpload");
    EXPECT_GT(bar->maximum(), 0); // not busy, and full after the upload
    EXPECT_EQ(bar->value(), bar->maximum());
    // The address is the web base URL, then the shop's "myshop", the page's image folder
    // /banner/image, and the remote name: /myshop/banner/image/logo.png.
    EXPECT_EQ(dialog.Value(), GetShopWebBaseUrl() + QStringLiteral("/myshop/banner/image/logo.png"));
    // The address is shown whole.
    dialog.show();
    QApplication::processEvents();
    const auto *url = Child<QLineEdit>(&dialog, "EditUrl");
    // The 8 pixels leave room for the line edit's frame and margins around the text.
    EXPECT_GE(url->width(), url->fontMetrics().horizontalAdvance(url->text()) + 8) << url->width();
    QFile sent(ftp.Path(QStringLiteral("banner/image/logo.png")));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(sent.readAll(), QByteArray("\x89PNG\r\n\x1a\n", 8)); // binary transfer
    // Again: the existing image is replaced only after Yes.
    FMessages.Answers = {Ports::TMsgResult::No};
    dialog.JvFooterBtn1Click();
    dialog.WaitForUpload();
    EXPECT_EQ(FMessages.Messages[FMessages.Messages.size() - 2].Kind, QStringLiteral("confirm"));
}

TEST_F(ShopPagesTest, ImageUploadDialogStaysCentredOnItsOwnerWhenItWidens)
{
    // Installs the placement handling on the application; this is what keeps the dialog centred
    // when it resizes.
    WindowPlacement::Install(*qApp);
    TestServers::FtpTestServer ftp;
    RONDEL_REQUIRE_FTP_SERVER(ftp);
    ASSERT_NO_FATAL_FAILURE(SaveShopWithImageFolder(ftp, Q()));
    const QString local = FDir.filePath(QStringLiteral("logo.png"));
    {
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The contents do not matter; only the transfer and the longer address that results are
        // under test.
        file.write("png");
    }
    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    PelmoraUi::TFormBannerEditUpdateFile dialog(Q(), &owner);
    dialog.show();
    QApplication::processEvents();
    const int before = dialog.width();
    // Asserting the placement first shows the dialog starts centred on its owner.
    ASSERT_EQ(LayoutCheck::PlacementProblems(dialog), QStringList());
    Child<QLineEdit>(&dialog, "EditLocalFile")->setText(local);
    Child<QLineEdit>(&dialog, "EditRemoteFileName")->setText(QStringLiteral("summer-banner.png"));
    dialog.JvFooterBtn1Click();
    // Waits until the upload has ended and an address has been set, then lets the resize events
    // run.
    ASSERT_TRUE(TestWidgets::WaitUntil([&] { return !dialog.Uploading() && !dialog.Value().isEmpty(); }));
    QApplication::processEvents();
    // The longer remote name gives a longer address, and the dialog widens to show it.
    EXPECT_GT(dialog.width(), before) << "the address needs a wider dialog";
    EXPECT_EQ(LayoutCheck::PlacementProblems(dialog), QStringList());
}

} // namespace

namespace {

// The image upload and the folder making against a server that never answers: the dialog goes on
// handling events, and stopping (the stop button, or closing the dialog) ends the transfer well
// before the connection would time out (10 s), without an error box.
class SilentServerTest : public ShopPagesTest
{
protected:
    void SetUp() override
    {
        ShopPagesTest::SetUp();
        // Port 0 means the silent listener did not get a port.
        ASSERT_NE(FServer.Port(), 0);
        // The shop points at the local listener, which accepts connections but never answers.
        TShop shop = TShop::New(QStringLiteral("A店"), QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"),
                                FServer.Port(), 1, -1);
        shop.RakutenUrl = QStringLiteral("myshop");
        FShop = SaveShop(Q(), shop);
        TShopPage page = TShopPage::Default(FShop);
        page.Name = QStringLiteral("P");
        page.FileName = QStringLiteral("p.html");
        page.ImageDir = QStringLiteral("/banner/image");
        SaveShopPage(Q(), page);
    }
    // Events are handled while the transfer waits for the server.
    void ExpectEventsHandledWhile(const std::function<bool()> &Running)
    {
        // handled turns true only if the event loop runs the 100 ms timer while the transfer
        // waits. The timer is tied to context, so it cannot fire after this function returns and
        // leaves handled dangling. Running() must still be true afterwards, so the events were
        // handled during the transfer, not after it.
        bool handled = false;
        QObject context;
        QTimer::singleShot(100, &context, [&handled] { handled = true; });
        EXPECT_TRUE(TestWidgets::WaitUntil([&] { return handled; }, 3000));
        EXPECT_TRUE(Running());
    }

    TestServers::TSilentListener FServer;
    int FShop = -1;
};

TEST_F(SilentServerTest, ImageUploadStaysResponsiveAndStops)
{
    const QString local = FDir.filePath(QStringLiteral("logo.png"));
    {
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
    }
    PelmoraUi::TFormBannerEditUpdateFile dialog(Q());
    Child<QLineEdit>(&dialog, "EditLocalFile")->setText(local);
    Child<QLineEdit>(&dialog, "EditRemoteFileName")->setText(QStringLiteral("logo.png"));
    auto *upload = Child<QPushButton>(&dialog, "JvFooterBtn1");
    auto *stop = Child<QPushButton>(&dialog, "ButtonUploadStop");
    // Stop is disabled until an upload is under way.
    EXPECT_FALSE(stop->isEnabled());
    upload->click();
    // click returns while the upload is still running, so the transfer does not block the caller.
    ASSERT_TRUE(dialog.Uploading());
    EXPECT_FALSE(upload->isEnabled());
    ExpectEventsHandledWhile([&] { return dialog.Uploading(); });
    stop->click();
    // Up to 5 s for the transfer to end after stop.
    EXPECT_TRUE(TestWidgets::WaitUntil([&] { return !dialog.Uploading(); }, 5000));
    dialog.WaitForUpload();
    // Stopping shows no message box.
    EXPECT_TRUE(FMessages.Messages.empty()) << FMessages.Last().toStdString();
    // No address is set, OK stays off, Upload is enabled again and Stop is disabled again.
    EXPECT_TRUE(dialog.Value().isEmpty());
    EXPECT_FALSE(Child<QPushButton>(&dialog, "BtnOk")->isEnabled());
    EXPECT_TRUE(upload->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    auto *bar = Child<QProgressBar>(&dialog, "ProgressBarUpload");
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0); // stopped: nothing was sent
}

TEST_F(SilentServerTest, FolderMakingStaysResponsiveAndClosingStopsIt)
{
    PelmoraUi::TFormConfigShopPageEditMakeFtpDir dialog(Q());
    dialog.SetDirectories({QStringLiteral("/banner")});
    dialog.SetShopId(FShop);
    dialog.Run();
    // Unlike the missing-shop case, Run returns while the connection attempt is still under way.
    ASSERT_TRUE(dialog.Running());
    ExpectEventsHandledWhile([&] { return dialog.Running(); });
    // The 5 s deadline shows closing ended the work well before the connection timeout.
    QDeadlineTimer deadline(5000);
    Child<QPushButton>(&dialog, "BtnClose")->click(); // returns once the work has ended
    EXPECT_FALSE(deadline.hasExpired());
    EXPECT_FALSE(dialog.Running());
    // Closing this way still counts as accepting the dialog.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Only the connecting line and the end line appear: the server never answered, so no
    // "connected" line follows.
    EXPECT_EQ(dialog.Lines(), QStringList({QStringLiteral("FTPサーバーに接続します。"), QStringLiteral("終了しました。")}));
    EXPECT_TRUE(FMessages.Messages.empty()) << FMessages.Last().toStdString();
}

} // namespace
