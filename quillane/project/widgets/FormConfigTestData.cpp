/*
 * Builds the dialog that edits a project's test-data settings: a receive page with a shop number
 * and either one minute interval for all hours or a value per hour, and a products page listing a
 * working copy of the products. SetProject copies the project's TestDataConfig into the controls
 * and into FProducts. The product actions change only FProducts, through the small product dialog
 * or the two imports, and the list view reads that vector by index through TTestDataProductModel.
 * BtnOkClick validates, then resets the config and writes the controls and FProducts back before
 * accepting, so cancelling leaves the project as it was.
 */
#include "quillane/project/widgets/FormConfigTestData.h"

#include "quillane/project/widgets/FormConfigSettings.h"
#include "quillane/project/widgets/FormSelectRakutenCsv.h"
#include "quillane/project/widgets/ReportView.h"
#include "quillane/project/widgets/View.h"
#include "shared/SysUtils.h"
#include "shared/widgets/CursorHourGlass.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"
#include "shared/widgets/ViewSizing.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

using ConfigDialogs::Guarded;

namespace {

// Goes through TDialogRunner, so a runner set by SetProductDialogRunner replaces the modal run;
// the result is true when the dialog was accepted.
bool RunProductDialog(TFormConfigTestDataProduct &dialog)
{
    return Dialogs::TDialogRunner<TFormConfigTestDataProduct>::Run(dialog);
}

// Needs both a successful parse and the bound, e.g. "5" with minimum 1 gives true, while "0" with
// minimum 1, "" or "abc" give false.
bool IsIntAtLeast(const QString &text, int minimum)
{
    int value = 0;
    return Sys::TryStrToInt(text, value) && value >= minimum;
}

// Rows of the products drawn on demand: the name and the price as a decimal text.
class TTestDataProductModel final : public TReportListModel
{
public:
    // Keeps a reference to the dialog's FProducts, not a copy, so the model shows the current
    // vector once the view is refreshed, as UpdateListView does, and the vector must outlive the
    // model.
    explicit TTestDataProductModel(const TTestDataProducts &products) : FProducts(products) {}
    // A flat list: a valid parent has no children, and the top level has one row per product and
    // two columns.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(FProducts.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // A row past the end, possible when the vector shrank before the view was refreshed,
        // yields an empty value instead of an out-of-range read.
        if (!index.isValid() || index.row() >= int(FProducts.size()))
            return {};
        // Alignment is answered before the display-role check, so only the price column is
        // right-aligned.
        if (role == Qt::TextAlignmentRole && index.column() == 1)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        const TTestDataProduct &p = FProducts[std::size_t(index.row())];
        // Column 0 shows the name and the other column the price as plain digits, e.g. price 1200
        // shows "1200".
        return index.column() == 0 ? p.Name : QString::number(p.Price);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the horizontal header has captions; vertical sections get nothing.
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::TextAlignmentRole)
            return int((section == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        // Section 0 is the name heading and section 1 the price heading, matching the data
        // columns.
        return section == 0 ? QStringLiteral("商品名") : QStringLiteral("金額");
    }

private:
    // Bound to the dialog's working vector for the model's whole life.
    const TTestDataProducts &FProducts;
};

} // namespace

// ---- product dialog ----

TFormConfigTestDataProduct::TFormConfigTestDataProduct(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormConfigTestDataProduct"));
    setWindowTitle(QStringLiteral("テストデータ商品編集"));
    resize(426, 134);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditPrice = new QLineEdit(QStringLiteral("0"), this);
    EditPrice->setObjectName(QStringLiteral("EditPrice"));
    // Eight digits at most, at most 99,999,999, which keeps the price within int range; the
    // validator and the disabled input method keep the text to plain digits.
    EditPrice->setMaxLength(8);
    EditPrice->setValidator(Dialogs::DigitsValidator(EditPrice));
    EditPrice->setAttribute(Qt::WA_InputMethodEnabled, false);
    form->addRow(QStringLiteral("商品名(&N)"), EditName);
    form->addRow(QStringLiteral("金額(&P)"), EditPrice);
    layout->addLayout(form);
    const Dialogs::TOkCancelRow buttons = Dialogs::OkCancelRow(this);
    layout->addLayout(buttons.Row);
    // Only OK is wired here; it accepts only after BtnOkClick's checks pass.
    connect(buttons.Ok, &QPushButton::clicked, this, [this] { BtnOkClick(); });
}

