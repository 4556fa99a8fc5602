#include "quillane/mail/MailMultipart.h"

#include "quillane/mail/AttachedFileParser.h"
#include "quillane/mail/CharNkfConv.h"
#include "quillane/mail/HeaderFields.h"
#include "quillane/mail/QuotedPrintable.h"
#include "quillane/mail/SaveAttachedFile.h"
#include "shared/Base64.h"
#include "shared/Iso2022Jp.h"
#include "shared/MECSUtils.h"
#include "shared/SysUtils.h"
#include "shared/TextConversion.h"
#include "shared/WidenAscii.h"

#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using StringUtility::TRawByteStringDynArray;

namespace {

constexpr int kDetectBytes = 102400;

bool AtDelimiter(TLineViews lines, const TPartDelimiters &delimiters, uint32_t index)
{
    return index >= lines.size() || delimiters.EndsPart(lines[index]);
}

bool AnyValueContains(const QStringList &values, const QString &word)
{
    for (const QString &value : values) {
        if (LowerCaseText(value).contains(word))
            return true;
    }
    return false;
}

// Hands the attachment's lines after the empty line that ended its headers, up to the next
// delimiter, to a writer; answers the name of the file written, empty when none could be made.
QString WriteAttachment(TLineViews lines, const TPartDelimiters &delimiters, uint32_t &index, const THeaderMap &headers,
                        const QString &fileName, const QString &folder, TAttachmentNumbering *numbering)
{
    const std::unique_ptr<TSaveAttachedFile> writer =
        TSaveAttachedFile::Create(TransferEncodingKind(headers), fileName, folder, numbering);
    ++index; // the separating empty line is no part of the content
    for (; !AtDelimiter(lines, delimiters, index); ++index)
        writer->Write(RawLine(lines[index]));
    writer->Finish();
    const QString path = writer->GetFileName();
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

// Count lines from Lines with Separator between neighbours.
template <typename Line>
QByteArray JoinLines(const Line *lines, qsizetype count, QByteArrayView separator)
{
    qsizetype size = 0;
    for (qsizetype i = 0; i < count; ++i)
        size += lines[i].size() + separator.size();
    QByteArray result;
    result.reserve(size);
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            result.append(separator);
        result.append(lines[i]);
    }
    return result;
}

// Calls Found with the place of each CR and LF among the first Size units, in order, up to the
// first NUL when EndAtNul is set; answers where the units end (the NUL, or Size).
template <bool EndAtNul, typename Found>
qsizetype ForEachLineBreak(const char16_t *data, qsizetype size, Found found)
{
    qsizetype block = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    const auto marks = [cr, lf](const char16_t *units) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units));
        const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi16(eight, cr), _mm_cmpeq_epi16(eight, lf));
        return EndAtNul ? _mm_or_si128(breaks, _mm_cmpeq_epi16(eight, _mm_setzero_si128())) : breaks;
    };
    for (; block + 16 <= size; block += 16) {
        // One bit a unit: the two halves' compare results packed to bytes.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(marks(data + block), marks(data + block + 8))));
        for (; mask != 0; mask &= mask - 1) {
            const qsizetype at = block + std::countr_zero(mask);
            if (EndAtNul && data[at] == 0)
                return at;
            found(at);
        }
    }
#endif
    for (; block < size; ++block) {
        if (EndAtNul && data[block] == 0)
            return block;
        if (data[block] == u'\r' || data[block] == u'\n')
            found(block);
    }
    return size;
}

// The lines of a text of Units code units at Data, split at CR LF, CR or LF, no empty line for a
// final line end; the text ends at its first NUL when EndAtNul is set. Cut(from, length) makes
// each line, in order, once every line end has been found.
template <bool EndAtNul, typename TCut>
auto SplitUnitsWith(const char16_t *data, qsizetype units, const TCut &cut)
{
    // Where each line ends and the next starts, found in one pass, so that the list is sized once.
    struct TBreak
    {
        qsizetype End;
        qsizetype Next;
    };
    QVarLengthArray<TBreak, 64> breaks;
    qsizetype next = 0;
    // The LF of a CR LF stands before the end (a NUL is no LF), so the pair is read on the text.
    const qsizetype size = ForEachLineBreak<EndAtNul>(data, units, [&](qsizetype at) {
        if (at < next)
            return; // the LF of a CR LF
        next = at + 1;
        if (data[at] == u'\r' && next < units && data[next] == u'\n')
            ++next;
        breaks.append({at, next});
    });
    // A last line without line end follows the breaks.
    const qsizetype tail = breaks.isEmpty() ? 0 : breaks.last().Next;
    QList<std::invoke_result_t<TCut, qsizetype, qsizetype>> lines(breaks.size() + (tail < size ? 1 : 0));
    auto *line = lines.data();
    qsizetype start = 0;
    for (const TBreak &lineBreak : breaks) {
        *line++ = cut(start, lineBreak.End - start);
        start = lineBreak.Next;
    }
    if (start < size)
        *line = cut(start, size - start);
    return lines;
}

