/*
 * Lets the user pick a local image, a shop page and a remote file name, then uploads a copy of the
 * image over FTP on a worker thread and shows the resulting address. The constructor fills the
 * page combo from the query. The upload button checks the inputs, copies the file into a temporary
 * folder under the remote name and hands the transfer to JvThreadUpload. FUploadPage and
 * FUploadName record the target of that transfer, so JvThreadUploadFinish can build the URL once
 * the worker ends. OK stays disabled until an upload has succeeded; the stop button, closing and
 * destruction all terminate the worker, and closing and destruction also wait for it.
 */
#include "pelmora/widgets/FormBannerEditUpdateFile.h"

#include "shared/Ftp.h"
#include "shared/SafeFile.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"
#include "shared/widgets/WindowSize.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace PelmoraUi {

TFormBannerEditUpdateFile::TFormBannerEditUpdateFile(Db::TQuery &Query, QWidget *Parent)
    : QDialog(Parent), FQuery(Query)
{
    setObjectName(QStringLiteral("FormBannerEditUpdateFile"));
    setWindowTitle(QStringLiteral("バナー画像アップロード画面"));
    auto *layout = new QFormLayout(this);
    auto *fileRow = new QHBoxLayout;
    EditLocalFile = new QLineEdit(this);
    EditLocalFile->setObjectName(QStringLiteral("EditLocalFile"));
    auto *browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("EditLocalFileRightButton"));
    browse->setText(QStringLiteral("..."));
    fileRow->addWidget(EditLocalFile);
    fileRow->addWidget(browse);
    layout->addRow(QStringLiteral("登録画像選択"), fileRow);
    ComboBoxShopPage = new QComboBox(this);
    ComboBoxShopPage->setObjectName(QStringLiteral("ComboBoxShopPage"));
    layout->addRow(QStringLiteral("アップロード先"), ComboBoxShopPage);
    EditRemoteFileName = new QLineEdit(this);
    EditRemoteFileName->setObjectName(QStringLiteral("EditRemoteFileName"));
    layout->addRow(QStringLiteral("登録ファイル名"), EditRemoteFileName);
    EditUrl = new QLineEdit(this);
    EditUrl->setObjectName(QStringLiteral("EditUrl"));
    EditUrl->setReadOnly(true);
    layout->addRow(QStringLiteral("アップロードされたファイルのURL"), EditUrl);
    auto *upload = new QPushButton(QStringLiteral("ファイルをアップロードする"), this);
    upload->setObjectName(QStringLiteral("JvFooterBtn1"));
    upload->setAutoDefault(false);
    JvFooterBtn1 = upload;
    auto *progressRow = new QHBoxLayout;
    ProgressBarUpload = new QProgressBar(this);
    ProgressBarUpload->setObjectName(QStringLiteral("ProgressBarUpload"));
    // A range of 0..1 at value 0 shows an empty, idle bar; SetUploading switches to 0..0, which Qt
    // draws as a busy indicator with no percentage.
    ProgressBarUpload->setRange(0, 1);
    ProgressBarUpload->setValue(0);
    ButtonUploadStop = new QPushButton(QStringLiteral("中止"), this);
    ButtonUploadStop->setObjectName(QStringLiteral("ButtonUploadStop"));
    ButtonUploadStop->setAutoDefault(false);
    ButtonUploadStop->setEnabled(false);
    progressRow->addWidget(ProgressBarUpload);
    progressRow->addWidget(ButtonUploadStop);
    layout->addRow(progressRow);
    JvThreadUpload = new Worker::TWorkerThread(this);
    JvThreadUpload->setObjectName(QStringLiteral("JvThreadUpload"));
    connect(JvThreadUpload, &Worker::TWorkerThread::Finished, this, &TFormBannerEditUpdateFile::JvThreadUploadFinish);
    connect(ButtonUploadStop, &QPushButton::clicked, this, &TFormBannerEditUpdateFile::ButtonUploadStopClick);
    auto *buttons = Dialogs::HelpOkCancelBox(this, QStringLiteral("pelmora"), 0);
    BtnOk = buttons->button(QDialogButtonBox::Ok);
    // Only JvThreadUploadFinish enables OK, after a transfer ended without error, so the dialog
    // can only be accepted once EditUrl holds an address.
    BtnOk->setEnabled(false);
    auto *footer = new QHBoxLayout;
    footer->addWidget(upload);
    footer->addWidget(buttons);
    layout->addRow(footer);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(browse, &QToolButton::clicked, this, &TFormBannerEditUpdateFile::EditLocalFileRightButtonClick);
    connect(upload, &QPushButton::clicked, this, &TFormBannerEditUpdateFile::JvFooterBtn1Click);

    // Combo items are added in the order of FShopPages, so JvFooterBtn1Click uses the combo index
    // directly as an index into FShopPages.
    FShopPages = Model::GetUploadableShopPages(FQuery);
    for (const Model::TShopPage &page : FShopPages)
        ComboBoxShopPage->addItem(QStringLiteral("%1（%2）").arg(page.Name, page.GetImageUrl(FQuery)));
    // With no uploadable pages the combo has no selection (-1), and pressing upload then reports
    // that no destination is chosen.
    ComboBoxShopPage->setCurrentIndex(FShopPages.isEmpty() ? -1 : 0);
}

TFormBannerEditUpdateFile::~TFormBannerEditUpdateFile()
{
    // The worker's lambda captures this and may Synchronize back into the dialog, so the
    // destructor waits for the transfer to end before members go away.
    if (JvThreadUpload->IsRunning()) {
        JvThreadUpload->Terminate();
        JvThreadUpload->WaitFor();
    }
}

QString TFormBannerEditUpdateFile::Value() const
{
    return EditUrl->text();
}

