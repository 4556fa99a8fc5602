#pragma once
// The shop list and the shop dialog (name, marketplace identifiers, FTP account).

#include "pelmora/Db.h"
#include "pelmora/ModelShop.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QAction;

namespace PelmoraUi {

class TFormShopEdit : public QDialog
{
    Q_OBJECT
public:
    // The FTP host a new shop starts with: the marketplace's host for shop web space.
    static constexpr const char *DefaultFtpHost = "ftp.rakuten.ne.jp";

    TFormShopEdit(Db::TConnection &Connection, Db::TQuery &Query, QWidget *Parent = nullptr);

    // -1 for a new shop; another Id fills the controls from that shop. After OK: the saved Id.
    void SetShopId(int Id);
    int ShopId() const { return FShopId; }

public slots:
    void BtnOkClick();

private:
    Db::TConnection &FConnection;
    Db::TQuery &FQuery;
    int FShopId = -1;
    QLineEdit *EditName;
    QTabWidget *PageControl1;
    QWidget *TabSheetRakuten;
    QWidget *TabSheetFTP;
    QLineEdit *EditRakutenNumber;
    QLineEdit *EditRakutenUrl;
    QLineEdit *EditFtpHost;
    QLineEdit *EditFtpPort;
    QLineEdit *EditFtpUser;
    QLineEdit *EditFtpPassword;
    QRadioButton *RadioActive;
    QRadioButton *RadioPassive;
};

class TFormShopList : public QDialog
{
    Q_OBJECT
public:
    TFormShopList(Db::TConnection &Connection, Db::TQuery &Query, QWidget *Parent = nullptr);

    const Model::TShopDynArray &Shops() const { return FShops; }

public slots:
    void ActionInsertExecute();
    void ActionUpdateExecute();
    void ActionDeleteExecute();

protected:
    // Opens the shop dialog for Id (-1: a new shop); true when it closed with OK, Id then being the
    // saved shop's. Tests replace it.
    virtual bool EditShop(int &Id);

private:
    // Reads the shops again; the row of CurrentId becomes the current one.
    void RefreshList(int CurrentId = -1);
    int SelectedIndex() const;
    void UpdateActions();

    Db::TConnection &FConnection;
    Db::TQuery &FQuery;
    Model::TShopDynArray FShops;
    QTableWidget *ListViewShops;
    QAction *ActionInsert;
    QAction *ActionUpdate;
    QAction *ActionDelete;
};

} // namespace PelmoraUi