// SplitUnitsWith of a text, each line copied out of it; a text that is one line is shared as it is.
template <bool EndAtNul>
QStringList SplitUnits(const QString &Text)
{
    return SplitUnitsWith<EndAtNul>(
        reinterpret_cast<const char16_t *>(Text.constData()), Text.size(), [&Text](qsizetype from, qsizetype length) {
            return from == 0 && length == Text.size() ? Text : QString(Text.constData() + from, length);
        });
}

// The largest number of views a thread keeps room for.
constexpr size_t kKeptViews = size_t(1) << 16;

// Room for the views of lines, gathered before they are copied into a list of the right size at
// once: the thread's own room, or room of its own where the thread's is in use already.
class TViewRoom
{
public:
    TViewRoom() : FKept(!Kept().InUse), FViews(FKept ? Kept().Views : FOwn)
    {
        if (FKept)
            Kept().InUse = true;
    }
    ~TViewRoom()
    {
        if (FKept) {
            Kept().InUse = false;
            if (FViews.size() > kKeptViews)
                FViews = std::vector<QStringView>();
        }
    }
    TViewRoom(const TViewRoom &) = delete;
    TViewRoom &operator=(const TViewRoom &) = delete;

    std::vector<QStringView> &Views() { return FViews; }

private:
    struct TKept
    {
        std::vector<QStringView> Views;
        bool InUse = false;
    };
    static TKept &Kept()
    {
        thread_local TKept kept;
        return kept;
    }

    bool FKept;
    std::vector<QStringView> FOwn;
    std::vector<QStringView> &FViews;
};

// Count views appended to the lines.
void AppendViewList(QList<QStringView> &Lines, const QStringView *views, size_t count)
{
    if (Lines.isEmpty()) {
        Lines = QList<QStringView>(views, views + count);
    } else {
        const qsizetype first = Lines.size();
        Lines.resize(first + qsizetype(count));
        std::copy_n(views, count, Lines.data() + first);
    }
}

// AppendTextLineViews's lines written into Views from its start, sized ahead where it is short;
// answers how many there are.
// The line ends of a text found block by block: the lines they end written at Out.
struct TLineEnds
{
    explicit TLineEnds(const QString &Text)
        : Chars(Text.constData()), Data(reinterpret_cast<const char16_t *>(Chars)), Size(Text.size())
    {}

    // The lines that end among the 16 units at Block, given the masks of their CRs and LFs (bit k:
    // unit k; none at or past Size). A line ends at each CR and at each LF that no CR stands
    // before; a CR with an LF after it ends its line with both.
    void Lines(qsizetype block, uint32_t cr, uint32_t lf)
    {
        const uint32_t crBefore = (cr << 1 | CrCarry) & 0xFFFF;
        CrCarry = cr >> 15;
        uint32_t crLf = cr & (lf >> 1);
        if (CrCarry != 0 && block + 16 < Size && Data[block + 16] == u'\n')
            crLf |= 0x8000;
        for (uint32_t ends = cr | (lf & ~crBefore); ends != 0; ends &= ends - 1) {
            const int bit = std::countr_zero(ends);
            const qsizetype at = block + bit;
            *Out++ = QStringView(Chars + Start, at - Start);
            Start = at + 1 + qsizetype((crLf >> bit) & 1);
        }
    }

    // Where a NUL stands among the 16 units at Block (bits as the masks), the masks are cut before
    // it and the text ends there.
    void CutAtNul(qsizetype block, uint32_t nul, uint32_t &cr, uint32_t &lf)
    {
        const uint32_t before = (nul & (0u - nul)) - 1;
        cr &= before;
        lf &= before;
        Size = block + std::countr_zero(nul);
    }

    const QChar *const Chars;
    const char16_t *const Data;
    qsizetype Size; // cut at the first NUL where the text ends there
    qsizetype Start = 0;
    QStringView *Out = nullptr;
    uint32_t CrCarry = 0; // whether the unit before the block is a CR
};

template <bool EndAtNul>
size_t TextLineViews(const QString &Text, std::vector<QStringView> &Views)
{
    TLineEnds ends(Text);
    const char16_t *const data = ends.Data;
    qsizetype &size = ends.Size;
    // Blocks of 16 units in runs of up to kRun units, room made for the lines of a run before it
    // (every unit may end one) and for the last line after them.
    constexpr qsizetype kRun = 256;
    size_t count = 0;
    qsizetype block = 0;
    while (block < size) {
        if (Views.size() - count < size_t(kRun) + 1)
            Views.resize(std::max(Views.size() * 2, count + size_t(kRun) + 1));
        ends.Out = Views.data() + count;
        const qsizetype runEnd = std::min(block + kRun, size);
#if defined(__SSE2__)
        const __m128i crs = _mm_set1_epi16(u'\r');
        const __m128i lfs = _mm_set1_epi16(u'\n');
        const auto bits = [](__m128i low, __m128i high, __m128i unit) {
            return uint32_t(
                _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(low, unit), _mm_cmpeq_epi16(high, unit))));
        };
        for (; block + 16 <= runEnd; block += 16) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + block));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + block + 8));
            uint32_t cr = bits(low, high, crs);
            uint32_t lf = bits(low, high, lfs);
            if (EndAtNul) {
                if (const uint32_t nul = bits(low, high, _mm_setzero_si128()); nul != 0) {
                    ends.CutAtNul(block, nul, cr, lf);
                    ends.Lines(block, cr, lf);
                    block = size;
                    break;
                }
            }
            if ((cr | lf) == 0) {
                ends.CrCarry = 0;
                continue;
            }
            ends.Lines(block, cr, lf);
        }
