#pragma once
// Writers that store an attachment, decoded by its transfer encoding, in a file of a folder.

#include "quillane/mail/HeaderFields.h"
#include "shared/SafeFile.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>

// The attachment name made safe to create inside the folder: only its last path component
// (after "/" and "\"), the characters a file name cannot hold mapped to full-width forms, control
// characters removed, "." and ".." made empty.
QString CleanAttachmentFileName(const QString &FileName);

// The content of an attachment file: written through SafeFile, it replaces the file (reserved
// empty under its name) once Commit succeeds. Closed without a successful Commit, the reserved
// file is removed again.
class TAttachmentStream : public QIODevice
{
public:
    explicit TAttachmentStream(const QString &FileName);
    ~TAttachmentStream() override;
    // Opens the writer; false when it cannot.
    bool Start();
    // The bytes are on disk under the file's name; false with ErrorString set otherwise.
    bool Commit();
    QString ErrorString() const { return FWriter.ErrorString(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *Data, qint64 Size) override;

private:
    QString FFileName;
    SafeFile::TWriter FWriter;
};

// A file made by OpenUniqueFile: the open stream and its full path (null and empty when none).
struct TUniqueFile
{
    std::unique_ptr<TAttachmentStream> Stream;
    QString FileName;
};

// The attachment files of one mail: for each name made in a folder, the next number to try, so
// that many attachments of one name do not try every taken number again.
using TAttachmentNumbering = QHash<QString, int>;

// Creates a new file exclusively in the folder (created with its missing parents), under the
// cleaned name or, when that is taken or cannot be made, "base(n).ext" for n = 2 onwards (up to
// 9999 tries); every name is capped at 255 bytes keeping its extension. With Numbering, the tries
// start after the number last made for that name. No stream when no file could be made.
TUniqueFile OpenUniqueFile(const QString &FileName, const QString &Folder, TAttachmentNumbering *Numbering = nullptr);

class TSaveAttachedFile
{
public:
    // The writer for a transfer encoding: Base64, quoted-printable, uuencode, or lines as they are.
    static std::unique_ptr<TSaveAttachedFile> Create(TTransferEncodingKind Kind, const QString &FileName,
                                                     const QString &Folder, TAttachmentNumbering *Numbering = nullptr);

    virtual ~TSaveAttachedFile();
    TSaveAttachedFile(const TSaveAttachedFile &) = delete;
    TSaveAttachedFile &operator=(const TSaveAttachedFile &) = delete;

    // Full path of the opened file; empty when none could be made.
    virtual QString GetFileName() const;
    // A line already held as text (one byte per character; the plain writer encodes it in the
    // system ANSI code page).
    virtual void WriteText(const QString &Line) = 0;
    // One raw line of the attachment's body; nothing happens without a file.
    virtual void Write(const QByteArray &Line) = 0;
    // Completes the file: its bytes are on disk. Raises EFCreateError when they cannot be; the
    // file is then removed. It is also completed when the writer is destroyed.
    virtual void Finish();

protected:
    TSaveAttachedFile(const QString &FileName, const QString &Folder, TAttachmentNumbering *Numbering);
    bool HasFile() const { return FStream != nullptr; }
    // Raises EStreamError when the bytes cannot all be written.
    void Append(const QByteArray &Bytes);

    std::unique_ptr<TAttachmentStream> FStream;
    QString FFileName;
};

// Base64 lines; letters outside the alphabet are skipped, each group of four stands alone.
class TSaveAttachedFileBase64 : public TSaveAttachedFile
{
public:
    TSaveAttachedFileBase64(const QString &FileName, const QString &Folder, TAttachmentNumbering *Numbering = nullptr);
    void WriteText(const QString &Line) override;
    void Write(const QByteArray &Line) override;
};

// Quoted-printable lines: a line ending in "=" joins the next, every other line ends with CR LF.
class TSaveAttachedFileQuotedPrintable : public TSaveAttachedFile
{
public:
    TSaveAttachedFileQuotedPrintable(const QString &FileName, const QString &Folder,
                                     TAttachmentNumbering *Numbering = nullptr);
    void WriteText(const QString &Line) override;
    void Write(const QByteArray &Line) override;
};

// The uuencoded block between its "begin " line and its "end" line.
class TSaveAttachedFileUu : public TSaveAttachedFile
{
public:
    TSaveAttachedFileUu(const QString &FileName, const QString &Folder, TAttachmentNumbering *Numbering = nullptr);
    void WriteText(const QString &Line) override;
    void Write(const QByteArray &Line) override;

private:
    int32_t FState = 0; // 0 before the begin line, 1 inside the block, 2 after the end line
};

// Lines as they are, each followed by CR LF (empty lines included).
class TSaveAttachedFileNon : public TSaveAttachedFile
{
public:
    TSaveAttachedFileNon(const QString &FileName, const QString &Folder, TAttachmentNumbering *Numbering = nullptr);
    void WriteText(const QString &Line) override;
    void Write(const QByteArray &Line) override;
};
