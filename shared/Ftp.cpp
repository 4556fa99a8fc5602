/*
 * Runs folder-level FTP jobs over a borrowed TFtpClient: connecting, changing folder, uploading
 * through a temporary name, downloading files that match a mask, deleting, checking for files and
 * creating folder chains. The class operations at the bottom each build their own client through
 * WithConnection. That helper connects, enters the folder when one is given, runs the job and
 * disconnects on every exit, firing CONNECT, CONNECTED, CHANGEDIR and CHANGEDIRED events around
 * those steps. The instance methods expect a connected client whose current folder is already the
 * one to work in, and they fire paired before and after events for each file or folder.
 */
#include "shared/Ftp.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace FTP {

TFtp::TFtp(TFtpClient &client) : FClient(client) {}

void TFtp::Fire(const TFtpExecuteEvent &Event, TExecuteEventType type, const QString &fileName)
{
    if (Event)
        Event(this, type, fileName);
}

void TFtp::Connect(const QString &Host, const QString &Username, const QString &Password, quint16 Port, bool Passive)
{
    FClient.Host = Host;
    FClient.Username = Username;
    FClient.Password = Password;
    FClient.Port = Port;
    FClient.Passive = Passive;
    FClient.Connect();
}

void TFtp::ChangeDir(const QString &Dir)
{
    // Asking the server first costs a PWD but skips the change command when it is already in Dir;
    // the comparison is exact text, so "/pub/" and "/pub" count as different.
    if (FClient.RetrieveCurrentDir() != Dir)
        FClient.ChangeDir(Dir);
}

void TFtp::Upload(const QString &ASourceFile, const QString &ADestFile, bool UseTemporaryFile, bool FileIsBinary)
{
    FClient.TransferBinary = FileIsBinary;
    if (UseTemporaryFile) {
        const Sys::TDateTime now = FClient.Options().Now ? FClient.Options().Now() : Sys::TDateTime::Now();
        // The name is the upload time down to milliseconds plus ".tmp", so two uploads in the same
        // millisecond get the same temporary name.
        const QString temporary = now.Format(QStringLiteral("yyyymmddhhnnsszzz\".tmp\""));
        try {
            // Put renames the temporary file to ADestFile only after the transfer has completed,
            // so the final name never shows a partial file.
            FClient.Put(ASourceFile, temporary, ADestFile);
        } catch (const EFtpError &) {
            // A failed transfer or rename must not leave the temporary file in the public folder.
            FClient.TryDelete(temporary);
            // TryDelete runs even after a stop request and swallows its own failure, so the
            // original error is what propagates.
            throw;
        }
    } else {
        FClient.Put(ASourceFile, ADestFile);
    }
}

void TFtp::DownloadFile(const QString &ASourceFile, const QString &ADestFile)
{
    FClient.Get(ASourceFile, ADestFile);
}

QStringList TFtp::DownloadFiles(const QString &ADestDir, const QString &FileMask, const TFtpExecuteEvent &Event)
{
    const QRegularExpression mask(
        QRegularExpression::wildcardToRegularExpression(FileMask, QRegularExpression::UnanchoredWildcardConversion),
        QRegularExpression::CaseInsensitiveOption);
    // The unanchored pattern is wrapped in an anchored one, so the whole name must match: "*.csv"
    // takes "a.csv" but not "a.csv.bak", without regard to case.
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(mask.pattern()),
                                      QRegularExpression::CaseInsensitiveOption);
    QStringList written;
    const QList<TFtpListItem> items = FClient.List();
    for (const TFtpListItem &item : items) {
        if (item.ItemType != TFtpItemType::File || !anchored.match(item.FileName).hasMatch())
            continue;
        // A listed name becomes a local file: it must stay inside the folder.
        if (!IsSafeLocalName(item.FileName))
            continue;
        // DOWNLOAD reports the remote name and DOWNLOADED the local path that was written.
        Fire(Event, eeDOWNLOAD, item.FileName);
        QString local;
        // An empty destination folder means the file name alone, which is relative to the
        // process's working folder.
        if (ADestDir.isEmpty())
            local = item.FileName;
        else if (ADestDir.endsWith(QChar('/')))
            local = ADestDir + item.FileName;
        else
            local = ADestDir + QChar('/') + item.FileName;
        // The remote name is fetched from the client's current folder; Get refuses to replace an
        // existing local file, so an existing file stops the loop with an exception.
        DownloadFile(item.FileName, local);
        written.append(local);
        Fire(Event, eeDOWNLOADED, local);
    }
    return written;
}

