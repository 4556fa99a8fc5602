#include "quillane/project/EmlLoad.h"

#include "quillane/mail/EMLParser.h"
#include "quillane/orders/ExportRakutenOrderMail.h"
#include "quillane/orders/OrderList.h"
#include "quillane/orders/OrderParser.h"
#include "quillane/orders/ProductItem.h"
#include "quillane/orders/RakutenExportCsvList.h"
#include "quillane/orders/RakutenExportField.h"
#include "quillane/orders/RakutenOrderMail.h"
#include "quillane/receive/DataFolders.h"
#include "quillane/receive/MailSpool.h"
#include "shared/Exceptions.h"
#include "shared/FileUtils.h"
#include "shared/SafeFile.h"
#include "shared/ShellUtility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

using Mall::Types::TOrderType;
using Mall::Types::TOrderTypeUtils;

const QString TEmlLoad::FAILED_LINE = QStringLiteral("解析に失敗しました。");
const QString TEmlLoad::DELETE_ERROR = QStringLiteral("メールファイルの削除に失敗しました。");
const QString TEmlLoad::LOOK_ERROR = QStringLiteral("メールファイルを確認できませんでした。");

namespace {

QString MailLine(const QString &name, int number, const QString &reason)
{
    return QStringLiteral("%1 %2通目：%3").arg(name, QString::number(number), reason);
}

QByteArray ContentOf(const QString &path, bool &ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    return ok ? file.readAll() : QByteArray();
}

// Where a mail goes in the folder of kept mails: the name itself, else "stem-N.ext", the first
// that is free. Found is set when one of these names already holds the same bytes (kept by an
// earlier import); that name is returned then.
QString KeepName(const QDir &dir, const QString &fileName, const QByteArray &bytes, bool &found)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix().isEmpty() ? QString() : QChar('.') + info.suffix();
    const QString stem = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size());
    for (int n = 0;; ++n) {
        const QString candidate = n == 0 ? fileName : QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(suffix);
        const QString path = dir.filePath(candidate);
        if (!QFileInfo::exists(path)) {
            found = false;
            return path;
        }
        bool read = false;
        if (ContentOf(path, read) == bytes && read) {
            found = true;
            return path;
        }
    }
}

} // namespace

TEmlLoad::TEmlLoad(bool deleteFiles, bool autoClose, TOrderList *orderList, const TFolders *folders)
    : FDeleteFiles(deleteFiles), FAutoClose(autoClose), FOrderList(orderList), FFolders(folders)
{}

void TEmlLoad::SetUnimportedFolders(const TFolders &folders)
{
    FUnimportedFolders = folders;
    FUnimportedSet = true;
}

bool TEmlLoad::IsSucceeded() const
{
    return FFinished && !FCancelled && !Stopped() && !FErrorsBeforeSummary && !FFolderError;
}

bool TEmlLoad::IsParsedType(TOrderType type) const
{
    return type == TOrderType::mtRakuten || type == TOrderType::mtGroupBuy || type == TOrderType::mtYahoo;
}

void TEmlLoad::AddErrorLine(const QString &text)
{
    FFailed = true;
    if (!FFinished)
        FFailureLines.append(text);
    if (FCallbacks.AddErrorLine)
        FCallbacks.AddErrorLine(text);
}

void TEmlLoad::SetMallStatus(const QString &text)
{
    if (FCallbacks.SetMallStatus)
        FCallbacks.SetMallStatus(text);
}

void TEmlLoad::SetMailStatus(const QString &text)
{
    if (FCallbacks.SetMailStatus)
        FCallbacks.SetMailStatus(text);
}

void TEmlLoad::MailProgress(int position, int maximum)
{
    if (FCallbacks.MailProgress)
        FCallbacks.MailProgress(position, maximum);
}

