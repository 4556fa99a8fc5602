#pragma once
// The parts of a multipart mail body: reading one part with its header block, decoding text parts,
// descending into nested alternative, related and report bodies, and choosing the text part that
// becomes the mail's body.

#include "quillane/mail/BasicMail.h"
#include "quillane/mail/HeaderFields.h"
#include "quillane/mail/SaveAttachedFile.h"
#include "shared/OnceFlag.h"
#include "shared/StringUtility.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

// Views of a mail's raw lines (without line ends), read while the parse runs.
using TLineViews = std::span<const QByteArrayView>;
// Views of the lines of a list.
std::vector<QByteArrayView> LineViews(const StringUtility::TRawByteStringDynArray &Lines);
// One viewed line as a byte string over its bytes (null when the view is).
inline QByteArray RawLine(QByteArrayView Line)
{
    return Line.isNull() ? QByteArray() : QByteArray::fromRawData(Line.data(), Line.size());
}

// Text lines kept as views into texts held alongside them (most often one text for all of them),
// so that a body is not a string per line. The texts are never changed once viewed: copies share
// them, and the views stay valid while any copy lives.
struct TTextLines
{
    QList<QStringView> Lines;
    QVarLengthArray<QString, 2> Texts;

    qsizetype size() const { return Lines.size(); }
    bool isEmpty() const { return Lines.isEmpty(); }
    // The lines of Other after these (its texts kept too).
    void Append(const TTextLines &Other);
    // Each line as a string of its own.
    QStringList ToList() const;
    // The same appended to a list.
    void AppendTo(QStringList &List) const;
};

// The delimiter lines of a boundary as bytes: "--" boundary and "--" boundary "--", either may be
// followed by blanks and tabs (transport padding). Each byte of a line stands for the character
// of its value, so a boundary holding a character above U+00FF matches no line. Outer, when set,
// are the delimiters of the body that encloses this one: a line of theirs ends a part too.
struct TPartDelimiters
{
    explicit TPartDelimiters(const QString &Boundary, const TPartDelimiters *Outer = nullptr);

    bool IsPart(QByteArrayView Line) const { return Valid && Padded(Line, Part); }
    bool IsClose(QByteArrayView Line) const { return Valid && Padded(Line, Close); }
    bool Matches(QByteArrayView Line) const { return IsPart(Line) || IsClose(Line); }
    // A delimiter of this body or of any body around it.
    bool EndsPart(QByteArrayView Line) const
    {
        // Every delimiter starts with "--": most lines are passed over here.
        return Line.size() >= 2 && Line.data()[0] == '-' && Line.data()[1] == '-' && EndsPartAtDashes(Line);
    }

    QString Boundary;
    bool Valid = false;
    QByteArray Part;
    QByteArray Close;
    const TPartDelimiters *Outer = nullptr;

private:
    static bool Padded(QByteArrayView Line, QByteArrayView Delimiter);
    bool EndsPartAtDashes(QByteArrayView Line) const;
};

// What the parts of one mail share while they are read.
struct TPartReading
{
    THeaderWarning OnWarning;                  // header-parsing failures (qWarning when unset)
    TAttachmentNumbering *Numbering = nullptr; // the mail's attachment file numbers
    // Text bodies are left as views of the lines, decoded when their lines are first asked for;
    // TMailMultipart::SettleBodies must run on the parts while the lines still live.
    bool Deferred = false;
};

class TMailMultipart
{
public:
    // Nested multipart bodies deeper than this are skipped like any other part, so that a hostile
    // mail cannot exhaust the stack.
    static constexpr int kMaxNestingDepth = 64;

    explicit TMailMultipart(int32_t StartIndex = 0, const QString &ParentBoundary = QString());

