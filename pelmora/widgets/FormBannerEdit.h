#pragma once
// The banner editor: name, display period, priority, HTML made from an item template, and the
// pages that show the banner; banner and links are stored in one transaction.

#include "pelmora/ModelBanner.h"
#include "pelmora/ModelItemTemplate.h"
#include "pelmora/ModelShop.h"
#include "pelmora/UnitDM.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimeEdit;
class QVBoxLayout;

namespace PelmoraUi {

class TFormBannerEdit : public QDialog
{
    Q_OBJECT
public:
    TFormBannerEdit(UnitDM::TDataModule1 &DM, const QList<Model::TShopName_ShopPageId_ShopPageName> &ShopPageList,
                    const QList<Model::TItemTemplate> &ItemTemplates, QWidget *Parent = nullptr);

    // Loads a banner; the pages are marked only for a stored banner.
    void SetBanner(const Model::TBanner &Banner);
    const Model::TBanner &Banner() const { return FBanner; }
    Sys::TDateTime GetBeginTime() const;
    Sys::TDateTime GetEndTime() const;
    // The page rows in order: checked or not.
    QList<bool> PageMarks() const;
    void SetPageMark(int Row, bool Marked);
    // The grid's lines as name=value.
    QStringList TemplateValues() const;
    void SetTemplateValue(int Row, const QString &Value);

public slots:
    void BtnOkClick();
    void ComboBoxItemTemplateChange();
    void Button1Click();
    void PreviewPage(int ShopPageId);
    // Row of the value grid (0 = the first field): an upload field opens the image upload.
    void ValueListEditorItemTemplateEditButtonClick(int Row);

public:
    bool IsUploadField(int Row) const;
    // Row editors of the fields: a drop-down list for EDITSTYLE=PICKLIST (PICKLIST gives its
    // items as comma text), the upload for EDITSTYLE=UPLOADFILE, plain text otherwise.
    void SetItemProps(const Model::TItemTemplate &Template);

private:
    QPushButton *CreateSettingsColumn(QVBoxLayout *left);
    void CreatePagesColumn(QVBoxLayout *right);
    void CreateFooter(QVBoxLayout *layout, QPushButton *button1);
    void FillLists(const QList<Model::TShopName_ShopPageId_ShopPageName> &ShopPageList, QPushButton *button1);
    void CreatePreviewMenu(const QList<Model::TShopName_ShopPageId_ShopPageName> &ShopPageList);
    bool Validate();

    UnitDM::TDataModule1 &FDM;
    Model::TBanner FBanner;
    QList<int> FShopPageIdList;
    QList<Model::TItemTemplate> FItemTemplates;
    QLineEdit *EditName;
    QDateEdit *DateTimePickerBeginDate;
    QTimeEdit *DateTimePickerBeginTime;
    QDateEdit *DateTimePickerEndDate;
    QTimeEdit *DateTimePickerEndTime;
    QLineEdit *EditScore;
    QComboBox *ComboBoxItemTemplate;
    QTableWidget *ValueListEditorItemTemplate;
    QPlainTextEdit *MemoHtml;
    QListWidget *CheckListBoxShops;
    QMenu *PopupMenuPreview;
};

} // namespace PelmoraUi