void TFormConfigTestDataProduct::SetProduct(const TTestDataProduct &product)
{
    EditName->setText(product.Name);
    // The price is shown in decimal, so GetProduct can parse it back unchanged.
    EditPrice->setText(QString::number(product.Price));
}

TTestDataProduct TFormConfigTestDataProduct::GetProduct() const
{
    // Text that is not an int gives price 0, e.g. empty text; BtnOkClick rejects such text before
    // accepting, so an accepted dialog returns the typed number.
    return TTestDataProduct(EditName->text(), Sys::StrToIntDef(EditPrice->text(), 0));
}

void TFormConfigTestDataProduct::BtnOkClick()
{
    // Each failed check warns, moves focus to the faulty field and returns without accepting, so
    // the dialog stays open.
    if (EditName->text().isEmpty()) {
        Ports::Messages().Warning(this, QStringLiteral("商品名が入力されていません。"));
        EditName->setFocus();
        return;
    }
    if (!IsIntAtLeast(EditPrice->text(), 0)) {
        Ports::Messages().Warning(this, QStringLiteral("金額が不正な値です。"));
        EditPrice->setFocus();
        return;
    }
    accept();
}

// ---- settings dialog ----

TFormConfigTestData::TFormConfigTestData(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormConfigTestData"));
    setWindowTitle(QStringLiteral("テストデータ設定"));
    auto *layout = new QVBoxLayout(this);
    CheckBoxIsUsed = new QCheckBox(QStringLiteral("テストデータを使用する"), this);
    CheckBoxIsUsed->setObjectName(QStringLiteral("CheckBoxIsUsed"));
    layout->addWidget(CheckBoxIsUsed);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Both pages are built before the connects below, which use the radio buttons and
    // ListViewProducts that these builders create.
    auto *receive = CreateReceivePage();
    PageControl1->addTab(receive, QStringLiteral("受信設定(&1)"));

    auto *productsPage = CreateProductsPage();
    PageControl1->addTab(productsPage, QStringLiteral("商品データ(&2)"));
    PageControl1->setCurrentIndex(0);
    layout->addWidget(PageControl1, 1);

    QPushButton *ok = nullptr;
    // OkCancelRow sets ok to its OK button, which is connected below.
    layout->addLayout(ConfigDialogs::OkCancelRow(this, 44, ok));
    // The dialog gets its natural size but is at least 520 pixels wide.
    resize(sizeHint().expandedTo(QSize(520, 0)));

    // Guarded shows an exception thrown while saving instead of letting it leave the slot.
    connect(ok, &QPushButton::clicked, this, [this] { Guarded(this, [this] { BtnOkClick(); }); });
    // Both radio buttons share one handler because it reads both states to set visibility.
    connect(RadioButtonReceiveTimeIntervalType0, &QRadioButton::clicked, this,
            [this] { RadioButtonReceiveTimeIntervalType0Click(); });
    connect(RadioButtonReceiveTimeIntervalType1, &QRadioButton::clicked, this,
            [this] { RadioButtonReceiveTimeIntervalType0Click(); });
    // A double click on a product does what the update action does.
    connect(ListViewProducts, &QAbstractItemView::doubleClicked, this,
            [this] { Guarded(this, [this] { ActionDataUpdateExecute(); }); });
    // Sets the visibility for the default check state before any SetProject call.
    RadioButtonReceiveTimeIntervalType0Click();
}

