#pragma once
// A parsed mail: the text body lines, the multipart parts and the attachment names, read by the
// constructor from the mail's raw lines, and the header map, decoded from its kept raw header
// lines when first asked for.

#include "quillane/mail/BasicMail.h"
#include "quillane/mail/EMailAddressList.h"
#include "quillane/mail/MailMultipart.h"
#include "shared/OnceFlag.h"
#include "shared/StringUtility.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <cstdint>
#include <memory>
#include <utility>

class QIODevice;

class TMail : public TBasicMail
{
public:
    // Parses the raw lines (one byte string per line, without line ends). CodePage is replaced by
    // the code page of the mail's own Content-Type charset (TCharNkfConv::DetectCodePage: detected
    // per body). Attachments are written into AttachmentFolder when it is not empty.
    TMail(const StringUtility::TRawByteStringDynArray &Lines, const TMailOptions &Options, int32_t CodePage,
          const QString &AttachmentFolder);
    // The whole stream from its first byte, split at CR LF (an empty last line kept when it ends
    // with CR LF). Of the options only TextPartPreference is taken, as 0.
    TMail(QIODevice &Stream, const TMailOptions &Options, int32_t CodePage, const QString &AttachmentFolder);
    ~TMail() override;

    // Decoded on first use; safe to ask from several threads.
    const THeaderMap &GetHeaders() const override;
    // Decoded from the raw header lines alone while the map is not made.
    QStringList GetHeaderValues(const QString &Key) const override;
    // Made from the line views when first asked for (safe to ask from several threads).
    QStringList GetBodyLines() const override;
    // Views into the body text the mail keeps.
    QList<QStringView> GetBodyLineViews() const override;
    // Tests the few decoded texts the body lines lie in, not line by line.
    bool BodyTextsHold(bool (*Test)(QStringView)) const override;
    // The boundary parameter of the Content-Type; empty for a single-part mail.
    QString GetBoundary() const override;
    QStringList GetAttachedFileNames() const override;
    // The body lines, then the inline text lines of each top-level part.
    QStringList GetAllTextLines() const override;

    // The body lines joined with CR LF.
    virtual QString GetBody() const;
    // The decoded header lines, folded lines as entries of their own (decoded on first use; safe
    // to ask from several threads).
    virtual const QStringList &GetHeaderLines() const;
    // The header lines with folded lines joined, each followed by CR LF.
    virtual QString GetHeaderText() const;
    // The addresses of the header (name with its colon, any case); empty when it is absent.
    virtual std::unique_ptr<TEMailAddressList> GetAddressList(const QString &Name) const;
    // The values of the header (name with its colon, any case) run together; empty when absent.
    virtual QString GetHeaderValue(const QString &Name) const;

    // The code page of the mail's Content-Type (TCharNkfConv::DetectCodePage when it names none).
    int32_t GetCodePage() const { return FCodePage; }
    QList<TMailMultipart> GetParts() const { return FParts; }
    TMailOptions GetOptions() const { return FOptions; }

protected:
    // The same over views of the lines, read only while the constructor runs.
    TMail(TLineViews Lines, const TMailOptions &Options, int32_t CodePage, const QString &AttachmentFolder);

    virtual void Parse(const StringUtility::TRawByteStringDynArray &Lines);

private:
    void ParseLines(TLineViews Lines);

    // The raw header lines (one block, with where each line starts in it and the bytes between
    // its end and the next line's start, 0 after the last), and what is decoded from them when
    // first asked for: the header map and the decoded lines.
    struct THeaderLines
    {
        QByteArray Raw;
        QVarLengthArray<qsizetype, 32> Starts;
        QVarLengthArray<quint8, 32> Gaps;
        int32_t CodePage = 0; // of the Content-Type, as the parse read it (while the map is not made)
        TOnceFlag MapOnce;
        THeaderMap Map;
        TOnceFlag DecodedOnce;
        QStringList Decoded;
    };

    // The values of the keys asked for while the map is not made, and of those looked for with
    // them, kept for the next asks (a few keys at most).
    // The header lines copied into Kept: in one piece when they were read in place, each directly
    // after the line end of the one before it (a CR LF or LF, no more); otherwise one by one.
    static void KeepHeaderLines(THeaderLines &Kept, TLineViews Lines, qsizetype HeaderEnd);

    struct TKeptValues
    {
        QBasicMutex Lock;
        QVarLengthArray<std::pair<QString, QStringList>, 2> Values;
    };

    // The values of the key read from the raw header lines, kept for the next asks with those of
    // the keys this thread asked for on the mails before; false where they fail to decode.
    bool LookUpRawKey(const QString &Key, QStringList &Values) const;

    // The raw header lines as views into Raw.
    QVarLengthArray<QByteArrayView, 64> RawHeaderLines() const;

    // The body lines, and the list made of them when first asked for.
    TTextLines FBody;
    struct TBodyList
    {
        TOnceFlag Once;
        QStringList List;
    };
    mutable TBodyList FBodyList;
    QString FBoundary;
    int32_t FCodePage;
    mutable THeaderLines FHeaderLines; // filled by Parse
    mutable TKeptValues FKeptValues;
    QStringList FAttachedFileNames;
    QList<TMailMultipart> FParts;
    QString FAttachmentFolder;
    TMailOptions FOptions;
};
