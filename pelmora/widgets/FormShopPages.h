#pragma once
// The page list of one shop with the page dialog and the dialog that makes the page's upload
// folders on the shop's FTP server; the item-template list and dialog.

#include "pelmora/ModelItemTemplate.h"
#include "pelmora/ModelShop.h"
#include "pelmora/UnitDM.h"
#include "shared/WorkerThread.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace PelmoraUi {

class TFormConfigShopPageEditMakeFtpDir : public QDialog
{
    Q_OBJECT
public:
    TFormConfigShopPageEditMakeFtpDir(Db::TQuery &Query, QWidget *Parent = nullptr);
    ~TFormConfigShopPageEditMakeFtpDir() override;
    void SetDirectories(const QStringList &Directories) { FDirectories = Directories; }
    void SetShopId(int ShopId) { FShopId = ShopId; }
    QStringList Lines() const;

    // The folders are made on the worker; closing the dialog meanwhile stops it.
    bool Running() const { return JvThread1->IsRunning(); }
    void WaitForRun() { JvThread1->WaitFor(); }
    Worker::TWorkerThread *JvThread1;

public slots:
    // The work of the first idle moment: connects, makes the folders, reports.
    void Run();
    void done(int Result) override;

private:
    void JvThread1Finish();

    Db::TQuery &FQuery;
    QStringList FDirectories;
    int FShopId = -1;
    bool FStarted = false;
    QPlainTextEdit *Memo1;
    QPushButton *BtnClose;
};

class TFormConfigShopPageEdit : public QDialog
{
    Q_OBJECT
public:
    TFormConfigShopPageEdit(Db::TQuery &Query, const Model::TShopPage &ShopPage, QWidget *Parent = nullptr);
    const Model::TShopPage &ShopPage() const { return FShopPage; }

public slots:
    void BtnOkClick();
    void BtnCreateUploadFolderClick();

protected:
    // Shows the folder-making dialog. Tests replace it.
    virtual void MakeFolders(const QStringList &Directories, int ShopId);

private:
    Db::TQuery &FQuery;
    Model::TShopPage FShopPage;
    QLineEdit *EditName;
    QPlainTextEdit *MemoTemplate;
    QLineEdit *EditBannerCount;
    QComboBox *ComboBoxEncoding;
    QLineEdit *EditFtpDir;
    QLineEdit *EditFtpFileName;
    QLineEdit *EditFtpImageDir;
};

class TFormConfigShopPageList : public QDialog
{
    Q_OBJECT
public:
    TFormConfigShopPageList(UnitDM::TDataModule1 &DM, QWidget *Parent = nullptr);
    void SetShopId(int ShopId);
    void SetShopName(const QString &Name);
    const Model::TShopPageDynArray &ShopPages() const { return FShopPages; }

public slots:
    void ActionInsertExecute();
    void ActionUpdateExecute();
    void ActionDeleteExecute();

protected:
    // Shows the page dialog; true and the edited page on OK. Tests replace it.
    virtual bool EditPage(Model::TShopPage &Page);

private:
    // Reads the pages again; the row of CurrentId becomes the current one.
    void RefreshList(int CurrentId = -1);
    void UpdateActions();

    UnitDM::TDataModule1 &FDM;
    int FShopId = -1;
    Model::TShopPageDynArray FShopPages;
    QTableWidget *ListViewShopPages;
    QAction *ActionInsert;
    QAction *ActionUpdate;
    QAction *ActionDelete;
};

class TFormConfigTemplateItemEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TFormConfigTemplateItemEdit(QWidget *Parent = nullptr);
    void SetItemTemplate(const Model::TItemTemplate &Template);
    Model::TItemTemplate ItemTemplate() const;

public slots:
    void BtnOkClick();

private:
    int FItemTemplateId = -1;
    QLineEdit *EditName;
    QPlainTextEdit *MemoTemplate;
};

class TFormConfigTemplateItemList : public QDialog
{
    Q_OBJECT
public:
    TFormConfigTemplateItemList(UnitDM::TDataModule1 &DM, QWidget *Parent = nullptr);
    const QList<Model::TItemTemplate> &ItemTemplates() const { return FItemTemplates; }

public slots:
    void ActionInsertExecute();
    void ActionUpdateExecute();
    void ActionDeleteExecute();

protected:
    // Shows the template dialog; true and the edited template on OK. Tests replace it.
    virtual bool EditTemplate(Model::TItemTemplate &Template);

private:
    // Reads the templates again; the row of CurrentId becomes the current one.
    void RefreshList(int CurrentId = -1);
    void UpdateActions();

    UnitDM::TDataModule1 &FDM;
    QList<Model::TItemTemplate> FItemTemplates;
    QTableWidget *ListViewTemplates;
    QAction *ActionInsert;
    QAction *ActionUpdate;
    QAction *ActionDelete;
};

} // namespace PelmoraUi
