#pragma once
// The modal step windows the main window runs (demonstration orders, mail receive, import, page
// making, upload), behind one interface so the batch can be driven by fakes; and the settings and
// view dialogs, plugged in as hooks.

#include "quillane/orders/MallTypes.h"
#include "quillane/project/MailFile.h"
#include "shared/FtpConfig.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWidget;
class TProject;
class TConfig;
class TMailReceive;
class TOrderList;
namespace Project {
class TOrderTypeRakutenExportCsvListMap;
class TRakutenExportCsvList;
} // namespace Project

namespace Ui {

using TMailFolders = std::map<Mall::Types::TOrderType, QString>;
using TErrorEvent = std::function<void(const QString &)>;

struct TReceiveResult
{
    int ReceiveState = -1;           // 0 = success
    std::vector<int> ReceivedCounts; // saved mails per order type number
};

struct TLoadResult
{
    bool IsSucceeded = false;
    std::vector<int> LoadedCounts;
    // Mail files whose orders went into the order list, as they were read: to be removed once the
    // list is saved.
    std::vector<MailFile::TMailFile> ImportedFiles;
    // What failed, one error line each.
    QStringList Failures;
};

// How the upload window ended: Cancelled when the user stopped it in the overwrite question.
enum class TUploadResult { Succeeded, Failed, Cancelled };

struct TUploadFile
{
    QString RemoteDir;
    QString LocalPath;
    QString RemoteName;
};

// Each call shows its window modally and returns once it has closed.
class IStepWindows
{
public:
    virtual ~IStepWindows() = default;
    virtual bool ReceiveTestData(QWidget *Owner, TProject &Project) = 0;
    virtual TReceiveResult ReceiveMail(QWidget *Owner, bool AutoMode, TMailReceive &MailReceive,
                                       const TErrorEvent &OnError) = 0;
    // SkipFiles: mails already imported into Orders that wait for the list's save.
    virtual TLoadResult LoadEml(QWidget *Owner, bool DeleteFiles, bool AutoClose, TOrderList &Orders,
                                const TMailFolders &Folders, Project::TOrderTypeRakutenExportCsvListMap *CsvMap,
                                const std::vector<MailFile::TMailFile> &SkipFiles) = 0;
    virtual bool MakeHtml(QWidget *Owner, TProject &Project) = 0;
    virtual TUploadResult UploadHtml(QWidget *Owner, const FTP::TFtpConfig &Config,
                                     const std::vector<TUploadFile> &Files, const TErrorEvent &OnError) = 0;
};

// The windows of the running program; registers the dialogs as well.
std::unique_ptr<IStepWindows> CreateStepWindows();
// Sets every dialog hook that is not set yet to the program's own dialog.
void RegisterDialogs();

// Settings and view dialogs. A hook that is not set makes its command do nothing. Hooks that
// return bool return true when the dialog ended with OK (and has written its values back).
struct TDialogHooks
{
    std::function<bool(QWidget *, TConfig &)> ConfigGeneral;
    // Works on a copy of the mail settings; on OK writes the edited settings into the argument.
    std::function<bool(QWidget *, TMailReceive &)> ConfigPop3;
    std::function<bool(QWidget *, TProject &)> ConfigFtp;
    std::function<bool(QWidget *, TProject &)> ConfigTestData;
    // The last argument selects the page of the file-save settings.
    std::function<bool(QWidget *, TProject &, bool FileSavePage)> ConfigHtmlTemplate;
    std::function<bool(QWidget *, TProject &)> ConfigBatchProcess;
    std::function<bool(QWidget *, TProject &)> ConfigTimer;
    std::function<bool(QWidget *, TProject &)> ConfigRss;
    std::function<void(QWidget *, Project::TRakutenExportCsvList &, Mall::Types::TOrderType)> ConfigCsvList;
    // Returns false when cancelled; on OK fills the folder map.
    std::function<bool(QWidget *, TMailFolders &)> EmlLoadConfig;
    std::function<void(QWidget *, TProject &)> ViewOrderList;
    std::function<void(QWidget *, TProject &)> ViewProductList;
};

// The program-wide hooks; the settings dialogs register themselves here.
TDialogHooks &DialogHooks();

} // namespace Ui