QWidget *TFormConfigTestData::CreateReceivePage()
{
    auto *receive = new QWidget(PageControl1);
    receive->setObjectName(QStringLiteral("TabSheetReceive"));
    auto *receiveLayout = new QVBoxLayout(receive);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(QStringLiteral("店舗番号"), receive));
    EditNumber = new QLineEdit(receive);
    EditNumber->setObjectName(QStringLiteral("EditNumber"));
    // The shop number is at most six digits, plain digits only.
    EditNumber->setMaxLength(6);
    EditNumber->setValidator(Dialogs::DigitsValidator(EditNumber));
    EditNumber->setAttribute(Qt::WA_InputMethodEnabled, false);
    numberRow->addWidget(EditNumber);
    numberRow->addStretch();
    receiveLayout->addLayout(numberRow);
    auto *group = new QGroupBox(QStringLiteral("注文頻度"), receive);
    auto *groupLayout = new QVBoxLayout(group);
    auto *radioRow = new QHBoxLayout;
    RadioButtonReceiveTimeIntervalType0 = new QRadioButton(QStringLiteral("一括設定"), group);
    RadioButtonReceiveTimeIntervalType0->setObjectName(QStringLiteral("RadioButtonReceiveTimeIntervalType0"));
    RadioButtonReceiveTimeIntervalType1 = new QRadioButton(QStringLiteral("個別設定"), group);
    RadioButtonReceiveTimeIntervalType1->setObjectName(QStringLiteral("RadioButtonReceiveTimeIntervalType1"));
    // The single interval is the default choice until SetProject sets the project's type.
    RadioButtonReceiveTimeIntervalType0->setChecked(true);
    radioRow->addWidget(RadioButtonReceiveTimeIntervalType0);
    radioRow->addWidget(RadioButtonReceiveTimeIntervalType1);
    radioRow->addStretch();
    groupLayout->addLayout(radioRow);
    auto *minuteRow = new QHBoxLayout;
    EditMinute = new QLineEdit(group);
    EditMinute->setObjectName(QStringLiteral("EditMinute"));
    // Only digits can be typed; the minimum of 1 is checked in Validate.
    EditMinute->setValidator(Dialogs::DigitsValidator(EditMinute));
    LabelMinute = new QLabel(QStringLiteral("分ごとに受信する"), group);
    minuteRow->addWidget(EditMinute);
    minuteRow->addWidget(LabelMinute);
    minuteRow->addStretch();
    groupLayout->addLayout(minuteRow);
    // Column 0 holds the hour label and column 1 the editable minutes; rows are filled in
    // SetProject.
    ValueListEditorReceiveTimeInterval = new QTableWidget(0, 2, group);
    ValueListEditorReceiveTimeInterval->setObjectName(QStringLiteral("ValueListEditorReceiveTimeInterval"));
    ValueListEditorReceiveTimeInterval->setHorizontalHeaderLabels(
        {QStringLiteral("時間帯"), QStringLiteral("平均受信時間(分)")});
    ValueListEditorReceiveTimeInterval->verticalHeader()->hide();
    ValueListEditorReceiveTimeInterval->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ViewSizing::FitColumns(ValueListEditorReceiveTimeInterval->horizontalHeader(), 1);
    ViewSizing::ShowRows(ValueListEditorReceiveTimeInterval, 8);
    groupLayout->addWidget(ValueListEditorReceiveTimeInterval, 1);
    receiveLayout->addWidget(group, 1);
    return receive;
}

