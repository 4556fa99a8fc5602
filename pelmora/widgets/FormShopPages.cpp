/*
 * Builds the dialogs for a shop's banner pages and for banner templates, plus a dialog that
 * creates a shop's upload folders on its FTP server. Each list dialog reads its records into an
 * array, shows them in the same order and maps a selected row back by index. It then edits a copy
 * of the record in a modal dialog and, after OK, saves through the model and rereads the list with
 * the saved Id selected. The page editor opens the folder dialog. That dialog reads the shop's FTP
 * account and runs CreateDirectories on a worker thread, relaying progress lines to its read-only
 * memo.
 */
#include "pelmora/widgets/FormShopPages.h"

#include "pelmora/widgets/Common.h"
#include "shared/Ftp.h"
#include "shared/SysUtils.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"
#include "shared/widgets/WindowSize.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace PelmoraUi {

namespace {

// A list with the three actions on its right; returns the button column.
QVBoxLayout *ListWithActions(QDialog *dialog, QTableWidget *list, const QList<QAction *> &actions)
{
    // Installs a horizontal layout on the dialog itself, so it can be called only once per dialog.
    // The list takes the left side; the action buttons, a stretch and a Close button that accepts
    // take the right.
    auto *layout = new QHBoxLayout(dialog);
    layout->addWidget(list);
    auto *side = new QVBoxLayout;
    for (QAction *action : actions)
        side->addWidget(MakeActionButton(dialog, action));
    side->addStretch();
    auto *close = new QPushButton(QStringLiteral("閉じる"), dialog);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    side->addWidget(close);
    layout->addLayout(side);
    return side;
}

using Ports::Guarded;

} // namespace

// ---------------------------------------------------------------------------------------------

