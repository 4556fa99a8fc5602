/*
 * Runs the FTP side of Quillane in two modes: a queue of uploads, or browsing remote folders.
 * Run() connects, then either lists the start folder or works through FUploadFiles via UploadAll()
 * and UploadFile(). Refresh() is the one place that lists the server folder. It turns the listing
 * into sorted TFtpItems in FItems, records the path in FHistory and reports all three through
 * OnDirectory. Each public command first calls UseStop(), so the client, FOptions and FStop share
 * that command's token. The free functions convert, sort and search item lists.
 */
#include "quillane/project/FtpDir.h"

#include <algorithm>

const QString TFtpDir::CONNECT_ERROR = QStringLiteral("FTPサーバーに接続できませんでした。");
const QString TFtpDir::UPLOAD_ERROR = QStringLiteral("ファイルのアップロードでエラーが発生しました。");
const QString TFtpDir::UPLOAD_CANCELLED = QStringLiteral("アップロードをキャンセルしました。");

QStringList TFtpItem::DisplayTexts() const
{
    return {Name, ModifiedDate.Format(QStringLiteral("yyyy/mm/dd hh:nn:ss")),
            IsDirectory ? QStringLiteral("<DIR>") : QString::number(Size), PermissionDisplay};
}

void SortFtpItems(std::vector<TFtpItem> &items, int column)
{
    if (column < 0 || column > 3)
        return;
    std::stable_sort(items.begin(), items.end(), [column](const TFtpItem &a, const TFtpItem &b) {
        // When the kinds differ, a is less only if it is the folder. Folders therefore come first
        // under every column: a folder "z" sorts before a file "a" even by name.
        if (a.IsDirectory != b.IsDirectory)
            return a.IsDirectory;
        switch (column) {
        case 0: return QString::compare(a.Name, b.Name, Qt::CaseSensitive) < 0;
        case 1: return a.ModifiedDate < b.ModifiedDate;
        case 2: return a.Size < b.Size;
        default: return QString::compare(a.PermissionDisplay, b.PermissionDisplay, Qt::CaseSensitive) < 0;
        }
    });
}

std::vector<TFtpItem> ToFtpItems(const QList<FTP::TFtpListItem> &listing)
{
    std::vector<TFtpItem> items;
    items.reserve(listing.size());
    for (const FTP::TFtpListItem &entry : listing) {
        if (entry.FileName == QStringLiteral(".") || entry.FileName == QStringLiteral(".."))
            continue;
        // The brace order must match TFtpItem's fields: Name, ModifiedDate, Size,
        // PermissionDisplay, IsDirectory.
        items.push_back({entry.FileName, entry.ModifiedDate, entry.Size, entry.PermissionDisplay,
                         entry.ItemType == FTP::TFtpItemType::Directory});
    }
    return items;
}

bool ExistsFtpItem(const std::vector<TFtpItem> &items, const QString &name, bool isDirectory)
{
    return std::any_of(items.begin(), items.end(), TFtpItem::TExistItem{name, isDirectory});
}

TFtpDir::TFtpDir()
{
    // Installs the OnStatus forwarder and the stop token in the client even if the caller never
    // calls SetOptions.
    SetOptions({});
}

void TFtpDir::SetFtpConfig(FTP::TFtpConfig *config)
{
    FFtpConfig = config;
    // A null config only clears the pointer; the client keeps its earlier host and login.
    if (!config)
        return;
    FClient.Host = config->Host();
    FClient.Username = config->User();
    FClient.Password = config->Password();
    FClient.Port = quint16(config->Port());
    FClient.Passive = config->Passive();
}

void TFtpDir::UseStop(std::stop_token stop)
{
    FStop = std::move(stop);
    // The client holds its own copy of the options, so they are sent again; otherwise it would
    // keep the previous command's token.
    FOptions.StopToken = FStop;
    FClient.SetOptions(FOptions);
}

void TFtpDir::SetOptions(const FTP::TFtpOptions &options)
{
    FOptions = options;
    // Keeps the current token, so a later SetOptions does not drop it. The lambda reads FCallbacks
    // at call time, so a later SetCallbacks still takes effect.
    FOptions.StopToken = FStop;
    FOptions.OnStatus = [this](const QString &text) {
        if (FCallbacks.OnStatus)
            FCallbacks.OnStatus(text);
    };
    FClient.SetOptions(FOptions);
}

void TFtpDir::AddUploadFile(const QString &remoteDir, const QString &localFileName, const QString &remoteFileName)
{
    FUploadFiles.push_back({remoteDir, localFileName, remoteFileName});
    // Any queued file switches Run to upload mode, and nothing here switches it back.
    FUploadMode = true;
}

void TFtpDir::Log(const QString &text)
{
    if (FCallbacks.OnLog)
        FCallbacks.OnLog(text);
}

void TFtpDir::ReportError(const QString &text)
{
    if (FCallbacks.OnError)
        FCallbacks.OnError(text);
}

void TFtpDir::Run(std::stop_token stop)
{
    UseStop(std::move(stop));
    // Reset first, so an aborted or failed run reports false, and browse mode always does.
    FSucceeded = false;
    try {
        FClient.Connect();
    } catch (const FTP::EFtpAborted &) {
        // A stop during connecting ends the run without an error message.
        return;
    } catch (const Exception &e) {
        // The client's text may open with the same sentence as ours: then only its reason follows.
        static const QString sameSentence = QStringLiteral("FTPサーバーに接続できません。");
        QString detail = e.Message();
        if (detail.startsWith(sameSentence))
            detail.remove(0, sameSentence.size());
        ReportError(CONNECT_ERROR + QChar('\n') + detail);
        return;
    }
    if (FCallbacks.OnConnected)
        FCallbacks.OnConnected();
    if (!FUploadMode) {
        try {
            // Errors while listing are reported, but the run still counts as not succeeded.
            Refresh();
        } catch (const FTP::EFtpAborted &) {
        } catch (const Exception &e) {
            ReportError(e.Message());
        }
        return;
    }
    FSucceeded = UploadAll();
}