#endif
        // The units of the run left (fewer than a block, or all of them without SSE2).
        for (; block < std::min(runEnd, size); block += 16) {
            const qsizetype end = std::min(block + 16, runEnd);
            uint32_t cr = 0;
            uint32_t lf = 0;
            uint32_t nul = 0;
            for (qsizetype i = block; i < end; ++i) {
                cr |= uint32_t(data[i] == u'\r') << (i - block);
                lf |= uint32_t(data[i] == u'\n') << (i - block);
                nul |= uint32_t(data[i] == 0) << (i - block);
            }
            if (EndAtNul && nul != 0)
                ends.CutAtNul(block, nul, cr, lf);
            ends.Lines(block, cr, lf);
        }
        count = size_t(ends.Out - Views.data());
    }
    // A last line without line end follows the line ends.
    if (ends.Start < size) {
        if (Views.size() == count)
            Views.resize(count + 1);
        Views[count++] = QStringView(ends.Chars + ends.Start, size - ends.Start);
    }
    return count;
}

} // namespace

void AppendTextLineViews(const QString &Text, bool EndAtNul, TTextLines &Out)
{
    TViewRoom room;
    std::vector<QStringView> &views = room.Views();
    const size_t count = EndAtNul ? TextLineViews<true>(Text, views) : TextLineViews<false>(Text, views);
    if (count > 0) {
        Out.Texts.append(Text);
        AppendViewList(Out.Lines, views.data(), count);
    }
}

namespace {

bool IsIso2022Jp(int32_t codePage)
{
    return codePage == 50220 || codePage == 50221 || codePage == 50222;
}

// Bytes of no code page: no byte above 7F and no ESC.
bool IsUndetectable(QByteArrayView bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80 && c != '\x1B'; });
}

// The room one thread reuses for the transfer-encoded bodies it decodes. Nothing that runs while
// a body is decoded can start another one on the same thread.
struct TBodyScratch
{
    QByteArray Encoded;
    QByteArray Bytes;
};

// The largest room of each kind kept for the next body.
constexpr qsizetype kKeptScratchBytes = qsizetype(1) << 20;

// The body's lines joined into Out (whose room is reused).
void JoinInto(const TEncodedBody &body, QByteArray &out)
{
    const qsizetype separators = body.Count == 0 ? 0 : body.Trailing ? body.Count : body.Count - 1;
    qsizetype size = separators * body.Separator.size();
    for (qsizetype i = 0; i < body.Count; ++i)
        size += body.Lines[i].size();
    out.resize(size);
    if (size == 0)
        return;
    char *p = out.data();
    const auto separate = [&p, &body] {
        if (!body.Separator.isEmpty())
            std::memcpy(p, body.Separator.data(), size_t(body.Separator.size()));
        p += body.Separator.size();
    };
    for (qsizetype i = 0; i < body.Count; ++i) {
        if (i > 0 && !body.Trailing)
            separate();
        const QByteArrayView line = body.Lines[i];
        if (!line.isEmpty())
            std::memcpy(p, line.data(), size_t(line.size()));
        p += line.size();
        if (body.Trailing)
            separate();
    }
}

} // namespace

TPartDelimiters::TPartDelimiters(const QString &Boundary, const TPartDelimiters *OuterDelimiters)
    : Boundary(Boundary), Outer(OuterDelimiters)
{
    // "--" and the boundary, each character as its byte, then "--" after it.
    const qsizetype size = Boundary.size();
    const char16_t *const units = reinterpret_cast<const char16_t *>(Boundary.constData());
    QByteArray close(size + 4, Qt::Uninitialized);
    char *const out = close.data();
    out[0] = '-';
    out[1] = '-';
    char16_t high = 0;
    for (qsizetype i = 0; i < size; ++i) {
        high |= units[i];
        out[i + 2] = char(units[i]);
    }
    if (high > 0xFF)
        return;
    out[size + 2] = '-';
    out[size + 3] = '-';
    Valid = true;
    Part = QByteArray(out, size + 2);
    Close = std::move(close);
}

bool TPartDelimiters::Padded(QByteArrayView Line, QByteArrayView Delimiter)
{
    if (!Line.startsWith(Delimiter))
        return false;
    for (qsizetype i = Delimiter.size(); i < Line.size(); ++i) {
        if (Line[i] != ' ' && Line[i] != '\t')
            return false;
    }
    return true;
}

bool TPartDelimiters::EndsPartAtDashes(QByteArrayView Line) const
{
    for (const TPartDelimiters *level = this; level; level = level->Outer) {
        if (level->Matches(Line))
            return true;
    }
    return false;
}

