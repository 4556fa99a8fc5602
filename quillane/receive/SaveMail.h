#pragma once
// Writes downloaded mails as files: saved mails named from the receive time and a counter, and
// backup copies under a fresh temporary name.

#include "shared/DateTime.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <set>
#include <vector>

class QBuffer;

namespace SafeFile {
class TWriter;
}

namespace MailReceiver {

struct TSaveMail
{
    TSaveMail() = delete;

    // Writes the bytes as <folder>/yyyymmddhhnnssNNNN.eml (NNNN the first free counter 0001..1000),
    // creating the folder, and returns the full path. The file is complete and on disk when this
    // returns: the bytes go to a temporary name that is synced and renamed. Raises EInOutError
    // ("メールの保存に失敗しました。") when all 1000 names are taken, EInOutError or EFCreateError
    // when the folder or file cannot be made or written.
    static QString Save(const QString &Folder, Sys::TDateTime ReceiveTime, const QByteArray &Mail);
    // The whole buffer from its first byte, whatever its position.
    static QString Save(const QString &Folder, Sys::TDateTime ReceiveTime, const QBuffer &Stream);

    // Writes the bytes under a fresh temporary name with the extension ".EML" in the folder.
    static void Backup(const QString &Folder, const QByteArray &Mail);
    static void Backup(const QString &Folder, const QBuffer &Stream);
};

// Mails saved together with one pass of syncs: Add writes a mail's bytes beside its folder's
// files under a temporary name (every write checked, nothing synced yet); Commit syncs them all,
// puts each under the name Save would give it and syncs each folder once. A mail counts as saved
// only when Commit says so: a crash before leaves temporary files, which later saves remove.
class TMailBatch
{
public:
    // Up to this many mails are held before the caller should commit (each holds open files).
    static constexpr int MaxMails = 64;

    TMailBatch();
    ~TMailBatch(); // drops the mails not committed
    TMailBatch(const TMailBatch &) = delete;
    TMailBatch &operator=(const TMailBatch &) = delete;

    // Writes the mail for the folder (made when missing), to be named from the receive time;
    // returns its index in the batch. Raises as Save does when the folder or the file cannot be
    // made or written, or a name cannot be looked at; nothing is added then.
    int Add(const QString &Folder, Sys::TDateTime ReceiveTime, const QByteArray &Mail);
    int Count() const { return int(FMails.size()); }

    // Per mail added, in order: the full path of the saved file, or the error that kept it from
    // being saved. The batch is empty afterwards.
    struct TSaved
    {
        QString Path;
        QString Error;
    };
    std::vector<TSaved> Commit();
    // Drops the mails not committed.
    void Discard();

private:
    struct TMail;
    // The first name from the counter on that no file holds, or empty past the last counter.
    // Raises EFCreateError with the system's reason when a name cannot be looked at.
    QString FreeName(const QString &Stamp);

    std::vector<std::unique_ptr<TMail>> FMails;
    // Per folder and second: the counter to try next (the names before it are taken).
    std::map<QString, int> FNextCounter;
    std::set<QString> FMadeFolders;
};

} // namespace MailReceiver
