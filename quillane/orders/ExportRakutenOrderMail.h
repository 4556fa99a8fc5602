#pragma once
// Parses saved order or cancellation mail files and writes every definition of one list as its
// CSV file.

#include "quillane/orders/RakutenExportCsvList.h"
#include "quillane/orders/RakutenOrderMail.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Project {

class TExportRakutenOrderMail
{
public:
    using TNotifyEvent = std::function<void(TExportRakutenOrderMail &Sender)>;
    using TOrderMails = std::vector<std::unique_ptr<Mall::Rakuten::TRakutenOrderMail>>;

    TExportRakutenOrderMail() = default;
    TExportRakutenOrderMail(const TExportRakutenOrderMail &) = delete;
    TExportRakutenOrderMail &operator=(const TExportRakutenOrderMail &) = delete;

    const QStringList &FileNames() const { return FFileNames; }
    void SetFileNames(const QStringList &FileNames) { FFileNames = FileNames; }

    // Raised on the exporting thread before each mail file and before each definition; a handler
    // may call Abort.
    const TNotifyEvent &OnProgress() const { return FOnProgress; }
    void SetOnProgress(TNotifyEvent Handler) { FOnProgress = std::move(Handler); }

    // Checks every definition's layout (raising "エクスポート種別が不正です。" before any file is
    // touched), parses the mail files, and writes each definition's file afresh. A mail whose
    // parsing fails is skipped and reported in Errors() as "file: message".
    void ExportToCsv(const TRakutenExportCsvList &List);
    // Writes one definition (append off) unless an abort was asked for.
    void ExportToCsv(const QString &OutputFileName, const Mall::Rakuten::TRakutenExportField &ExportField,
                     const TOrderMails &Mails);
    // Parses the files in order; rejected mails are left out, failing ones reported. Stops when
    // an abort is asked for.
    TOrderMails LoadEmlFiles();

    // Effective only while an export runs.
    void Abort();
    bool Progressing() const { return FProgressing; }
    bool Aborting() const { return FAborting; }
    // The mails of the last run that could not be parsed, as "file: message".
    const QStringList &Errors() const { return FErrors; }

private:
    void Progress();

    QStringList FFileNames;
    TNotifyEvent FOnProgress;
    std::atomic<bool> FProgressing{false};
    std::atomic<bool> FAborting{false};
    QStringList FErrors;
};

} // namespace Project