void TFtp::DeleteFile(const QStringList &FileNames, const TFtpExecuteEvent &Event)
{
    QStringList sorted = FileNames;
    // Sorted only so that binary_search can be used against each listed name.
    std::sort(sorted.begin(), sorted.end());
    if (sorted.isEmpty())
        return;
    const QList<TFtpListItem> items = FClient.List();
    for (const TFtpListItem &item : items) {
        // Only names that the listing shows are deleted, matched exactly and with case; requested
        // names the server does not list are skipped without an error.
        if (!std::binary_search(sorted.begin(), sorted.end(), item.FileName))
            continue;
        Fire(Event, eeDELETE, item.FileName);
        FClient.Delete(item.FileName);
        Fire(Event, eeDELETED, item.FileName);
    }
}

// The event is not used; the result is true as soon as any of the names appears in the listing
// with exactly that spelling.
bool TFtp::ExistFile(const QStringList &FileNames, const TFtpExecuteEvent &)
{
    if (FileNames.isEmpty())
        return false;
    const QList<TFtpListItem> items = FClient.List();
    return std::any_of(items.begin(), items.end(),
                       [&](const TFtpListItem &item) { return FileNames.contains(item.FileName); });
}

void TFtp::Disconnect()
{
    if (FClient.Connected())
        FClient.Disconnect();
}

namespace {

// The connection frame of the class operations: connect, change to the folder when one is given,
// run the job, always disconnect.
template <typename Job>
auto WithConnection(const QString &Host, const QString &Username, const QString &Password, quint16 Port, bool Passive,
                    const QString *dir, const TFtpExecuteEvent &Event, const TFtpOptions &options, Job job)
{
    TFtpClient client;
    client.SetOptions(options);
    TFtp ftp(client);
    // Declared after ftp, so it is destroyed first and disconnects while ftp and client are still
    // alive, including when Connect, ChangeDir or the job throws.
    struct TDisconnect
    {
        TFtp &Ftp;
        ~TDisconnect() { Ftp.Disconnect(); }
    } disconnect{ftp};
    if (Event)
        Event(&ftp, eeCONNECT, QString());
    ftp.Connect(Host, Username, Password, Port, Passive);
    if (Event)
        Event(&ftp, eeCONNECTED, QString());
    if (dir) {
        if (Event)
            Event(&ftp, eeCHANGEDIR, *dir);
        ftp.ChangeDir(*dir);
        if (Event)
            Event(&ftp, eeCHANGEDIRED, *dir);
    }
    // The job's return type becomes WithConnection's own, so one helper serves the void, bool and
    // QStringList operations.
    return job(ftp);
}

} // namespace

void TFtp::Upload(const QString &Host, const QString &Username, const QString &Password, quint16 Port, bool Passive,
                  const QStringList &ASourceFiles, const QString &ADestDir, bool UseTemporaryFile, bool IsOverride,
                  const TFtpExecuteEvent &Event, bool FileIsBinary, const TFtpOptions &options)
{
    WithConnection(Host, Username, Password, Port, Passive, &ADestDir, Event, options, [&](TFtp &ftp) {
        for (const QString &source : ASourceFiles) {
            // Each source keeps only its file name, so the file lands in ADestDir whatever its
            // local folder was; a name holding a control character throws and ends the whole run.
            const QString name = ExtractFileName(source);
            // With IsOverride set, an existing file is replaced only when AskOverwrite exists and
            // answers true; otherwise that file is skipped. With IsOverride clear, no check is
            // made and the upload overwrites.
            if (IsOverride && ftp.ExistFile(QStringList{name}, nullptr)) {
                const QString text = QStringLiteral("%1はすでに存在します。\r\n上書きしますか?").arg(source);
                if (!options.AskOverwrite || !options.AskOverwrite(text))
                    continue;
            }
            // Fire is private, but this lambda is written inside a member function, so it may call
            // it.
            ftp.Fire(Event, eeUPLOAD, source);
            ftp.Upload(source, name, UseTemporaryFile, FileIsBinary);
            ftp.Fire(Event, eeUPLOADED, source);
        }
    });
}

QStringList TFtp::Download(const QString &Host, const QString &Username, const QString &Password, quint16 Port,
                           bool Passive, const QString &SourceDir, const QString &DestDir, const QString &FileMask,
                           const TFtpExecuteEvent &Event, const TFtpOptions &options)
{
    return WithConnection(Host, Username, Password, Port, Passive, &SourceDir, Event, options,
                          [&](TFtp &ftp) { return ftp.DownloadFiles(DestDir, FileMask, Event); });
}

