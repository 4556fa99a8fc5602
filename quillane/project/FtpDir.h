#pragma once
// The work of Quillane's FTP window without the window: the upload queue (page and feed into the
// page folder, with the overwrite question) and folder browsing (listing, current folder, the
// history of visited folders, sorting). TFtpItem is one entry of a remote listing.
//
// Run() is the worker's part; the browse commands run afterwards on one thread at a time. Each of
// them takes the stop token of its run: a stop aborts the transfer in progress within a wait slice.
// Callbacks run on the thread that calls the engine.

#include "shared/DateTime.h"
#include "shared/Ftp.h"
#include "shared/FtpConfig.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <stop_token>
#include <vector>

struct TFtpItem
{
    QString Name;
    Sys::TDateTime ModifiedDate;
    qint64 Size = 0;
    QString PermissionDisplay;
    // Only entries the listing marks as folders; a link to a folder is not one.
    bool IsDirectory = false;

    static constexpr int IMAGE_INDEX_DIRECTORY = 1;
    static constexpr int IMAGE_INDEX_FILE = 2;

    // The four columns of a row: name, date "yyyy/mm/dd hh:nn:ss", "<DIR>" or the size, permissions.
    QStringList DisplayTexts() const;
    int ImageIndex() const { return IsDirectory ? IMAGE_INDEX_DIRECTORY : IMAGE_INDEX_FILE; }

    // True for an item of exactly that name (case-sensitive) and that kind.
    struct TExistItem
    {
        QString Name;
        bool IsDirectory = false;
        bool operator()(const TFtpItem &item) const { return item.Name == Name && item.IsDirectory == IsDirectory; }
    };
};

// Folders first; then ascending by column 0 name, 1 date, 2 size, 3 permissions (texts in ordinal
// UTF-16 order); ties keep their order. Another column leaves the order as it is.
void SortFtpItems(std::vector<TFtpItem> &items, int column);
// The listed entries without "." and "..".
std::vector<TFtpItem> ToFtpItems(const QList<FTP::TFtpListItem> &listing);
bool ExistsFtpItem(const std::vector<TFtpItem> &items, const QString &name, bool isDirectory);

class TFtpDir
{
public:
    struct TUploadFile
    {
        QString RemoteDir;
        QString LocalFileName;
        QString RemoteFileName; // may be empty: then the name is asked for
    };

    enum class TAnswer { Yes, No, Cancel };

    struct TCallbacks
    {
        // A line for the log.
        std::function<void(const QString &)> OnLog;
        // An error text for the user (the window's OnError).
        std::function<void(const QString &)> OnError;
        // Connected: the folder actions may be enabled.
        std::function<void()> OnConnected;
        // The folder shown changed: its path, its sorted items, the folder history (most recent
        // last, the last one selected).
        std::function<void(const QString &path, const std::vector<TFtpItem> &items, const QStringList &history)>
            OnDirectory;
        // The name box: false when cancelled.
        std::function<bool(QString &name)> AskFileName;
        // The overwrite question (Yes, No, Cancel).
        std::function<TAnswer(const QString &text)> AskOverwrite;
        // Server replies, for the log.
        std::function<void(const QString &)> OnStatus;
        // A queued file has been handled (uploaded or skipped).
        std::function<void()> OnFileDone;
    };

    static const QString CONNECT_ERROR;    // "FTPサーバーに接続できませんでした。"
    static const QString UPLOAD_ERROR;     // "ファイルのアップロードでエラーが発生しました。"
    static const QString UPLOAD_CANCELLED; // the log line of Cancel in the overwrite question

    TFtpDir();
    TFtpDir(const TFtpDir &) = delete;
    TFtpDir &operator=(const TFtpDir &) = delete;

    // Not owned; browse mode writes DirHtml into it.
    void SetFtpConfig(FTP::TFtpConfig *config);
    void SetCallbacks(TCallbacks callbacks) { FCallbacks = std::move(callbacks); }
    // Timeouts and the clock of the client; the stop is the token of the running command.
    void SetOptions(const FTP::TFtpOptions &options);
    void AddUploadFile(const QString &remoteDir, const QString &localFileName, const QString &remoteFileName);

    bool IsUploadMode() const { return FUploadMode; }
    bool IsSucceeded() const { return FSucceeded; }
    // The worker: connect; browse mode shows the start folder; upload mode works off the queue.
    // After a stop no further file is uploaded.
    void Run(std::stop_token stop = {});

    // Browse commands. Errors raise (the window reports them), except where noted; a stopped
    // transfer raises FTP::EFtpAborted.
    void RefreshDirectory(std::stop_token stop = {});
    // Enters the listed folder of that name (nothing for a file or an unknown name).
    void OpenFolder(const QString &name, std::stop_token stop = {});
    // Changes to a folder of the history unless the server is already there.
    void SelectFolder(const QString &path, std::stop_token stop = {});
    // Changes to the parent folder; an error other than a stop goes to OnError with its message.
    void MoveUp(std::stop_token stop = {});
    void SetSortColumn(int column);
    int SortColumn() const { return FSortColumn; }
    // The server's current folder for the question "…をHTMLフォルダに設定します。よろしいですか？".
    QString CurrentDir(std::stop_token stop = {});
    static QString DirHtmlQuestion(const QString &path);
    // Writes the folder as DirHtml of the settings.
    void SetDirHtml(const QString &path);
    // The text shown when the server refused a command of ActionDirHtml.
    static QString ReplyErrorText(const QString &message);

    const std::vector<TFtpItem> &Items() const { return FItems; }
    const QStringList &History() const { return FHistory; }
    FTP::TFtpClient &Client() { return FClient; }

private:
    bool UploadAll();
    bool UploadFile(const TUploadFile &file);
    void Refresh();
    void Log(const QString &text);
    void ReportError(const QString &text);

    FTP::TFtpClient FClient;
    FTP::TFtpConfig *FFtpConfig = nullptr;
    TCallbacks FCallbacks;
    FTP::TFtpOptions FOptions;
    std::deque<TUploadFile> FUploadFiles;
    std::vector<TFtpItem> FItems;
    QStringList FHistory;
    int FSortColumn = 0;
    bool FUploadMode = false;
    bool FSucceeded = false;
    // The run's stop, also handed to the client.
    void UseStop(std::stop_token stop);
    std::stop_token FStop;
};
