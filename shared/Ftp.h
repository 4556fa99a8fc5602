#pragma once
// TFtp: the transfer operations of both programs over a TFtpClient (upload to a temporary name and
// rename, folder making with events, listing, download, delete).

#include "shared/FtpClient.h"
#include "shared/FtpListing.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace FTP {

enum TExecuteEventType {
    eeCONNECT,
    eeCONNECTED,
    eeCHANGEDIR,
    eeCHANGEDIRED,
    eeMAKEDIR,
    eeMAKEDDIR,
    eeUPLOAD,
    eeUPLOADED,
    eeDOWNLOAD,
    eeDOWNLOADED,
    eeDELETE,
    eeDELETED,
};

class TFtp;
// May be empty; then no event is fired.
using TFtpExecuteEvent = std::function<void(TFtp *Sender, TExecuteEventType Event, const QString &FileName)>;

class TFtp
{
public:
    // Keeps the client; does not own it.
    explicit TFtp(TFtpClient &client);

    TFtpClient &Client() { return FClient; }

    void Connect(const QString &Host, const QString &Username, const QString &Password, quint16 Port, bool Passive);
    // Changes only when the server reports another folder.
    void ChangeDir(const QString &Dir);
    // With UseTemporaryFile a temporary file left by a failed transfer or rename is deleted again
    // (as far as the server lets it); the error still reaches the caller.
    void Upload(const QString &ASourceFile, const QString &ADestFile, bool UseTemporaryFile, bool FileIsBinary);
    void DownloadFile(const QString &ASourceFile, const QString &ADestFile);
    QStringList DownloadFiles(const QString &ADestDir, const QString &FileMask, const TFtpExecuteEvent &Event);
    void DeleteFile(const QStringList &FileNames, const TFtpExecuteEvent &Event);
    bool ExistFile(const QStringList &FileNames, const TFtpExecuteEvent &Event);
    void Disconnect();

    // Class operations: each opens its own connection and closes it again, also on failure.
    static void Upload(const QString &Host, const QString &Username, const QString &Password, quint16 Port,
                       bool Passive, const QStringList &ASourceFiles, const QString &ADestDir, bool UseTemporaryFile,
                       bool IsOverride, const TFtpExecuteEvent &Event, bool FileIsBinary,
                       const TFtpOptions &options = {});
    static QStringList Download(const QString &Host, const QString &Username, const QString &Password, quint16 Port,
                                bool Passive, const QString &SourceDir, const QString &DestDir, const QString &FileMask,
                                const TFtpExecuteEvent &Event, const TFtpOptions &options = {});
    static void Delete(const QString &Host, const QString &Username, const QString &Password, quint16 Port,
                       bool Passive, const QString &SourceDir, const QStringList &FileNames,
                       const TFtpExecuteEvent &Event, const TFtpOptions &options = {});
    static bool ExistFile(const QString &Host, const QString &Username, const QString &Password, quint16 Port,
                          bool Passive, const QString &SourceDir, const QString &FileName,
                          const TFtpExecuteEvent &Event, const TFtpOptions &options = {});
    static bool ExistFile(const QString &Host, const QString &Username, const QString &Password, quint16 Port,
                          bool Passive, const QString &SourceDir, const QStringList &FileNames,
                          const TFtpExecuteEvent &Event, const TFtpOptions &options = {});
    static void CreateDirectories(const QString &Host, const QString &Username, const QString &Password, quint16 Port,
                                  bool Passive, const QStringList &Directries, const TFtpExecuteEvent &Event,
                                  const TFtpOptions &options = {});

    // The file-name parts (after the last "\", "/" or ":"); raises EArgumentException
    // "パスに無効な文字が含まれています" for a path holding a control character.
    static QStringList FullPathToFileName(const QStringList &FileNames);
    static QString ExtractFileName(const QString &Path);
    static QString GetParentPath(const QString &Path);

private:
    bool MakeDirectory(const QString &Dir, const TFtpExecuteEvent &Event);
    void Fire(const TFtpExecuteEvent &Event, TExecuteEventType type, const QString &fileName);

    TFtpClient &FClient;
};

} // namespace FTP
