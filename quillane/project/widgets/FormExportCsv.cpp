/*
 * Edits Rakuten CSV export definitions at three levels. The frame shows one definition's record
 * type, three repeat counts and four checkable field lists; it loads them from a TRakutenExportCsv
 * and writes them back as a save string. The edit dialog wraps the frame with a file-name edit,
 * validates on OK and builds a new TRakutenExportCsv from the name and save string. The list
 * window shows a TRakutenExportCsvList and runs the edit dialog through RunEdit for insert and
 * update, redrawing the list after each change. The title and help context of both windows follow
 * the order type given to them.
 */
#include "quillane/project/widgets/FormExportCsv.h"

#include "quillane/project/widgets/FormConfigSettings.h"
#include "shared/SysUtils.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"
#include "shared/widgets/ViewSizing.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

using ConfigDialogs::Guarded;

using Mall::Rakuten::TRakutenExportCsv;
using Mall::Rakuten::TRakutenExportField;
using Mall::Types::TOrderType;
using TField = TRakutenExportField;

namespace {

// These arrays decide which values each field list offers and in what order; Fill keeps that
// order.
const TField::TRakutenOrderMailType OrderValues[] = {
    TField::omDate,          TField::omNumber,          TField::omCustomerName,   TField::omCustomerYomi,
    TField::omCustomerPost,  TField::omCustomerAddress, TField::omCustomerTel,    TField::omCustomerEmailAddress,
    TField::omPaymentMethod, TField::omPointMethod,     TField::omDeliveryMethod, TField::omDeliveryDate,
    TField::omRemarks,       TField::omShopName,        TField::omAmount,         TField::omSubtotal,
    TField::omTax,           TField::omShippingCost,    TField::omDeliveryCost,   TField::omPointUse,
    TField::omTotal};
const TField::TRakutenOrderCustomerType CustomerValues[] = {TField::ocName,    TField::ocYomi, TField::ocPost,
                                                            TField::ocAddress, TField::ocTel,  TField::ocGift};
// Value 2 (name with code) is not offered.
const TField::TRakutenOrderItemType ItemValues[] = {
    TField::oiCode,  TField::oiNameWithoutCode,  TField::oiPrice,      TField::oiQuantity,
    TField::oiTotal, TField::oiAcquisitionPoint, TField::oiItemChoices};
const TField::TRakutenOrderItemWrappingType WrappingValues[] = {TField::owClassification, TField::owName,
                                                                TField::owPrice, TField::owAmount, TField::owTotal};

// One column, whole-row selection, no in-place editing; the check boxes are added per item by
// Fill.
QTreeWidget *FieldList(QWidget *parent, const char *name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("項目名")});
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

template <class E, std::size_t N>
void Fill(QTreeWidget *list, const E (&values)[N])
{
    list->clear();
    for (E v : values) {
        auto *item = new QTreeWidgetItem(list, {TField::ToString(v)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setData(0, Qt::UserRole, int(v));
        item->setCheckState(0, Qt::Unchecked);
    }
    // Wide enough for every caption, tall enough for eight of them.
    const int frame = 2 * list->frameWidth();
    const QAbstractItemView *view = list;
    // Width is the column hint plus the scroll bar, the frame on both sides and a margin of 8.
    list->setMinimumWidth(view->sizeHintForColumn(0) + list->verticalScrollBar()->sizeHint().width() + frame + 8);
    list->setMinimumHeight(8 * view->sizeHintForRow(0) + list->header()->sizeHint().height() + frame);
}

template <class E>
void Show(QTreeWidget *list, const std::set<E> &set)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        item->setCheckState(0, set.contains(E(item->data(0, Qt::UserRole).toInt())) ? Qt::Checked : Qt::Unchecked);
    }
}

template <class E>
std::set<E> Checked(QTreeWidget *list)
{
    std::set<E> set;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            set.insert(E(item->data(0, Qt::UserRole).toInt()));
    }
    return set;
}

bool AnyChecked(QTreeWidget *list)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            return true;
    return false;
}

