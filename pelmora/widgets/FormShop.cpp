/*
 * Builds the shop list dialog and the shop edit dialog and keeps them in step with the database.
 * The list reads every shop into FShops, shows one row per shop in that order, and maps a selected
 * row back to its shop by index. Adding or changing a shop opens the edit dialog through EditShop.
 * That dialog loads a shop by Id, checks the required fields on OK, saves inside a transaction,
 * and hands back the saved Id so the list can reread and select that row. Deleting calls
 * Model::DeleteShop after a confirmation and then rereads the list.
 */
#include "pelmora/widgets/FormShop.h"
#include "pelmora/widgets/Common.h"

#include "shared/SysUtils.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace PelmoraUi {

// Lays out the name box, the marketplace tab and the FTP tab. The values set at the end (host,
// port, passive mode, first tab) are what a new shop starts with; SetShopId overwrites them when
// it loads an existing shop.
TFormShopEdit::TFormShopEdit(Db::TConnection &Connection, Db::TQuery &Query, QWidget *Parent)
    : QDialog(Parent), FConnection(Connection), FQuery(Query)
{
    setObjectName(QStringLiteral("FormShopEdit"));
    setWindowTitle(QStringLiteral("店舗"));
    auto *layout = new QVBoxLayout(this);

    auto *nameGroup = new QGroupBox(QStringLiteral("店舗名"), this);
    EditName = MakeEdit(nameGroup, "EditName", 255);
    (new QVBoxLayout(nameGroup))->addWidget(EditName);
    layout->addWidget(nameGroup);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheetRakuten = new QWidget;
    TabSheetRakuten->setObjectName(QStringLiteral("TabSheetRakuten"));
    auto *rakuten = new QFormLayout(TabSheetRakuten);
    EditRakutenNumber = MakeEdit(TabSheetRakuten, "EditRakutenNumber", 7, true);
    EditRakutenUrl = MakeEdit(TabSheetRakuten, "EditRakutenUrl", 255);
    rakuten->addRow(new QLabel(QStringLiteral("楽天の店舗番号。注文メールにある受注番号の6桁の数値")));
    rakuten->addRow(EditRakutenNumber);
    rakuten->addRow(new QLabel(QStringLiteral("店舗のURL (https://www.rakuten.co.jp/ の後ろの部分)")));
    rakuten->addRow(EditRakutenUrl);
    PageControl1->addTab(TabSheetRakuten, QStringLiteral("楽天市場店舗設定"));

    TabSheetFTP = new QWidget;
    TabSheetFTP->setObjectName(QStringLiteral("TabSheetFTP"));
    auto *ftpLayout = new QVBoxLayout(TabSheetFTP);
    auto *ftpGroup = new QGroupBox(QStringLiteral("FTP設定"), TabSheetFTP);
    auto *ftp = new QFormLayout(ftpGroup);
    EditFtpHost = MakeEdit(ftpGroup, "EditFtpHost", 255);
    EditFtpPort = MakeEdit(ftpGroup, "EditFtpPort", 5, true);
    EditFtpUser = MakeEdit(ftpGroup, "EditFtpUser", 255);
    EditFtpPassword = MakeEdit(ftpGroup, "EditFtpPassword", 255);
    EditFtpPassword->setEchoMode(QLineEdit::Password);
    ftp->addRow(QStringLiteral("ホスト名"), EditFtpHost);
    ftp->addRow(QStringLiteral("ポート番号"), EditFtpPort);
    ftp->addRow(QStringLiteral("ユーザー名"), EditFtpUser);
    ftp->addRow(QStringLiteral("パスワード"), EditFtpPassword);
    // Both radio buttons have modeGroup as their parent, so Qt's auto-exclusivity keeps exactly
    // one of them checked once either is set.
    auto *modeGroup = new QGroupBox(QStringLiteral("転送モード"), ftpGroup);
    modeGroup->setObjectName(QStringLiteral("RadioGroupTransferMode"));
    auto *modes = new QHBoxLayout(modeGroup);
    RadioActive = new QRadioButton(QStringLiteral("アクティブ"), modeGroup);
    RadioPassive = new QRadioButton(QStringLiteral("パッシブ"), modeGroup);
    RadioActive->setObjectName(QStringLiteral("RadioActive"));
    RadioPassive->setObjectName(QStringLiteral("RadioPassive"));
    modes->addWidget(RadioActive);
    modes->addWidget(RadioPassive);
    ftp->addRow(modeGroup);
    ftpLayout->addWidget(ftpGroup);
    PageControl1->addTab(TabSheetFTP, QStringLiteral("楽天Gold FTP設定"));
    layout->addWidget(PageControl1);

    // Only the accepted signal is wired. OK runs BtnOkClick, which calls accept() itself only
    // after validation and saving succeed, so a failed OK leaves the dialog open.
    auto *buttons = Dialogs::HelpOkCancelBox(this, QStringLiteral("pelmora"), 104);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormShopEdit::BtnOkClick);
    layout->addWidget(buttons);

    // These are the defaults for a new shop; they stay as they are when SetShopId gets -1.
    EditFtpHost->setText(QString::fromLatin1(DefaultFtpHost));
    EditFtpPort->setText(QStringLiteral("16910"));
    // Passive is the default. Throughout this dialog, TransferMode 1 means passive and 0 means
    // active.
    RadioPassive->setChecked(true);
    PageControl1->setCurrentIndex(0);
}