    // Reads the part whose delimiter line stands at Index. On return Index stands on the line that
    // ended the part: a delimiter or close delimiter of Boundary, or the line count. Attachments of
    // this part are written into AttachmentFolder when it is not empty (never those of children).
    static TMailMultipart ParsePart(const StringUtility::TRawByteStringDynArray &Lines, const QString &Boundary,
                                    uint32_t &Index, const QString &AttachmentFolder);
    // The same with what the mail's parts share.
    static TMailMultipart ParsePart(const StringUtility::TRawByteStringDynArray &Lines, const QString &Boundary,
                                    uint32_t &Index, const QString &AttachmentFolder, const TPartReading &Reading);
    // The same with the boundary's delimiters made already.
    static TMailMultipart ParsePart(const StringUtility::TRawByteStringDynArray &Lines,
                                    const TPartDelimiters &Delimiters, uint32_t &Index, const QString &AttachmentFolder,
                                    const TPartReading &Reading);
    // The same over views of the lines.
    static TMailMultipart ParsePart(TLineViews Lines, const TPartDelimiters &Delimiters, uint32_t &Index,
                                    const QString &AttachmentFolder, const TPartReading &Reading);
    // True when Index is not below the line count or the line is "--Boundary" or "--Boundary--",
    // compared byte for byte.
    static bool IsDelimiterLine(const StringUtility::TRawByteStringDynArray &Lines, const QString &Boundary,
                                uint32_t Index);
    // Decodes the lines from Index up to the next delimiter of the part's parent boundary into the
    // part's text lines; Index is left on that delimiter (or the line count).
    static void DecodePartBody(TMailMultipart &Part, const StringUtility::TRawByteStringDynArray &Lines,
                               uint32_t &Index);
    // Copies the raw lines of each body of the parts from From (and of their children) that is not
    // decoded yet, so that it no longer views the lines it was parsed from. Copies of a part share
    // its body: they are settled with it.
    static void SettleBodies(const QList<TMailMultipart> &Parts, qsizetype From = 0);
    // The part's lines when it is an inline text/plain part, then those of its children.
    static QStringList CollectTextLines(const TMailMultipart &Part);
    // text/plain (the media type) with a Content-Disposition value that holds "inline".
    static bool IsInlineTextPart(const TMailMultipart &Part);
    // The lines with Separator between neighbours.
    static QByteArray JoinRawLines(const StringUtility::TRawByteStringDynArray &Lines, const QByteArray &Separator);

    const THeaderMap &GetHeaders() const { return FHeaders; }
    QStringList GetLines() const { return Lines(); }
    QString GetFileName() const { return FFileName; }
    QList<TMailMultipart> GetParts() const { return FParts; }
    QString GetContentType() const { return FContentType; }
    QString GetParentBoundary() const { return FParentBoundary; }
    QString GetBoundary() const { return FBoundary; }
    int32_t GetStartIndex() const { return FStartIndex; }
    // Sets the content type (the values joined with nothing between them) unless it is set.
    void SetContentType(const QStringList &Values);

    // Read-only access for the walks over a tree of parts.
    const THeaderMap &Headers() const { return FHeaders; }
    // Made from TextLines when first asked for (safe to ask from several threads).
    const QStringList &Lines() const;
    // The lines as views into the part's text, valid while a copy of the part lives. A part read
    // with deferred bodies decodes its body when this is first asked for (safe to ask from
    // several threads).
    const TTextLines &TextLines() const;
    const QList<TMailMultipart> &Parts() const { return FParts; }
    const QString &ContentType() const { return FContentType; }

private:
    static TMailMultipart ParsePart(TLineViews Lines, const TPartDelimiters &Delimiters, uint32_t &Index,
                                    const QString &AttachmentFolder, const TPartReading &Reading, int Depth);
    static void DecodePartBody(TMailMultipart &Part, TLineViews Lines, const TPartDelimiters &Delimiters,
                               uint32_t &Index);
    // The same, the lines viewed to be decoded when first asked for.
    static void DeferPartBody(TMailMultipart &Part, TLineViews Lines, const TPartDelimiters &Delimiters,
                              uint32_t &Index);
    // A part's body lines, with the code page and transfer encoding its headers give them.
    struct TBodyLines
    {
        const QByteArrayView *Lines = nullptr;
        qsizetype Count = 0;
        int32_t CodePage = 0;
        TTransferEncodingKind Kind = teNone;
    };
    // Moves Index to the delimiter that ends the body from Index and answers the body's lines (none,
    // the rest unset, when it has no lines).
    static TBodyLines BodyEnd(TMailMultipart &Part, TLineViews Lines, const TPartDelimiters &Delimiters,
                              uint32_t &Index);

    struct TPendingBody;

    // The list made from FText, shared by the copies of the part.
    struct TListOnce
    {
        TOnceFlag Once;
        QStringList List;
    };
    // A new list to be made, after FText changed, unless this part alone holds one not made yet.
    void TextChanged()
    {
        if (FList.use_count() != 1 || FList->Once.Done())
            FList = std::make_shared<TListOnce>();
    }

    THeaderMap FHeaders;
    TTextLines FText;
    std::shared_ptr<TPendingBody> FPending; // a body not decoded yet, shared by the copies
    std::shared_ptr<TListOnce> FList = std::make_shared<TListOnce>();
    QString FParentBoundary;
    QString FBoundary;
    QString FFileName;
    int32_t FStartIndex = 0;
    QList<TMailMultipart> FParts;
    QString FContentType;
};