TFormConfigShopPageEditMakeFtpDir::TFormConfigShopPageEditMakeFtpDir(Db::TQuery &Query, QWidget *Parent)
    : QDialog(Parent), FQuery(Query)
{
    setObjectName(QStringLiteral("FormConfigShopPageEditMakeFtpDir"));
    setWindowTitle(QStringLiteral("アップロード先フォルダーの作成"));
    auto *layout = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    layout->addWidget(Memo1);
    BtnClose = new QPushButton(QStringLiteral("閉じる"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(BtnClose);
    // Wide enough for the caption in the title bar and the folder names made.
    WindowSize::OpenWide(*this, 60);
    // The worker is parented to the dialog. Its Finished signal is connected before any work can
    // start, because Run only runs from the event loop.
    JvThread1 = new Worker::TWorkerThread(this);
    connect(JvThread1, &Worker::TWorkerThread::Finished, this, &TFormConfigShopPageEditMakeFtpDir::JvThread1Finish);
    // A zero-delay single shot runs Run only once the event loop turns, that is after exec()
    // begins. This is why SetDirectories and SetShopId, called between construction and exec(),
    // are already in place when Run reads them.
    QTimer::singleShot(0, this, &TFormConfigShopPageEditMakeFtpDir::Run);
}

// An empty memo gives an empty list rather than one empty line; otherwise the text is split on
// '\n'.
QStringList TFormConfigShopPageEditMakeFtpDir::Lines() const
{
    const QString text = Memo1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// Stops and waits in the same way as done(). This covers destruction without a normal close, since
// the worker's lambda captures this and writes to Memo1.
TFormConfigShopPageEditMakeFtpDir::~TFormConfigShopPageEditMakeFtpDir()
{
    if (JvThread1->IsRunning()) {
        JvThread1->Terminate();
        JvThread1->WaitFor();
    }
}

// The Close button, Escape and closing the window all end in done(). So the dialog waits for the
// worker before QDialog::done, and exec() never returns while the worker still runs.
void TFormConfigShopPageEditMakeFtpDir::done(int Result)
{
    // Closing while the folders are being made stops the work first.
    if (JvThread1->IsRunning()) {
        JvThread1->Terminate();
        JvThread1->WaitFor();
    }
    QDialog::done(Result);
}

// FStarted makes Run do its work at most once. The shop is read on the UI thread before any worker
// starts. If that read fails, the memo still gets its end line, the error is shown and no worker
// runs, so JvThread1Finish is never called.
void TFormConfigShopPageEditMakeFtpDir::Run()
{
    if (FStarted)
        return;
    FStarted = true;
    Model::TShop shop;
    try {
        shop = Model::GetShop(FQuery, FShopId);
    } catch (const std::exception &e) {
        Memo1->appendPlainText(QStringLiteral("終了しました。"));
        Ports::ShowException(this, e);
        return;
    }
    // The shop and the directory list are captured by value, so the worker does not read the
    // dialog's fields. Memo1 is reached only through the relay callback.
    const QStringList directories = FDirectories;
    JvThread1->Execute([this, shop, directories](Worker::TWorkerThread &worker) {
        FTP::TFtpOptions options;
        // The worker's stop token goes into the FTP options, so a stop requested through the
        // worker can reach the FTP call.
        const std::stop_token stop = worker.StopToken();
        options.StopToken = stop;
        const auto line = worker.Relay<QString>([this](const QString &text) { Memo1->appendPlainText(text); });
        // The model's int port is narrowed to quint16 for the FTP call. TransferMode 1 selects
        // passive, as in the shop dialog.
        FTP::TFtp::CreateDirectories(
            shop.Host, shop.User, shop.Password, quint16(shop.Port), shop.TransferMode == 1, directories,
            [&line](FTP::TFtp *, FTP::TExecuteEventType event, const QString &folder) {
                // Only the connect and make-folder events give a line, and the folder events name
                // the folder; every other event is ignored.
                switch (event) {
                case FTP::eeCONNECT: line(QStringLiteral("FTPサーバーに接続します。")); break;
                case FTP::eeCONNECTED: line(QStringLiteral("FTPサーバーに接続しました。")); break;
                case FTP::eeMAKEDIR: line(QStringLiteral("フォルダーを作成します。(%1)").arg(folder)); break;
                case FTP::eeMAKEDDIR: line(QStringLiteral("フォルダーを作成しました。(%1)").arg(folder)); break;
                default: break;
                }
            },
            options);
    });
}

// Always appends the end line. The worker's error is shown only when there is one and the run was
// not stopped, so closing the dialog mid-run gives no error box.
void TFormConfigShopPageEditMakeFtpDir::JvThread1Finish()
{
    Memo1->appendPlainText(QStringLiteral("終了しました。"));
    const QString error = JvThread1->ErrorMessage();
    if (!error.isEmpty() && !JvThread1->Terminated())
        Ports::Messages().Error(this, error);
}

// ---------------------------------------------------------------------------------------------

TFormConfigShopPageEdit::TFormConfigShopPageEdit(Db::TQuery &Query, const Model::TShopPage &ShopPage, QWidget *Parent)
    : QDialog(Parent), FQuery(Query), FShopPage(ShopPage)
{
    // Fills the controls from ShopPage and keeps a copy of it in FShopPage. OK writes back into
    // that copy, and the caller reads it through ShopPage() after accept.
    setObjectName(QStringLiteral("FormConfigShopPageEdit"));
    setWindowTitle(QStringLiteral("ページ設定"));
    auto *layout = new QVBoxLayout(this);
    auto *nameGroup = new QGroupBox(QStringLiteral("設定名(&N)"), this);
    EditName = MakeEdit(nameGroup, "EditName", 255);
    (new QVBoxLayout(nameGroup))->addWidget(EditName);
    layout->addWidget(nameGroup);
    auto *templateGroup = new QGroupBox(QStringLiteral("テンプレート(&T)"), this);
    MemoTemplate = new QPlainTextEdit(templateGroup);
    MemoTemplate->setObjectName(QStringLiteral("MemoTemplate"));
    MemoTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
    (new QVBoxLayout(templateGroup))->addWidget(MemoTemplate);
    layout->addWidget(templateGroup);
    auto *htmlGroup = new QGroupBox(QStringLiteral("HTML設定"), this);
    auto *html = new QFormLayout(htmlGroup);
    EditBannerCount = MakeEdit(htmlGroup, "EditBannerCount", 2, true);
    ComboBoxEncoding = new QComboBox(htmlGroup);
    ComboBoxEncoding->setObjectName(QStringLiteral("ComboBoxEncoding"));
    html->addRow(QStringLiteral("掲載バナー数(&C)"), EditBannerCount);
    html->addRow(QStringLiteral("文字コード(&E)"), ComboBoxEncoding);
    layout->addWidget(htmlGroup);
    auto *uploadGroup = new QGroupBox(QStringLiteral("アップロード設定(&F)"), this);
    auto *upload = new QFormLayout(uploadGroup);
    EditFtpDir = MakeEdit(uploadGroup, "EditFtpDir", 255);
    EditFtpFileName = MakeEdit(uploadGroup, "EditFtpFileName", 255);
    EditFtpImageDir = MakeEdit(uploadGroup, "EditFtpImageDir", 255);
    upload->addRow(QStringLiteral("バナーHTMLファイルアップロード先フォルダー"), EditFtpDir);
    upload->addRow(QStringLiteral("アップロードファイル名"), EditFtpFileName);
    upload->addRow(QStringLiteral("バナー画像アップロード先フォルダー"), EditFtpImageDir);
    layout->addWidget(uploadGroup);
    auto *footer = new QHBoxLayout;
    auto *makeFolders = new QPushButton(QStringLiteral("アップロード先フォルダーを作成する"), this);
    makeFolders->setObjectName(QStringLiteral("BtnCreateUploadFolder"));
    // Without this, pressing Enter in a field could press the folder button and start creating
    // folders on the server.
    makeFolders->setAutoDefault(false);
    footer->addWidget(makeFolders);
    auto *buttons = Dialogs::HelpOkCancelBox(this, QStringLiteral("pelmora"), 113);
    footer->addWidget(buttons);
    layout->addLayout(footer);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormConfigShopPageEdit::BtnOkClick);
    // The folder button runs through Ports::Guarded, like the list actions.
    connect(makeFolders, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { BtnCreateUploadFolderClick(); }); });

    // The combo gets exactly three encodings, at indexes 0 to 2, and the page's Encoding is stored
    // as that index.
    for (int i = 0; i < 3; ++i)
        ComboBoxEncoding->addItem(Model::GetEncodingName(i));
    EditName->setText(ShopPage.Name);
    MemoTemplate->setPlainText(ShopPage.Template);
    EditBannerCount->setText(QString::number(ShopPage.BannerCount));
    ComboBoxEncoding->setCurrentIndex(ShopPage.Encoding);
    EditFtpDir->setText(ShopPage.Dir);
    EditFtpFileName->setText(ShopPage.FileName);
    EditFtpImageDir->setText(ShopPage.ImageDir);
    // The dialog is at least 640x560 but keeps any larger size hint.
    resize(sizeHint().expandedTo(QSize(640, 560)));
}