void TFormBannerEditUpdateFile::SetUploading(bool Value)
{
    JvFooterBtn1->setEnabled(!Value);
    ButtonUploadStop->setEnabled(Value);
    ProgressBarUpload->setRange(0, Value ? 0 : 1); // busy while the transfer runs
    ProgressBarUpload->setValue(0);
}

void TFormBannerEditUpdateFile::ButtonUploadStopClick()
{
    // This only requests the stop; the controls are restored when the worker's Finished reaches
    // JvThreadUploadFinish, which then returns early because Terminated() is set.
    JvThreadUpload->Terminate();
}

void TFormBannerEditUpdateFile::reject()
{
    // Closing ends a transfer in progress first.
    if (JvThreadUpload->IsRunning()) {
        JvThreadUpload->Terminate();
        JvThreadUpload->WaitFor();
    }
    QDialog::reject();
}

void TFormBannerEditUpdateFile::EditLocalFileRightButtonClick()
{
    const QString file = Ports::FileDialogs().OpenFileName(
        this, QString(), QString(),
        QStringLiteral("画像ファイル(*.GIF *.JPG *.PNG *.gif *.jpg *.png);;すべてのファイル(*)"));
    if (file.isEmpty())
        return;
    EditLocalFile->setText(file);
    // A name the user typed is kept; only an empty field takes the local file's name, e.g.
    // C:/img/top.png gives top.png.
    if (EditRemoteFileName->text().isEmpty())
        EditRemoteFileName->setText(QFileInfo(file).fileName());
}

void TFormBannerEditUpdateFile::JvFooterBtn1Click()
{
    if (!QFileInfo(EditLocalFile->text()).isFile()) {
        Ports::Messages().Notice(this, QStringLiteral("アップロードするファイルが見つかりません。"));
        return;
    }
    const int index = ComboBoxShopPage->currentIndex();
    // Checked separately from the file because the combo can be empty or unselected, and
    // FShopPages[index] below needs a valid index.
    if (index < 0 || index >= FShopPages.size()) {
        Ports::Messages().Notice(this, QStringLiteral("アップロード先が選択されていません。"));
        return;
    }
    // A second press while a transfer runs is ignored without a message.
    if (JvThreadUpload->IsRunning())
        return;
    QString copy;
    Model::TShop shop;
    try {
        // Page and name are stored before validation; if a later step throws, the method returns
        // before any transfer starts, and the finish handler only reads them after a transfer.
        FUploadPage = FShopPages[index];
        FUploadName = EditRemoteFileName->text();
        if (!FTP::IsSafeRemoteName(FUploadName))
            throw std::runtime_error(QStringLiteral("登録ファイル名が不正です。").toStdString());
        const QString folder = Model::CreateTempDirectory();
        // The copy carries FUploadName, because the file list handed to Upload holds only this
        // path, and the URL built afterwards ends with that name.
        copy = QDir(folder).filePath(FUploadName);
        QString copyError;
        if (!SafeFile::TryCopy(EditLocalFile->text(), copy, copyError))
            throw std::runtime_error(QStringLiteral("ファイルをコピーできませんでした。").toStdString());
        // Shop connection data is read here on the GUI thread, so the worker receives copies and
        // never touches FQuery.
        shop = Model::GetShop(FQuery, FUploadPage.ShopId);
    } catch (const std::exception &e) {
        Ports::Messages().Notice(this, Ports::ExceptionText(e));
        return;
    }
    // Copied into a local so the lambda captures the value rather than reaching into the member
    // from the worker thread.
    const QString imageDir = FUploadPage.ImageDir;
    SetUploading(true);
    JvThreadUpload->Execute([this, shop, copy, imageDir](Worker::TWorkerThread &worker) {
        FTP::TFtpOptions options;
        const std::stop_token stop = worker.StopToken();
        options.StopToken = stop;
        // The overwrite question runs on the GUI thread through Synchronize and blocks the worker
        // until the user answers; any answer except Yes counts as no.
        options.AskOverwrite = [this, &worker](const QString &text) {
            bool yes = false;
            worker.Synchronize([&] { yes = Ports::Messages().Confirm(this, text, false) == Ports::TMsgResult::Yes; });
            return yes;
        };
        // Only a TransferMode of exactly 1 passes true for the mode flag; 0, 2 or any other value
        // pass false.
        FTP::TFtp::Upload(shop.Host, shop.User, shop.Password, quint16(shop.Port), shop.TransferMode == 1, {copy},
                          imageDir, true, true, nullptr, true, options);
    });
}

void TFormBannerEditUpdateFile::JvThreadUploadFinish()
{
    // Controls are restored first, whatever the outcome: stopped, failed or succeeded.
    SetUploading(false);
    if (JvThreadUpload->Terminated())
        return; // stopped by the user
    const QString error = JvThreadUpload->ErrorMessage();
    // A non-empty ErrorMessage means the transfer failed; EditUrl and OK keep their previous
    // state.
    if (!error.isEmpty()) {
        Ports::Messages().Notice(this, error);
        return;
    }
    try {
        // The address is the page's image URL followed by the remote name, e.g. "img/" + "top.png"
        // gives "img/top.png".
        EditUrl->setText(FUploadPage.GetImageUrl(FQuery) + FUploadName);
        WindowSize::WidenToShowTexts({EditUrl});
        BtnOk->setEnabled(true);
        // The range is back at 0..1 after SetUploading(false), so this fills the bar to show
        // completion.
        ProgressBarUpload->setValue(ProgressBarUpload->maximum());
        Ports::Messages().Notice(this, QStringLiteral("完了しました。"));
    } catch (const std::exception &e) {
        Ports::Messages().Notice(this, Ports::ExceptionText(e));
    }
}

} // namespace PelmoraUi
