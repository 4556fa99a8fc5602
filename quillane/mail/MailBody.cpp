/*
 * Each body step has overloads that take the raw byte lines and turn them into byte views with
 * LineViews. Other overloads take a QStringList. They decode into a TTextLines first and then copy
 * the lines into the list once with AppendTo. The multipart step reads part bodies deferred, as
 * views into the lines. A scope guard copies any body still unread before the step returns.
 * Code-page detection reads only a limited prefix of the joined body.
 */
#include "quillane/mail/MailBody.h"

#include "quillane/mail/AttachedFileParser.h"
#include "quillane/mail/CharNkfConv.h"
#include "quillane/mail/HeaderFields.h"
#include "quillane/mail/SaveAttachedFile.h"
#include "shared/TextConversion.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <memory>

using StringUtility::TRawByteStringDynArray;

namespace {

// The byte limit given to CheckCharset. It is also where the body joined for detection stops.
constexpr int kDetectBytes = 102400;

// The lines joined with nothing between them, stopping once Limit bytes are held (0: no limit).
QByteArray JoinBody(TLineViews lines, qsizetype bodyStart, qsizetype limit = 0)
{
    const qsizetype count = qsizetype(lines.size());
    qsizetype size = 0;
    // The line that reaches the limit is counted whole, so the result can pass it. With lines of
    // 60000 and 60000 bytes and a limit of 102400, both lines are joined and the result holds
    // 120000 bytes.
    for (qsizetype i = bodyStart; i < count && (limit <= 0 || size < limit); ++i)
        size += lines[i].size();
    // The sizes counted above cover every line copied below: the copy stops where the count did.
    QByteArray joined;
    // The result is empty when no lines follow bodyStart or when every one of them is empty.
    if (size <= 0)
        return joined;
    joined.resize(size);
    char *const out = joined.data();
    qsizetype end = 0;
    for (qsizetype i = bodyStart; i < count && end < size; ++i) {
        const QByteArrayView line = lines[i];
        // Empty views are skipped, so memcpy is never handed a null source.
        if (!line.isEmpty())
            std::memcpy(out + end, line.data(), size_t(line.size()));
        end += line.size();
    }
    return joined;
}

int32_t Detect(const QByteArray &bytes)
{
    return StringUtility::TUtility::CheckCharset(bytes, kDetectBytes);
}

} // namespace

void ParseMultipartBody(const TRawByteStringDynArray &Lines, qsizetype BodyStart, const QString &Boundary,
                        int32_t CodePage, const QString &ContentType, const TMailOptions &Options,
                        QList<TMailMultipart> &Parts, QStringList &BodyLines, QStringList &AttachedFileNames,
                        const QString &AttachmentFolder)
{
    // The vector of views lives only for this call. The settle guard in the step below copies
    // every deferred part body before it returns, so Parts keeps no view into it.
    ParseMultipartBody(LineViews(Lines), BodyStart, Boundary, CodePage, ContentType, Options, Parts, BodyLines,
                       AttachedFileNames, AttachmentFolder);
}

void ParseMultipartBody(TLineViews Lines, qsizetype BodyStart, const QString &Boundary, int32_t CodePage,
                        const QString &ContentType, const TMailOptions &Options, QList<TMailMultipart> &Parts,
                        QStringList &BodyLines, QStringList &AttachedFileNames, const QString &AttachmentFolder)
{
    TTextLines lines;
    ParseMultipartBody(Lines, BodyStart, Boundary, CodePage, ContentType, Options, Parts, lines, AttachedFileNames,
                       AttachmentFolder);
    lines.AppendTo(BodyLines);
}

void ParseMultipartBody(TLineViews Lines, qsizetype BodyStart, const QString &Boundary, int32_t CodePage,
                        const QString &ContentType, const TMailOptions &Options, QList<TMailMultipart> &Parts,
                        TTextLines &BodyLines, QStringList &AttachedFileNames, const QString &AttachmentFolder)
{
    const TPartDelimiters delimiters(Boundary);
    // The numbering is shared through the pointer by every attachment the parts write. It lives on
    // the stack and must outlive each ParsePart call.
    TAttachmentNumbering numbering;
    TPartReading reading;
    reading.OnWarning = Options.OnWarning;
    reading.Numbering = &numbering;
    // The parts' bodies view the lines until the body is chosen; those not read by then are
    // copied, however this returns.
    reading.Deferred = true;
    const qsizetype firstPart = Parts.size();
    // The guard settles only the parts this call appends, from firstPart on. It runs however the
    // function leaves. Bodies that SelectTextPart already decoded are marked Decoded and are not
    // copied.
    const auto settle = qScopeGuard([&Parts, firstPart] { TMailMultipart::SettleBodies(Parts, firstPart); });

    // The preamble: the lines before the first delimiter.
    const uint32_t preambleStart = uint32_t(std::max<qsizetype>(BodyStart, 0));
    uint32_t preambleEnd = preambleStart;
    uint32_t index = preambleStart;
    while (index < Lines.size()) {
        const QByteArrayView line = Lines[index];
        if (delimiters.IsPart(line)) {
            // Room for the usual few parts at once.
            if (Parts.capacity() == 0)
                Parts.reserve(4);
            Parts.append(TMailMultipart::ParsePart(Lines, delimiters, index, AttachmentFolder, reading));
            // ParsePart leaves index on the next delimiter line or past the end. Skipping the
            // increment re-tests that line, so it either starts another part or closes the body.
            continue;
        }
        // Lines after the close delimiter are never read.
        if (delimiters.IsClose(line))
            break;
        ++index;
        if (Parts.isEmpty())
            preambleEnd = index;
    }

    const qsizetype semicolon = ContentType.indexOf(QLatin1Char(';'));
    // Only the text before the first ';' is taken. "multipart/report; boundary=x" gives
    // "multipart/report", while a Content-Type without ';' gives an empty media type.
    const QString mediaType = semicolon < 0 ? QString() : ContentType.left(semicolon);
    // The preamble becomes the body only when no part is chosen and it holds at least one line.
    if (!SelectTextPart(Parts, mediaType, Options, BodyLines) && preambleStart < preambleEnd)
        TRawLineDecoder(CodePage).DecodeInto(Lines.data() + preambleStart, preambleEnd - preambleStart, BodyLines);
    CollectAttachmentNames(Parts, AttachedFileNames);
}