TMailMultipart::TMailMultipart(int32_t StartIndex, const QString &ParentBoundary)
    : FParentBoundary(ParentBoundary), FStartIndex(StartIndex)
{}

TMailMultipart TMailMultipart::ParsePart(const TRawByteStringDynArray &Lines, const QString &Boundary, uint32_t &Index,
                                         const QString &AttachmentFolder)
{
    return ParsePart(Lines, Boundary, Index, AttachmentFolder, TPartReading());
}

TMailMultipart TMailMultipart::ParsePart(const TRawByteStringDynArray &Lines, const QString &Boundary, uint32_t &Index,
                                         const QString &AttachmentFolder, const TPartReading &Reading)
{
    return ParsePart(LineViews(Lines), TPartDelimiters(Boundary), Index, AttachmentFolder, Reading, 0);
}

TMailMultipart TMailMultipart::ParsePart(const TRawByteStringDynArray &Lines, const TPartDelimiters &Delimiters,
                                         uint32_t &Index, const QString &AttachmentFolder, const TPartReading &Reading)
{
    return ParsePart(LineViews(Lines), Delimiters, Index, AttachmentFolder, Reading, 0);
}

TMailMultipart TMailMultipart::ParsePart(TLineViews Lines, const TPartDelimiters &Delimiters, uint32_t &Index,
                                         const QString &AttachmentFolder, const TPartReading &Reading)
{
    return ParsePart(Lines, Delimiters, Index, AttachmentFolder, Reading, 0);
}

TMailMultipart TMailMultipart::ParsePart(TLineViews Lines, const TPartDelimiters &Delimiters, uint32_t &Index,
                                         const QString &AttachmentFolder, const TPartReading &Reading, int Depth)
{
    TMailMultipart part(int32_t(Index), Delimiters.Boundary);
    ++Index;

    const uint32_t headerStart = Index;
    for (;;) {
        if (AtDelimiter(Lines, Delimiters, Index))
            return part; // no header block: no headers, no lines
        if (Lines[Index].isEmpty())
            break;
        ++Index;
    }

    part.FHeaders = ParseHeaderLines(Lines.data() + headerStart, Index - headerStart, Reading.OnWarning);
    part.SetContentType(part.FHeaders.Values(kHeaderContentType));
    QString madeType;
    const QStringView type = MediaTypeIn(part.FContentType, madeType);

    const auto disposition = part.FHeaders.find(kHeaderContentDisposition);
    if (disposition != part.FHeaders.end() && IsAttachmentDisposition(disposition->second)) {
        part.FFileName = GetAttachedFileName(disposition->second);
        if (part.FFileName.isEmpty())
            part.FFileName = GetContentTypeFileName(part.FHeaders.Values(kHeaderContentType));
        if (AttachmentFolder.isEmpty()) {
            while (!AtDelimiter(Lines, Delimiters, Index))
                ++Index;
        } else {
            part.FFileName = WriteAttachment(Lines, Delimiters, Index, part.FHeaders, part.FFileName, AttachmentFolder,
                                             Reading.Numbering);
        }
        return part;
    }

    if (type.isEmpty() || type == QLatin1String("text/plain") || type == QLatin1String("text/html")) {
        ++Index;
        if (Reading.Deferred)
            DeferPartBody(part, Lines, Delimiters, Index);
        else
            DecodePartBody(part, Lines, Delimiters, Index);
        return part;
    }

    const bool nested = type == QLatin1String("multipart/alternative") || type == QLatin1String("multipart/related") ||
                        type == QLatin1String("multipart/report");
    if (nested && Depth < kMaxNestingDepth) {
        part.FBoundary = BoundaryFromContentType(part.FContentType);
        const TPartDelimiters own(part.FBoundary, &Delimiters);
        for (;;) {
            while (!AtDelimiter(Lines, own, Index))
                ++Index;
            // The close delimiter, or a delimiter of a body around this one, ends it.
            if (Index >= Lines.size() || !own.IsPart(Lines[Index]))
                return part;
            part.FParts.append(ParsePart(Lines, own, Index, QString(), Reading, Depth + 1));
        }
    }

    while (!AtDelimiter(Lines, Delimiters, Index))
        ++Index;
    return part;
}

bool TMailMultipart::IsDelimiterLine(const TRawByteStringDynArray &Lines, const QString &Boundary, uint32_t Index)
{
    return Index >= uint64_t(Lines.size()) || TPartDelimiters(Boundary).EndsPart(Lines.at(Index));
}

void TMailMultipart::DecodePartBody(TMailMultipart &Part, const TRawByteStringDynArray &Lines, uint32_t &Index)
{
    DecodePartBody(Part, LineViews(Lines), TPartDelimiters(Part.FParentBoundary), Index);
}

