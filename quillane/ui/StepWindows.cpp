#include "quillane/ui/StepWindows.h"

#include "quillane/project/HtmlMakeWork.h"
#include "quillane/project/Project.h"
#include "quillane/project/TestOrderMaker.h"
#include "shared/Clock.h"
#include "shared/widgets/CursorHourGlass.h"
#include "shared/widgets/Ports.h"

#ifdef RONDEL_HAVE_receive_widgets
#include "quillane/receive/widgets/FormEmlReceive.h"
#endif
#ifdef RONDEL_HAVE_project_widgets
#include "quillane/project/widgets/FormEmlLoad.h"
#include "quillane/project/widgets/FormEmlLoadConfig.h"
#include "quillane/project/widgets/FormFtpDir.h"
#include "quillane/project/widgets/FormHtmlMake.h"
#include "quillane/project/widgets/FormTestDataReceive.h"
#endif

namespace Ui {

namespace {

// The step windows; where a window is not built, its step runs in place or reports that it cannot run.
class TStepWindows final : public IStepWindows
{
public:
    bool ReceiveTestData(QWidget *Owner, TProject &Project) override
    {
#ifdef RONDEL_HAVE_project_widgets
        TFormTestDataReceive form(Owner, &Project);
        form.exec();
        return form.Succeeded;
#else
        const auto hourGlass = StringUtility::TUtility::CreateCursorHourGlass();
        return MakeTestOrders(Project.TestDataConfig, Project.OrderList, Ports::Clock().Now());
#endif
    }

    TReceiveResult ReceiveMail(QWidget *Owner, bool AutoMode, TMailReceive &MailReceive,
                               const TErrorEvent &OnError) override
    {
#ifdef RONDEL_HAVE_receive_widgets
        TFormEmlReceive form(Owner, AutoMode, false, MailReceive.GetReceiveTargets(), MailReceive.Uidl.get(),
                             MailReceive.Pop3Configs);
        if (OnError)
            form.OnError = OnError;
        form.exec();
        return {form.ReceiveState, form.ReceivedCounts};
#else
        if (OnError)
            OnError(QStringLiteral("メール受信ウィンドウがありません。"));
        return {};
#endif
    }

    TLoadResult LoadEml(QWidget *Owner, bool DeleteFiles, bool AutoClose, TOrderList &Orders,
                        const TMailFolders &Folders, Project::TOrderTypeRakutenExportCsvListMap *CsvMap) override
    {
#ifdef RONDEL_HAVE_project_widgets
        TFormEmlLoad form(Owner, DeleteFiles, AutoClose, &Orders, &Folders);
        form.SetExportCsvListMap(CsvMap);
        form.exec();
        return {form.IsSucceeded(), std::vector<int>(form.LoadedCounts.begin(), form.LoadedCounts.end())};
#else
        return {};
#endif
    }

    bool MakeHtml(QWidget *Owner, TProject &Project) override
    {
#ifdef RONDEL_HAVE_project_widgets
        TFormHtmlMake form(Owner);
        form.SetHtmlFile(Project.HtmlFileName, static_cast<quint16>(Project.GetCodePage()));
        form.Setup(&Project.HtmlTemplate, &Project.OrderList, &Project.ProductList, Ports::Clock().Now(),
                   Project.ExcludeProductList, Project.RssConfig);
        form.exec();
        return form.IsSucceeded();
#else
        const auto hourGlass = StringUtility::TUtility::CreateCursorHourGlass();
        THtmlMakeWork work;
        work.SetHtmlFile(Project.HtmlFileName, static_cast<quint16>(Project.GetCodePage()));
        work.Setup(&Project.HtmlTemplate, &Project.OrderList, &Project.ProductList, Ports::Clock().Now(),
                   Project.ExcludeProductList, Project.RssConfig);
        QString error;
        work.OnError = [&error](const QString &message) { error = message; };
        const bool ok = work.Run();
        if (!ok && !error.isEmpty())
            Ports::Messages().Warning(Owner, error);
        return ok;
#endif
    }

    bool UploadHtml(QWidget *Owner, const FTP::TFtpConfig &Config, const std::vector<TUploadFile> &Files,
                    const TErrorEvent &OnError) override
    {
#ifdef RONDEL_HAVE_project_widgets
        FTP::TFtpConfig config = Config;
        TFormFtpDir form(Owner);
        form.SetFtpConfig(&config);
        for (const TUploadFile &file : Files)
            form.AddUploadFile(file.RemoteDir, file.LocalPath, file.RemoteName);
        form.SetDirHtmlEnabled(false);
        form.OnError = OnError;
        form.exec();
        return form.IsSucceeded();
#else
        if (OnError)
            OnError(QStringLiteral("FTPアップロードウィンドウがありません。"));
        return false;
#endif
    }
};

} // namespace

std::unique_ptr<IStepWindows> CreateStepWindows()
{
#ifdef RONDEL_HAVE_project_widgets
    if (!DialogHooks().EmlLoadConfig) {
        DialogHooks().EmlLoadConfig = [](QWidget *Owner, TMailFolders &Folders) {
            TFormEmlLoadConfig form(Owner);
            if (form.exec() != QDialog::Accepted)
                return false;
            Folders = form.GetFolders();
            return true;
        };
    }
#endif
    return std::make_unique<TStepWindows>();
}

TDialogHooks &DialogHooks()
{
    static TDialogHooks hooks;
    return hooks;
}

} // namespace Ui
