/*
 * Declares the test-data settings dialog and the product editor it opens. TFormConfigTestData
 * keeps a working copy of the products in FProducts, which its list view reads and which reaches
 * the project only when OK passes validation; TFormConfigTestDataProduct edits one name and price.
 */
#pragma once
// The demonstration-order settings dialog and its product editor.

#include "quillane/project/Project.h"
#include "quillane/project/TestDataConfig.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTableView;
class QLabel;
class QMenu;
class QPushButton;

class TFormConfigTestDataProduct : public QDialog
{
    Q_OBJECT
public:
    explicit TFormConfigTestDataProduct(QWidget *owner = nullptr);
    void SetProduct(const TTestDataProduct &product);
    TTestDataProduct GetProduct() const;
    void BtnOkClick();

    QLineEdit *EditName;
    QLineEdit *EditPrice;
};

class TFormConfigTestData : public QDialog
{
    Q_OBJECT
public:
    explicit TFormConfigTestData(QWidget *owner = nullptr);
    void SetProject(TProject *project);
    void UpdateListView();
    bool Validate();
    // The text of an hour's row label, also used as the key to find that row.
    static QString GetIntervalName(int hour);
    void RadioButtonReceiveTimeIntervalType0Click();
    void BtnOkClick();

    void ActionDataInsertExecute();
    void ActionDataUpdateExecute();
    void ActionDataDeleteExecute();
    void ActionDataDeleteAllExecute();
    void ActionDataImportCsvExecute();
    void ActionDataImportRakutenCsvExecute();

    // Runs the product dialog modally (replaceable in tests): true on OK.
    using TProductDialogRunner = std::function<bool(TFormConfigTestDataProduct &dialog)>;
    static void SetProductDialogRunner(TProductDialogRunner runner);

    // Read-only access to the working copy, not the project's list.
    const TTestDataProducts &Products() const { return FProducts; }

    QCheckBox *CheckBoxIsUsed;
    QTabWidget *PageControl1;
    QLineEdit *EditNumber;
    QRadioButton *RadioButtonReceiveTimeIntervalType0;
    QRadioButton *RadioButtonReceiveTimeIntervalType1;
    QLineEdit *EditMinute;
    QLabel *LabelMinute;
    QTableWidget *ValueListEditorReceiveTimeInterval;
    // Virtual list: rows are read from the working products by index.
    QTableView *ListViewProducts;
    QMenu *PopupMenuButtonDataImport;

private:
    QWidget *CreateReceivePage();
    QWidget *CreateProductsPage();
    // Index of the first selected product row, or -1.
    int SelectedIndex() const;

    // Set by SetProject; when null, OK still validates and closes but saves nothing.
    TProject *FProject = nullptr;
    // Working copy of the products, edited by the actions and read by the list model.
    TTestDataProducts FProducts;
};