QStringList TEmlLoad::FoldersOf(TOrderType type, const QString &folder)
{
    QStringList folders{folder};
    QString unimported;
    if (FUnimportedSet) {
        const auto found = FUnimportedFolders.find(type);
        if (found != FUnimportedFolders.end())
            unimported = found->second;
    } else if (FDeleteFiles) {
        // Without its unimported folder the type's own folder is still read; the failure is told.
        try {
            unimported = MailReceiver::UnimportedDir(type);
        } catch (const std::exception &e) {
            AddErrorLine(QStringLiteral("%1：%2").arg(TOrderTypeUtils::GetName(type), Sys::ExceptionText(e)));
        }
    }
    if (!unimported.isEmpty() && QDir::cleanPath(QFileInfo(unimported).absoluteFilePath()) !=
                                     QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
        folders.append(unimported);
    return folders;
}

void TEmlLoad::Execute(std::stop_token Stop)
{
    FStop = std::move(Stop);
    FFinished = false;
    if (FFolders) {
        for (const auto &[type, folder] : *FFolders) {
            const QString name = TOrderTypeUtils::GetName(type);
            SetMallStatus(name + QStringLiteral("のメールを解析します。"));
            if (FCallbacks.StepMall)
                FCallbacks.StepMall(name + QStringLiteral("のメールを処理中..."));
            if (!Stopped()) {
                const QStringList folders = FoldersOf(type, folder);
                if (IsParsedType(type))
                    ParseFolder(type, folders);
                else
                    ExportAndDeleteFolder(type, folders);
            }
            SetMallStatus(name + QStringLiteral("のメールを解析処理を終了しました。"));
        }
    }
    FErrorsBeforeSummary = FFailed;
    FFinished = true;

    if (FAutoClose)
        return;
    if (FFailed) {
        SetMailStatus(QStringLiteral("解析に失敗したメールがあります。"));
        if (!FFailedMails.isEmpty()) {
            AddErrorLine(QString());
            AddErrorLine(QStringLiteral("解析性能を向上させるため、「解析エラーの報告」ボタンを押して解析に失敗したメー"
                                        "ルを開発者宛に送っていただけると喜びます。"));
            AddErrorLine(QStringLiteral("解析に失敗したメールの保存先：") + QDir::toNativeSeparators(FReportFolder));
            if (FCallbacks.ReportReady)
                FCallbacks.ReportReady();
        }
    } else {
        SetMallStatus(QStringLiteral("解析処理は完了しました。"));
        AddErrorLine(QStringLiteral("解析処理は完了しました。"));
        AddErrorLine(QStringLiteral("解析に失敗したメールはありません。"));
    }
}

void TEmlLoad::ParseFolder(TOrderType type, const QStringList &folders)
{
    const QString name = TOrderTypeUtils::GetName(type);
    try {
        // Gave no order: deleted here once kept.
        QStringList processed;
        // Gave an order: removed by the caller after the list's save.
        std::vector<MailFile::TMailFile> imported;
        SetMailStatus(QStringLiteral("メールの検索中..."));
        std::vector<std::unique_ptr<TEMLParser>> parsers;
        int count = 0;
        for (const QString &folder : folders) {
            parsers.push_back(std::make_unique<TEMLParser>(folder, TMailOptions()));
            count += parsers.back()->GetCount();
        }
        MailProgress(0, count);
        const std::unique_ptr<TOrderParser> orderParser = TOrderParser::Create(type);

        // With export definitions for the type, each processed mail is also read as a marketplace
        // order mail right here, from the mail already parsed, instead of the exporter reading and
        // parsing every file again; its rows are made at once and the order mail let go.
        TExportRows exportRows = ExportRows(type);
        const bool exporting = !exportRows.empty();

        const auto notLookedAt = [&](int number, int error) {
            AddErrorLine(MailLine(name, number, StringUtility::TUtility::WithSystemReason(LOOK_ERROR, error)));
        };
        int number = 0;
        for (const auto &mails : parsers) {
            const QStringList files = mails->GetFileNames();
            for (int j = 0; j < mails->GetCount(); ++j) {
                ++number;
                MailProgress(number, count);
                if (FCallbacks.SetMailStatus) // the text is made only for a listener
                    SetMailStatus(QStringLiteral("%1通目のメールを解析中...").arg(number));
                if (Stopped())
                    return;
                const QString path = files.value(j);
                const auto waiting =
                    std::find_if(FSkipFiles.begin(), FSkipFiles.end(),
                                 [&path](const MailFile::TMailFile &skip) { return skip.Path == path; });
                if (waiting != FSkipFiles.end()) {
                    const MailFile::TLook look = MailFile::Look(*waiting);
                    if (look.Standing == MailFile::TStanding::Same)
                        continue; // its order waits in the list for the list's save
                    if (look.Standing == MailFile::TStanding::Unknown) {
                        // Perhaps still the waiting mail: read by a later import, never twice.
                        notLookedAt(number, look.Error);
                        continue;
                    }
                }
                // Taken before the mail is read: a file put in its place meanwhile is never
                // removed on its account. A mail that cannot be looked at is not read this time:
                // it could not be handed back, and the next import would export it again.
                std::optional<MailFile::TIdentity> identity;
                if (FDeleteFiles) {
                    int error = 0;
                    identity = MailFile::IdentityOf(path, &error);
                    if (!identity) {
                        notLookedAt(number, error);
                        continue;
                    }
                }
                bool read = false;
                try {
                    const std::unique_ptr<TEMLMail> mail = mails->GetMail(j, QString());
                    read = true;
                    if (Stopped())
                        return;
                    std::unique_ptr<OrderItem::TOrderItem> order =
                        orderParser ? orderParser->Parse(mail.get()) : nullptr;
                    if (order) {
                        const OrderItem::IProductItemList *products = order->GetProductItems();
                        if (products && products->GetCount() > 0 && FOrderList && FOrderList->Add(order.get())) {
                            const int index = TOrderTypeUtils::ToInt(order->FOrderType);
                            if (index >= 0 && index < int(LoadedCounts.size()))
                                ++LoadedCounts[size_t(index)];
                        }
                        if (identity)
                            imported.push_back({path, *identity});
                    } else {
                        AddErrorLine(MailLine(name, number, FAILED_LINE));
                        // A mail whose copy could not be kept is not deleted either.
                        if (!KeepFailedMail(mail->GetFileName()))
                            continue;
                        processed.append(path);
                    }
                    if (exporting)
                        AddExportMail(*mail, order.get(), exportRows);
                } catch (const std::exception &e) {
                    // The mail stays where it is, for a later import.
                    AddErrorLine(MailLine(name, number, Sys::ExceptionText(e)));
                    if (read)
                        KeepFailedMail(path);
                }
            }
        }
        MailProgress(count, count);
        const bool exported = SaveExportRows(type, exportRows);
        DeleteMailFiles(processed, exported);
        if (FDeleteFiles && exported)
            FImportedFiles.insert(FImportedFiles.end(), imported.begin(), imported.end());
        if (!FFailed)
            FCompleted = true;
    } catch (const std::exception &e) {
        FFolderError = true;
        if (FCallbacks.ShowWarning)
            FCallbacks.ShowWarning(Sys::ExceptionText(e));
    }
}

void TEmlLoad::ExportAndDeleteFolder(TOrderType type, const QStringList &folders)
{
    // An error here does not end the whole import: it is written as an error line and the next
    // folder follows.
    try {
        QStringList files;
        for (const QString &folder : folders) {
            QDir dir(folder);
            QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
            std::sort(names.begin(), names.end());
            for (const QString &fileName : std::as_const(names))
                files.append(dir.filePath(fileName));
        }
        SetMailStatus(QStringLiteral("CSVファイルの作成中..."));
        if (Stopped())
            return;
        if (!FExportCsvListMap || !FExportCsvListMap->ContainsKey(type)) {
            DeleteMailFiles(files, true);
            return;
        }
        // Read as the exporter reads them; a file that cannot be read is neither exported nor
        // deleted.
        Project::TExportRakutenOrderMail::TOrderMails mails;
        QStringList exported;
        for (const QString &file : std::as_const(files)) {
            if (Stopped())
                return;
            try {
                if (auto mail = Mall::Rakuten::TRakutenOrderMail::ParseMail(file))
                    mails.push_back(std::move(mail));
                exported.append(file);
            } catch (const std::exception &) {
            }
        }
        const bool written = ExportParsed(type, mails);
        DeleteMailFiles(exported, written);
    } catch (const std::exception &e) {
        FFolderError = true;
        AddErrorLine(QStringLiteral("%1：%2").arg(TOrderTypeUtils::GetName(type), Sys::ExceptionText(e)));
    }
}

TEmlLoad::TExportRows TEmlLoad::ExportRows(TOrderType type) const
{
    TExportRows rows;
    if (!FExportCsvListMap || !FExportCsvListMap->ContainsKey(type))
        return rows;
    for (const auto &definition : FExportCsvListMap->GetItem(type)) {
        const Mall::Rakuten::TRakutenExportField field = definition.GetExportField();
        if (!field.IsValidRecordType())
            return {};
        rows.emplace_back(field, false);
    }
    return rows;
}

void TEmlLoad::AddExportMail(const TEMLMail &mail, const OrderItem::TOrderItem *order, TExportRows &rows)
{
    // As the exporter does: a mail that cannot be read as an order mail is left out. The order
    // read from the same mail lends its equal texts instead of their copies.
    using TKnownTexts = Mall::Rakuten::TRakutenOrderMail::TKnownTexts;
    const TKnownTexts known = order ? TKnownTexts::Of(*order) : TKnownTexts();
    std::unique_ptr<Mall::Rakuten::TRakutenOrderMail> orderMail;
    try {
        orderMail = Mall::Rakuten::TRakutenOrderMail::ParseMail(mail, &known);
    } catch (const std::exception &) {
    }
    if (!orderMail)
        return;
    for (auto &file : rows)
        file.Add(*orderMail);
}

bool TEmlLoad::SaveExportRows(TOrderType type, const TExportRows &rows)
{
    SetMailStatus(QStringLiteral("CSVファイルの作成中..."));
    if (Stopped())
        return false;
    if (!FExportCsvListMap || !FExportCsvListMap->ContainsKey(type))
        return true;
    // ExportRows made no files when a layout is not valid: nothing is written then.
    const Project::TRakutenExportCsvList &definitions = FExportCsvListMap->GetItem(type);
    if (size_t(definitions.Count()) != rows.size())
        throw EArgumentException(QStringLiteral("エクスポート種別が不正です。"));
    size_t index = 0;
    for (const auto &definition : definitions) {
        if (Stopped())
            return false;
        rows[index++].Save(definition.Name());
    }
    return !Stopped();
}

bool TEmlLoad::ExportParsed(TOrderType type, const Project::TExportRakutenOrderMail::TOrderMails &mails)
{
    TExportRows rows = ExportRows(type);
    for (auto &file : rows) {
        for (const auto &mail : mails) {
            if (mail)
                file.Add(*mail);
        }
    }
    return SaveExportRows(type, rows);
}

void TEmlLoad::DeleteMailFiles(const QStringList &files, bool exported)
{
    if (!FDeleteFiles || !exported)
        return;
    SetMailStatus(QStringLiteral("メールファイルの削除中..."));
    const MailReceiver::TMailRemoval removal = MailReceiver::RemoveMails(files);
    if (!removal.Succeeded())
        AddErrorLine(StringUtility::TUtility::WithSystemReason(DELETE_ERROR, removal.Error));
}

bool TEmlLoad::KeepFailedMail(const QString &path)
{
    // A persistent folder: the mail's only copy must outlive the deletion of the processed files.
    // A mail kept by an earlier import (it stayed and failed again) is not copied a second time.
    QString folder = FFailedMailsDir;
    try {
        if (folder.isEmpty())
            folder = MailReceiver::FailedMailsDir();
        else if (!SafeFile::MakePath(folder))
            throw MailReceiver::CreateFailed(errno);
    } catch (const std::exception &e) {
        AddErrorLine(Sys::ExceptionText(e));
        return false;
    }
    FReportFolder = folder;
    bool read = false;
    const QByteArray bytes = ContentOf(path, read);
    if (!read)
        return false;
    bool found = false;
    const QString target = KeepName(QDir(folder), QFileInfo(path).fileName(), bytes, found);
    QString error;
    if (found) {
        // The earlier import's copy counts only once its name is on disk: that import's sync of
        // the folder may have failed.
        if (!SafeFile::SyncDirectory(folder)) {
            const int reason = errno;
            AddErrorLine(StringUtility::TUtility::WithSystemReason(
                QStringLiteral("ファイル %1 を保存できません。").arg(target), reason));
            return false;
        }
    } else if (!SafeFile::TrySave(target, bytes, error)) {
        AddErrorLine(error);
        return false;
    }
    if (!FFailedMails.contains(target))
        FFailedMails.append(target);
    return true;
}