namespace {

// The lines of a part body undone from their transfer encoding and converted with the code page,
// appended to Out.
void DecodeBodyLines(const QByteArrayView *body, qsizetype count, TTransferEncodingKind kind, int32_t codePage,
                     TTextLines &out)
{
    switch (kind) {
    case teBase64:
        AppendEncodedBodyLines({.Lines = body,
                                .Count = count,
                                .Base64 = true,
                                .Separator = {},
                                .Trailing = false,
                                .DetectOnEncoded = false},
                               codePage, out);
        break;
    case teQuotedPrintable:
        // Lines joined with LF between them.
        AppendEncodedBodyLines({.Lines = body,
                                .Count = count,
                                .Base64 = false,
                                .Separator = "\n",
                                .Trailing = false,
                                .DetectOnEncoded = false},
                               codePage, out);
        break;
    case teNone:
    case teUUEncode: TRawLineDecoder(codePage).DecodeInto(body, count, out); break;
    }
}

} // namespace

// A body decoded when its lines are first asked for: the lines it was parsed from while the parse
// runs, then (unless decoded by then) its raw lines copied into one block, where each ends in it
// and which are null; how they are read, and the lines once decoded.
struct TMailMultipart::TPendingBody
{
    TOnceFlag Once;
    bool Decoded = false;
    const QByteArrayView *Views = nullptr;
    qsizetype Count = 0;
    QByteArray Bytes;
    QVarLengthArray<qsizetype, 32> Ends;
    QVarLengthArray<bool, 32> Nulls;
    TTransferEncodingKind Kind = teNone;
    int32_t CodePage = 0;
    TTextLines Text;
};

TMailMultipart::TBodyLines TMailMultipart::BodyEnd(TMailMultipart &Part, TLineViews Lines,
                                                   const TPartDelimiters &delimiters, uint32_t &Index)
{
    const uint32_t first = Index;
    while (!AtDelimiter(Lines, delimiters, Index))
        ++Index;
    if (Index == first)
        return {};
    const QStringList types = Part.FHeaders.Values(kHeaderContentType);
    // One value, the usual case, is its own join.
    return {.Lines = Lines.data() + first,
            .Count = Index - first,
            .CodePage = ContentTypeCodePage(types.size() == 1 ? types.first() : types.join(QLatin1Char(' '))),
            .Kind = TransferEncodingKind(Part.FHeaders)};
}

void TMailMultipart::DecodePartBody(TMailMultipart &Part, TLineViews Lines, const TPartDelimiters &delimiters,
                                    uint32_t &Index)
{
    const TBodyLines body = BodyEnd(Part, Lines, delimiters, Index);
    if (body.Count == 0)
        return;
    if (Part.FPending) {
        // A body waiting to be read is read first: these lines follow it.
        Part.FText = Part.TextLines();
        Part.FPending.reset();
    }
    DecodeBodyLines(body.Lines, body.Count, body.Kind, body.CodePage, Part.FText);
    Part.TextChanged();
}

void TMailMultipart::DeferPartBody(TMailMultipart &Part, TLineViews Lines, const TPartDelimiters &delimiters,
                                   uint32_t &Index)
{
    const TBodyLines body = BodyEnd(Part, Lines, delimiters, Index);
    if (body.Count == 0)
        return;
    auto pending = std::make_shared<TPendingBody>();
    pending->Kind = body.Kind;
    pending->CodePage = body.CodePage;
    pending->Views = body.Lines;
    pending->Count = body.Count;
    Part.FPending = std::move(pending);
    Part.TextChanged();
}

void TMailMultipart::SettleBodies(const QList<TMailMultipart> &Parts, qsizetype From)
{
    for (qsizetype p = std::max<qsizetype>(From, 0); p < Parts.size(); ++p) {
        const TMailMultipart &part = Parts.at(p);
        if (part.FPending && part.FPending->Views) {
            TPendingBody &pending = *part.FPending;
            if (!pending.Decoded) {
                const qsizetype count = pending.Count;
                pending.Ends.resize(count);
                pending.Nulls.resize(count);
                qsizetype size = 0;
                for (qsizetype i = 0; i < count; ++i) {
                    size += pending.Views[i].size();
                    pending.Ends[i] = size;
                    pending.Nulls[i] = pending.Views[i].isNull();
                }
                if (size > 0) {
                    pending.Bytes.resize(size);
                    char *const out = pending.Bytes.data();
                    for (qsizetype i = 0; i < count; ++i) {
                        const QByteArrayView line = pending.Views[i];
                        if (!line.isEmpty())
                            std::memcpy(out + pending.Ends[i] - line.size(), line.data(), size_t(line.size()));
                    }
                }
            }
            pending.Views = nullptr;
        }
        if (!part.FParts.isEmpty())
            SettleBodies(part.FParts);
    }
}

const TTextLines &TMailMultipart::TextLines() const
{
    if (!FPending)
        return FText;
    // Read once, whichever copy of the part asks first; the others wait for it.
    TPendingBody &pending = *FPending;
    pending.Once.Call([&pending] {
        if (pending.Views) {
            DecodeBodyLines(pending.Views, pending.Count, pending.Kind, pending.CodePage, pending.Text);
        } else {
            static const char empty = 0;
            const char *const bytes = pending.Bytes.isEmpty() ? &empty : pending.Bytes.constData();
            const qsizetype count = pending.Ends.size();
            QVarLengthArray<QByteArrayView, 64> lines(count);
            qsizetype start = 0;
            for (qsizetype i = 0; i < count; ++i) {
                lines[i] = pending.Nulls[i] ? QByteArrayView() : QByteArrayView(bytes + start, pending.Ends[i] - start);
                start = pending.Ends[i];
            }
            DecodeBodyLines(lines.constData(), count, pending.Kind, pending.CodePage, pending.Text);
            pending.Bytes = QByteArray();
        }
        pending.Decoded = true;
    });
    return pending.Text;
}

