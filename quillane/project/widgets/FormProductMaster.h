#pragma once
// The product master window (product list and exclusion list, on copies) and its entry dialogs.

#include "quillane/orders/Product.h"
#include "quillane/project/Project.h"

#include <QDialog>

#include <functional>

class QAction;
class QButtonGroup;
class QHBoxLayout;
class QLineEdit;
class QTabWidget;
class QTableView;

class TFormMasterProductEdit : public QDialog
{
    Q_OBJECT
public:
    // Exclusion: the name and match type only; the entry gets Url "DUMMY" and no image.
    explicit TFormMasterProductEdit(QWidget *owner = nullptr, bool exclusion = false);
    void SetProduct(const TProduct &product);
    TProduct GetProduct() const;
    void BtnOkClick();

    QLineEdit *EditName;
    QLineEdit *EditUrl = nullptr;
    QLineEdit *EditImage = nullptr;
    QButtonGroup *RadioGroupMatchType;

private:
    bool FExclusion;
};

class TFormMasterExcludeProductEdit : public TFormMasterProductEdit
{
    Q_OBJECT
public:
    TFormMasterExcludeProductEdit(QWidget *owner, const TProduct &product) : TFormMasterProductEdit(owner, true)
    {
        SetProduct(product);
    }
};

class TFormlMasterProduct : public QDialog
{
    Q_OBJECT
public:
    TFormlMasterProduct(QWidget *owner, TProject *project);

    void ActionItemInsertExecute();
    void ActionItemUpdateExecute();
    void ActionItemDeleteExecute();
    void ActionItemDeleteAllExecute();
    void ActionItemMoveUpExecute();
    void ActionItemMoveDownExecute();
    void ActionItemInsertExcludeProductExecute();
    void ActionItemUpdateExcludeProductExecute();
    void ActionItemDeleteExcludeProductExecute();
    void ActionItemDeleteAllExcludeProductExecute();
    void ActionImportCsvToProductsExecute() { ImportCsv(FProductList, ListViewProducts); }
    void ActionImportCsvToExcludeProductsExecute() { ImportCsv(FExcludeProductList, ListViewExcludeProducts); }
    void ActionExportCsvToProductsExecute() { ExportCsv(FProductList); }
    void ActionExportCsvToExcludeProductsExecute() { ExportCsv(FExcludeProductList); }
    void ActionImportCsvRakutenExecute();
    bool MoveProduct(int index);
    void BtnOkClick();

    const TProductList &ProductList() const { return FProductList; }
    const TProductList &ExcludeProductList() const { return FExcludeProductList; }

    // Runs an entry dialog modally: true on OK. Replaceable in tests.
    using TEditRunner = std::function<bool(TFormMasterProductEdit &dialog)>;
    static void SetEditRunner(TEditRunner runner);
    // CSV file choice with its encoding (0 Shift_JIS, 1 UTF-8): false when cancelled.
    using TCsvDialog = std::function<bool(QWidget *owner, bool save, QString &path, int &encoding)>;
    static void SetCsvDialog(TCsvDialog dialog);

    const TProject::TRakutenItemCsvLoadConfig &RakutenItemCsvLoadConfig() const { return FRakutenItemCsvLoadConfig; }

    QTabWidget *PageControlMain;
    // Virtual lists: rows are read from the working lists by index.
    QTableView *ListViewProducts;
    QTableView *ListViewExcludeProducts;

private:
    // The actions of the CSV menus, also shown in the lists' context menus.
    struct TCsvActions
    {
        QAction *ImportProducts;
        QAction *ImportExcludes;
        QAction *ImportRakuten;
        QAction *ExportProducts;
        QAction *ExportExcludes;
    };
    QAction *NewAction(const char *name, const char *caption, const char *hint, void (TFormlMasterProduct::*h)());
    TCsvActions CreateCsvActions();
    QHBoxLayout *CreateCsvTools(const TCsvActions &csv);
    void AddListPage(const char *title, QTableView *&view, const char *viewName, const TProductList &list,
                     const std::vector<int> &widths, const std::vector<QAction *> &actions);
    void CreateListPages(const TCsvActions &csv);
    void Refresh(QTableView *view);
    int Selected(QTableView *view) const;
    void Select(QTableView *view, int index);
    void Delete(TProductList &list, QTableView *view);
    void DeleteAll(TProductList &list, QTableView *view);
    void ImportCsv(TProductList &list, QTableView *view);
    void ExportCsv(const TProductList &list);

    TProject *FProject;
    TProductList FProductList;
    TProductList FExcludeProductList;
    TProject::TRakutenItemCsvLoadConfig FRakutenItemCsvLoadConfig;
};
