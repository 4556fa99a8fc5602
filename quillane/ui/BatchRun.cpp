#include "quillane/ui/BatchRun.h"

#include "quillane/project/EmlLoad.h"
#include "quillane/project/Project.h"
#include "quillane/receive/MailSpool.h"
#include "shared/Exceptions.h"
#include "shared/ShellUtility.h"
#include "shared/StringUtility.h"
#include "shared/widgets/Ports.h"

#include <QDir>
#include <QFileInfo>

using Mall::Types::TOrderType;
using Mall::Types::TOrderTypeUtils;

namespace Ui {

TBatchRun::TBatchRun(IStepWindows &Windows, TProject &Project, QWidget *Owner)
    : FWindows(Windows), FProject(Project), FOwner(Owner)
{}

void TBatchRun::Status(const QString &Text)
{
    FLastStatus = Text;
    if (OnStatus)
        OnStatus(Text);
}

void TBatchRun::Log(const QString &Text)
{
    if (FLog)
        FLog->append(Text);
    if (OnLog)
        OnLog(Text);
}

void TBatchRun::Warning(const QString &Text)
{
    FLastWarning = Text;
    Ports::Messages().Warning(FOwner, Text);
}

void TBatchRun::PassedFailure(const QString &Text)
{
    if (OnPassedFailure)
        OnPassedFailure(Text);
}

TBatchResult TBatchRun::Run(bool TimerRun)
{
    Q_ASSERT(Ports::OnInterfaceThread());
    struct TScope
    {
        TBatchRun &Run;
        TScope(TBatchRun &run, bool timerRun, QStringList *log) : Run(run)
        {
            Run.FTimerRun = timerRun;
            Run.FLog = log;
        }
        ~TScope()
        {
            Run.FTimerRun = false;
            Run.FLog = nullptr;
        }
    };
    QStringList log;
    TBatchResult result;
    {
        const TScope scope(*this, TimerRun, &log);
        result = RunSteps();
    }
    result.Log = log;
    return result;
}

bool TBatchRun::Save(TBatchResult &Result, TBatchStep Step, const QString &Failure, const std::function<void()> &Write)
{
    QString message;
    try {
        Write();
        return true;
    } catch (const std::exception &e) {
        message = Ports::ExceptionText(e);
    }
    Log(QStringLiteral("　ERROR:") + Failure);
    Log(QStringLiteral("　ERROR:") + message);
    Status(Failure + message);
    Result.FailedStep = Step;
    Result.Message = Failure + message;
    return false;
}

TBatchResult TBatchRun::RunSteps()
{
    TBatchResult result;
    // A step that fails ends the batch; its message is its status text, or its warning.
    const auto fail = [&](TBatchStep step) {
        result.FailedStep = step;
        result.Message = FLastStatus.isEmpty() ? FLastWarning : FLastStatus;
        return result;
    };
    const auto begin = [this] {
        FLastStatus.clear();
        FLastWarning.clear();
    };
    const bool hasFile = !FProjectFileName.isEmpty();

    const TBatchProcessConfig &steps = FProject.BatchProcessConfig;
    if (steps.IsTestDataReceive() && FProject.TestDataConfig.IsUsed) {
        begin();
        if (!ReceiveTestData()) {
            Status(QStringLiteral("テストデータの受信に失敗しました。"));
            return fail(TBatchStep::TestData);
        }
        Status(QStringLiteral("テストデータを受信しました。"));
        if (hasFile && !Save(result, TBatchStep::SaveTestData, QStringLiteral("テストデータの保存に失敗しました。"),
                             [this] { FProject.SaveTestDataToFile(FProjectFileName); }))
            return result;
    }
    if (steps.IsEmlReceive() && FProject.MailReceive.HasPop3Configs()) {
        begin();
        Log(QStringLiteral("　メール受信処理を開始します。"));
        const bool received = ReceiveMail(true);
        if (!received && !FReceiveRan)
            return fail(TBatchStep::Receive);
        // A receive that failed part-way keeps what it saved: its state is written and its mails
        // are imported, so that the next run neither fetches nor stores them again.
        const QString receiveFailure = FLastStatus.isEmpty() ? FLastWarning : FLastStatus;
        if (!Save(result, TBatchStep::SaveMailReceive, QStringLiteral("受信状態の保存に失敗しました。"),
                  [this] { SaveMailReceiveState(); }))
            return result;
        Log(QStringLiteral("　受信したメールから注文情報を取り込みます。"));
        // The batch goes on with whatever orders were imported.
        LoadReceivedMail(true);
        if (hasFile) {
            if (!Save(result, TBatchStep::SaveOrders, QStringLiteral("注文情報の保存に失敗しました。"),
                      [this] { FProject.SaveOrderListToFile(FProjectFileName); }))
                return result;
            // The orders are saved: a mail that cannot go is told, and the batch goes on.
            const QString removal = RemoveSavedMails();
            if (!removal.isEmpty()) {
                Status(removal);
                Log(QStringLiteral("　") + removal);
                PassedFailure(removal);
            }
        }
        if (!received) {
            Status(receiveFailure);
            result.FailedStep = TBatchStep::Receive;
            result.Message = receiveFailure;
            return result;
        }
    }
    if (steps.IsHtmlMake() && !FProject.HtmlFileName.isEmpty()) {
        begin();
        Log(QStringLiteral("　HTMLファイルを作成します。"));
        if (!MakeHtml())
            return fail(TBatchStep::Html);
    }
    if (steps.IsFtpUpload() && FProject.FtpConfig.IsUse() && !FProject.HtmlFileName.isEmpty()) {
        begin();
        Log(QStringLiteral("　FTPでアップロードします。"));
        if (!UploadHtml())
            return fail(TBatchStep::Upload);
    }
    result.Succeeded = true;
    return result;
}

QString TBatchRun::RemoveSavedMails()
{
    // The orders are on disk (a save is synced before it returns): their mails may go. Only a file
    // that could not be removed stays pending (and is not read again meanwhile); a folder whose
    // removals could not be synced is synced again at the next save.
    DropGoneMails();
    const MailReceiver::TMailRemoval removal = MailReceiver::RemoveMails(PendingMails(), FUnsyncedFolders);
    std::erase_if(FPendingMails,
                  [&removal](const MailFile::TMailFile &mail) { return !removal.Kept.contains(mail.Path); });
    FUnsyncedFolders = removal.Unsynced;
    if (removal.Succeeded())
        return QString();
    return StringUtility::TUtility::WithSystemReason(TEmlLoad::DELETE_ERROR, removal.Error);
}

void TBatchRun::DropGoneMails()
{
    // A name that no longer holds the imported file holds no imported order: a mail saved under it
    // is new, to be imported and never removed on the old one's account. A mail that cannot be
    // looked at stays: its removal is tried, and a failure of it told.
    std::erase_if(FPendingMails, [](const MailFile::TMailFile &mail) {
        return MailFile::Look(mail).Standing == MailFile::TStanding::Gone;
    });
}

bool TBatchRun::ReceiveTestData()
{
    return FWindows.ReceiveTestData(FOwner, FProject);
}

bool TBatchRun::ReceiveMail(bool AutoMode)
{
    // Before the receive saves a mail under a name that may be pending.
    DropGoneMails();
    FReceiveRan = false;
    const QString invalid = FProject.MailReceive.Validate();
    if (!invalid.isEmpty()) {
        Warning(invalid);
        Status(QStringLiteral("メールを受信できませんでした。"));
        return false;
    }
    FMailReceiveErrorMessage.clear();
    FReceiveRan = true;
    const TReceiveResult result = FWindows.ReceiveMail(FOwner, AutoMode, FProject.MailReceive,
                                                       [this](const QString &text) { OnMailReceiveError(text); });
    if (result.ReceiveState != 0) {
        Status(QStringLiteral("メールの受信に失敗しました。"));
        Log(QStringLiteral("　メールの受信に失敗しました。") + FMailReceiveErrorMessage);
        return false;
    }
    const QString summary = MakeOrderCountSummary(result.ReceivedCounts);
    Status(QStringLiteral("メールを受信しました。") + summary);
    Log(QStringLiteral("　メールを受信しました。") + summary);
    return true;
}

void TBatchRun::SaveMailReceiveState()
{
    if (!FProjectFileName.isEmpty())
        FProject.SaveMailReceiveToFile(FProjectFileName);
}

bool TBatchRun::LoadReceivedMail(bool AutoClose)
{
    return LoadEml(AutoClose, GetMailFolders(), true);
}

bool TBatchRun::LoadEml(bool AutoClose, const TMailFolders &Folders, bool DeleteFiles)
{
    DropGoneMails();
    const TLoadResult result = FWindows.LoadEml(FOwner, DeleteFiles, AutoClose, FProject.OrderList, Folders,
                                                FProject.GetExportCsvListMap(), FPendingMails);
    // Their orders are in the project now; the files go once the project's file holds them.
    for (const MailFile::TMailFile &file : result.ImportedFiles) {
        std::erase_if(FPendingMails, [&file](const MailFile::TMailFile &mail) { return mail.Path == file.Path; });
        FPendingMails.push_back(file);
    }
    for (const QString &line : result.Failures)
        PassedFailure(line);
    if (result.IsSucceeded) {
        const QString summary = MakeOrderCountSummary(result.LoadedCounts);
        Status(QStringLiteral("受信したメールから注文情報を取り込みました。") + summary);
        Log(QStringLiteral("　取り込みました。") + summary);
    } else {
        Status(QStringLiteral("取り込みに失敗しました。"));
        Log(QStringLiteral("　取り込みに失敗しました。"));
    }
    return result.IsSucceeded;
}

TMailFolders TBatchRun::GetMailFolders() const
{
    TMailFolders folders;
    for (TOrderType type :
         {TOrderType::mtRakuten, TOrderType::mtGroupBuy, TOrderType::mtYahoo, TOrderType::mtRakutenCancel})
        folders[type] = FProject.MailReceive.GetTempDirectoryPath(type);
    return folders;
}

QString TBatchRun::MakeOrderCountSummary(std::vector<int> Counts)
{
    std::vector<QString> parts;
    for (TOrderType type : {TOrderType::mtRakuten, TOrderType::mtGroupBuy, TOrderType::mtYahoo}) {
        const int index = TOrderTypeUtils::ToInt(type);
        const int count = index < static_cast<int>(Counts.size()) ? Counts[static_cast<size_t>(index)] : 0;
        parts.push_back(QStringLiteral("%1(%2)").arg(TOrderTypeUtils::GetName(type)).arg(count));
    }
    return JoinStrings(parts, QStringLiteral(" "));
}

bool TBatchRun::MakeHtml()
{
    const QString folder = QFileInfo(FProject.HtmlFileName).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        Warning(QStringLiteral("HTMLファイルを保存するフォルダーに間違いがあります。\n(%1)\n%2")
                    .arg(FProject.HtmlFileName,
                         QStringLiteral("HTMLファイルを保存するフォルダーを作成できませんでした。")));
        return false;
    }
    const bool ok = FWindows.MakeHtml(FOwner, FProject);
    if (ok) {
        Status(QStringLiteral("注文情報からHTMLファイルを作成しました。"));
        Log(QStringLiteral("　作成しました。"));
    } else {
        Status(QStringLiteral("作成に失敗しました。"));
        Log(QStringLiteral("　作成に失敗しました。"));
    }
    return ok;
}