QWidget *TFormConfigTestData::CreateProductsPage()
{
    auto *productsPage = new QWidget(PageControl1);
    productsPage->setObjectName(QStringLiteral("TabSheetProducts"));
    auto *productsLayout = new QHBoxLayout(productsPage);
    // The model reads FProducts by reference, so this view always shows the working copy.
    ListViewProducts =
        NewReportView(productsPage, QStringLiteral("ListViewProducts"), new TTestDataProductModel(FProducts));
    ViewSizing::FitColumns(ListViewProducts->horizontalHeader(), 0);
    ListViewProducts->setMinimumWidth(360);
    productsLayout->addWidget(ListViewProducts);
    auto *buttons = new QVBoxLayout;
    // Creates an action owned by the dialog whose trigger calls the given member function inside
    // Guarded, so an exception from any product action is shown.
    auto addAction = [&](const char *name, const QString &caption, const QString &hint, auto handler) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        // The member-function pointer is captured by value, so it stays valid after the builder
        // returns.
        connect(action, &QAction::triggered, this, [this, handler] { Guarded(this, [&] { (this->*handler)(); }); });
        return action;
    };
    // Adds a push button that triggers the action and takes its caption and hint.
    auto addButton = [&](QAction *action) {
        auto *button = new QPushButton(action->text(), productsPage);
        // Drops the six-character "Action" prefix, e.g. "ActionDataInsert" gives
        // "ButtonDataInsert".
        button->setObjectName(QStringLiteral("Button") + action->objectName().mid(6));
        button->setToolTip(action->toolTip());
        // A focused button does not become the default, so Enter does not trigger a product
        // action.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        buttons->addWidget(button);
        return button;
    };
    addButton(addAction("ActionDataInsert", QStringLiteral("追加(&I)"), QStringLiteral("商品データを追加します"),
                        &TFormConfigTestData::ActionDataInsertExecute));
    addButton(addAction("ActionDataUpdate", QStringLiteral("修正(&U)"),
                        QStringLiteral("選択されている商品データを修正します"),
                        &TFormConfigTestData::ActionDataUpdateExecute));
    addButton(addAction("ActionDataDelete", QStringLiteral("削除(&R)"),
                        QStringLiteral("選択されている商品データを削除します"),
                        &TFormConfigTestData::ActionDataDeleteExecute));
    addButton(addAction("ActionDataDeleteAll", QStringLiteral("すべて削除(&C)"),
                        QStringLiteral("すべての商品データを削除します"),
                        &TFormConfigTestData::ActionDataDeleteAllExecute));
    // The import choices are menu actions, not buttons, shown from the tool button below.
    PopupMenuButtonDataImport = new QMenu(this);
    PopupMenuButtonDataImport->setObjectName(QStringLiteral("PopupMenuButtonDataImport"));
    PopupMenuButtonDataImport->addAction(
        addAction("ActionDataImportRakutenCsv", QStringLiteral("楽天商品一括登録CSVファイルからインポートする"),
                  QStringLiteral("楽天商品一括登録CSVファイルからテストデータをインポートします。"),
                  &TFormConfigTestData::ActionDataImportRakutenCsvExecute));
    PopupMenuButtonDataImport->addAction(addAction("ActionDataImportCsv",
                                                   QStringLiteral("CSVファイルからインポートする"),
                                                   QStringLiteral("CSVファイルからテストデータをインポートします"),
                                                   &TFormConfigTestData::ActionDataImportCsvExecute));
    auto *import = new QToolButton(productsPage);
    import->setObjectName(QStringLiteral("ButtonDataImport"));
    import->setText(QStringLiteral("インポート"));
    import->setMenu(PopupMenuButtonDataImport);
    import->setPopupMode(QToolButton::MenuButtonPopup);
    // A click on the button's main part opens the same menu just below it, so both parts of the
    // button lead to the import choices.
    connect(import, &QToolButton::clicked, this,
            [this, import] { PopupMenuButtonDataImport->popup(import->mapToGlobal(QPoint(0, import->height()))); });
    buttons->addWidget(import);
    buttons->addStretch();
    productsLayout->addLayout(buttons);
    return productsPage;
}

// Static: the runner applies to every product dialog this class opens.
void TFormConfigTestData::SetProductDialogRunner(TProductDialogRunner runner)
{
    Dialogs::TDialogRunner<TFormConfigTestDataProduct>::Set(std::move(runner));
}

// E.g. hour 9 gives "9時～10時"; BtnOkClick finds table rows by this text, so labels and lookups must
// come from this one function.
QString TFormConfigTestData::GetIntervalName(int hour)
{
    return QStringLiteral("%1時～%2時").arg(hour).arg(hour + 1);
}