// Every control is written into FShopPage before validating, so even a rejected OK leaves the
// edits in the copy. A banner count that is not a number gets 1 as the StrToIntDef fallback, for
// example with "" or "x". IsValid decides whether the dialog closes, and GetShopPageErrorMessage
// supplies the warning otherwise.
void TFormConfigShopPageEdit::BtnOkClick()
{
    FShopPage.Name = EditName->text();
    FShopPage.Template = MemoTemplate->toPlainText();
    FShopPage.BannerCount = Sys::StrToIntDef(EditBannerCount->text(), 1);
    FShopPage.Encoding = ComboBoxEncoding->currentIndex();
    FShopPage.Dir = EditFtpDir->text();
    FShopPage.FileName = EditFtpFileName->text();
    FShopPage.ImageDir = EditFtpImageDir->text();
    if (FShopPage.IsValid())
        accept();
    else
        Ports::Messages().Warning(this, Model::GetShopPageErrorMessage(FShopPage));
}

// Checks the HTML folder and then the image folder, stopping at the first empty one. The folders
// come from the fields as typed, even when they are not saved yet, while the shop comes from
// FShopPage.ShopId.
void TFormConfigShopPageEdit::BtnCreateUploadFolderClick()
{
    const std::pair<QLineEdit *, QString> folders[] = {
        {EditFtpDir, QStringLiteral("バナーHTMLファイルアップロード先フォルダー")},
        {EditFtpImageDir, QStringLiteral("バナー画像アップロード先フォルダー")},
    };
    for (const auto &[edit, label] : folders) {
        if (edit->text().isEmpty()) {
            Ports::Messages().Notice(this, label + QStringLiteral("が指定されていません。"));
            return;
        }
    }
    MakeFolders({EditFtpDir->text(), EditFtpImageDir->text()}, FShopPage.ShopId);
}

// The folder dialog is modal and its result is ignored. It returns once closed, and closing it
// first stops any work still running.
void TFormConfigShopPageEdit::MakeFolders(const QStringList &Directories, int ShopId)
{
    TFormConfigShopPageEditMakeFtpDir dialog(FQuery, this);
    dialog.SetDirectories(Directories);
    dialog.SetShopId(ShopId);
    dialog.exec();
}