QLineEdit *CountEdit(QWidget *parent, const char *name)
{
    // At most two characters are accepted; the range 1 to 99 is enforced later by Validate, not
    // here.
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(2);
    edit->setValidator(Dialogs::DigitsValidator(edit));
    return edit;
}

bool RunEdit(TFormConfigCsvOrderEdit &dialog)
{
    // Goes through TDialogRunner so that a runner installed by SetEditRunner is used in place of
    // the default.
    return Dialogs::TDialogRunner<TFormConfigCsvOrderEdit>::Run(dialog);
}

} // namespace

// ---- frame ----

TFrameConfigCsvOrderEdit::TFrameConfigCsvOrderEdit(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameConfigCsvOrderEdit1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *typeGroup = new QGroupBox(QStringLiteral("出力形式"), this);
    auto *typeLayout = new QHBoxLayout(typeGroup);
    // Each type is a column with the radio button on top and a wrapped label below that shows the
    // column sequence of that layout; the button text is set later by Init.
    auto radio = [&](const char *name, const char *text) {
        auto *column = new QVBoxLayout;
        auto *button = new QRadioButton(typeGroup);
        button->setObjectName(QLatin1String(name));
        auto *label = new QLabel(QString::fromUtf8(text), typeGroup);
        label->setWordWrap(true);
        column->addWidget(button);
        column->addWidget(label);
        typeLayout->addLayout(column);
        return button;
    };
    RadioButtonMailTypeOrder = radio(
        "RadioButtonMailTypeOrder", "注文情報,送付先情報,商品情報,ラッピング情報,送付先情報,商品情報,ラッピング情報,…");
    RadioButtonMailTypeCustomer =
        radio("RadioButtonMailTypeCustomer", "注文情報,送付先情報,商品情報,ラッピング情報,商品情報,ラッピング情報,…");
    RadioButtonMailTypeItem =
        radio("RadioButtonMailTypeItem", "注文情報,送付先情報,商品情報,ラッピング情報,ラッピング情報,…");
    layout->addWidget(typeGroup);

    auto *countGroup = new QGroupBox(QStringLiteral("出力数"), this);
    auto *countLayout = new QHBoxLayout(countGroup);
    auto count = [&](const char *name, const char *label) {
        countLayout->addWidget(new QLabel(QString::fromUtf8(label), countGroup));
        auto *edit = CountEdit(countGroup, name);
        countLayout->addWidget(edit);
        return edit;
    };
    EditCountOrderCustomer = count("EditCountOrderCustomer", "送付先情報");
    EditCountOrderItem = count("EditCountOrderItem", "商品情報");
    EditCountOrderItemWrapping = count("EditCountOrderItemWrapping", "ラッピング情報");
    countLayout->addStretch();
    layout->addWidget(countGroup);

    auto *fieldGroup = new QGroupBox(QStringLiteral("出力項目"), this);
    auto *fieldLayout = new QHBoxLayout(fieldGroup);
    // The four lists sit in one splitter so their widths can be traded against each other.
    auto *splitter = new QSplitter(Qt::Horizontal, fieldGroup);
    auto list = [&](const char *name, const char *title) {
        auto *group = new QGroupBox(QString::fromUtf8(title), splitter);
        auto *l = new QVBoxLayout(group);
        auto *view = FieldList(group, name);
        l->addWidget(view);
        splitter->addWidget(group);
        return view;
    };
    ListViewExportFieldOrder = list("ListViewExportFieldOrder", "注文情報");
    ListViewExportFieldCustomer = list("ListViewExportFieldCustomer", "送付先情報");
    ListViewExportFieldItem = list("ListViewExportFieldItem", "商品情報");
    ListViewExportFieldItemWrapping = list("ListViewExportFieldItemWrapping", "ラッピング情報");
    fieldLayout->addWidget(splitter);
    // Stretch factor 1 gives the field lists all extra height.
    layout->addWidget(fieldGroup, 1);
}

// Must run before SetRakutenExportCsv, because Show only checks items that already exist; the edit
// dialog calls it in its constructor.
void TFrameConfigCsvOrderEdit::Init()
{
    RadioButtonMailTypeOrder->setText(TField::ToString(TField::rtOrderMail));
    RadioButtonMailTypeCustomer->setText(TField::ToString(TField::rtOrderCustomer));
    RadioButtonMailTypeItem->setText(TField::ToString(TField::rtOrderItem));
    InitExportField();
}