// project must not be null, since it is dereferenced; it is kept for BtnOkClick to write into.
void TFormConfigTestData::SetProject(TProject *project)
{
    FProject = project;
    const TTestDataConfig &config = project->TestDataConfig;
    CheckBoxIsUsed->setChecked(config.IsUsed);
    EditMinute->setText(QString::number(config.Minute));
    EditNumber->setText(config.Number);
    auto *table = ValueListEditorReceiveTimeInterval;
    // Clearing first drops the old items; then exactly HOURS rows are rebuilt, one per hour.
    table->setRowCount(0);
    table->setRowCount(TTestDataConfig::HOURS);
    for (int h = 0; h < TTestDataConfig::HOURS; ++h) {
        auto *name = new QTableWidgetItem(GetIntervalName(h));
        // Only enabled: the hour label cannot be edited or selected, only the minutes column can.
        name->setFlags(Qt::ItemIsEnabled);
        table->setItem(h, 0, name);
        table->setItem(h, 1, new QTableWidgetItem(QString::number(config.ReceiveTimeIntervals[h])));
    }
    // Hourly mode checks the per-hour button; any other value falls back to the single interval.
    if (config.ReceiveTimeIntervalType == TTestDataConfig::INTERVAL_HOURLY)
        RadioButtonReceiveTimeIntervalType1->setChecked(true);
    else
        RadioButtonReceiveTimeIntervalType0->setChecked(true);
    // Called directly because setChecked does not emit clicked, so the handler would not run by
    // itself.
    RadioButtonReceiveTimeIntervalType0Click();
    // A working copy: product edits reach the project only through BtnOkClick.
    FProducts = config.Products;
    UpdateListView();
}

void TFormConfigTestData::UpdateListView()
{
    // The selected row is read before the refresh and restored only if still in range, e.g. after
    // deleting the last of three rows, index 2 is dropped and nothing is selected.
    const int selected = SelectedIndex();
    RefreshReportView(ListViewProducts);
    if (selected >= 0 && selected < int(FProducts.size()))
        ListViewProducts->selectionModel()->setCurrentIndex(ListViewProducts->model()->index(selected, 0),
                                                            QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
    ListViewProducts->viewport()->update();
}

int TFormConfigTestData::SelectedIndex() const
{
    const QModelIndexList rows = ListViewProducts->selectionModel()->selectedRows();
    // Only the first selected row counts; -1 means no selection.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFormConfigTestData::RadioButtonReceiveTimeIntervalType0Click()
{
    // The single-interval mode shows the minute edit and its label; the per-hour mode shows the
    // table.
    const bool fixed = RadioButtonReceiveTimeIntervalType0->isChecked();
    EditMinute->setVisible(fixed);
    LabelMinute->setVisible(fixed);
    ValueListEditorReceiveTimeInterval->setVisible(RadioButtonReceiveTimeIntervalType1->isChecked());
}

namespace {
// An empty cell with no item gives an empty string, which Validate then rejects.
QString RowValue(QTableWidget *table, int row)
{
    const QTableWidgetItem *item = table->item(row, 1);
    return item ? item->text() : QString();
}

// Returns the first row whose label equals name, or -1 when none does.
int RowOf(QTableWidget *table, const QString &name)
{
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0) && table->item(r, 0)->text() == name)
            return r;
    return -1;
}
} // namespace

bool TFormConfigTestData::Validate()
{
    // Warns, switches to the receive page, where every checked control lives, focuses the faulty
    // control and returns false.
    auto fail = [this](const QString &message, QWidget *focus) {
        Ports::Messages().Warning(this, message);
        PageControl1->setCurrentIndex(0);
        focus->setFocus();
        return false;
    };
    if (RadioButtonReceiveTimeIntervalType0->isChecked()) {
        // The single interval must be a whole number of at least 1 minute.
        if (!IsIntAtLeast(EditMinute->text(), 1))
            return fail(QStringLiteral("注文頻度には1以上の数値を入力してください。"), EditMinute);
    }
    if (RadioButtonReceiveTimeIntervalType1->isChecked()) {
        auto *table = ValueListEditorReceiveTimeInterval;
        // A 64-bit sum, so adding the hourly int values cannot overflow.
        qint64 sum = 0;
        for (int r = 0; r < table->rowCount(); ++r) {
            int value = 0;
            if (!Sys::TryStrToInt(RowValue(table, r), value) || value < 0)
                return fail(QStringLiteral("注文頻度には0以上の数値を入力してください。"), table);
            sum += value;
        }
        // Every hour may be 0 on its own, but not all together, e.g. all rows "0" give sum 0 and
        // fail.
        if (sum == 0)
            return fail(QStringLiteral("注文頻度のいずれかの時間帯には1以上の数値を入力してください。"), table);
    }
    return true;
}