bool TBatchRun::UploadHtml()
{
    if (!QFileInfo(FProject.HtmlFileName).isFile()) {
        Warning(QStringLiteral("アップロードするHTMLファイルが見つかりませんでした。"));
        return false;
    }
    FFtpErrorMessage.clear();
    std::vector<TUploadFile> files;
    const QString dir = FProject.FtpConfig.DirHtml();
    files.push_back({dir, FProject.HtmlFileName, QFileInfo(FProject.HtmlFileName).fileName()});
    const QString rss = FProject.RssConfig.FileName;
    if (!rss.isEmpty() && QFileInfo(rss).isFile())
        files.push_back({dir, rss, QFileInfo(rss).fileName()});
    switch (FWindows.UploadHtml(FOwner, FProject.FtpConfig, files, [this](const QString &text) { OnFtpError(text); })) {
    case TUploadResult::Succeeded:
        Status(QStringLiteral("作成したHTMLファイルをFTPでアップロードしました。"));
        Log(QStringLiteral("　アップロードしました。"));
        return true;
    case TUploadResult::Cancelled:
        // The user's choice: the files stay as they were on the server. The step is not done, so
        // the batch ends unfinished like a failed step (with -a: exit code 1).
        Status(QStringLiteral("アップロードをキャンセルしました。"));
        Log(QStringLiteral("　アップロードをキャンセルしました。"));
        return false;
    case TUploadResult::Failed: break;
    }
    Status(QStringLiteral("アップロードに失敗しました。"));
    Log(QStringLiteral("　アップロードに失敗しました。") + FFtpErrorMessage);
    return false;
}

void TBatchRun::OnFtpError(const QString &Text)
{
    if (FTimerRun)
        FFtpErrorMessage = Text;
    else
        Warning(Text);
}

void TBatchRun::OnMailReceiveError(const QString &Text)
{
    if (FTimerRun)
        FMailReceiveErrorMessage = Text;
    else
        Warning(Text);
}

} // namespace Ui
