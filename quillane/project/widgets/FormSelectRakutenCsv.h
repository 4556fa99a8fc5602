#pragma once
// The choice of the marketplace's item file and item-option file for the demonstration orders,
// and the file boxes with their browse buttons that the item-CSV import dialog shares.

#include <QDialog>

class QAction;
class QGridLayout;
class QLineEdit;

namespace RakutenCsvDialogs {
// The item-file and option-file boxes with labels and browse buttons (actions
// ActionRefferItemCsv, ActionRefferSelectItemCsv), added to grid from row on (four rows).
void AddFileRows(QDialog *dialog, QGridLayout *grid, int row, QLineEdit *&itemCsv, QLineEdit *&selectCsv,
                 QAction *&refferItemCsv, QAction *&refferSelectCsv);
} // namespace RakutenCsvDialogs

class TFormSelectRakutenCsv : public QDialog
{
    Q_OBJECT
public:
    explicit TFormSelectRakutenCsv(QWidget *owner = nullptr);

    // The two boxes as typed.
    QString GetItemCsvFileName() const;
    QString GetSelectCsvFileName() const;
    QString ItemCsvFileName() const { return GetItemCsvFileName(); }
    QString SelectCsvFileName() const { return GetSelectCsvFileName(); }

    // Closes with OK only when both files exist.
    void BtnOkClick();

    QLineEdit *EditItemCsv;
    QLineEdit *EditSelectCsv;
    QAction *ActionRefferItemCsv;
    QAction *ActionRefferSelectItemCsv;
};