void TFormConfigTestData::BtnOkClick()
{
    if (!Validate())
        return;
    if (FProject) {
        TTestDataConfig &config = FProject->TestDataConfig;
        // Reset comes first, so fields not written below keep what Reset gives them, e.g. the
        // hourly values in single-interval mode.
        config.Reset();
        config.IsUsed = CheckBoxIsUsed->isChecked();
        config.Number = EditNumber->text();
        config.Products = FProducts;
        config.ReceiveTimeIntervalType = RadioButtonReceiveTimeIntervalType1->isChecked()
                                             ? TTestDataConfig::INTERVAL_HOURLY
                                             : TTestDataConfig::INTERVAL_FIXED;
        if (RadioButtonReceiveTimeIntervalType0->isChecked())
            config.Minute = Sys::StrToIntDef(EditMinute->text(), 30);
        if (RadioButtonReceiveTimeIntervalType1->isChecked()) {
            for (int h = 0; h < TTestDataConfig::HOURS; ++h) {
                // Rows are looked up by their label, not by position; a missing row gives empty
                // text and so the fallback 30.
                const int row = RowOf(ValueListEditorReceiveTimeInterval, GetIntervalName(h));
                config.ReceiveTimeIntervals[h] =
                    Sys::StrToIntDef(row < 0 ? QString() : RowValue(ValueListEditorReceiveTimeInterval, row), 30);
            }
        }
    }
    // Accepts even when no project is set; then nothing is written.
    accept();
}

void TFormConfigTestData::ActionDataInsertExecute()
{
    TFormConfigTestDataProduct dialog(this);
    if (!RunProductDialog(dialog))
        return;
    // Appends the new product only after the dialog was accepted.
    FProducts.push_back(dialog.GetProduct());
    UpdateListView();
}

void TFormConfigTestData::ActionDataUpdateExecute()
{
    const int index = SelectedIndex();
    // Does nothing without a valid selection.
    if (index < 0 || index >= int(FProducts.size()))
        return;
    TFormConfigTestDataProduct dialog(this);
    dialog.SetProduct(FProducts[index]);
    if (!RunProductDialog(dialog))
        return;
    const TTestDataProduct product = dialog.GetProduct();
    FProducts[index].Name = product.Name;
    // The name is assigned and the price set through SetPrice on the existing entry.
    FProducts[index].SetPrice(product.Price);
    UpdateListView();
}

void TFormConfigTestData::ActionDataDeleteExecute()
{
    const int index = SelectedIndex();
    if (index < 0 || index >= int(FProducts.size()))
        return;
    if (Ports::Messages().Confirm(this, QStringLiteral("選択されている商品を削除します。\nよろしいですか？"), true) !=
        Ports::TMsgResult::Yes)
        return;
    // Erases only after a Yes answer.
    FProducts.erase(FProducts.begin() + index);
    UpdateListView();
}

void TFormConfigTestData::ActionDataDeleteAllExecute()
{
    if (Ports::Messages().Confirm(this, QStringLiteral("すべての商品を削除します。\nよろしいですか？"), true) !=
        Ports::TMsgResult::Yes)
        return;
    FProducts.clear();
    UpdateListView();
}

void TFormConfigTestData::ActionDataImportCsvExecute()
{
    const QString fileName = Ports::FileDialogs().OpenFileName(
        this, QString(), QString(), QStringLiteral("CSVファイル(*.CSV *.csv);;すべてのファイル(*.*)"));
    // An empty name means the file dialog was cancelled.
    if (fileName.isEmpty())
        return;
    // The hourglass cursor stays until the function returns.
    auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
    const TTestDataProducts loaded = LoadTestDataProducts(fileName);
    // Imported products are appended; existing ones are kept.
    FProducts.insert(FProducts.end(), loaded.begin(), loaded.end());
    UpdateListView();
}

void TFormConfigTestData::ActionDataImportRakutenCsvExecute()
{
    TFormSelectRakutenCsv select(this);
    if (select.exec() != QDialog::Accepted)
        return;
    const QList<View::TViewFormConfigTestData::TProduct> products =
        View::TViewFormConfigTestData::GetProducts(select.ItemCsvFileName(), select.SelectCsvFileName());
    auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
    for (const View::TViewFormConfigTestData::TProduct &product : products)
        FProducts.emplace_back(product.Name, product.Price);
    UpdateListView();
}
