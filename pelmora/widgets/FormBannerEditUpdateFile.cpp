#include "pelmora/widgets/FormBannerEditUpdateFile.h"

#include "shared/Ftp.h"
#include "shared/widgets/Ports.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace PelmoraUi {

TFormBannerEditUpdateFile::TFormBannerEditUpdateFile(Db::TQuery &Query, QWidget *Parent) : QDialog(Parent), FQuery(Query)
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
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    BtnOk = buttons->button(QDialogButtonBox::Ok);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnOk->setEnabled(false);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    buttons->button(QDialogButtonBox::Help)->setText(QStringLiteral("ヘルプ"));
    auto *footer = new QHBoxLayout;
    footer->addWidget(upload);
    footer->addWidget(buttons);
    layout->addRow(footer);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { Ports::ShowHelp(QStringLiteral("pelmora"), 0); });
    connect(browse, &QToolButton::clicked, this, &TFormBannerEditUpdateFile::EditLocalFileRightButtonClick);
    connect(upload, &QPushButton::clicked, this, &TFormBannerEditUpdateFile::JvFooterBtn1Click);

    FShopPages = Model::GetUploadableShopPages(FQuery);
    for (const Model::TShopPage &page : FShopPages)
        ComboBoxShopPage->addItem(QStringLiteral("%1（%2）").arg(page.Name, page.GetImageUrl(FQuery)));
    ComboBoxShopPage->setCurrentIndex(FShopPages.isEmpty() ? -1 : 0);
}

QString TFormBannerEditUpdateFile::Value() const { return EditUrl->text(); }

void TFormBannerEditUpdateFile::EditLocalFileRightButtonClick()
{
    const QString file = Ports::FileDialogs().OpenFileName(this, QString(), QString(),
                                                           QStringLiteral("画像ファイル(*.GIF *.JPG *.PNG *.gif *.jpg *.png);;すべてのファイル(*)"));
    if (file.isEmpty())
        return;
    EditLocalFile->setText(file);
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
    if (index < 0 || index >= FShopPages.size()) {
        Ports::Messages().Notice(this, QStringLiteral("アップロード先が選択されていません。"));
        return;
    }
    try {
        const Model::TShopPage page = FShopPages[index];
        const QString remoteName = EditRemoteFileName->text();
        if (!FTP::IsSafeRemoteName(remoteName))
            throw std::runtime_error(QStringLiteral("登録ファイル名が不正です。").toStdString());
        const QString folder = Model::CreateTempDirectory();
        const QString copy = QDir(folder).filePath(remoteName);
        if (!QFile::copy(EditLocalFile->text(), copy))
            throw std::runtime_error(QStringLiteral("ファイルをコピーできませんでした。").toStdString());
        const Model::TShop shop = Model::GetShop(FQuery, page.ShopId);
        FTP::TFtpOptions options;
        options.AskOverwrite = [this](const QString &text) {
            return Ports::Messages().Confirm(this, text, false) == Ports::TMsgResult::Yes;
        };
        FTP::TFtp::Upload(shop.Host, shop.User, shop.Password, quint16(shop.Port), shop.TransferMode == 1, {copy}, page.ImageDir,
                          true, true, nullptr, true, options);
        EditUrl->setText(page.GetImageUrl(FQuery) + remoteName);
        BtnOk->setEnabled(true);
        Ports::Messages().Notice(this, QStringLiteral("完了しました。"));
    } catch (const std::exception &e) {
        Ports::Messages().Notice(this, Ports::ExceptionText(e));
    }
}

} // namespace PelmoraUi