const QStringList &TMailMultipart::Lines() const
{
    TListOnce &list = *FList;
    list.Once.Call([this, &list] { list.List = TextLines().ToList(); });
    return list.List;
}

void TTextLines::Append(const TTextLines &Other)
{
    if (Other.Lines.isEmpty())
        return;
    if (Lines.isEmpty()) {
        *this = Other;
        return;
    }
    Lines += Other.Lines;
    Texts.append(Other.Texts.constData(), Other.Texts.size());
}

QStringList TTextLines::ToList() const
{
    QStringList list;
    AppendTo(list);
    return list;
}

void TTextLines::AppendTo(QStringList &List) const
{
    // The list grows once; each line is copied into its place.
    const qsizetype first = List.size();
    List.resize(first + Lines.size());
    QString *out = List.data() + first;
    for (const QStringView line : Lines) {
        if (!line.isNull())
            *out = QString(line.data(), line.size());
        ++out;
    }
}

QStringList TMailMultipart::CollectTextLines(const TMailMultipart &Part)
{
    QStringList result;
    if (IsInlineTextPart(Part))
        result = Part.Lines();
    for (const TMailMultipart &child : Part.FParts)
        result += CollectTextLines(child);
    return result;
}

bool TMailMultipart::IsInlineTextPart(const TMailMultipart &Part)
{
    QString made;
    if (MediaTypeIn(Part.FContentType, made) != QLatin1String("text/plain"))
        return false;
    const auto disposition = Part.FHeaders.find(kHeaderContentDisposition);
    return disposition != Part.FHeaders.end() && AnyValueContains(disposition->second, QStringLiteral("inline"));
}

std::vector<QByteArrayView> LineViews(const TRawByteStringDynArray &Lines)
{
    return std::vector<QByteArrayView>(Lines.cbegin(), Lines.cend());
}

QByteArray TMailMultipart::JoinRawLines(const TRawByteStringDynArray &Lines, const QByteArray &Separator)
{
    return JoinLines(Lines.constData(), Lines.size(), Separator);
}

void TMailMultipart::SetContentType(const QStringList &Values)
{
    if (!FContentType.isEmpty())
        return;
    // One non-empty value is its own join, taken without a copy.
    if (Values.size() == 1 && !Values.first().isEmpty())
        FContentType = Values.first();
    else
        FContentType = Values.join(QString());
}

bool SelectTextPart(const QList<TMailMultipart> &Parts, const QString &MediaType, const TMailOptions &Options,
                    QStringList &BodyLines)
{
    TTextLines lines;
    const bool chosen = SelectTextPart(Parts, MediaType, Options, lines);
    lines.AppendTo(BodyLines);
    return chosen;
}

bool SelectTextPart(const QList<TMailMultipart> &Parts, const QString &MediaType, const TMailOptions &Options,
                    TTextLines &BodyLines)
{
    if (LowerCaseText(MediaType) == QLatin1String("multipart/report")) {
        // A report without parts has nothing to choose; its preamble becomes the body.
        if (Parts.isEmpty())
            return false;
        BodyLines.Append(Parts.first().TextLines());
        return true;
    }

    const TMailMultipart *plain = nullptr;
    const TMailMultipart *html = nullptr;
    for (const TMailMultipart &part : Parts) {
        const auto disposition = part.Headers().find(kHeaderContentDisposition);
        if (disposition != part.Headers().end() && IsAttachmentDisposition(disposition->second))
            continue;
        QString made;
        const QStringView type = MediaTypeIn(part.ContentType(), made);
        if (!plain && type == QLatin1String("text/plain"))
            plain = &part;
        else if (!html && type == QLatin1String("text/html"))
            html = &part;
        if (!part.Parts().isEmpty() && SelectTextPart(part.Parts(), MediaType, Options, BodyLines))
            return true;
    }

    const TMailMultipart *first = Options.TextPartPreference == 1 ? html : plain;
    const TMailMultipart *second = Options.TextPartPreference == 1 ? plain : html;
    const TMailMultipart *chosen = first ? first : second;
    if (!chosen)
        return false;
    BodyLines.Append(chosen->TextLines());
    return true;
}

QStringList SplitTextLines(const QString &Text)
{
    return SplitUnits<true>(Text);
}

QStringList SplitDecodedLines(const QString &Text)
{
    return SplitUnits<false>(Text);
}

QString RawLineToText(QByteArrayView Line, int32_t CodePage)
{
    return TRawLineDecoder(CodePage)(Line);
}

