/*
 * Edits a project's product list and exclusion list in a tabbed window, working on copies that
 * reach the project only when OK runs BtnOkClick. Each tab shows its working list through a
 * TProductListModel, which reads the list by reference, so every change shows after Refresh.
 * Actions made by NewAction run the entry dialogs and handle delete, move, CSV import/export and
 * the Rakuten CSV merge. Buttons, context menus and double-clicks all trigger these same actions.
 * SetEditRunner and SetCsvDialog let the entry dialog and the CSV file choice be replaced, and the
 * replacements are shared by every window.
 */
#include "quillane/project/widgets/FormProductMaster.h"

#include "quillane/project/widgets/FormConfigSettings.h"
#include "quillane/project/widgets/FormRakutenItemCsvLoader.h"
#include "quillane/project/widgets/ReportView.h"
#include "shared/Exceptions.h"
#include "shared/widgets/CursorHourGlass.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"
#include "shared/widgets/ViewSizing.h"
#include "shared/widgets/WindowSize.h"

#include <QAction>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// A function-local static shared by every window. It starts empty, and an empty std::function
// tests false, so ImportCsv and ExportCsv use DefaultCsvDialog until SetCsvDialog stores a
// function.
TFormlMasterProduct::TCsvDialog &CsvDialog()
{
    static TFormlMasterProduct::TCsvDialog dialog;
    return dialog;
}

// Exclusion entry dialogs pass here as their base type, so a runner set with SetEditRunner handles
// both kinds; callers treat true as OK.
bool RunEdit(TFormMasterProductEdit &dialog)
{
    return Dialogs::TDialogRunner<TFormMasterProductEdit>::Run(dialog);
}

// The encoding comes back as an index into Encodings, so 0 means Shift_JIS and 1 means UTF-8, as
// the TCsvDialog contract requires. The save flag is passed through, so one setup serves both
// import and export.
bool DefaultCsvDialog(QWidget *owner, bool save, QString &path, int &encoding)
{
    Dialogs::TEncodingFileDialog setup;
    setup.Save = save;
    setup.DefaultSuffix = QStringLiteral("CSV");
    setup.NameFilters = {QStringLiteral("CSVファイル(*.CSV *.csv)"), QStringLiteral("すべてのファイル(*.*)")};
    setup.EncodingLabel = QStringLiteral("文字コード");
    setup.Encodings = {QStringLiteral("ANSI(Shift_JIS)"), QStringLiteral("UTF-8")};
    return Dialogs::ExecEncodingFileDialog(owner, setup, path, encoding);
}

} // namespace

// Rows of a product list drawn on demand: the name, then the URL, the match type's name and the
// image (product master) or the match type's name only (exclusion list).
class TProductListModel final : public TReportListModel
{
public:
    // Holds the list by reference, so the list must outlive the model, and rows always reflect its
    // current contents. A valid parent gets no rows or columns, which keeps the model a flat
    // table.
    TProductListModel(const TProductList &list, bool exclusion) : FList(list), FExclusion(exclusion) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(FList.size()); }
    // Two columns (name, match type) for the exclusion list, four for the product master.
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : FExclusion ? 2 : 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only display text is supplied; every other role gets an empty QVariant.
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // A row past the list's end yields an empty text instead of indexing out of range. This
        // can happen if the list shrank before the view was refreshed.
        if (index.row() < 0 || index.row() >= int(FList.size()))
            return QString();
        const TProduct &p = FList[std::size_t(index.row())];
        const QString matchType = TProduct::GetMatchTypeName(p.MatchType);
        if (FExclusion)
            return index.column() == 0 ? p.Name : matchType;
        // Column 3, or any higher column, falls to the default case and shows the image.
        switch (index.column()) {
        case 0: return p.Name;
        case 1: return p.Url;
        case 2: return matchType;
        default: return p.Image;
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const QStringList products = {QStringLiteral("商品名"), QStringLiteral("URL"),
                                             QStringLiteral("一致条件"), QStringLiteral("画像ファイル")};
        static const QStringList exclusions = {QStringLiteral("商品名"), QStringLiteral("一致条件")};
        // QStringList::value gives an empty string for a section outside the list, so an
        // unexpected section shows no header text.
        return (FExclusion ? exclusions : products).value(section);
    }

