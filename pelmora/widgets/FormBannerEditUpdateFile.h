#pragma once
// The image upload of the banner editor: sends a local image to the image folder of a shop page
// and gives the image's address.

#include "pelmora/ModelShop.h"
#include "shared/WorkerThread.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace PelmoraUi {

class TFormBannerEditUpdateFile : public QDialog
{
    Q_OBJECT
public:
    TFormBannerEditUpdateFile(Db::TQuery &Query, QWidget *Parent = nullptr);
    ~TFormBannerEditUpdateFile() override;
    // The uploaded image's address; empty until an upload succeeded.
    QString Value() const;
    // The transfer runs on the worker; the dialog stays usable and "中止" ends it.
    bool Uploading() const { return JvThreadUpload->IsRunning(); }
    void WaitForUpload() { JvThreadUpload->WaitFor(); }

    Worker::TWorkerThread *JvThreadUpload;

public slots:
    void EditLocalFileRightButtonClick();
    void JvFooterBtn1Click();
    void ButtonUploadStopClick();
    void reject() override;

private:
    void JvThreadUploadFinish();
    void SetUploading(bool Value);

    // The upload in progress: its page and remote name.
    Model::TShopPage FUploadPage;
    QString FUploadName;
    Db::TQuery &FQuery;
    Model::TShopPageDynArray FShopPages;
    QLineEdit *EditLocalFile;
    QComboBox *ComboBoxShopPage;
    QLineEdit *EditRemoteFileName;
    QLineEdit *EditUrl;
    QPushButton *BtnOk;
    QPushButton *JvFooterBtn1;
    QPushButton *ButtonUploadStop;
    QProgressBar *ProgressBarUpload;
};

} // namespace PelmoraUi
