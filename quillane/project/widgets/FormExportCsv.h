#pragma once
// Editors of the order-CSV export definitions: the list window, the definition dialog and the
// frame with the row layout, counts and columns.

#include "quillane/orders/MallTypes.h"
#include "quillane/orders/RakutenExportCsvList.h"

#include <QDialog>

class QKeyEvent;
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QRadioButton;
class QTreeWidget;

class TFrameConfigCsvOrderEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameConfigCsvOrderEdit(QWidget *parent = nullptr);
    void Init();
    void InitExportField();
    void SetRakutenExportCsv(const Mall::Rakuten::TRakutenExportCsv &Item);
    void UpdateRakutenExportCsv(QString &ExportFieldSaveString) const;
    bool Validate(QString &ErrorMsg) const;

    QRadioButton *RadioButtonMailTypeOrder;
    QRadioButton *RadioButtonMailTypeCustomer;
    QRadioButton *RadioButtonMailTypeItem;
    QLineEdit *EditCountOrderCustomer;
    QLineEdit *EditCountOrderItem;
    QLineEdit *EditCountOrderItemWrapping;
    QTreeWidget *ListViewExportFieldOrder;
    QTreeWidget *ListViewExportFieldCustomer;
    QTreeWidget *ListViewExportFieldItem;
    QTreeWidget *ListViewExportFieldItemWrapping;
};

class TFormConfigCsvOrderEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TFormConfigCsvOrderEdit(QWidget *owner = nullptr);
    void SetRakutenExportCsv(const Mall::Rakuten::TRakutenExportCsv &Item, Mall::Types::TOrderType OrderType);
    void SetOrderType(Mall::Types::TOrderType OrderType);
    std::unique_ptr<Mall::Rakuten::TRakutenExportCsv> GetetRakutenExportCsv() const;
    void BtnOkClick();
    void EditCsvFileNameButtonClick();
    int HelpContext() const { return FHelpContext; }

    QLineEdit *EditCsvFileName;
    TFrameConfigCsvOrderEdit *FrameConfigCsvOrderEdit1;

private:
    int FHelpContext = 0;
};

class TFormConfigCsvOrderList : public QDialog
{
    Q_OBJECT
public:
    explicit TFormConfigCsvOrderList(QWidget *owner = nullptr);
    void SetList(Project::TRakutenExportCsvList *List, Mall::Types::TOrderType OrderType);
    void SetOrderType(Mall::Types::TOrderType OrderType);
    void UpdateListView();
    void ActionInsertExecute();
    void ActionUpdateExecute();
    void ActionDeleteExecute();
    int HelpContext() const { return FHelpContext; }

    // Runs the definition dialog modally: true on OK. Replaceable in tests.
    using TEditRunner = std::function<bool(TFormConfigCsvOrderEdit &dialog)>;
    static void SetEditRunner(TEditRunner runner);

    QTreeWidget *ListView1;

protected:
    // F1 opens the list's help page.
    void keyPressEvent(QKeyEvent *Event) override;

private:
    int SelectedIndex() const;
    // Makes the row current and selected (no row for an index out of range).
    void SelectRow(int Row);
    void UpdateActions();

    Project::TRakutenExportCsvList *FList = nullptr;
    Mall::Types::TOrderType FOrderType = Mall::Types::TOrderType::mtRakuten;
    int FHelpContext = 0;
};
