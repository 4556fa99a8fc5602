#pragma once
// The small settings dialogs of the order-mail program: batch steps, timer, FTP access, RSS texts
// and the general program options.

#include "quillane/project/Project.h"
#include "shared/widgets/Ports.h"

#include <QDialog>

#include <exception>
#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QStatusBar;
class QLabel;
class TBatchProcessConfig;
class TConfig;

namespace FTP {
class TFtpConfig;
}

namespace ConfigDialogs {
// Help button that opens the dialog's help page.
QPushButton *AddHelpButton(QWidget *parent, int context);
// Shows the hints of the dialog's controls in its status bar.
void ShowHintsIn(QWidget *dialog, QStatusBar *bar);
// Help on the left, OK and Cancel (rejects the dialog) on the right.
QHBoxLayout *OkCancelRow(QDialog *dialog, int helpContext, QPushButton *&ok);
// Runs f and shows the exception that ends it.
using Ports::Guarded;
} // namespace ConfigDialogs

class TFormConfigBatchProcess : public QDialog
{
    Q_OBJECT
public:
    explicit TFormConfigBatchProcess(QWidget *owner = nullptr);
    void SetConfig(TBatchProcessConfig *config);
    void BtnOkClick();

    QListWidget *CheckListBoxTask;

private:
    TBatchProcessConfig *FConfig = nullptr;
};

class TFormConfigTimer : public QDialog
{
    Q_OBJECT
public:
    explicit TFormConfigTimer(QWidget *owner = nullptr);
    void SetProject(TProject *project);
    void BtnOkClick();

    QLineEdit *EditTimerMinute;
    QCheckBox *CheckBoxEnableOnStartup;

private:
    TProject *FProject = nullptr;
};

class TFormConfigFtp : public QDialog
{
    Q_OBJECT
public:
    explicit TFormConfigFtp(QWidget *owner = nullptr);
    void SetProject(TProject *project);
    void CheckBoxFtpUseClick();
    bool ValidateServer();
    void GetFtpConfig(FTP::TFtpConfig &config) const;
    void ActionFtpConnectExecute();
    void BtnOkClick();

    // Shows the FTP folder window on the given settings; it may change their HTML folder.
    // Replaceable so that tests need no server.
    using TBrowser = std::function<void(QWidget *owner, FTP::TFtpConfig &config)>;
    static void SetBrowser(TBrowser browser);

    QCheckBox *CheckBoxFtpUse;
    QTabWidget *PageControlFtp;
    QLineEdit *EditFtpHost;
    QLineEdit *EditFtpPort;
    QLineEdit *EditFtpUser;
    QLineEdit *EditFtpPassword;
    QLineEdit *EditFtpDirHtml;
    QPushButton *ButtonFtpConnect;
    QCheckBox *CheckBoxFtpPassive;
    QCheckBox *CheckBoxFtpUploadOverrite;

private:
    TProject *FProject = nullptr;
};

class TFormConfigRss : public QDialog
{
    Q_OBJECT
public:
    TFormConfigRss(QWidget *owner, const TProject::TRssConfig &config);
    TProject::TRssConfig GetRssConfig() const;
    void EditFileNameRightButtonClick();

    QLineEdit *EditFileName;
    QLineEdit *EditChannelTitle;
    QLineEdit *EditChannelLink;
    QLineEdit *EditChannelDescription;
    QLineEdit *EditChannelCopyiright;
    QLineEdit *EditItemTitle;
    QLineEdit *EditItemLink;
    QLineEdit *EditItemDescription;
    QLineEdit *EditItemPubDate;
};

class TFormConfigGeneral : public QDialog
{
    Q_OBJECT
public:
    explicit TFormConfigGeneral(QWidget *owner = nullptr);
    void SetConfig(const TConfig *config);
    void GetConfig(TConfig *config) const;
    void RegisterAssociation(bool allUsers);
    void UnregisterAssociation(bool allUsers);

    // The association request (the main window's file-association helper): owner, register or
    // unregister, command, extension, file-type name, icon file, icon index, all users.
    struct TAssociationRequest
    {
        bool Register = true;
        QString Command;
        QString Extension;
        QString FileTypeName;
        QString IconFile;
        int IconIndex = 0;
        bool AllUsers = false;
    };
    using TAssociationHandler = std::function<void(QWidget *owner, const TAssociationRequest &request)>;
    static void SetAssociationHandler(TAssociationHandler handler);

    QTabWidget *PageControl1;
    QCheckBox *CheckBoxProjectFileRestore;
    QCheckBox *CheckBoxWindowPositionRestore;
    QCheckBox *CheckBoxInTaskTray;
    QPushButton *ButtonLinkSetAllUser;
    QPushButton *ButtonLinkUnSetAllUser;
    QPushButton *ButtonLinkSetCurrentUser;
    QPushButton *ButtonLinkUnSetCurrentUser;
};
