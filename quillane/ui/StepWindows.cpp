/*
 * Provides the program's step windows and the default dialog hooks. TStepWindows runs each batch
 * step as a modal form built on the stack and, once exec returns, reads the outcome from the form
 * into a result. RegisterDialogs fills each still-empty hook of the shared DialogHooks table with
 * a function that runs one settings or view dialog and mostly reports whether it was accepted. It
 * also installs the file-association handler, and CreateStepWindows calls it before handing out
 * the step windows.
 */
#include "quillane/ui/StepWindows.h"

#include "quillane/project/Config.h"
#include "quillane/project/Project.h"
#include "quillane/project/widgets/FormConfigEmailReceive.h"
#include "quillane/project/widgets/FormConfigHtmlTemplate.h"
#include "quillane/project/widgets/FormConfigSettings.h"
#include "quillane/project/widgets/FormConfigTestData.h"
#include "quillane/project/widgets/FormEmlLoad.h"
#include "quillane/project/widgets/FormEmlLoadConfig.h"
#include "quillane/project/widgets/FormExportCsv.h"
#include "quillane/project/widgets/FormFtpDir.h"
#include "quillane/project/widgets/FormHtmlMake.h"
#include "quillane/project/widgets/FormOrderList.h"
#include "quillane/project/widgets/FormProductMaster.h"
#include "quillane/project/widgets/FormTestDataReceive.h"
#include "quillane/receive/widgets/FormEmlReceive.h"
#include "quillane/ui/FileAssociation.h"
#include "shared/Clock.h"
#include "shared/widgets/Ports.h"

namespace Ui {

namespace {

// The step windows of the running program.
class TStepWindows final : public IStepWindows
{
public:
    // Each method opens its form modally and reads the form's results only after exec returns,
    // when they hold their final state.
    bool ReceiveTestData(QWidget *Owner, TProject &Project) override
    {
        TFormTestDataReceive form(Owner, &Project);
        form.exec();
        return form.Succeeded;
    }

    TReceiveResult ReceiveMail(QWidget *Owner, bool AutoMode, TMailReceive &MailReceive,
                               const TErrorEvent &OnError) override
    {
        TFormEmlReceive form(Owner, AutoMode, false, MailReceive.GetReceiveTargets(), MailReceive.Uidl.get(),
                             MailReceive.Pop3Configs);
        // An empty handler is not assigned, so the form keeps the handler it already has.
        if (OnError)
            form.OnError = OnError;
        form.exec();
        return {form.ReceiveState, form.ReceivedCounts};
    }

    TLoadResult LoadEml(QWidget *Owner, bool DeleteFiles, bool AutoClose, TOrderList &Orders,
                        const TMailFolders &Folders, Project::TOrderTypeRakutenExportCsvListMap *CsvMap,
                        const std::vector<MailFile::TMailFile> &SkipFiles) override
    {
        TFormEmlLoad form(Owner, DeleteFiles, AutoClose, &Orders, &Folders);
        form.SetExportCsvListMap(CsvMap);
        form.Engine().SetSkipFiles(SkipFiles);
        form.exec();
        // LoadedCounts is copied element by element into a vector of int. The imported mails and
        // failure lines are read from the form's engine after the run.
        return {form.IsSucceeded(), std::vector<int>(form.LoadedCounts.begin(), form.LoadedCounts.end()),
                form.Engine().ImportedMails(), form.Engine().FailureLines()};
    }

    bool MakeHtml(QWidget *Owner, TProject &Project) override
    {
        TFormHtmlMake form(Owner);
        form.SetHtmlFile(Project.HtmlFileName, static_cast<quint16>(Project.GetCodePage()));
        form.Setup(&Project.HtmlTemplate, &Project.OrderList, &Project.ProductList, Ports::Clock().Now(),
                   Project.ExcludeProductList, Project.RssConfig);
        form.exec();
        return form.IsSucceeded();
    }