// ---------------------------------------------------------------------------------------------

TFormConfigShopPageList::TFormConfigShopPageList(UnitDM::TDataModule1 &DM, QWidget *Parent) : QDialog(Parent), FDM(DM)
{
    // Unlike the template list, this dialog reads nothing at construction. The list stays empty
    // until SetShopId supplies the shop, so SetShopId has to be called before the dialog is shown.
    setObjectName(QStringLiteral("FormConfigShopPageList"));
    setWindowTitle(QStringLiteral("ページ一覧"));
    ListViewShopPages =
        MakeListView(this, "ListViewShopPages",
                     {QStringLiteral("設定名"), QStringLiteral("掲載バナー数"), QStringLiteral("文字コード"),
                      QStringLiteral("フォルダー"), QStringLiteral("ファイル名")},
                     {120, 80, 80, 80, 80});
    ActionInsert = MakeAction(this, "ActionShopPageInsert", QStringLiteral("追加"), QStringLiteral("店舗を追加します"),
                              QStringLiteral("list-add"));
    ActionUpdate = MakeAction(this, "ActionShopPageUpdate", QStringLiteral("修正"),
                              QStringLiteral("選択されている店舗を修正します"), QStringLiteral("document-properties"));
    ActionDelete = MakeAction(this, "ActionShopPageDelete", QStringLiteral("削除"),
                              QStringLiteral("選択されている店舗を削除します"), QStringLiteral("list-remove"));
    ListWithActions(this, ListViewShopPages, {ActionInsert, ActionUpdate, ActionDelete});
    connect(ActionInsert, &QAction::triggered, this, [this] { Guarded(this, [this] { ActionInsertExecute(); }); });
    connect(ActionUpdate, &QAction::triggered, this, [this] { Guarded(this, [this] { ActionUpdateExecute(); }); });
    connect(ActionDelete, &QAction::triggered, this, [this] { Guarded(this, [this] { ActionDeleteExecute(); }); });
    connect(ListViewShopPages, &QTableWidget::cellDoubleClicked, this,
            [this] { Guarded(this, [this] { ActionUpdateExecute(); }); });
    connect(ListViewShopPages, &QTableWidget::itemSelectionChanged, this, &TFormConfigShopPageList::UpdateActions);
    SetHelpKey(this, 116);
    UpdateActions();
    resize(sizeHint().expandedTo(QSize(640, 320)));
}

// Every call rereads the pages of the given shop, with no row selected by Id.
void TFormConfigShopPageList::SetShopId(int ShopId)
{
    FShopId = ShopId;
    RefreshList();
}

void TFormConfigShopPageList::SetShopName(const QString &Name)
{
    setWindowTitle(QStringLiteral("%1 ページ一覧").arg(Name));
}

void TFormConfigShopPageList::UpdateActions()
{
    const bool selected = SelectedRow(ListViewShopPages) >= 0;
    ActionUpdate->setEnabled(selected);
    ActionDelete->setEnabled(selected);
}