void TFtp::Delete(const QString &Host, const QString &Username, const QString &Password, quint16 Port, bool Passive,
                  const QString &SourceDir, const QStringList &FileNames, const TFtpExecuteEvent &Event,
                  const TFtpOptions &options)
{
    WithConnection(Host, Username, Password, Port, Passive, &SourceDir, Event, options,
                   [&](TFtp &ftp) { ftp.DeleteFile(FileNames, Event); });
}

bool TFtp::ExistFile(const QString &Host, const QString &Username, const QString &Password, quint16 Port, bool Passive,
                     const QString &SourceDir, const QString &FileName, const TFtpExecuteEvent &Event,
                     const TFtpOptions &options)
{
    // Wraps the single name in a list and uses the list overload, which opens its own connection.
    return ExistFile(Host, Username, Password, Port, Passive, SourceDir, QStringList{FileName}, Event, options);
}

bool TFtp::ExistFile(const QString &Host, const QString &Username, const QString &Password, quint16 Port, bool Passive,
                     const QString &SourceDir, const QStringList &FileNames, const TFtpExecuteEvent &Event,
                     const TFtpOptions &options)
{
    return WithConnection(Host, Username, Password, Port, Passive, &SourceDir, Event, options,
                          [&](TFtp &ftp) { return ftp.ExistFile(FileNames, Event); });
}

void TFtp::CreateDirectories(const QString &Host, const QString &Username, const QString &Password, quint16 Port,
                             bool Passive, const QStringList &Directries, const TFtpExecuteEvent &Event,
                             const TFtpOptions &options)
{
    // No folder is entered first; each entry is made on its own from whatever folder the previous
    // one left, and a false result from MakeDirectory is ignored.
    WithConnection(Host, Username, Password, Port, Passive, nullptr, Event, options, [&](TFtp &ftp) {
        for (const QString &dir : Directries)
            ftp.MakeDirectory(dir, Event);
    });
}

bool TFtp::MakeDirectory(const QString &Dir, const TFtpExecuteEvent &Event)
{
    // A folder that can be entered and then reports exactly Dir already exists. A stop request
    // still propagates, and every other failure falls through to creating the folder.
    try {
        ChangeDir(Dir);
        if (FClient.RetrieveCurrentDir() == Dir)
            return true;
    } catch (const EFtpAborted &) {
        throw;
    } catch (...) {
    }
    const QString parent = GetParentPath(Dir);
    // The root that cannot be entered ends the recursion.
    if (parent == Dir)
        return false;
    // Parents are made with no event, so only the requested folder fires MAKEDIR and MAKEDDIR; the
    // parent ends up as the current folder, and MKD then runs inside it.
    if (!MakeDirectory(parent, nullptr))
        return false;
    try {
        Fire(Event, eeMAKEDIR, Dir);
        FClient.MakeDir(Dir);
        Fire(Event, eeMAKEDDIR, Dir);
        // Entering the new folder leaves it current, so a child created next is made inside it.
        ChangeDir(Dir);
        return true;
    } catch (const EFtpAborted &) {
        throw;
    } catch (...) {
        return false;
    }
}

QString TFtp::ExtractFileName(const QString &Path)
{
    if (HasControl(Path))
        throw EArgumentException(InvalidPathMessage);
    // Scans from the end, so "C:\\a\\b.txt" gives "b.txt", "x:y" gives "y" and a path ending in a
    // separator gives an empty name.
    for (qsizetype i = Path.size() - 1; i >= 0; --i) {
        const QChar c = Path[i];
        if (c == QChar('\\') || c == QChar('/') || c == QChar(':'))
            return Path.mid(i + 1);
    }
    return Path;
}

QStringList TFtp::FullPathToFileName(const QStringList &FileNames)
{
    QStringList names;
    names.reserve(FileNames.size());
    for (const QString &path : FileNames)
        names.append(ExtractFileName(path));
    return names;
}

QString TFtp::GetParentPath(const QString &Path)
{
    QString path = Path;
    // Trailing slashes are dropped first, so "/a/b/" and "/a/b" have the same parent.
    while (path.endsWith(QChar('/')))
        path.chop(1);
    qsizetype position = path.lastIndexOf(QChar('/'));
    // Unless the slash follows another slash or a colon, the cut moves one place back so the
    // parent keeps no trailing slash. For "/a/b", position is 2, path[1] is 'a', so position
    // becomes 1 and left(2) gives "/a".
    if (position >= 1 && path[position - 1] != QChar('/') && path[position - 1] != QChar(':'))
        --position;
    QString result = path.left(position + 1);
    // A top-level name such as "a" or "/a" leaves nothing or just "/", and both give "/".
    if (result.isEmpty())
        result = QStringLiteral("/");
    return result;
}

} // namespace FTP