    TUploadResult UploadHtml(QWidget *Owner, const FTP::TFtpConfig &Config, const std::vector<TUploadFile> &Files,
                             const TErrorEvent &OnError) override
    {
        // The form is given a pointer to this local copy, so any change it makes to the settings
        // never reaches the caller's Config.
        FTP::TFtpConfig config = Config;
        TFormFtpDir form(Owner);
        form.SetFtpConfig(&config);
        for (const TUploadFile &file : Files)
            form.AddUploadFile(file.RemoteDir, file.LocalPath, file.RemoteName);
        form.SetDirHtmlEnabled(false);
        form.OnError = OnError;
        form.exec();
        // A run that did not succeed is reported as Cancelled when the form says so, and as Failed
        // otherwise.
        if (form.IsSucceeded())
            return TUploadResult::Succeeded;
        return form.IsCancelled() ? TUploadResult::Cancelled : TUploadResult::Failed;
    }
};

template <class Hook, class Fn>
void SetDefault(Hook &hook, Fn fn)
{
    // Only an empty hook is filled, so hooks set beforehand survive and a second call to
    // RegisterDialogs changes nothing.
    if (!hook)
        hook = std::move(fn);
}

// Dialogs that write into the project themselves on OK.
template <class Form>
bool RunOnProject(QWidget *Owner, TProject &Project)
{
    // The form reads and writes the project through the pointer itself; the caller only learns
    // whether OK was pressed.
    Form form(Owner);
    form.SetProject(&Project);
    return form.exec() == QDialog::Accepted;
}

void HandleAssociation(QWidget *Owner, const TFormConfigGeneral::TAssociationRequest &Request)
{
    using FileAssociation::THelperResult;
    const THelperResult result =
        Request.Register
            ? FileAssociation::RegisterFileAssociation(Request.Command, Request.Extension, Request.FileTypeName,
                                                       Request.IconFile, Request.IconIndex, Request.AllUsers)
            : FileAssociation::UnregisterFileAssociation(Request.Extension, Request.AllUsers);
    const QString message = FileAssociation::ResultMessage(Request.Register, result);
    // Success is shown as a notice and failure as a warning; any other result shows nothing.
    if (result == THelperResult::Succeeded)
        Ports::Messages().Notice(Owner, message);
    else if (result == THelperResult::Failed)
        Ports::Messages().Warning(Owner, message);
}

} // namespace

void RegisterDialogs()
{
    TDialogHooks &hooks = DialogHooks();
    SetDefault(hooks.ConfigGeneral, [](QWidget *Owner, TConfig &Config) {
        TFormConfigGeneral form(Owner);
        form.SetConfig(&Config);
        if (form.exec() != QDialog::Accepted)
            return false;
        // The settings are written back only when the dialog was accepted, so a cancel leaves
        // Config untouched.
        form.GetConfig(&Config);
        return true;
    });
    SetDefault(hooks.ConfigPop3, [](QWidget *Owner, TMailReceive &MailReceive) {
        TFormConfigEmailReceive form(Owner, MailReceive);
        if (form.exec() != QDialog::Accepted)
            return false;
        // The caller's whole receive setup is replaced, and only on OK.
        MailReceive = form.GetMailReceive();
        return true;
    });
    SetDefault(hooks.ConfigFtp, RunOnProject<TFormConfigFtp>);
    SetDefault(hooks.ConfigTestData, RunOnProject<TFormConfigTestData>);
    SetDefault(hooks.ConfigHtmlTemplate, [](QWidget *Owner, TProject &Project, bool FileSavePage) {
        TFormConfigHtmlTemplate form(Owner);
        form.SetProject(&Project);
        // The save settings page is shown first when the caller asks for it.
        if (FileSavePage)
            form.ShowSaveConfigPage();
        return form.exec() == QDialog::Accepted;
    });
    SetDefault(hooks.ConfigBatchProcess, [](QWidget *Owner, TProject &Project) {
        TFormConfigBatchProcess form(Owner);
        // The form gets a pointer straight into the project's batch settings.
        form.SetConfig(&Project.BatchProcessConfig);
        return form.exec() == QDialog::Accepted;
    });
    SetDefault(hooks.ConfigTimer, RunOnProject<TFormConfigTimer>);
    SetDefault(hooks.ConfigRss, [](QWidget *Owner, TProject &Project) {
        TFormConfigRss form(Owner, Project.RssConfig);
        if (form.exec() != QDialog::Accepted)
            return false;
        Project.RssConfig = form.GetRssConfig();
        return true;
    });
    SetDefault(hooks.ConfigCsvList,
               [](QWidget *Owner, Project::TRakutenExportCsvList &List, Mall::Types::TOrderType OrderType) {
                   TFormConfigCsvOrderList form(Owner);
                   form.SetList(&List, OrderType);
                   // The exec result is ignored, so this hook returns nothing.
                   form.exec();
               });
    SetDefault(hooks.EmlLoadConfig, [](QWidget *Owner, TMailFolders &Folders) {
        TFormEmlLoadConfig form(Owner);
        if (form.exec() != QDialog::Accepted)
            return false;
        Folders = form.GetFolders();
        return true;
    });
    SetDefault(hooks.ViewOrderList, [](QWidget *Owner, TProject &Project) {
        TFormOrderList form(Owner, &Project.OrderList, &Project.HtmlTemplate.MaskConfigList);
        form.exec();
    });
    SetDefault(hooks.ViewProductList, [](QWidget *Owner, TProject &Project) {
        TFormlMasterProduct form(Owner, &Project);
        form.exec();
    });
    // Unlike the hooks, the association handler is set on every call, not only when it is empty.
    TFormConfigGeneral::SetAssociationHandler(HandleAssociation);
}

std::unique_ptr<IStepWindows> CreateStepWindows()
{
    // Registering here means the dialog hooks are filled whenever step windows are created.
    RegisterDialogs();
    return std::make_unique<TStepWindows>();
}

TDialogHooks &DialogHooks()
{
    // A function-local static: it is built on the first call and shared by every caller for the
    // rest of the run.
    static TDialogHooks hooks;
    return hooks;
}

} // namespace Ui