TRawLineDecoder::TRawLineDecoder(int32_t CodePage)
    : FCodePage(CodePage), FAsciiSame(TCharNkfConv::ReadsPlainAsciiUnchanged(CodePage)),
      FIso2022Jp(IsIso2022Jp(CodePage))
{}

QString TRawLineDecoder::Decode(QByteArrayView Line) const
{
    // Detection finds nothing in such a line, or a code page that reads it the same.
    if (FAsciiSame && TCharNkfConv::IsPlainAscii(Line))
        return QString::fromLatin1(Line);
    // A known code page goes straight to its decoder.
    if (FCodePage == TCharNkfConv::DetectCodePage)
        return TCharNkfConv::ToUnicode(RawLine(Line), FCodePage);
    // ISO-2022-JP straight to its decoder, as the conversion hands it over.
    if (FIso2022Jp && !Line.isEmpty())
        return Iso2022Jp::Decode(Line, &MECSUtils::MecsMappingFix_JISX0208ToUnicode);
    return StringUtility::TUtility::ToUnicode(RawLine(Line), quint16(FCodePage));
}

QString TRawLineDecoder::operator()(QByteArrayView Line) const
{
    return Decode(Line);
}

void TRawLineDecoder::DecodeInto(const QByteArrayView *Lines, qsizetype Count, QString *Out) const
{
    TTextLines lines;
    DecodeInto(Lines, Count, lines);
    for (qsizetype i = 0; i < Count; ++i)
        Out[i] = lines.Lines.at(i).toString();
}

qsizetype TRawLineDecoder::DecodeDirect(QByteArrayView line, char16_t *out, bool &null) const
{
    // The fix's table is looked up once for the program.
    static const Iso2022Jp::TFixedDecoder iso2022Jp(&MECSUtils::MecsMappingFix_JISX0208ToUnicode);
    if (line.isEmpty()) {
        // Decode reads an empty line as an empty text, null where the line is, wherever it reads
        // ASCII unchanged.
        if (!FAsciiSame)
            return -1;
        null = line.isNull();
        return 0;
    }
    if (FIso2022Jp && iso2022Jp.HasTable()) {
        // The decoder reads a plain ASCII line as Decode does: no test for one first.
        return iso2022Jp.DecodeTo(line, out);
    }
    if (FAsciiSame && TCharNkfConv::IsPlainAscii(line)) {
        const uchar *const bytes = reinterpret_cast<const uchar *>(line.data());
        for (qsizetype b = 0; b < line.size(); ++b)
            out[b] = char16_t(bytes[b]);
        return line.size();
    }
    if (FAsciiSame && !FIso2022Jp && FCodePage != TCharNkfConv::DetectCodePage)
        return StringUtility::TUtility::ToUnicodeInto(line, FCodePage, out);
    return -1;
}

void TRawLineDecoder::DecodeInto(const QByteArrayView *Lines, qsizetype Count, TTextLines &Out) const
{
    if (Count <= 0)
        return;
    // The lines are decoded one after another into one text with room for a unit a byte, which
    // the decoders written into it never exceed; a line decoded otherwise is copied in, the room
    // grown where it needs more.
    qsizetype rest = 0;
    for (qsizetype i = 0; i < Count; ++i)
        rest += Lines[i].size();
    QString text;
    // Lines of no units view a place that is no null pointer (never written to) until the text
    // has room; they are made to view the text at the end.
    static char16_t noRoom = 0;
    char16_t *out = &noRoom;
    if (rest > 0) {
        text = QString(rest, Qt::Uninitialized);
        out = reinterpret_cast<char16_t *>(text.data());
    }
    // Each line's view is written as it is decoded: null where Decode gives a null text. Where
    // the text is not where the views were written (it moved as it grew), they are made again
    // from their sizes.
    TViewRoom room;
    std::vector<QStringView> &views = room.Views();
    if (views.size() < size_t(Count))
        views.resize(size_t(Count));
    QStringView *const view = views.data();
    bool moved = false;
    qsizetype written = 0;
    for (qsizetype i = 0; i < Count; ++i) {
        const QByteArrayView line = Lines[i];
        rest -= line.size();
        bool null = false;
        qsizetype units = DecodeDirect(line, out + written, null);
        if (units < 0) {
            const QString decoded = Decode(line);
            units = decoded.size();
            null = decoded.isNull();
            if (written + units + rest > text.size()) {
                text.resize(written + units + rest);
                moved = moved || reinterpret_cast<char16_t *>(text.data()) != out;
                out = reinterpret_cast<char16_t *>(text.data());
            }
            if (units > 0)
                std::memcpy(out + written, decoded.constData(), size_t(units) * sizeof(char16_t));
        }
        view[i] = null ? QStringView() : QStringView(out + written, units);
        written += units;
    }
    text.resize(written);
    const QChar *const data = text.constData();
    if (moved || reinterpret_cast<const char16_t *>(data) != out) {
        qsizetype start = 0;
        for (qsizetype i = 0; i < Count; ++i) {
            if (!view[i].isNull()) {
                view[i] = QStringView(data + start, view[i].size());
                start += view[i].size();
            }
        }
    }
    AppendViewList(Out.Lines, view, size_t(Count));
    Out.Texts.append(std::move(text));
}