void TFrameConfigCsvOrderEdit::InitExportField()
{
    Fill(ListViewExportFieldOrder, OrderValues);
    Fill(ListViewExportFieldCustomer, CustomerValues);
    Fill(ListViewExportFieldItem, ItemValues);
    Fill(ListViewExportFieldItemWrapping, WrappingValues);
}

void TFrameConfigCsvOrderEdit::SetRakutenExportCsv(const TRakutenExportCsv &Item)
{
    const TField field = Item.GetExportField();
    // Radio buttons of one group: clear them all first so that "none" can be shown.
    for (QRadioButton *b : {RadioButtonMailTypeOrder, RadioButtonMailTypeCustomer, RadioButtonMailTypeItem}) {
        // With auto-exclusion on, Qt refuses to uncheck the checked button of a group, so it is
        // switched off around each setChecked(false).
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
    // An unknown record type leaves no button checked, which Validate then reports.
    if (field.RecordType == TField::rtOrderMail)
        RadioButtonMailTypeOrder->setChecked(true);
    else if (field.RecordType == TField::rtOrderCustomer)
        RadioButtonMailTypeCustomer->setChecked(true);
    else if (field.RecordType == TField::rtOrderItem)
        RadioButtonMailTypeItem->setChecked(true);
    EditCountOrderCustomer->setText(QString::number(field.CountOrderCustomer));
    EditCountOrderItem->setText(QString::number(field.CountOrderItem));
    EditCountOrderItemWrapping->setText(QString::number(field.CountOrderItemWrapping));
    Show(ListViewExportFieldOrder, field.OrderMailType);
    Show(ListViewExportFieldCustomer, field.OrderCustomerType);
    Show(ListViewExportFieldItem, field.OrderItemType);
    Show(ListViewExportFieldItemWrapping, field.OrderItemWrappingType);
}

void TFrameConfigCsvOrderEdit::UpdateRakutenExportCsv(QString &ExportFieldSaveString) const
{
    // Starts from a fresh field, so the record type stays rtOrderMail when no button is checked;
    // the three counts given to New are overwritten below.
    TField field = TField::New(TField::rtOrderMail, {}, {}, {}, {}, 3, 10, 3);
    if (RadioButtonMailTypeOrder->isChecked())
        field.RecordType = TField::rtOrderMail;
    else if (RadioButtonMailTypeCustomer->isChecked())
        field.RecordType = TField::rtOrderCustomer;
    else if (RadioButtonMailTypeItem->isChecked())
        field.RecordType = TField::rtOrderItem;
    // Text that is not a number, such as an empty edit, becomes 10.
    field.CountOrderCustomer = Sys::StrToIntDef(EditCountOrderCustomer->text(), 10);
    field.CountOrderItem = Sys::StrToIntDef(EditCountOrderItem->text(), 10);
    field.CountOrderItemWrapping = Sys::StrToIntDef(EditCountOrderItemWrapping->text(), 10);
    field.OrderMailType = Checked<TField::TRakutenOrderMailType>(ListViewExportFieldOrder);
    field.OrderCustomerType = Checked<TField::TRakutenOrderCustomerType>(ListViewExportFieldCustomer);
    field.OrderItemType = Checked<TField::TRakutenOrderItemType>(ListViewExportFieldItem);
    field.OrderItemWrappingType = Checked<TField::TRakutenOrderItemWrappingType>(ListViewExportFieldItemWrapping);
    // The save string is the only output; the edited definition itself is not touched.
    ExportFieldSaveString = field.ToSaveString();
}

bool TFrameConfigCsvOrderEdit::Validate(QString &ErrorMsg) const
{
    // Rules run in this order: a record type, then each count, then at least one field, and the
    // first failure sets ErrorMsg.
    if (!RadioButtonMailTypeOrder->isChecked() && !RadioButtonMailTypeCustomer->isChecked() &&
        !RadioButtonMailTypeItem->isChecked()) {
        ErrorMsg = QStringLiteral("出力形式が選択されていません。");
        return false;
    }
    const std::pair<const char *, QLineEdit *> counts[] = {{"送付先情報", EditCountOrderCustomer},
                                                           {"商品情報", EditCountOrderItem},
                                                           {"ラッピング情報", EditCountOrderItemWrapping}};
    for (const auto &[label, edit] : counts) {
        // Empty or non-numeric text becomes -1 and so always fails; "0" fails too, and the message
        // quotes the raw text.
        const int value = Sys::StrToIntDef(edit->text(), -1);
        if (value < 1 || value > 99) {
            ErrorMsg = QStringLiteral("%1の出力件数(%2)が範囲外です。1～99までの整数を入力してください。")
                           .arg(QString::fromUtf8(label), edit->text());
            return false;
        }
    }
    // A single checked item in any of the four lists is enough.
    if (!AnyChecked(ListViewExportFieldOrder) && !AnyChecked(ListViewExportFieldCustomer) &&
        !AnyChecked(ListViewExportFieldItem) && !AnyChecked(ListViewExportFieldItemWrapping)) {
        ErrorMsg = QStringLiteral("出力項目が選択されていません。1つ以上の項目を選択してください。");
        return false;
    }
    return true;
}

// ---- definition dialog ----

TFormConfigCsvOrderEdit::TFormConfigCsvOrderEdit(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormConfigCsvOrderEdit"));
    setWindowTitle(QStringLiteral("受注情報CSVファイル設定"));
    resize(715, 461);
    auto *layout = new QVBoxLayout(this);
    auto *fileLabel = new QLabel(QStringLiteral("CSVファイルの保存場所(&N)"), this);
    layout->addWidget(fileLabel);
    EditCsvFileName = new QLineEdit(this);
    fileLabel->setBuddy(EditCsvFileName);
    EditCsvFileName->setObjectName(QStringLiteral("EditCsvFileName"));
    EditCsvFileName->setToolTip(QStringLiteral("CSVファイルの保存場所を指定します。"));
    auto *browse =
        EditCsvFileName->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    // The browse icon sits inside the file-name edit at its trailing end.
    connect(browse, &QAction::triggered, this, [this] { Guarded(this, [this] { EditCsvFileNameButtonClick(); }); });
    layout->addWidget(EditCsvFileName);
    FrameConfigCsvOrderEdit1 = new TFrameConfigCsvOrderEdit(this);
    layout->addWidget(FrameConfigCsvOrderEdit1, 1);
    auto *help = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    help->setObjectName(QStringLiteral("BtnHelp"));
    help->setAutoDefault(false);
    // FHelpContext is read at click time, so a later SetOrderType changes the help topic.
    connect(help, &QPushButton::clicked, this, [this] { Ports::ShowHelp(QStringLiteral("quillane"), FHelpContext); });
    const Dialogs::TOkCancelRow buttons = Dialogs::OkCancelRow(this, help);
    layout->addLayout(buttons.Row);
    connect(buttons.Ok, &QPushButton::clicked, this, [this] { Guarded(this, [this] { BtnOkClick(); }); });
    // Fills the field lists now so that SetRakutenExportCsv can check their items.
    FrameConfigCsvOrderEdit1->Init();
}

void TFormConfigCsvOrderEdit::SetOrderType(TOrderType OrderType)
{
    // Only these two order types change the title and help context; any other keeps the previous
    // ones.
    if (OrderType == TOrderType::mtRakuten) {
        setWindowTitle(QStringLiteral("楽天市場受注情報CSVファイル設定"));
        FHelpContext = 48;
    } else if (OrderType == TOrderType::mtRakutenCancel) {
        setWindowTitle(QStringLiteral("楽天市場キャンセル情報CSVファイル設定"));
        FHelpContext = 50;
    }
}

void TFormConfigCsvOrderEdit::SetRakutenExportCsv(const TRakutenExportCsv &Item, TOrderType OrderType)
{
    // The name, the frame and then the order type are set in this order; the frame's contents do
    // not depend on the type.
    EditCsvFileName->setText(Item.Name());
    FrameConfigCsvOrderEdit1->SetRakutenExportCsv(Item);
    SetOrderType(OrderType);
}

std::unique_ptr<TRakutenExportCsv> TFormConfigCsvOrderEdit::GetetRakutenExportCsv() const
{
    QString saveString;
    FrameConfigCsvOrderEdit1->UpdateRakutenExportCsv(saveString);
    // A new object from the current edit text and frame state; the caller owns it, and the item
    // given to SetRakutenExportCsv is left as it was.
    return std::make_unique<TRakutenExportCsv>(EditCsvFileName->text(), saveString);
}

void TFormConfigCsvOrderEdit::BtnOkClick()
{
    // The file name is checked before the frame, and either failure keeps the dialog open.
    if (EditCsvFileName->text().isEmpty()) {
        Ports::Messages().Warning(this, QStringLiteral("CSVファイルの保存場所が指定されていません。"));
        return;
    }
    QString message;
    if (!FrameConfigCsvOrderEdit1->Validate(message)) {
        Ports::Messages().Warning(this, message);
        return;
    }
    accept();
}

void TFormConfigCsvOrderEdit::EditCsvFileNameButtonClick()
{
    // The save dialog starts from the current text; an empty result leaves the edit unchanged.
    const QString path =
        Ports::FileDialogs().SaveFileName(this, QStringLiteral("CSVファイルの保存場所"), EditCsvFileName->text(),
                                          QStringLiteral("CSVファイル(*.CSV *.csv);;All files (*.*)"));
    if (!path.isEmpty())
        EditCsvFileName->setText(path);
}

// ---- list window ----

void TFormConfigCsvOrderList::keyPressEvent(QKeyEvent *Event)
{
    // F1 opens the help topic of the current order type; every other key keeps QDialog's handling.
    if (Event->key() == Qt::Key_F1) {
        Ports::ShowHelp(QStringLiteral("quillane"), FHelpContext);
        return;
    }
    QDialog::keyPressEvent(Event);
}

TFormConfigCsvOrderList::TFormConfigCsvOrderList(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormConfigCsvOrderList"));
    setWindowTitle(QStringLiteral("受注情報CSVファイル設定一覧"));
    resize(564, 201);
    auto *layout = new QHBoxLayout(this);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QStringLiteral("ファイル名"), QStringLiteral("出力形式")});
    ViewSizing::FitColumns(ListView1->header(), 0);
    ListView1->setMinimumWidth(560);
    ListView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(ListView1, 1);
    auto *buttons = new QVBoxLayout;
    // Each command is one action shared by the context menu (ActionsContextMenu) and a push
    // button; mid(6) drops "Action", so "ActionInsert" names "ButtonInsert".
    auto make = [&](const char *name, const char *caption, void (TFormConfigCsvOrderList::*handler)()) {
        auto *action = new QAction(QString::fromUtf8(caption), this);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, handler] { Guarded(this, [&] { (this->*handler)(); }); });
        ListView1->addAction(action);
        auto *button = new QPushButton(action->text(), this);
        button->setObjectName(QStringLiteral("Button") + action->objectName().mid(6));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        // The button follows the action's enabled state, so UpdateActions only needs to touch the
        // actions.
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
        buttons->addWidget(button);
    };
    make("ActionInsert", "追加(&I)", &TFormConfigCsvOrderList::ActionInsertExecute);
    make("ActionUpdate", "修正(&U)", &TFormConfigCsvOrderList::ActionUpdateExecute);
    make("ActionDelete", "削除(&D)", &TFormConfigCsvOrderList::ActionDeleteExecute);
    buttons->addStretch();
    layout->addLayout(buttons);
    // A double-click on a row works as the update command.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this,
            [this] { Guarded(this, [this] { ActionUpdateExecute(); }); });
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    // With nothing selected yet, update and delete start disabled.
    UpdateActions();
}