bool TFtpDir::UploadAll()
{
    while (!FUploadFiles.empty()) {
        // The stop is checked only between files; a transfer already running is aborted by the
        // client through the shared token.
        if (FStop.stop_requested())
            return false;
        // Copied before pop_front, because a reference to the front element would dangle.
        const TUploadFile file = FUploadFiles.front();
        FUploadFiles.pop_front();
        // The first failure or cancel empties the rest of the queue. A skipped file returns true
        // and still fires OnFileDone.
        if (!UploadFile(file)) {
            FUploadFiles.clear();
            return false;
        }
        if (FCallbacks.OnFileDone)
            FCallbacks.OnFileDone();
    }
    return true;
}

bool TFtpDir::UploadFile(const TUploadFile &file)
{
    try {
        // An empty folder (the default setting) stays in the folder of the log-in.
        if (!file.RemoteDir.isEmpty())
            FClient.ChangeDir(file.RemoteDir);
        // Lists the target folder so the overwrite check below sees its current files.
        Refresh();

        QString name = file.RemoteFileName;
        if (name.isEmpty()) {
            // A missing or cancelled name box counts as handled: this file is skipped and the
            // queue goes on.
            if (!FCallbacks.AskFileName || !FCallbacks.AskFileName(name))
                return true;
        }
        // The name stays inside the folder.
        if (!FTP::IsSafeRemoteName(name))
            throw EArgumentException(QStringLiteral("パスに無効な文字が含まれています"));

        // The question is asked only when the config asks for it. The match is case-sensitive and
        // counts only files, so a folder of that name does not trigger it.
        if (FFtpConfig && FFtpConfig->IsOverride() && ExistsFtpItem(FItems, name, false)) {
            const TAnswer answer =
                FCallbacks.AskOverwrite
                    ? FCallbacks.AskOverwrite(name + QStringLiteral("は既に存在します。\n上書きしますか？"))
                    : TAnswer::Cancel;
            if (answer == TAnswer::Cancel) {
                Log(UPLOAD_CANCELLED);
                return false;
            }
            if (answer == TAnswer::No)
                return true;
        }

        // Sent under a temporary name and renamed once complete, so the old page stays whole
        // until the new one has arrived.
        FTP::TFtp ftp(FClient);
        ftp.Upload(file.LocalFileName, name, true, false);
        Log(name + QStringLiteral("をアップロードしました。"));
        return true;
    } catch (const FTP::EFtpAborted &) {
        // A stop fails the file silently, with no error text.
        return false;
    } catch (const Exception &e) {
        ReportError(UPLOAD_ERROR + QChar('\n') + e.Message());
        return false;
    }
}

void TFtpDir::RefreshDirectory(std::stop_token stop)
{
    UseStop(std::move(stop));
    Refresh();
}

void TFtpDir::Refresh()
{
    const QList<FTP::TFtpListItem> listing = FClient.List();
    const QString path = FClient.RetrieveCurrentDir();
    // Moves a revisited path to the end instead of repeating it, e.g. [/, /a] then / gives [/a,
    // /].
    FHistory.removeAll(path);
    FHistory.append(path);
    FItems = ToFtpItems(listing);
    SortFtpItems(FItems, FSortColumn);
    if (FCallbacks.OnDirectory)
        FCallbacks.OnDirectory(path, FItems, FHistory);
}

void TFtpDir::OpenFolder(const QString &name, std::stop_token stop)
{
    UseStop(std::move(stop));
    // Only a folder in the current listing is entered; a file or unknown name changes nothing.
    if (!ExistsFtpItem(FItems, name, true))
        return;
    FClient.ChangeDir(name);
    Refresh();
}

void TFtpDir::SelectFolder(const QString &path, std::stop_token stop)
{
    UseStop(std::move(stop));
    // When the path is empty or already current, nothing is listed or reported.
    if (path.isEmpty() || path == FClient.RetrieveCurrentDir())
        return;
    FClient.ChangeDir(path);
    Refresh();
}

void TFtpDir::MoveUp(std::stop_token stop)
{
    UseStop(std::move(stop));
    try {
        FClient.ChangeDir(QStringLiteral(".."));
        Refresh();
    } catch (const FTP::EFtpAborted &) {
    } catch (const Exception &e) {
        ReportError(e.Message());
    }
}

void TFtpDir::SetSortColumn(int column)
{
    FSortColumn = column;
    // Re-sorts the items already held without listing the server again.
    SortFtpItems(FItems, FSortColumn);
    if (FCallbacks.OnDirectory)
        FCallbacks.OnDirectory(FClient.CurrentDir(), FItems, FHistory);
}

QString TFtpDir::CurrentDir(std::stop_token stop)
{
    UseStop(std::move(stop));
    return FClient.RetrieveCurrentDir();
}

QString TFtpDir::DirHtmlQuestion(const QString &path)
{
    return path + QStringLiteral("をHTMLフォルダに設定します。よろしいですか？");
}

void TFtpDir::SetDirHtml(const QString &path)
{
    // Without a config the path is dropped.
    if (FFtpConfig)
        FFtpConfig->SetDirHtml(path);
}

QString TFtpDir::ReplyErrorText(const QString &message)
{
    return QStringLiteral("エラーが発生しました。\n") + message +
           QStringLiteral("\nもしもPASVモードが無効であれば、PASVモードをお試しください。");
}