// An Id of -1 keeps the constructor's defaults and makes BtnOkClick save a new shop. Any other Id
// is read through Model::GetShop, and any exception from that read goes to the caller of
// SetShopId.
void TFormShopEdit::SetShopId(int Id)
{
    FShopId = Id;
    if (Id == -1)
        return;
    // Only TransferMode 1 checks Passive. Any other stored value shows as Active, so saving such a
    // shop writes 0.
    const Model::TShop shop = Model::GetShop(FQuery, Id);
    EditName->setText(shop.Name);
    EditRakutenUrl->setText(shop.RakutenUrl);
    EditRakutenNumber->setText(shop.RakutenNumber);
    EditFtpHost->setText(shop.Host);
    EditFtpPort->setText(QString::number(shop.Port));
    EditFtpUser->setText(shop.User);
    EditFtpPassword->setText(shop.Password);
    (shop.TransferMode == 1 ? RadioPassive : RadioActive)->setChecked(true);
}

namespace {

// Blanks and control characters off both ends.
QString TrimBlanks(const QString &s)
{
    // Every character whose code is 32 or below counts as blank, so spaces, tabs, CR and LF go,
    // while characters above 32 stay. For example, " \tabc\r\n" becomes "abc". An all-blank string
    // becomes empty because b meets e.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

} // namespace

void TFormShopEdit::BtnOkClick()
{
    // The name is checked first and only for emptiness, so a name made only of spaces passes.
    if (EditName->text().isEmpty()) {
        Ports::Messages().Warning(this, QStringLiteral("%1が未入力です。").arg(QStringLiteral("店舗名")));
        EditName->setFocus();
        return;
    }
    // The FTP fields are checked in this order. The first empty one switches to the FTP tab, names
    // that tab and the field in the warning, takes focus and stops the save. The marketplace
    // fields are optional.
    const std::pair<QLineEdit *, QString> required[] = {
        {EditFtpHost, QStringLiteral("ホスト名")},
        {EditFtpPort, QStringLiteral("ポート番号")},
        {EditFtpUser, QStringLiteral("ユーザー名")},
        {EditFtpPassword, QStringLiteral("パスワード")},
    };
    for (const auto &[edit, label] : required) {
        if (edit->text().isEmpty()) {
            PageControl1->setCurrentWidget(TabSheetFTP);
            Ports::Messages().Warning(this, QStringLiteral("%1の%2が未入力です。")
                                                .arg(PageControl1->tabText(PageControl1->indexOf(TabSheetFTP)), label));
            edit->setFocus();
            return;
        }
    }
    try {
        // StrToIntDef gets 16910 as its fallback, the same value the constructor puts in the port
        // field. FShopId is -1 for a new shop and the existing Id otherwise.
        Model::TShop shop =
            Model::TShop::New(EditName->text(), EditFtpHost->text(), EditFtpUser->text(), EditFtpPassword->text(),
                              Sys::StrToIntDef(EditFtpPort->text(), 16910), RadioPassive->isChecked() ? 1 : 0, FShopId);
        // Only the two marketplace fields are trimmed; the name and the FTP fields are saved as
        // typed.
        shop.RakutenUrl = TrimBlanks(EditRakutenUrl->text());
        shop.RakutenNumber = TrimBlanks(EditRakutenNumber->text());
        // The result goes into FShopId only after InTransaction returns. If the save throws,
        // FShopId keeps its old value (-1 for a new shop) and the dialog stays open with the
        // warning shown.
        int id = FShopId;
        Model::InTransaction(FConnection, [&] { id = Model::SaveShop(FQuery, shop); });
        FShopId = id;
        accept();
    } catch (const std::exception &e) {
        Ports::Messages().Warning(this, Ports::ExceptionText(e));
    }
}

// Builds a one-column, single-selection, read-only table of shop names with the three actions
// beside it, plus a Close button that accepts. The shops are read once here, so constructing the
// dialog needs a working query.
TFormShopList::TFormShopList(Db::TConnection &Connection, Db::TQuery &Query, QWidget *Parent)
    : QDialog(Parent), FConnection(Connection), FQuery(Query)
{
    setObjectName(QStringLiteral("FormShopList"));
    setWindowTitle(QStringLiteral("店舗一覧"));
    auto *layout = new QHBoxLayout(this);
    ListViewShops = new QTableWidget(0, 1, this);
    ListViewShops->setObjectName(QStringLiteral("ListViewShops"));
    ListViewShops->setHorizontalHeaderLabels({QStringLiteral("店舗名")});
    ListViewShops->setColumnWidth(0, 240);
    ListViewShops->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewShops->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewShops->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewShops->verticalHeader()->hide();
    layout->addWidget(ListViewShops);

    auto *side = new QVBoxLayout;
    ActionInsert = new QAction(QStringLiteral("追加"), this);
    ActionInsert->setObjectName(QStringLiteral("ActionShopInsert"));
    ActionInsert->setToolTip(QStringLiteral("店舗を追加します"));
    ActionUpdate = new QAction(QStringLiteral("修正"), this);
    ActionUpdate->setObjectName(QStringLiteral("ActionShopUpdate"));
    ActionUpdate->setToolTip(QStringLiteral("選択されている店舗を修正します"));
    ActionDelete = new QAction(QStringLiteral("削除"), this);
    ActionDelete->setObjectName(QStringLiteral("ActionShopDelete"));
    ActionDelete->setToolTip(QStringLiteral("選択されている店舗を削除します"));
    SetImage(ActionInsert, QStringLiteral("list-add"));
    SetImage(ActionUpdate, QStringLiteral("document-properties"));
    SetImage(ActionDelete, QStringLiteral("list-remove"));
    for (QAction *action : {ActionInsert, ActionUpdate, ActionDelete})
        side->addWidget(MakeActionButton(this, action));
    side->addStretch();
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    side->addWidget(close);
    layout->addLayout(side);

    connect(ActionInsert, &QAction::triggered, this, &TFormShopList::ActionInsertExecute);
    connect(ActionUpdate, &QAction::triggered, this, &TFormShopList::ActionUpdateExecute);
    connect(ActionDelete, &QAction::triggered, this, &TFormShopList::ActionDeleteExecute);
    // A double-click runs Update on the current selection; the clicked cell's row and column are
    // not passed on.
    connect(ListViewShops, &QTableWidget::itemSelectionChanged, this, &TFormShopList::UpdateActions);
    connect(ListViewShops, &QTableWidget::cellDoubleClicked, this, &TFormShopList::ActionUpdateExecute);
    SetHelpKey(this, 103);
    RefreshList();
}

// Returns the row of the first selected row, or -1 when nothing is selected. Rows match FShops
// indexes because RefreshList fills them in array order and sorting is not turned on.
int TFormShopList::SelectedIndex() const
{
    const auto rows = ListViewShops->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFormShopList::UpdateActions()
{
    const bool selected = SelectedIndex() >= 0;
    ActionUpdate->setEnabled(selected);
    ActionDelete->setEnabled(selected);
}

// Rereads every shop so FShops and the rows stay index-aligned. setRowCount drops surplus rows
// when the list shrinks, and setItem replaces each name item. The call to UpdateActions brings the
// enabled state in line with the new selection.
void TFormShopList::RefreshList(int CurrentId)
{
    FShops = Model::GetShops(FQuery);
    ListViewShops->setRowCount(int(FShops.size()));
    QList<int> ids;
    for (int i = 0; i < FShops.size(); ++i) {
        ListViewShops->setItem(i, 0, new QTableWidgetItem(FShops[i].Name));
        ids << FShops[i].Id;
    }
    SelectRowOfId(ListViewShops, ids, CurrentId);
    UpdateActions();
}

// The dialog is modal and lives on the stack. Only on OK is Id overwritten with the Id the dialog
// saved, so Cancel leaves the caller's value alone. An exception from SetShopId's load reaches the
// caller, which catches it.
bool TFormShopList::EditShop(int &Id)
{
    TFormShopEdit dialog(FConnection, FQuery, this);
    dialog.SetShopId(Id);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Id = dialog.ShopId();
    return true;
}

// Starting from -1 makes the dialog save a new shop. The list is reread only after OK, with the
// new shop selected.
void TFormShopList::ActionInsertExecute()
{
    try {
        int id = -1;
        if (EditShop(id))
            RefreshList(id);
    } catch (const std::exception &e) {
        Ports::ShowException(this, e);
    }
}

// The Id is taken from FShops before the dialog opens. After OK the list is reread even if nothing
// was changed.
void TFormShopList::ActionUpdateExecute()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    try {
        int id = FShops[index].Id;
        if (EditShop(id))
            RefreshList(id);
    } catch (const std::exception &e) {
        Ports::ShowException(this, e);
    }
}

// Deletes by the Id held in FShops. The list is reread before the notice, so the row is already
// gone when the message shows. A failed delete shows the exception and leaves the list as it was.
void TFormShopList::ActionDeleteExecute()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    if (Ports::Messages().Confirm(this, QStringLiteral("選択されている項目を削除します。よろしいですか？"), true) !=
        Ports::TMsgResult::Yes)
        return;
    try {
        Model::DeleteShop(FConnection, FShops[index].Id);
        RefreshList();
        Ports::Messages().Notice(this, QStringLiteral("削除しました。"));
    } catch (const std::exception &e) {
        Ports::ShowException(this, e);
    }
}

} // namespace PelmoraUi
