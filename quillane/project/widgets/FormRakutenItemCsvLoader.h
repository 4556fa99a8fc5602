#pragma once
// The import of the marketplace's item CSV files into product master and exclusion entries.

#include "quillane/orders/Product.h"
#include "quillane/project/Project.h"

#include <QDialog>

#include <utility>

class QAction;
class QLineEdit;

class TFormRakutenItemCsvLoader : public QDialog
{
    Q_OBJECT
public:
    TFormRakutenItemCsvLoader(QWidget *owner, const TProject::TRakutenItemCsvLoadConfig &config);

    // The shop box as typed; a size box that holds no integer gives 64.
    TProject::TRakutenItemCsvLoadConfig GetRakutenItemCsvLoadConfig() const;
    // Raises EArgumentException with the first failing rule's message.
    static void Validate(const QString &shopUrl, const QString &itemCsvFileName, const QString &selectCsvFileName,
                         int width, int height);
    // (product master entries, exclusion entries), in file order. The option file is read only when
    // it exists.
    static std::pair<TProductList, TProductList> LoadProducts(const QString &shopUrl, const QString &itemCsvFileName,
                                                              const QString &selectCsvFileName, int width, int height);
    // Validates, reads and closes with OK; raises the error of a failed step and stays open.
    void BtnOkClick();

    // Valid after OK.
    const TProductList &ProductList() const { return FProductList; }
    const TProductList &ExcludeProductList() const { return FExcludeProductList; }

    QLineEdit *EditShopUrl;
    QLineEdit *EditItemCsv;
    QLineEdit *EditSelectCsv;
    QLineEdit *EditImageWidth;
    QLineEdit *EditImageHeight;
    QAction *ActionRefferItemCsv;
    QAction *ActionRefferSelectItemCsv;

private:
    TProductList FProductList;
    TProductList FExcludeProductList;
};
