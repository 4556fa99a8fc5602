/*
 * Turns a list of export definitions into CSV files from saved order mails. ExportToCsv(List)
 * marks the run as in progress, checks every definition, parses all mail files once through
 * LoadEmlFiles, and then writes each definition from those same parsed mails. FProgressing and
 * FAborting are atomics so Abort and the getters can be used from other threads. OnProgress fires
 * before each file and before each definition.
 */
#include "quillane/orders/ExportRakutenOrderMail.h"

#include "shared/Exceptions.h"

#include <exception>

namespace Project {

using Mall::Rakuten::TRakutenExportField;
using Mall::Rakuten::TRakutenOrderMail;
using Mall::Rakuten::TRakutenOrderMailDynArray;

namespace {

// Sets the running flag for a scope and clears it at the end, also when an error leaves.
class TRunning
{
public:
    // The flag is raised here and dropped in the destructor, so an exception from validation or
    // parsing still leaves Progressing false.
    explicit TRunning(std::atomic<bool> &Flag) : FFlag(Flag) { FFlag = true; }
    ~TRunning() { FFlag = false; }
    TRunning(const TRunning &) = delete;
    TRunning &operator=(const TRunning &) = delete;

private:
    std::atomic<bool> &FFlag;
};

} // namespace

void TExportRakutenOrderMail::Progress()
{
    if (FOnProgress)
        FOnProgress(*this);
}

void TExportRakutenOrderMail::Abort()
{
    // An abort asked for while no run is in progress is ignored, and a new run clears the flag
    // anyway.
    if (FProgressing)
        FAborting = true;
}

TExportRakutenOrderMail::TOrderMails TExportRakutenOrderMail::LoadEmlFiles()
{
    TOrderMails mails;
    for (const QString &fileName : FFileNames) {
        if (FAborting)
            break;
        Progress();
        // Checked again after Progress so that an Abort called from the handler stops the run
        // before this file is parsed.
        if (FAborting)
            break;
        try {
            // A null result leaves the mail out without any record; only std::exception failures
            // are recorded, and any other exception leaves the run.
            if (auto mail = TRakutenOrderMail::ParseMail(fileName))
                mails.push_back(std::move(mail));
        } catch (const std::exception &e) {
            FErrors.append(QStringLiteral("%1: %2").arg(fileName, Sys::ExceptionText(e)));
        }
    }
    return mails;
}

void TExportRakutenOrderMail::ExportToCsv(const QString &OutputFileName, const TRakutenExportField &ExportField,
                                          const TOrderMails &Mails)
{
    if (FAborting)
        return;
    TRakutenOrderMailDynArray array;
    // The array holds borrowed raw pointers; Mails keeps ownership and must outlive SaveToFile.
    array.reserve(Mails.size());
    for (const auto &mail : Mails)
        array.push_back(mail.get());
    ExportField.SaveToFile(OutputFileName, array, false);
}

void TExportRakutenOrderMail::ExportToCsv(const TRakutenExportCsvList &List)
{
    TRunning running(FProgressing);
    FAborting = false;
    FErrors.clear();

    // Every definition is checked before any mail is read, so an invalid one throws with nothing
    // parsed or written.
    std::vector<TRakutenExportField> fields;
    for (const auto &definition : List) {
        fields.push_back(definition.GetExportField());
        if (!fields.back().IsValidRecordType())
            throw EArgumentException(QStringLiteral("エクスポート種別が不正です。"));
    }

    // An abort during loading leaves every definition unwritten, because the loop below checks
    // FAborting first.
    const TOrderMails mails = LoadEmlFiles();
    qsizetype index = 0;
    for (const auto &definition : List) {
        if (FAborting)
            break;
        Progress();
        if (FAborting)
            break;
        // fields runs parallel to List, so index picks the field built from this same definition.
        ExportToCsv(definition.Name(), fields[static_cast<size_t>(index++)], mails);
    }
}

} // namespace Project
