#include "quillane/ui/StepWindows.h"

#include "quillane/project/HtmlMakeWork.h"
#include "quillane/project/Project.h"
#include "quillane/project/TestOrderMaker.h"
#include "shared/Clock.h"
#include "shared/widgets/CursorHourGlass.h"
#include "shared/widgets/Ports.h"

#ifdef RONDEL_HAVE_project_widgets
#include "quillane/project/widgets/FormHtmlMake.h"
#include "quillane/project/widgets/FormTestDataReceive.h"
#endif

namespace Ui {

namespace {

// The steps run in place while the hourglass shows; their windows replace them when present.
class TDirectStepWindows final : public IStepWindows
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

    TReceiveResult ReceiveMail(QWidget *, bool, TMailReceive &, const TErrorEvent &OnError) override
    {
        if (OnError)
            OnError(QStringLiteral("メール受信ウィンドウがありません。"));
        return {};
    }

    TLoadResult LoadEml(QWidget *, bool, bool, TOrderList &, const TMailFolders &,
                        Project::TOrderTypeRakutenExportCsvListMap *) override
    {
        return {};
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

    bool UploadHtml(QWidget *, const FTP::TFtpConfig &, const std::vector<TUploadFile> &,
                    const TErrorEvent &OnError) override
    {
        if (OnError)
            OnError(QStringLiteral("FTPアップロードウィンドウがありません。"));
        return false;
    }
};

} // namespace

std::unique_ptr<IStepWindows> CreateStepWindows()
{
    return std::make_unique<TDirectStepWindows>();
}

TDialogHooks &DialogHooks()
{
    static TDialogHooks hooks;
    return hooks;
}

} // namespace Ui
