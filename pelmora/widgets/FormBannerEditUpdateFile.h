#pragma once
// The image upload of the banner editor: sends a local image to the image folder of a shop page
// and gives the image's address.

#include "pelmora/ModelShop.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace PelmoraUi {

class TFormBannerEditUpdateFile : public QDialog
{
    Q_OBJECT
public:
    TFormBannerEditUpdateFile(Db::TQuery &Query, QWidget *Parent = nullptr);
    // The uploaded image's address; empty until an upload succeeded.
    QString Value() const;

public slots:
    void EditLocalFileRightButtonClick();
    void JvFooterBtn1Click();

private:
    Db::TQuery &FQuery;
    Model::TShopPageDynArray FShopPages;
    QLineEdit *EditLocalFile;
    QComboBox *ComboBoxShopPage;
    QLineEdit *EditRemoteFileName;
    QLineEdit *EditUrl;
    QPushButton *BtnOk;
};

} // namespace PelmoraUi