void TFormConfigCsvOrderList::SetEditRunner(TEditRunner runner)
{
    Dialogs::TDialogRunner<TFormConfigCsvOrderEdit>::Set(std::move(runner));
}

void TFormConfigCsvOrderList::SetList(Project::TRakutenExportCsvList *List, TOrderType OrderType)
{
    // Only the pointer is kept; insert, update and delete change this list directly.
    FList = List;
    SetOrderType(OrderType);
    UpdateListView();
}

void TFormConfigCsvOrderList::SetOrderType(TOrderType OrderType)
{
    FOrderType = OrderType;
    if (OrderType == TOrderType::mtRakuten) {
        setWindowTitle(QStringLiteral("楽天市場受注情報CSVファイル設定一覧"));
        FHelpContext = 47;
    } else if (OrderType == TOrderType::mtRakutenCancel) {
        setWindowTitle(QStringLiteral("楽天市場キャンセル情報CSVファイル設定一覧"));
        FHelpContext = 49;
    }
}

void TFormConfigCsvOrderList::UpdateListView()
{
    // The selected index is restored after the rebuild only if it is still in range; after
    // deleting the last of three rows nothing is selected, while deleting row 0 selects the row
    // that moved into its place.
    const int selected = SelectedIndex();
    ListView1->clear();
    if (FList) {
        for (qsizetype i = 0; i < FList->Count(); ++i) {
            const TRakutenExportCsv &csv = FList->GetItem(i);
            const TField field = csv.GetExportField();
            QString layoutText;
            // A record type ToString cannot name leaves the layout column empty instead of
            // stopping the redraw.
            try {
                layoutText = TField::ToString(TField::TRecordType(field.RecordType));
            } catch (const std::exception &) {
                layoutText.clear();
            }
            new QTreeWidgetItem(ListView1, {csv.Name(), layoutText});
        }
    }
    SelectRow(selected);
    UpdateActions();
}

