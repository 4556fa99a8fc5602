#pragma once
// The shop-plaza tab: the page settings, their dialog, and the page worker, which runs on a
// thread of its own with a database connection of its own.

#include "pelmora/ModelShop.h"
#include "pelmora/PageUpload.h"
#include "pelmora/ShopPlaza.h"
#include "pelmora/UnitDM.h"
#include "pelmora/widgets/Common.h"
#include "shared/WorkerThread.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QTableWidget;

namespace Model {
class TShopPlazaRun;
}

namespace PelmoraUi {

class TFormConfigShopPlaza : public QDialog
{
    Q_OBJECT
public:
    TFormConfigShopPlaza(Db::TQuery &Query, const Model::TShopPlaza &ShopPlaza, QWidget *Parent = nullptr);
    const Model::TShopPlaza &ShopPlaza() const { return FShopPlaza; }

public slots:
    void BtnOkClick();

private:
    Model::TShopPlaza FShopPlaza;
    Model::TShopDynArray FShops;
    QComboBox *ComboBoxShop;
    QComboBox *ComboBoxEncoding;
    QLineEdit *EditFtpDir;
    QLineEdit *EditFtpFileName;
    QTabWidget *PageControlTemplate;
    QPlainTextEdit *MemoTemplateHeader;
    QPlainTextEdit *MemoTemplateBody;
    QPlainTextEdit *MemoTemplateFooter;
};

class TFrameShopPlaza : public QWidget
{
    Q_OBJECT
public:
    enum class TTask { ttUpload, ttSaveFile };

    TFrameShopPlaza(UnitDM::TDataModule1 &DM, QWidget *Parent = nullptr);
    ~TFrameShopPlaza() override;

    void Init();
    // Starts the worker, which marks the day and uploads every page when today's run is due at
    // Hour; RunEnded() tells the end. False when a run is active already.
    bool TimerUpload(int Hour);
    void SetAddLog(TAddLogEvent AddLog) { FAddLog = std::move(AddLog); }
    void SetProgressBar(QProgressBar *Bar) { FProgressBar = Bar; }
    void SetPanelSearching(QWidget *Panel) { FPanelSearching = Panel; }
    // Sends the pages; the real FTP transfer unless set.
    Model::TPageUploader Uploader;

    bool Running() const { return JvThread1->IsRunning(); }
    void WaitForRun() { JvThread1->WaitFor(); }
    const Model::TShopPlazaDynArray &ShopPlazas() const { return FShopPlazas; }
    bool StartTask(TTask Task, const Model::TShopPlazaDynArray &ShopPlazas);
    void SelectShopPlaza(int Id);

    Worker::TWorkerThread *JvThread1;
    QAction *ActionShopPlazaInsert;
    QAction *ActionShopPlazaUpdate;
    QAction *ActionShopPlazaDelete;
    QAction *ActionRdfPageUplaodAll;
    QAction *ActionRdfPageUpload;
    QAction *ActionRdfPageSaveToFile;
    QAction *ActionRdfPageStop;

signals:
    // A run of the worker has ended and its end has been handled.
    void RunEnded();

public slots:
    void RefreshShopPlazaList();
    void ActionShopPlazaInsertExecute();
    void ActionShopPlazaUpdateExecute();
    void ActionShopPlazaDeleteExecute();
    void ActionRdfPageUplaodAllExecute();
    void ActionRdfPageUploadExecute();
    void ActionRdfPageSaveToFileExecute();
    void ActionRdfPageStopExecute();
    void JvThread1Finish();

protected:
    // Shows the settings dialog; true and the edited setting on OK. Tests replace it.
    virtual bool EditDialog(Model::TShopPlaza &ShopPlaza);

private:
    // Runs Body with an engine on the worker, on a connection of the worker's own.
    bool StartWorker(bool TimerRun, std::function<void(Model::TShopPlazaRun &)> Body);
    void EditShopPlaza(Model::TShopPlaza ShopPlaza);
    void UpdateActions();
    int SelectedIndex() const;

    UnitDM::TDataModule1 &FDM;
    Model::TShopPlazaDynArray FShopPlazas;
    TAddLogEvent FAddLog;
    QProgressBar *FProgressBar = nullptr;
    QWidget *FPanelSearching = nullptr;
    // The current run was started by the timer: its errors go to the log.
    bool FTimerRun = false;
    QTableWidget *ListViewShopPlazas;
};

} // namespace PelmoraUi
