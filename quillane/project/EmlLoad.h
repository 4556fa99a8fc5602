#pragma once
// The import of saved mails without its window: the mails of each folder, in ascending order-type
// order, become orders of the order list (marketplace, group-buy and Yahoo mails) or are only
// exported (every other type); the processed mails go to the CSV export definitions of their type.
// When files are to be deleted, the mails whose orders went into the order list are not deleted
// here: they are handed back (ImportedFiles) for the caller to remove once the order list is saved
// durably. Export-only mails are deleted once their CSV files are on disk; mails that gave no order
// once their copy in the failed-mails folder is. Progress, status texts and error lines go out
// through callbacks on the calling thread.

#include "quillane/orders/ExportRakutenOrderMail.h"
#include "quillane/orders/MallTypes.h"
#include "quillane/orders/RakutenExportField.h"
#include "quillane/project/MailFile.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <stop_token>
#include <vector>

class TEMLMail;
class TOrderList;

namespace OrderItem {
class TOrderItem;
}

namespace Project {
class TOrderTypeRakutenExportCsvListMap;
}

class TEmlLoad
{
public:
    using TFolders = std::map<Mall::Types::TOrderType, QString>;

    struct TCallbacks
    {
        // A new last line of the error memo.
        std::function<void(const QString &)> AddErrorLine;
        std::function<void(const QString &)> SetMallStatus;
        std::function<void(const QString &)> SetMailStatus;
        // The folder bar advances by one; the text is the folder label's.
        std::function<void(const QString &)> StepMall;
        // The mail bar: position and maximum.
        std::function<void(int, int)> MailProgress;
        // A parsed folder failed outside its mails: a warning box with the text.
        std::function<void(const QString &)> ShowWarning;
        // Failed mails were kept: the report button may be enabled.
        std::function<void()> ReportReady;
    };

    static const QString FAILED_LINE;  // "解析に失敗しました。"
    static const QString DELETE_ERROR; // "メールファイルの削除に失敗しました。"
    static const QString LOOK_ERROR;   // "メールファイルを確認できませんでした。"

    // The order list and the folders are not owned and must outlive the import.
    TEmlLoad(bool deleteFiles, bool autoClose, TOrderList *orderList, const TFolders *folders);
    TEmlLoad(const TEmlLoad &) = delete;
    TEmlLoad &operator=(const TEmlLoad &) = delete;

    // The project's export definitions; not owned.
    void SetExportCsvListMap(const Project::TOrderTypeRakutenExportCsvListMap *map) { FExportCsvListMap = map; }
    void SetCallbacks(TCallbacks callbacks) { FCallbacks = std::move(callbacks); }
    // The folders of mails received earlier but not imported yet, read after the folder of the
    // same type. By default the receive part's unimported folders when files are deleted, else none.
    void SetUnimportedFolders(const TFolders &folders);
    // Where mails that gave no order are kept; by default the receive part's failed-mails folder.
    void SetFailedMailsDir(const QString &dir) { FFailedMailsDir = dir; }
    // Mail files an earlier import already put into this order list and that still wait for the
    // list's save: they are not read again while their names hold those very files, nor while
    // that cannot be told.
    void SetSkipFiles(const std::vector<MailFile::TMailFile> &files) { FSkipFiles = files; }

    // The number of folders, the maximum of the folder bar.
    int FolderCount() const { return int(FFolders ? FFolders->size() : 0); }

    // The worker. Once a stop is requested through Stop no further mail is parsed, exported or
    // deleted.
    void Execute(std::stop_token Stop = {});
    // A stop was requested while the import ran.
    bool Stopped() const { return FStop.stop_requested(); }
    // The user confirmed the cancellation.
    void SetCancelled() { FCancelled = true; }

    // Finished, not cancelled, no error line and no folder error.
    bool IsSucceeded() const;
    bool IsFailed() const { return FFailed; }
    bool IsCompleted() const { return FCompleted; }
    bool AutoClose() const { return FAutoClose; }

    // Orders added per order type (Mall::Types::TOrderTypeUtils::ToInt).
    std::array<int, 4> LoadedCounts{};
    // The kept copies of the mails that failed.
    const QStringList &FailedMails() const { return FFailedMails; }
    // The folder holding them (empty until the first one).
    const QString &ReportFolder() const { return FReportFolder; }
    // With files to delete: the mail files whose orders are now in the order list (also those
    // passed over as duplicates), each as it was when it was read. They may be removed only after
    // the list has been saved durably, and only while their names still hold them.
    const std::vector<MailFile::TMailFile> &ImportedMails() const { return FImportedFiles; }
    // Their names.
    QStringList ImportedFiles() const { return MailFile::PathsOf(FImportedFiles); }
    // The error lines of the mails and folders that failed, without the closing summary.
    const QStringList &FailureLines() const { return FFailureLines; }

private:
    bool IsParsedType(Mall::Types::TOrderType type) const;
    QStringList FoldersOf(Mall::Types::TOrderType type, const QString &folder);
    void ParseFolder(Mall::Types::TOrderType type, const QStringList &folders);
    void ExportAndDeleteFolder(Mall::Types::TOrderType type, const QStringList &folders);
    using TExportRows = std::vector<Mall::Rakuten::TRakutenExportField::TFileRows>;
    // The files of the type's export definitions, to which each mail's rows are added as it is
    // read; none when the type has no definitions or one of their layouts is not valid (the
    // export then fails in SaveExportRows, as before any file is written).
    TExportRows ExportRows(Mall::Types::TOrderType type) const;
    // The order read from the same mail, when there is one, lends its texts to the order mail.
    static void AddExportMail(const TEMLMail &mail, const OrderItem::TOrderItem *order, TExportRows &rows);
    bool SaveExportRows(Mall::Types::TOrderType type, const TExportRows &rows);
    bool ExportParsed(Mall::Types::TOrderType type, const Project::TExportRakutenOrderMail::TOrderMails &mails);
    void DeleteMailFiles(const QStringList &files, bool exported);
    bool KeepFailedMail(const QString &path);

    void AddErrorLine(const QString &text);
    void SetMallStatus(const QString &text);
    void SetMailStatus(const QString &text);
    void MailProgress(int position, int maximum);

    bool FDeleteFiles;
    bool FAutoClose;
    TOrderList *FOrderList;
    const TFolders *FFolders;
    const Project::TOrderTypeRakutenExportCsvListMap *FExportCsvListMap = nullptr;
    TCallbacks FCallbacks;
    TFolders FUnimportedFolders;
    bool FUnimportedSet = false;
    QString FFailedMailsDir;

    bool FCompleted = false;
    bool FFailed = false;
    bool FFolderError = false;
    bool FFinished = false;
    bool FErrorsBeforeSummary = false;
    std::atomic<bool> FCancelled{false};
    std::stop_token FStop;
    QStringList FFailedMails;
    QString FReportFolder;
    std::vector<MailFile::TMailFile> FSkipFiles;
    std::vector<MailFile::TMailFile> FImportedFiles;
    QStringList FFailureLines;
};