void TFormConfigCsvOrderList::SelectRow(int Row)
{
    // Out-of-range rows, including -1, are ignored.
    if (Row < 0 || Row >= ListView1->topLevelItemCount())
        return;
    // ClearAndSelect with Rows selects the whole row and makes it current.
    ListView1->selectionModel()->setCurrentIndex(ListView1->model()->index(Row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TFormConfigCsvOrderList::SelectedIndex() const
{
    const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
    // The first selected row's index, or -1 when nothing is selected.
    return selected.isEmpty() ? -1 : ListView1->indexOfTopLevelItem(selected.first());
}

void TFormConfigCsvOrderList::UpdateActions()
{
    const bool any = SelectedIndex() >= 0;
    // The actions are found by the object names given in the constructor.
    findChild<QAction *>(QStringLiteral("ActionUpdate"))->setEnabled(any);
    findChild<QAction *>(QStringLiteral("ActionDelete"))->setEnabled(any);
}

void TFormConfigCsvOrderList::ActionInsertExecute()
{
    if (!FList)
        return;
    TFormConfigCsvOrderEdit dialog(this);
    // A new definition starts with an empty name and the default field layout.
    const TRakutenExportCsv seed(QString(), TField::GetDefault().ToSaveString());
    dialog.SetRakutenExportCsv(seed, FOrderType);
    if (!RunEdit(dialog))
        return;
    FList->Add(dialog.GetetRakutenExportCsv());
    UpdateListView();
    // The new definition is the one to work on next.
    SelectRow(int(FList->Count()) - 1);
}

void TFormConfigCsvOrderList::ActionUpdateExecute()
{
    const int index = SelectedIndex();
    if (!FList || index < 0 || index >= FList->Count())
        return;
    TFormConfigCsvOrderEdit dialog(this);
    // The dialog edits its own copy of the selected definition; SetItem replaces it only when the
    // dialog returns true.
    dialog.SetRakutenExportCsv(FList->GetItem(index), FOrderType);
    if (!RunEdit(dialog))
        return;
    FList->SetItem(index, dialog.GetetRakutenExportCsv());
    UpdateListView();
}

void TFormConfigCsvOrderList::ActionDeleteExecute()
{
    const int index = SelectedIndex();
    if (!FList || index < 0 || index >= FList->Count())
        return;
    // Nothing is deleted unless the answer is Yes.
    if (Ports::Messages().Confirm(this, QStringLiteral("選択されている項目を削除します。\r\nよろしいですか？"), true) !=
        Ports::TMsgResult::Yes)
        return;
    FList->Delete(index);
    UpdateListView();
}