// Appends the lines of the part chosen as the body and answers whether one was chosen. A
// multipart/report body takes its first part; otherwise attachments are passed over, the first
// text/plain and the first text/html part (by media type) are the candidates (a nested body that
// chooses one decides at once), and TextPartPreference 1 tries text/html first.
bool SelectTextPart(const QList<TMailMultipart> &Parts, const QString &MediaType, const TMailOptions &Options,
                    QStringList &BodyLines);
bool SelectTextPart(const QList<TMailMultipart> &Parts, const QString &MediaType, const TMailOptions &Options,
                    TTextLines &BodyLines);

// TCharNkfConv::ToUnicode of one raw line, taking a line of printable ASCII and tabs as it is
// where the code page reads those unchanged.
QString RawLineToText(QByteArrayView Line, int32_t CodePage);
// RawLineToText for the lines of one body, what depends on the code page alone settled once.
class TRawLineDecoder
{
public:
    explicit TRawLineDecoder(int32_t CodePage);
    QString operator()(QByteArrayView Line) const;
    // Each of Count lines decoded into its place in Out.
    void DecodeInto(const QByteArrayView *Lines, qsizetype Count, QString *Out) const;
    // The same appended to Out as views into one text made for them.
    void DecodeInto(const QByteArrayView *Lines, qsizetype Count, TTextLines &Out) const;

private:
    // One line, inlined into the loop of DecodeInto.
    [[gnu::always_inline]] inline QString Decode(QByteArrayView Line) const;
    // Line decoded straight to Out (room for a unit a byte) where a decoder of its own reads it:
    // its units, Null set for a null text; -1 where Decode is needed.
    [[gnu::always_inline]] inline qsizetype DecodeDirect(QByteArrayView Line, char16_t *Out, bool &Null) const;

    int32_t FCodePage;
    bool FAsciiSame;
    bool FIso2022Jp;
};

// Sys::AnsiLowerCase of the text; ASCII text is lower-cased without the per-character mapping,
// and is shared as it is when it holds no capital letter.
QString LowerCaseText(const QString &Text);

// The media type of a Content-Type text: the type/subtype before the first ";", trimmed as
// Sys::Trim trims and lower-cased as LowerCaseText does; viewed inside ContentType where it is
// plain ASCII without capitals, else made into Made.
QStringView MediaTypeIn(const QString &ContentType, QString &Made);
// Whether Content-Disposition values make an attachment: the disposition type of one of them
// (before its first ";") is "attachment".
bool IsAttachmentDisposition(const QStringList &Values);

// Decoded body bytes to text with the code page (TCharNkfConv::DetectCodePage: detected from the bytes). ISO-2022-JP
// text is converted line by line, so that a line left in a shifted state cannot garble the next.
QString BodyBytesToText(const QByteArray &Bytes, int32_t CodePage);

// A Base64 or quoted-printable body: its raw lines and how they are joined before they are undone.
struct TEncodedBody
{
    const QByteArrayView *Lines = nullptr;
    qsizetype Count = 0;
    bool Base64 = true;       // else quoted-printable
    QByteArrayView Separator; // between neighbours, or after each line when Trailing
    bool Trailing = false;
    // A code page of TCharNkfConv::DetectCodePage is first detected on the joined (still encoded)
    // text when set, and on the undone bytes otherwise (or when that finds none).
    bool DetectOnEncoded = false;
};
// Appends the lines of the body converted with CodePage: SplitTextLines (Base64) or
// SplitDecodedLines (quoted-printable) of BodyBytesToText of the undone bytes. The joined text,
// the bytes and, where the code page allows, the decoded text are held in room each thread
// reuses.
void AppendEncodedBodyLines(const TEncodedBody &Body, int32_t CodePage, QStringList &Lines);
// The same appended as views into the decoded text.
void AppendEncodedBodyLines(const TEncodedBody &Body, int32_t CodePage, TTextLines &Lines);

// The code page of a Content-Type text, as CodePageFromContentType gives it.
int32_t ContentTypeCodePage(const QString &ContentType);

// A decoded text split as a string list splits it: at CR LF, CR or LF, no empty line for a final
// line end, and the text ends at its first NUL character.
QStringList SplitTextLines(const QString &Text);
// A decoded text split at CR LF, CR or LF, no empty line for a final line end (NULs kept).
QStringList SplitDecodedLines(const QString &Text);
// The lines of a decoded text as SplitTextLines (EndAtNul) or SplitDecodedLines splits them,
// appended to Lines as views into the text (the text kept with them when it has any line).
void AppendTextLineViews(const QString &Text, bool EndAtNul, TTextLines &Lines);
// Lines appended to a list; an empty list takes them over without a copy.
inline void AppendLines(QStringList &List, QStringList &&Lines)
{
    if (List.isEmpty())
        List = std::move(Lines);
    else
        List += std::move(Lines);
}