QString LowerCaseText(const QString &Text)
{
    const char16_t *const data = reinterpret_cast<const char16_t *>(Text.constData());
    const qsizetype size = Text.size();
    if (size == 0)
        return Sys::AnsiLowerCase(Text); // null or not, as it gives
    qsizetype firstCapital = -1;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c >= 0x80)
            return Sys::AnsiLowerCase(Text);
        if (firstCapital < 0 && c >= u'A' && c <= u'Z')
            firstCapital = i;
    }
    if (firstCapital < 0)
        return Text;
    QString lower = Text;
    QChar *out = lower.data();
    for (qsizetype i = firstCapital; i < size; ++i) {
        if (data[i] >= u'A' && data[i] <= u'Z')
            out[i] = QChar(char16_t(data[i] + (u'a' - u'A')));
    }
    return lower;
}

QStringView MediaTypeIn(const QString &ContentType, QString &Made)
{
    QStringView type(ContentType);
    const qsizetype semicolon = type.indexOf(u';');
    if (semicolon >= 0)
        type = type.first(semicolon);
    // Trimmed as Sys::Trim trims.
    while (!type.isEmpty() && type.front().unicode() <= 32)
        type = type.sliced(1);
    while (!type.isEmpty() && type.back().unicode() <= 32)
        type.chop(1);
    if (std::all_of(type.begin(), type.end(), [](QChar c) { return c.unicode() < 0x80 && !(c >= u'A' && c <= u'Z'); }))
        return type;
    Made = LowerCaseText(type.toString());
    return Made;
}

bool IsAttachmentDisposition(const QStringList &Values)
{
    for (const QString &value : Values) {
        QString made;
        if (MediaTypeIn(value, made) == QLatin1String("attachment"))
            return true;
    }
    return false;
}

QString BodyBytesToText(const QByteArray &Bytes, int32_t CodePage)
{
    int32_t codePage = CodePage;
    if (codePage == TCharNkfConv::DetectCodePage) {
        if (IsUndetectable(Bytes))
            return QString::fromLatin1(Bytes);
        codePage = StringUtility::TUtility::CheckCharset(Bytes, kDetectBytes);
    }
    if (!IsIso2022Jp(codePage) || !Bytes.contains('\n'))
        return StringUtility::TUtility::ToUnicode(Bytes, codePage);
    // Each line on its own, its line end kept as it is.
    QString text;
    text.reserve(Bytes.size());
    qsizetype start = 0;
    while (start < Bytes.size()) {
        qsizetype end = Bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? Bytes.size() : end + 1;
        if (end < 0)
            end = Bytes.size();
        qsizetype content = end;
        if (content > start && Bytes[content - 1] == '\r')
            --content;
        text += StringUtility::TUtility::ToUnicode(Bytes.sliced(start, content - start), codePage);
        text += QLatin1StringView(Bytes.constData() + content, next - content);
        start = next;
    }
    return text;
}

void AppendEncodedBodyLines(const TEncodedBody &Body, int32_t CodePage, QStringList &Lines)
{
    TTextLines lines;
    AppendEncodedBodyLines(Body, CodePage, lines);
    lines.AppendTo(Lines);
}

void AppendEncodedBodyLines(const TEncodedBody &Body, int32_t CodePage, TTextLines &Lines)
{
    thread_local TBodyScratch scratch;
    JoinInto(Body, scratch.Encoded);
    scratch.Bytes.resize(0);
    if (Body.Base64)
        Base64::TBase64::DecodeAppend(scratch.Encoded, scratch.Bytes);
    else
        AppendDecodedQuotedPrintable(scratch.Encoded, scratch.Bytes);
    const QByteArray &bytes = scratch.Bytes;

    // The code page BodyBytesToText would settle on.
    int32_t codePage = CodePage;
    if (codePage == TCharNkfConv::DetectCodePage && Body.DetectOnEncoded)
        codePage = StringUtility::TUtility::CheckCharset(scratch.Encoded, kDetectBytes);
    if (codePage == TCharNkfConv::DetectCodePage && !IsUndetectable(bytes))
        codePage = StringUtility::TUtility::CheckCharset(bytes, kDetectBytes);

    // Where the bytes are complete characters of a code page whose decoder reads each the same
    // wherever it stands (a byte-order mark aside), they are decoded straight into the text the
    // lines view; otherwise the text is made as BodyBytesToText makes it.
    QString text;
    if (!StringUtility::TUtility::DecodesComplete(bytes, codePage) ||
        !StringUtility::TUtility::ToUnicodeComplete(bytes, quint16(codePage), text))
        text = BodyBytesToText(bytes, codePage);
    AppendTextLineViews(text, Body.Base64, Lines);

    if (scratch.Encoded.capacity() > kKeptScratchBytes || scratch.Bytes.capacity() > kKeptScratchBytes)
        scratch = TBodyScratch();
}

int32_t ContentTypeCodePage(const QString &ContentType)
{
    // The charset search is one cheap pass: no case-insensitive pre-test is worth its cost.
    return CodePageFromContentType(ContentType);
}
