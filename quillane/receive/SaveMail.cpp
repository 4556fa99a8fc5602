#include "quillane/receive/SaveMail.h"

#include "shared/Exceptions.h"
#include "shared/FileUtils.h"
#include "shared/SafeFile.h"
#include "shared/ShellUtility.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

#include <sys/stat.h>

namespace MailReceiver {

namespace {

const QString kSaveFailed = QStringLiteral("メールの保存に失敗しました。");
constexpr int kMaxCounter = 1000;

QString FolderWithSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The names of saved mails: what a killed save of any of them left in the folder goes at a save.
const QRegularExpression &MailName()
{
    static const QRegularExpression name(QStringLiteral("^\\d{18}\\.eml$"));
    return name;
}

// The folder with its separator and the receive time's digits: the start of a mail file's path.
QString Stamp(const QString &Folder, Sys::TDateTime ReceiveTime)
{
    return FolderWithSeparator(Folder) + ReceiveTime.Format(QStringLiteral("yyyymmddhhnnss"));
}

// A mail file's path: the stamp, the counter in four digits and ".eml".
QString MailPath(const QString &Stamp, int Counter)
{
    return Stamp + QStringLiteral("%1").arg(Counter, 4, 10, QLatin1Char('0')) + QStringLiteral(".eml");
}

} // namespace

QString TSaveMail::Save(const QString &Folder, Sys::TDateTime ReceiveTime, const QByteArray &Mail)
{
    SafeFile::MakeFolder(Folder);
    const QString stamp = Stamp(Folder, ReceiveTime);
    for (int counter = 1; counter <= kMaxCounter; ++counter) {
        const QString path = MailPath(stamp, counter);
        SafeFile::TWriter writer(path);
        writer.SetNoReplace();
        writer.SetOwnNames(MailName());
        if (writer.Open() && writer.Write(Mail) && writer.Commit())
            return path;
        // Taken, also meanwhile: try the next counter.
        if (writer.ErrorNumber() != EEXIST)
            throw EFCreateError(writer.ErrorString());
    }
    throw EInOutError(kSaveFailed);
}

QString TSaveMail::Save(const QString &Folder, Sys::TDateTime ReceiveTime, const QBuffer &Stream)
{
    return Save(Folder, ReceiveTime, Stream.data());
}

void TSaveMail::Backup(const QString &Folder, const QByteArray &Mail)
{
    SafeFile::MakeFolder(Folder);
    // The fresh temporary file reserves the name; the mail is saved under its ".EML" name, which
    // replaces an older file of that name in one step, and then the reservation goes.
    const QString temporary = StringUtility::TFileUtils::CreateTempFileName(Folder, QString());
    const QFileInfo info(temporary);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString target =
        info.absolutePath() + QLatin1Char('/') + (dot > 0 ? name.left(dot) : name) + QStringLiteral(".EML");
    QString error;
    const bool saved = SafeFile::TrySave(target, Mail, error);
    QFile::remove(temporary);
    if (!saved)
        throw EFCreateError(error);
}

void TSaveMail::Backup(const QString &Folder, const QBuffer &Stream)
{
    Backup(Folder, Stream.data());
}

// ---- TMailBatch ----

struct TMailBatch::TMail
{
    QString Stamp; // the folder with its separator and the receive time's digits
    std::unique_ptr<SafeFile::TWriter> Writer;
};

TMailBatch::TMailBatch() = default;

TMailBatch::~TMailBatch()
{
    Discard();
}

QString TMailBatch::FreeName(const QString &Stamp)
{
    int &counter = FNextCounter.try_emplace(Stamp, 1).first->second;
    for (; counter <= kMaxCounter; ++counter) {
        const QString path = MailPath(Stamp, counter);
        struct stat existing
        {};
        if (::lstat(QFile::encodeName(path).constData(), &existing) == 0)
            continue;
        // Only a name that is not there is free; one that cannot be looked at ends the save.
        const int error = errno;
        if (error != ENOENT)
            throw EFCreateError(StringUtility::TUtility::WithSystemReason(
                QStringLiteral("ファイル %1 を保存できません。").arg(path), error));
        ++counter;
        return path;
    }
    return QString();
}

int TMailBatch::Add(const QString &Folder, Sys::TDateTime ReceiveTime, const QByteArray &Mail)
{
    const QString folder = FolderWithSeparator(Folder);
    if (!FMadeFolders.contains(folder)) {
        SafeFile::MakeFolder(Folder);
        FMadeFolders.insert(folder);
    }
    auto mail = std::make_unique<TMail>();
    mail->Stamp = Stamp(Folder, ReceiveTime);
    for (bool again = true;;) {
        const QString path = FreeName(mail->Stamp);
        if (path.isEmpty())
            throw EInOutError(kSaveFailed);
        mail->Writer = std::make_unique<SafeFile::TWriter>(path);
        mail->Writer->SetNoReplace();
        mail->Writer->SetOwnNames(MailName());
        if (mail->Writer->Open() && mail->Writer->Write(Mail))
            break;
        // Taken meanwhile: the next name; a folder removed meanwhile: made again, once.
        const int error = mail->Writer->ErrorNumber();
        if (error == ENOENT && again) {
            again = false;
            SafeFile::MakeFolder(Folder);
            continue;
        }
        if (error != EEXIST)
            throw EFCreateError(mail->Writer->ErrorString());
    }
    mail->Writer->StartWriteBack();
    FMails.push_back(std::move(mail));
    return int(FMails.size()) - 1;
}

std::vector<TMailBatch::TSaved> TMailBatch::Commit()
{
    std::vector<SafeFile::TWriter *> writers;
    std::map<const SafeFile::TWriter *, QString> stamps;
    for (const auto &mail : FMails) {
        writers.push_back(mail->Writer.get());
        stamps.emplace(mail->Writer.get(), mail->Stamp);
    }
    // A name taken since Add (by another program) passes to the next free one; a name that cannot
    // be looked at gives up with its reason.
    std::map<const SafeFile::TWriter *, QString> unreadable;
    SafeFile::CommitBatch(writers, [this, &stamps, &unreadable](const SafeFile::TWriter &Writer, int) {
        try {
            return FreeName(stamps.at(&Writer));
        } catch (const EInOutError &e) {
            unreadable[&Writer] = e.Message();
            return QString();
        }
    });
    std::vector<TSaved> saved;
    saved.reserve(FMails.size());
    for (const auto &mail : FMails) {
        const SafeFile::TWriter *writer = mail->Writer.get();
        if (writer->IsCommitted())
            saved.push_back({writer->FileName(), QString()});
        else if (const auto found = unreadable.find(writer); found != unreadable.end())
            saved.push_back({QString(), found->second});
        else
            saved.push_back({QString(), writer->ErrorString()});
    }
    FMails.clear();
    return saved;
}

void TMailBatch::Discard()
{
    FMails.clear(); // each writer removes its temporary file
}

} // namespace MailReceiver