private:
    // A reference, not a copy: edits to the window's working list are seen without rebuilding the
    // model.
    const TProductList &FList;
    bool FExclusion;
};

// ---- entry dialogs ----

TFormMasterProductEdit::TFormMasterProductEdit(QWidget *owner, bool exclusion) : QDialog(owner), FExclusion(exclusion)
{
    setObjectName(exclusion ? QStringLiteral("FormMasterExcludeProductEdit") : QStringLiteral("FormMasterProductEdit"));
    setWindowTitle(exclusion ? QStringLiteral("除外商品編集") : QStringLiteral("商品編集"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    form->addRow(QStringLiteral("商品名(&N)"), EditName);
    layout->addLayout(form);
    auto *group = new QGroupBox(QStringLiteral("一致条件(&M)"), this);
    group->setObjectName(QStringLiteral("RadioGroupMatchType"));
    auto *groupLayout = new QHBoxLayout(group);
    RadioGroupMatchType = new QButtonGroup(this);
    int id = 0;
    // Button ids are 0 to 3 in this order. These ids are the values stored in TProduct::MatchType,
    // so SetProduct and GetProduct depend on the order.
    for (const char *text : {"完全一致", "前方一致", "部分一致", "後方一致"}) {
        auto *radio = new QRadioButton(QString::fromUtf8(text), group);
        RadioGroupMatchType->addButton(radio, id++);
        groupLayout->addWidget(radio);
    }
    // A new entry starts with id 0 checked, so checkedId is normally never -1.
    RadioGroupMatchType->button(0)->setChecked(true);
    layout->addWidget(group);
    // The URL and image fields exist only for the product master. For an exclusion entry EditUrl
    // and EditImage stay nullptr, which SetProduct checks before using them.
    if (!exclusion) {
        auto *more = new QFormLayout;
        EditUrl = new QLineEdit(this);
        EditUrl->setObjectName(QStringLiteral("EditUrl"));
        // Input method is turned off for both address fields, which take plain addresses.
        EditUrl->setAttribute(Qt::WA_InputMethodEnabled, false);
        EditImage = new QLineEdit(this);
        EditImage->setObjectName(QStringLiteral("EditImage"));
        EditImage->setAttribute(Qt::WA_InputMethodEnabled, false);
        more->addRow(QStringLiteral("URL(&U)"), EditUrl);
        more->addRow(QStringLiteral("画像ファイルのURL(&I)"), EditImage);
        layout->addLayout(more);
    }
    const Dialogs::TOkCancelRow buttons =
        Dialogs::OkCancelRow(this, ConfigDialogs::AddHelpButton(this, exclusion ? 25 : 21));
    layout->addLayout(buttons.Row);
    // OK runs BtnOkClick rather than accept, so an empty name keeps the dialog open.
    connect(buttons.Ok, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    // Room for a product name, a page address and an image address.
    WindowSize::OpenWide(*this, 100);
}

void TFormMasterProductEdit::SetProduct(const TProduct &product)
{
    EditName->setText(product.Name);
    if (EditUrl) {
        EditUrl->setText(product.Url);
        EditImage->setText(product.Image);
    }
    // button returns null for an id with no button, such as -1 or 7. In that case the current
    // choice stays, which is id 0 on a fresh dialog.
    if (QAbstractButton *b = RadioGroupMatchType->button(product.MatchType))
        b->setChecked(true);
}

TProduct TFormMasterProductEdit::GetProduct() const
{
    // checkedId is -1 when no button is checked; that case is stored as 0.
    const int match = RadioGroupMatchType->checkedId() < 0 ? 0 : RadioGroupMatchType->checkedId();
    if (FExclusion)
        return TProduct(EditName->text(), QStringLiteral("DUMMY"), match, QString());
    return TProduct(EditName->text(), EditUrl->text(), match, EditImage->text());
}

void TFormMasterProductEdit::BtnOkClick()
{
    // Only an empty name is refused; a name of spaces passes.
    if (EditName->text().isEmpty()) {
        Ports::Messages().Warning(this, QStringLiteral("商品名が入力されていません。"));
        EditName->setFocus();
        return;
    }
    accept();
}

// ---- window ----

void TFormlMasterProduct::SetEditRunner(TEditRunner runner)
{
    // Static: the runner applies to every window and entry dialog until it is replaced again.
    Dialogs::TDialogRunner<TFormMasterProductEdit>::Set(std::move(runner));
}
void TFormlMasterProduct::SetCsvDialog(TCsvDialog dialog)
{
    CsvDialog() = std::move(dialog);
}

// FProductList, FExcludeProductList and FRakutenItemCsvLoadConfig are value members, so they start
// as copies of the project's data. project must be non-null because it is dereferenced here.
TFormlMasterProduct::TFormlMasterProduct(QWidget *owner, TProject *project)
    : QDialog(owner), FProject(project), FProductList(project->ProductList),
      FExcludeProductList(project->ExcludeProductList), FRakutenItemCsvLoadConfig(project->RakutenItemCsvLoadConfig)
{
    setObjectName(QStringLiteral("FormlMasterProduct"));
    setWindowTitle(QStringLiteral("商品マスタ"));
    resize(860, 400);
    auto *layout = new QVBoxLayout(this);

    // The CSV actions are made first because CreateListPages also puts them in the lists' context
    // menus.
    const TCsvActions csv = CreateCsvActions();
    layout->addLayout(CreateCsvTools(csv));

    PageControlMain = new QTabWidget(this);
    PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    // PageControlMain must exist before CreateListPages adds its tabs to it.
    CreateListPages(csv);
    PageControlMain->setCurrentIndex(0);
    layout->addWidget(PageControlMain, 1);

    QPushButton *help = ConfigDialogs::AddHelpButton(this, 20);
    help->setToolTip(QStringLiteral("商品マスタのヘルプを表示します。"));
    const Dialogs::TOkCancelRow buttons = Dialogs::OkCancelRow(this, help);
    buttons.Ok->setToolTip(QStringLiteral("設定されたデータを登録します。"));
    buttons.Cancel->setToolTip(QStringLiteral("変更を破棄し、元の画面に戻ります。"));
    layout->addLayout(buttons.Row);
    connect(buttons.Ok, &QPushButton::clicked, this, Ports::GuardedSlot(this, [this] { BtnOkClick(); }));
    // Fills both views from the copies taken above.
    Refresh(ListViewProducts);
    Refresh(ListViewExcludeProducts);
}

// Each action is owned by the window and triggers the member function h through
// Ports::GuardedSlot. The caption and hint are read as UTF-8; the object name is read as Latin-1.
QAction *TFormlMasterProduct::NewAction(const char *name, const char *caption, const char *hint,
                                        void (TFormlMasterProduct::*h)())
{
    auto *a = new QAction(QString::fromUtf8(caption), this);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(QString::fromUtf8(hint));
    connect(a, &QAction::triggered, this, Ports::GuardedSlot(this, [this, h] { (this->*h)(); }));
    return a;
}

TFormlMasterProduct::TCsvActions TFormlMasterProduct::CreateCsvActions()
{
    using F = TFormlMasterProduct;
    TCsvActions csv;
    csv.ImportProducts =
        NewAction("ActionImportCsvToProducts", "CSVファイルから登録商品一覧を読み込む",
                  "既定のCSVファイルから登録商品一覧を読み込みます", &F::ActionImportCsvToProductsExecute);
    csv.ImportExcludes =
        NewAction("ActionImportCsvToExcludeProducts", "CSVファイルから除外商品一覧を読み込む",
                  "既定のCSVファイルから除外商品一覧を読み込みます", &F::ActionImportCsvToExcludeProductsExecute);
    csv.ImportRakuten =
        NewAction("ActionImportCsvRakuten", "楽天商品一括登録CSVファイルから商品一覧を読み込む",
                  "楽天商品一括登録CSVファイルから商品情報を読み込みます", &F::ActionImportCsvRakutenExecute);
    csv.ExportProducts = NewAction("ActionExportCsvToProducts", "登録商品一覧をCSVファイルに出力する",
                                   "登録商品一覧をCSVファイルに出力します。", &F::ActionExportCsvToProductsExecute);
    csv.ExportExcludes =
        NewAction("ActionExportCsvToExcludeProducts", "除外商品一覧をCSVファイルに出力する",
                  "除外商品一覧をCSVファイルに出力します", &F::ActionExportCsvToExcludeProductsExecute);
    return csv;
}

QHBoxLayout *TFormlMasterProduct::CreateCsvTools(const TCsvActions &csv)
{
    auto *tools = new QHBoxLayout;
    auto *loadMenu = new QMenu(this);
    loadMenu->setObjectName(QStringLiteral("PopupMenuLoadFromCsv"));
    loadMenu->addAction(csv.ImportProducts);
    loadMenu->addAction(csv.ImportExcludes);
    loadMenu->addSeparator();
    loadMenu->addAction(csv.ImportRakuten);
    auto *saveMenu = new QMenu(this);
    saveMenu->setObjectName(QStringLiteral("PopupMenuSaveToCsv"));
    saveMenu->addAction(csv.ExportProducts);
    saveMenu->addAction(csv.ExportExcludes);
    auto toolButton = [&](const char *name, const char *caption, const char *hint, QMenu *menu) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(caption));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        b->setFixedWidth(220);
        // The point (0, height) in button coordinates is the button's bottom-left corner, so the
        // menu opens just below the button.
        connect(b, &QToolButton::clicked, this, [b, menu] { menu->popup(b->mapToGlobal(QPoint(0, b->height()))); });
        tools->addWidget(b);
    };
    toolButton("ButtonLoadFromCsv", "CSVファイルから読み込む(&C)",
               "商品マスタのデータをCSVファイルから読み込みます。CSVファイルの形式はヘルプをご覧ください。", loadMenu);
    toolButton("ButtonSaveToCsv", "CSVファイルに出力する", "商品マスタのデータをCSVファイルに出力します。", saveMenu);
    tools->addStretch();
    return tools;
}

void TFormlMasterProduct::AddListPage(const char *title, QTableView *&view, const char *viewName,
                                      const TProductList &list, const std::vector<int> &widths,
                                      const std::vector<QAction *> &actions)
{
    auto *w = new QWidget(PageControlMain);
    auto *l = new QHBoxLayout(w);
    // The list kind is chosen by address: only FExcludeProductList itself gets the two-column
    // exclusion model.
    view = NewReportView(w, QLatin1String(viewName), new TProductListModel(list, &list == &FExcludeProductList));
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The name takes the room left; addresses get a set width, short columns their texts' width.
    ViewSizing::FitColumns(view->horizontalHeader(), 0);
    // Index 0 is skipped, so widths[0] is ignored. An entry of 0 or less leaves its column as
    // FitColumns set it. For example, {0, 200, 0, 200} makes the URL and image columns 200 px wide
    // and user-resizable.
    for (std::size_t i = 1; i < widths.size(); ++i) {
        if (widths[i] > 0) {
            view->horizontalHeader()->setSectionResizeMode(int(i), QHeaderView::Interactive);
            view->setColumnWidth(int(i), widths[i]);
        }
    }
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    l->addWidget(view, 1);
    auto *buttons = new QVBoxLayout;
    for (QAction *a : actions) {
        auto *b = new QPushButton(a->text(), w);
        // mid(6) drops the first six characters, "Action", so ActionItemInsert gets the button
        // name ButtonItemInsert.
        b->setObjectName(QStringLiteral("Button") + a->objectName().mid(6));
        b->setToolTip(a->toolTip());
        // Not auto-default, so pressing Enter after clicking one of these buttons does not trigger
        // it again.
        b->setAutoDefault(false);
        // The button triggers the action, so it runs the same guarded handler as the menu entries.
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    l->addLayout(buttons);
    PageControlMain->addTab(w, QString::fromUtf8(title));
}

void TFormlMasterProduct::CreateListPages(const TCsvActions &csv)
{
    using F = TFormlMasterProduct;
    QAction *ins = NewAction("ActionItemInsert", "追加(&I)", "商品を追加します。", &F::ActionItemInsertExecute);
    QAction *upd =
        NewAction("ActionItemUpdate", "修正(&U)", "選択されている商品を修正します。", &F::ActionItemUpdateExecute);
    QAction *del =
        NewAction("ActionItemDelete", "削除(&D)", "選択されている商品を削除します。", &F::ActionItemDeleteExecute);
    QAction *up =
        NewAction("ActionItemMoveUp", "上へ", "選択されている商品を上に移動します。", &F::ActionItemMoveUpExecute);
    QAction *down =
        NewAction("ActionItemMoveDown", "下へ", "選択されている商品を下に移動します。", &F::ActionItemMoveDownExecute);
    QAction *all =
        NewAction("ActionItemDeleteAll", "すべて削除", "すべての商品を削除します。", &F::ActionItemDeleteAllExecute);
    QAction *xins = NewAction("ActionItemInsertExcludeProduct", "追加(&I)", "除外商品を追加します。",
                              &F::ActionItemInsertExcludeProductExecute);
    QAction *xupd = NewAction("ActionItemUpdateExcludeProduct", "修正(&U)", "選択されている商品を修正します。",
                              &F::ActionItemUpdateExcludeProductExecute);
    QAction *xdel = NewAction("ActionItemDeleteExcludeProduct", "削除(&D)", "選択されている商品を削除します。",
                              &F::ActionItemDeleteExcludeProductExecute);
    QAction *xall = NewAction("ActionItemDeleteAllExcludeProduct", "すべて削除", "すべての商品を削除します。",
                              &F::ActionItemDeleteAllExcludeProductExecute);
    // Products become tab 0 and exclusions tab 1. Move up and down are offered only for products,
    // because MoveProduct works on FProductList alone.
    AddListPage("(&1)登録商品一覧", ListViewProducts, "ListViewProducts", FProductList, {0, 200, 0, 200},
                {ins, upd, del, all, up, down});
    AddListPage("(&2)除外商品一覧", ListViewExcludeProducts, "ListViewExcludeProducts", FExcludeProductList, {0, 0},
                {xins, xupd, xdel, xall});
    // Each call makes a new separator action owned by the window.
    auto separator = [this] {
        auto *s = new QAction(this);
        s->setSeparator(true);
        return s;
    };
    ListViewProducts->addActions(
        {ins, upd, del, separator(), up, down, separator(), all, separator(), csv.ImportProducts, csv.ExportProducts});
    ListViewExcludeProducts->addActions(
        {xins, xupd, xdel, separator(), xall, separator(), csv.ImportExcludes, csv.ExportExcludes});
    // A double-click triggers the update action, which edits the selected row.
    connect(ListViewProducts, &QAbstractItemView::doubleClicked, upd, &QAction::trigger);
    connect(ListViewExcludeProducts, &QAbstractItemView::doubleClicked, xupd, &QAction::trigger);
}

void TFormlMasterProduct::Refresh(QTableView *view)
{
    RefreshReportView(view);
    view->viewport()->update();
}

// Returns the first row in the selection model's list, or -1 when nothing is selected.
int TFormlMasterProduct::Selected(QTableView *view) const
{
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Selects the whole row and makes it current. An index outside the model's rows, such as -1 after
// the last entry is deleted, leaves nothing selected.
void TFormlMasterProduct::Select(QTableView *view, int index)
{
    view->clearSelection();
    if (index >= 0 && index < view->model()->rowCount())
        view->selectionModel()->setCurrentIndex(view->model()->index(index, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The new entry is appended at the end and then selected. The hourglass cursor lasts until the
// method returns.
void TFormlMasterProduct::ActionItemInsertExecute()
{
    TFormMasterProductEdit dialog(this);
    if (!RunEdit(dialog))
        return;
    auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
    FProductList.push_back(dialog.GetProduct());
    Refresh(ListViewProducts);
    Select(ListViewProducts, int(FProductList.size()) - 1);
}

void TFormlMasterProduct::ActionItemUpdateExecute()
{
    const int index = Selected(ListViewProducts);
    // The stored index is checked against the list too, not only for -1, before FProductList is
    // indexed.
    if (index < 0 || index >= int(FProductList.size()))
        return;
    TFormMasterProductEdit dialog(this);
    dialog.SetProduct(FProductList[index]);
    if (!RunEdit(dialog))
        return;
    auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
    FProductList[index] = dialog.GetProduct();
    Refresh(ListViewProducts);
    Select(ListViewProducts, index);
}

void TFormlMasterProduct::ActionItemInsertExcludeProductExecute()
{
    // A new exclusion entry starts from a default TProduct.
    TFormMasterExcludeProductEdit dialog(this, TProduct());
    if (!RunEdit(dialog))
        return;
    auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
    FExcludeProductList.push_back(dialog.GetProduct());
    Refresh(ListViewExcludeProducts);
    Select(ListViewExcludeProducts, int(FExcludeProductList.size()) - 1);
}

void TFormlMasterProduct::ActionItemUpdateExcludeProductExecute()
{
    const int index = Selected(ListViewExcludeProducts);
    if (index < 0 || index >= int(FExcludeProductList.size()))
        return;
    TFormMasterExcludeProductEdit dialog(this, FExcludeProductList[index]);
    if (!RunEdit(dialog))
        return;
    auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
    FExcludeProductList[index] = dialog.GetProduct();
    Refresh(ListViewExcludeProducts);
    Select(ListViewExcludeProducts, index);
}

// After the erase, the same index is selected, which is now the next entry, or the last entry if
// none follows. With 3 entries, deleting index 2 selects 1; deleting the only entry selects -1,
// which selects nothing.
void TFormlMasterProduct::Delete(TProductList &list, QTableView *view)
{
    const int index = Selected(view);
    if (index < 0 || index >= int(list.size()))
        return;
    if (Ports::Messages().Confirm(this, QStringLiteral("選択されている項目を削除します。\nよろしいですか？"), true) !=
        Ports::TMsgResult::Yes)
        return;
    auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
    list.erase(list.begin() + index);
    Refresh(view);
    Select(view, index < int(list.size()) ? index : int(list.size()) - 1);
}

// Asks for confirmation even when the list is already empty.
void TFormlMasterProduct::DeleteAll(TProductList &list, QTableView *view)
{
    if (Ports::Messages().Confirm(this, QStringLiteral("すべての項目を削除します。\nよろしいですか？"), true) !=
        Ports::TMsgResult::Yes)
        return;
    auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
    list.clear();
    Refresh(view);
}

void TFormlMasterProduct::ActionItemDeleteExecute()
{
    Delete(FProductList, ListViewProducts);
}
void TFormlMasterProduct::ActionItemDeleteAllExecute()
{
    DeleteAll(FProductList, ListViewProducts);
}
void TFormlMasterProduct::ActionItemDeleteExcludeProductExecute()
{
    Delete(FExcludeProductList, ListViewExcludeProducts);
}
void TFormlMasterProduct::ActionItemDeleteAllExcludeProductExecute()
{
    DeleteAll(FExcludeProductList, ListViewExcludeProducts);
}

// Swaps entries index - 1 and index, which moves index up one place. It returns false and changes
// nothing for index 0 or below, or for an index at or past the end.
bool TFormlMasterProduct::MoveProduct(int index)
{
    if (index <= 0 || index >= int(FProductList.size()))
        return false;
    std::swap(FProductList[index - 1], FProductList[index]);
    Refresh(ListViewProducts);
    return true;
}

void TFormlMasterProduct::ActionItemMoveUpExecute()
{
    const int i = Selected(ListViewProducts);
    if (i < 0)
        return;
    auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
    // Move up on entry i swaps it with i - 1. On the first entry MoveProduct returns false, so the
    // selection stays.
    if (MoveProduct(i))
        Select(ListViewProducts, i - 1);
}

void TFormlMasterProduct::ActionItemMoveDownExecute()
{
    const int i = Selected(ListViewProducts);
    if (i < 0)
        return;
    auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
    // Move down on entry i calls MoveProduct(i + 1), swapping i and i + 1. On the last entry i + 1
    // equals the size, so nothing moves.
    if (MoveProduct(i + 1))
        Select(ListViewProducts, i + 1);
}

// Loaded entries are appended after the existing ones, duplicates included. They load into a
// separate list first, so a failed open leaves the working list unchanged. Only EFOpenError is
// caught here.
void TFormlMasterProduct::ImportCsv(TProductList &list, QTableView *view)
{
    QString path;
    int encoding = 0;
    if (!(CsvDialog() ? CsvDialog()(this, false, path, encoding) : DefaultCsvDialog(this, false, path, encoding)))
        return;
    auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
    TProductList loaded;
    try {
        loaded = TProductList::LoadFromCsvFile(path, encoding);
    } catch (const EFOpenError &e) {
        // reset ends the hourglass before the warning opens.
        cursor.reset();
        Ports::Messages().Warning(this, Ports::ExceptionText(e));
        return;
    }
    list.insert(list.end(), loaded.begin(), loaded.end());
    Refresh(view);
}

// Any std::exception from saving is shown as a warning. The success notice appears only when no
// exception was thrown.
void TFormlMasterProduct::ExportCsv(const TProductList &list)
{
    QString path;
    int encoding = 0;
    if (!(CsvDialog() ? CsvDialog()(this, true, path, encoding) : DefaultCsvDialog(this, true, path, encoding)))
        return;
    auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
    try {
        list.SaveToCsvFile(path, encoding);
    } catch (const std::exception &e) {
        cursor.reset();
        Ports::Messages().Warning(this, Ports::ExceptionText(e));
        return;
    }
    cursor.reset();
    Ports::Messages().Notice(this, QStringLiteral("ファイルに保存しました。"));
}

void TFormlMasterProduct::ActionImportCsvRakutenExecute()
{
    // The loader gets the window's working Rakuten settings, not the project's.
    TFormRakutenItemCsvLoader loader(this, FRakutenItemCsvLoadConfig);
    if (loader.exec() != QDialog::Accepted)
        return;
    // Only after OK, the loaded products and exclusions are merged into the working lists, and the
    // loader's settings replace the working settings. All of them reach the project only through
    // BtnOkClick.
    FProductList.Merge(loader.ProductList());
    FExcludeProductList.Merge(loader.ExcludeProductList());
    FRakutenItemCsvLoadConfig = loader.GetRakutenItemCsvLoadConfig();
    Refresh(ListViewProducts);
    Refresh(ListViewExcludeProducts);
}

void TFormlMasterProduct::BtnOkClick()
{
    // The only place in the window that writes to the project; closing by any other path leaves
    // the project unchanged.
    FProject->ProductList = FProductList;
    FProject->ExcludeProductList = FExcludeProductList;
    FProject->RakutenItemCsvLoadConfig = FRakutenItemCsvLoadConfig;
    accept();
}
