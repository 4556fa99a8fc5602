#pragma once
// Sources of parsed mails: the abstract mail source and the reader of a folder of saved .eml files.

#include "quillane/mail/BasicMail.h"
#include "quillane/mail/EMLMail.h"
#include "shared/StringUtility.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// The lines of the bytes as TEMLParser::SplitSavedMail splits them, as views into Bytes (which
// detaches where a line with a CR inside is written over without its CRs), written into Lines
// from First on; answers the index past the last line. Lines is grown where it is too short and
// never shrunk: the entries after the answer are left over. Wide: 32 bytes are compared at a time
// where the CPU can; the lines are the same either way.
size_t SplitMailLines(QByteArray &Bytes, std::vector<QByteArrayView> &Lines, size_t First = 0, bool Wide = true);

class TBasicMailParser
{
public:
    TBasicMailParser() = default;
    TBasicMailParser(const TBasicMailParser &) = delete;
    TBasicMailParser &operator=(const TBasicMailParser &) = delete;
    virtual ~TBasicMailParser() = default;

    virtual int32_t GetCount() const = 0;
    // A new mail; the caller owns it.
    virtual std::unique_ptr<TEMLMail> GetMail(int32_t Index, const QString &AttachmentFolder) = 0;
    virtual QString GetFolder() const = 0;
    virtual StringUtility::TRawByteStringDynArray LoadLines(int32_t Index) = 0;
};

class TEMLParser : public TBasicMailParser
{
public:
    // Collects the files of the folder whose names match "*.eml" (no sub-folders, not recursive),
    // sorted by file name. A folder that does not exist gives no mails.
    TEMLParser(const QString &Folder, const TMailOptions &Options);

    int32_t GetCount() const override;
    // The mail of the file at Index, which also answers the file's path. Raises std::out_of_range
    // for an index outside the files, EFOpenError when the file cannot be read.
    std::unique_ptr<TEMLMail> GetMail(int32_t Index, const QString &AttachmentFolder) override;
    // The folder as given to the constructor.
    QString GetFolder() const override;
    // The file's lines: every CR dropped, each LF ends a line, so a final line end leaves an empty
    // last line. Raises as GetMail.
    StringUtility::TRawByteStringDynArray LoadLines(int32_t Index) override;

    // The full paths of the collected files.
    QStringList GetFileNames() const { return FFileNames; }

    // The lines of a saved mail's bytes, read as LoadLines reads a file.
    static StringUtility::TRawByteStringDynArray SplitSavedMail(const QByteArray &Bytes);
    // The whole file, read at once. Raises EFOpenError when it cannot be read or is no regular file.
    static QByteArray ReadMailFile(const QString &Path);
    // The same into Bytes, whose capacity is used before any more is taken.
    static void ReadMailFile(const QString &Path, QByteArray &Bytes);

private:
    QStringList FFileNames;
    TMailOptions FOptions;
    QString FFolder;
};