void ReadSingleAttachment(const TRawByteStringDynArray &Lines, qsizetype BodyStart, const THeaderMap &Headers,
                          QStringList &AttachedFileNames, const QString &AttachmentFolder)
{
    ReadSingleAttachment(LineViews(Lines), BodyStart, Headers, AttachedFileNames, AttachmentFolder);
}

void ReadSingleAttachment(TLineViews Lines, qsizetype BodyStart, const THeaderMap &Headers,
                          QStringList &AttachedFileNames, const QString &AttachmentFolder)
{
    // The mere presence of a Content-Disposition decides; its value is not checked.
    const auto disposition = Headers.find(kHeaderContentDisposition);
    if (disposition == Headers.end())
        return;
    QString name = GetAttachedFileName(disposition->second);
    if (name.isEmpty())
        name = GetContentTypeFileName(Headers.Values(kHeaderContentType));
    // The name is appended even when neither header gives one.
    AttachedFileNames.append(name);
    if (AttachmentFolder.isEmpty())
        return;

    // Each writer undoes its own transfer encoding; Base64 is handed over as one joined text.
    const TTransferEncodingKind kind = TransferEncodingKind(Headers);
    const std::unique_ptr<TSaveAttachedFile> writer = TSaveAttachedFile::Create(kind, name, AttachmentFolder);
    if (kind == teBase64) {
        // The whole body is joined into one text, with no separators between lines.
        writer->Write(JoinBody(Lines, BodyStart));
    } else {
        // Each line is written without its line end.
        for (qsizetype i = std::max<qsizetype>(BodyStart, 0); i < qsizetype(Lines.size()); ++i)
            writer->Write(RawLine(Lines[i]));
    }
    writer->Finish();
}

void DecodeTextBody(const TRawByteStringDynArray &Lines, qsizetype BodyStart, const THeaderMap &Headers,
                    int32_t CodePage, QStringList &BodyLines)
{
    DecodeTextBody(LineViews(Lines), BodyStart, Headers, CodePage, BodyLines);
}

void DecodeTextBody(TLineViews Lines, qsizetype BodyStart, const THeaderMap &Headers, int32_t CodePage,
                    QStringList &BodyLines)
{
    TTextLines lines;
    DecodeTextBody(Lines, BodyStart, Headers, CodePage, lines);
    lines.AppendTo(BodyLines);
}

void DecodeTextBody(TLineViews Lines, qsizetype BodyStart, const THeaderMap &Headers, int32_t CodePage,
                    TTextLines &BodyLines)
{
    DecodeTextBody(Lines, BodyStart, TransferEncodingKind(Headers), CodePage, BodyLines);
}

void DecodeTextBody(TLineViews Lines, qsizetype BodyStart, TTransferEncodingKind Encoding, int32_t CodePage,
                    TTextLines &BodyLines)
{
    const qsizetype count = qsizetype(Lines.size());
    int32_t codePage = CodePage;
    const qsizetype start = std::max<qsizetype>(BodyStart, 0);
    // start is clamped to count, so a BodyStart past the end gives an empty body.
    const TLineViews body = Lines.subspan(size_t(std::min(start, count)));
    switch (Encoding) {
    case teBase64:
        // DetectOnEncoded lets detection first look at the encoded text itself.
        AppendEncodedBodyLines({.Lines = body.data(),
                                .Count = qsizetype(body.size()),
                                .Base64 = true,
                                .Separator = {},
                                .Trailing = false,
                                .DetectOnEncoded = true},
                               codePage, BodyLines);
        return;
    case teQuotedPrintable:
        // Each line followed by CR LF.
        AppendEncodedBodyLines({.Lines = body.data(),
                                .Count = qsizetype(body.size()),
                                .Base64 = false,
                                .Separator = "\r\n",
                                .Trailing = true,
                                .DetectOnEncoded = true},
                               codePage, BodyLines);
        return;
    case teNone:
    case teUUEncode: break;
    }
    // The body is joined only when detection needs it, and then only up to about kDetectBytes
    // bytes.
    if (codePage == TCharNkfConv::DetectCodePage)
        codePage = Detect(JoinBody(Lines, start, kDetectBytes));
    if (start < count)
        TRawLineDecoder(codePage).DecodeInto(Lines.data() + start, count - start, BodyLines);
}

void CollectAttachmentNames(const QList<TMailMultipart> &Parts, QStringList &Names)
{
    for (const TMailMultipart &part : Parts) {
        const QString name = part.GetFileName();
        // A named part contributes only its own name, and its children are not visited. For an
        // unnamed part with named children "a" and "b", those two names are appended in order.
        if (!name.isEmpty())
            Names.append(name);
        else
            CollectAttachmentNames(part.Parts(), Names);
    }
}