// Rereads the pages of FShopId in array order. item(i, 1) and item(i, 2) are dereferenced, so this
// relies on SetRow creating an item in every column it is given. The banner count is right-aligned
// and the encoding centred.
void TFormConfigShopPageList::RefreshList(int CurrentId)
{
    FShopPages = Model::GetShopPages(FDM.FDQuery1, FShopId);
    ListViewShopPages->setRowCount(int(FShopPages.size()));
    QList<int> ids;
    for (int i = 0; i < FShopPages.size(); ++i) {
        const Model::TShopPage &p = FShopPages[i];
        SetRow(ListViewShopPages, i,
               {p.Name, QString::number(p.BannerCount), Model::GetShopPageEncodingName(p), p.Dir, p.FileName});
        ListViewShopPages->item(i, 1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ListViewShopPages->item(i, 2)->setTextAlignment(Qt::AlignCenter);
        ids << p.Id;
    }
    SelectRowOfId(ListViewShopPages, ids, CurrentId);
    UpdateActions();
}

// The edit dialog works on its own copy of Page. Page is overwritten only on OK, so Cancel leaves
// it untouched.
bool TFormConfigShopPageList::EditPage(Model::TShopPage &Page)
{
    TFormConfigShopPageEdit dialog(FDM.FDQuery1, Page, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Page = dialog.ShopPage();
    return true;
}

// A default page bound to FShopId. The Id that SaveShopPage returns becomes the selected row after
// the reread.
void TFormConfigShopPageList::ActionInsertExecute()
{
    Model::TShopPage page = Model::TShopPage::Default(FShopId);
    if (!EditPage(page))
        return;
    RefreshList(Model::SaveShopPage(FDM.FDQuery1, page));
}

// The row indexes FShopPages directly, because RefreshList fills the rows in array order. Nothing
// is saved on Cancel.
void TFormConfigShopPageList::ActionUpdateExecute()
{
    const int row = SelectedRow(ListViewShopPages);
    if (row < 0 || row >= FShopPages.size())
        return;
    Model::TShopPage page = FShopPages[row];
    if (!EditPage(page))
        return;
    RefreshList(Model::SaveShopPage(FDM.FDQuery1, page));
}

// Deletes by the Id held in FShopPages, through the connection, and then rereads with no row to
// select.
void TFormConfigShopPageList::ActionDeleteExecute()
{
    const int row = SelectedRow(ListViewShopPages);
    if (row < 0 || row >= FShopPages.size())
        return;
    if (Ports::Messages().Confirm(this, QStringLiteral("選択されている項目を削除します。\r\nよろしいですか？"), true) !=
        Ports::TMsgResult::Yes)
        return;
    Model::DeleteShopPage(FDM.FDConnection1, FShopPages[row].Id);
    RefreshList();
}

// ---------------------------------------------------------------------------------------------

TFormConfigTemplateItemEdit::TFormConfigTemplateItemEdit(QWidget *Parent) : QDialog(Parent)
{
    // The dialog holds only the template's Id between SetItemTemplate and ItemTemplate; the name
    // and HTML are read back from the controls.
    setObjectName(QStringLiteral("FormConfigTemplateItemEdit"));
    setWindowTitle(QStringLiteral("バナーテンプレート設定"));
    auto *layout = new QFormLayout(this);
    EditName = MakeEdit(this, "EditName", 255);
    MemoTemplate = new QPlainTextEdit(this);
    MemoTemplate->setObjectName(QStringLiteral("MemoTemplate"));
    MemoTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addRow(QStringLiteral("設定名(&N)"), EditName);
    layout->addRow(QStringLiteral("テンプレートHTML(&H)"), MemoTemplate);
    auto *buttons = Dialogs::HelpOkCancelBox(this, QStringLiteral("pelmora"), 115);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormConfigTemplateItemEdit::BtnOkClick);
    layout->addRow(buttons);
    resize(sizeHint().expandedTo(QSize(640, 420)));
}

void TFormConfigTemplateItemEdit::SetItemTemplate(const Model::TItemTemplate &Template)
{
    FItemTemplateId = Template.FId;
    EditName->setText(Template.FName);
    MemoTemplate->setPlainText(Template.FTemplate);
}

// Builds a new template from the held Id and the current text of both controls.
Model::TItemTemplate TFormConfigTemplateItemEdit::ItemTemplate() const
{
    return Model::TItemTemplate::Create(FItemTemplateId, EditName->text(), MemoTemplate->toPlainText());
}

// Checks the name first, then the HTML, each only for emptiness, so text of only spaces passes.
// Nothing is saved here; the list saves after accept.
void TFormConfigTemplateItemEdit::BtnOkClick()
{
    if (EditName->text().isEmpty()) {
        Ports::Messages().Notice(this, QStringLiteral("設定名が入力されていません。"));
        EditName->setFocus();
        return;
    }
    if (MemoTemplate->toPlainText().isEmpty()) {
        Ports::Messages().Notice(this, QStringLiteral("テンプレートHTMLが入力されていません。"));
        MemoTemplate->setFocus();
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------

TFormConfigTemplateItemList::TFormConfigTemplateItemList(UnitDM::TDataModule1 &DM, QWidget *Parent)
    : QDialog(Parent), FDM(DM)
{
    // Reads every template at construction, so Update and Delete start out matching the initial
    // selection.
    setObjectName(QStringLiteral("FormConfigTemplateItemList"));
    setWindowTitle(QStringLiteral("バナーテンプレート設定一覧"));
    ListViewTemplates = MakeListView(this, "ListViewTemplates", {QStringLiteral("項目名")}, {300});
    ActionInsert =
        MakeAction(this, "ActionTemplateInsert", QStringLiteral("追加(&I)"), QString(), QStringLiteral("list-add"));
    ActionUpdate = MakeAction(this, "ActionTemplateUpdate", QStringLiteral("修正(&U)"), QString(),
                              QStringLiteral("document-properties"));
    ActionDelete =
        MakeAction(this, "ActionTemplateDelete", QStringLiteral("削除(&D)"), QString(), QStringLiteral("list-remove"));
    ListWithActions(this, ListViewTemplates, {ActionInsert, ActionUpdate, ActionDelete});
    connect(ActionInsert, &QAction::triggered, this, [this] { Guarded(this, [this] { ActionInsertExecute(); }); });
    connect(ActionUpdate, &QAction::triggered, this, [this] { Guarded(this, [this] { ActionUpdateExecute(); }); });
    connect(ActionDelete, &QAction::triggered, this, [this] { Guarded(this, [this] { ActionDeleteExecute(); }); });
    connect(ListViewTemplates, &QTableWidget::cellDoubleClicked, this,
            [this] { Guarded(this, [this] { ActionUpdateExecute(); }); });
    connect(ListViewTemplates, &QTableWidget::itemSelectionChanged, this, &TFormConfigTemplateItemList::UpdateActions);
    SetHelpKey(this, 114);
    RefreshList();
}

void TFormConfigTemplateItemList::UpdateActions()
{
    const bool selected = SelectedRow(ListViewTemplates) >= 0;
    ActionUpdate->setEnabled(selected);
    ActionDelete->setEnabled(selected);
}

// Rereads all templates. Rows follow array order, which is how a selected row maps back to
// FItemTemplates.
void TFormConfigTemplateItemList::RefreshList(int CurrentId)
{
    FItemTemplates = Model::GetItemTemplates(FDM.FDQuery1);
    ListViewTemplates->setRowCount(int(FItemTemplates.size()));
    QList<int> ids;
    for (int i = 0; i < FItemTemplates.size(); ++i) {
        SetRow(ListViewTemplates, i, {FItemTemplates[i].FName});
        ids << FItemTemplates[i].FId;
    }
    SelectRowOfId(ListViewTemplates, ids, CurrentId);
    UpdateActions();
}

bool TFormConfigTemplateItemList::EditTemplate(Model::TItemTemplate &Template)
{
    TFormConfigTemplateItemEdit dialog(this);
    dialog.SetItemTemplate(Template);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Template = dialog.ItemTemplate();
    return true;
}

// Starts from TItemTemplate::Default(). The Id returned by SaveItemTemplate selects the new row.
void TFormConfigTemplateItemList::ActionInsertExecute()
{
    Model::TItemTemplate t = Model::TItemTemplate::Default();
    if (!EditTemplate(t))
        return;
    RefreshList(Model::SaveItemTemplate(FDM.FDConnection1, t));
}

// Edits a copy of the selected template, which keeps its Id, so the save goes to that template.
void TFormConfigTemplateItemList::ActionUpdateExecute()
{
    const int row = SelectedRow(ListViewTemplates);
    if (row < 0 || row >= FItemTemplates.size())
        return;
    Model::TItemTemplate t = FItemTemplates[row];
    if (!EditTemplate(t))
        return;
    RefreshList(Model::SaveItemTemplate(FDM.FDConnection1, t));
}

// The size check runs before the confirmation. With one template left, Delete only shows the
// notice; with two or more, the selected one can go. The count is that of the list as last read by
// RefreshList.
void TFormConfigTemplateItemList::ActionDeleteExecute()
{
    const int row = SelectedRow(ListViewTemplates);
    if (row < 0 || row >= FItemTemplates.size())
        return;
    if (FItemTemplates.size() == 1) {
        Ports::Messages().Notice(this, QStringLiteral("すべてのテンプレートを削除することはできません。\r\n"
                                                      "少なくとも一つのテンプレートが登録されている必要があります。"));
        return;
    }
    if (Ports::Messages().Confirm(this, QStringLiteral("選択されている項目を削除します。\r\nよろしいですか？"), true) !=
        Ports::TMsgResult::Yes)
        return;
    Model::DeleteItemTemplate(FDM.FDConnection1, FItemTemplates[row].FId);
    RefreshList();
}

} // namespace PelmoraUi
