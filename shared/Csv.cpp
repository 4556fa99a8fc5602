#include "shared/Csv.h"

#include "shared/Exceptions.h"
#include "shared/TextConversion.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CSV {

namespace {

const QString kBadHeaderRow = QStringLiteral("見出し行の行番号が不正です。");
const QString kTooWide = QStringLiteral("列数の多すぎる行があるため、CSVを読み込めません。");

// How many cells the padded table may hold: this many per character of the text, and a few more.
constexpr qint64 kMaxCellsPerChar = 16;
constexpr qint64 kMinCellBudget = 1 << 20;
// Bytes read at a time from a file.
constexpr qint64 kPieceSize = 256 * 1024;
// The bytes the code page of a file is detected from, as StringUtility::TUtility::ToUnicode does.
constexpr int kDetectSize = 102400;
// Cells made room for in a new row: the widest row so far, up to this many.
constexpr qsizetype kReservedCells = 64;

// Control characters the reader drops; TAB and LF stay, CR and VT are handled before.
constexpr bool IsDropped(char16_t c)
{
    return c <= 0x08 || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F || c == 0x80;
}

// Characters up to U+0080 that end a run of cell text: quote, comma, line end, CR, VT and the
// dropped control characters; inside open quotes comma and line end are text. Bit 0: outside
// open quotes, bit 1: inside.
struct RunEnds
{
    constexpr RunEnds()
    {
        for (char16_t c = 0; c <= 0x80; ++c) {
            const bool always = c == u'"' || c == u'\r' || c == 0x0B || IsDropped(c);
            flags[c] = (always || c == u',' || c == u'\n' ? 1 : 0) | (always ? 2 : 0);
        }
    }
    unsigned char flags[0x81] = {};
};
constexpr RunEnds kRunEnds;

bool EndsRun(char16_t c, unsigned char mask)
{
    return c <= 0x80 && (kRunEnds.flags[c] & mask) != 0;
}

// The first character from i on that ends a run (see RunEnds for the mask), or size.
template <unsigned char mask>
qsizetype RunEnd(const QChar *data, qsizetype i, qsizetype size)
{
#if defined(__SSE2__)
    // Sixteen units at a time, narrowed to bytes: units from U+0100 on become FF (U+8000 and on
    // lose their top bit first, so that a few may come up and are looked up for nothing). Those
    // below U+0020, quote, comma, U+007F and U+0080 are looked up.
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0x7FFF);
    const __m128i controls = _mm_set1_epi8(0x1F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i one = _mm_set1_epi8(1);
    while (i + 16 <= size) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 8));
        const __m128i bytes = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
        __m128i hit = _mm_cmpeq_epi8(_mm_subs_epu8(bytes, controls), zero);
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, quote));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, comma));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes, del), one), zero));
        for (unsigned bits = unsigned(_mm_movemask_epi8(hit)); bits != 0; bits &= bits - 1) {
            const qsizetype at = i + std::countr_zero(bits);
            if (EndsRun(data[at].unicode(), mask))
                return at;
        }
        i += 16;
    }
#endif
    while (i < size && !EndsRun(data[i].unicode(), mask))
        ++i;
    return i;
}

// The reader's state machine. Rows and cells come into being only when a character is appended
// to them; a cell is made once, at its end, from a single run of the text or from the pieces
// gathered for it.
class Reader
{
public:
    // The next piece of the text; a cell may go on into the next piece.
    void Feed(QStringView text)
    {
        FData = text.data();
        FSize = text.size();
        FLength += FSize;
        Parse();
        KeepRun(); // the piece's room is about to be reused
    }

    TStringDynArrayArray Finish()
    {
        MakeCell();
        return std::move(FRows);
    }

    // Characters fed so far.
    qint64 Length() const { return FLength; }
    qsizetype Rows() const { return FRows.size(); }

    // Room for this many rows, so that the row list is not moved again and again while the table
    // grows.
    void ReserveRows(qsizetype rows)
    {
        FRows.reserve(rows);
        if (!FRows.isEmpty())
            FCells = &FRows.last();
    }

private:
    // Where the current cell stands: at its start, in plain text, inside open quotes, or after
    // its closing quote (where text still goes into the cell and a quote reopens the quotes).
    enum class TState : unsigned char { Start, Plain, Quoted, Closed };

    void Parse()
    {
        const QChar *const data = FData;
        const qsizetype size = FSize;
        TState state = FState;
        qsizetype i = 0;
        while (i < size) {
            if (state == TState::Quoted) {
                // Comma and line feed are text here.
                const qsizetype end = RunEnd<2>(data, i, size);
                if (end != i) {
                    Append(i, end - i);
                    i = end;
                    if (i == size)
                        break;
                }
                const char16_t u = data[i].unicode();
                if (u == u'"')
                    state = TState::Closed;
                else if (u == 0x0B)
                    AppendLineFeed();
                ++i; // CR and dropped control characters vanish
                continue;
            }

            const qsizetype end = RunEnd<1>(data, i, size);
            if (end != i) {
                if (state == TState::Start)
                    state = TState::Plain;
                Append(i, end - i);
                i = end;
                if (i == size)
                    break;
            }
            switch (data[i].unicode()) {
            case u'\n':
            case 0x0B:
                EndRow();
                state = TState::Start;
                break;
            case u',':
                EndCell();
                state = TState::Start;
                break;
            case u'"':
                if (state != TState::Start)
                    Append(i, 1); // in plain text, or a quote that reopens the quotes
                if (state != TState::Plain)
                    state = TState::Quoted;
                break;
            default: break; // CR and dropped control characters vanish
            }
            ++i;
        }
        FState = state;
    }

    void Append(qsizetype start, qsizetype length)
    {
        if (FPieces.empty()) {
            if (FRunLength == 0) {
                FRunStart = start;
                FRunLength = length;
                return;
            }
            if (FRunStart + FRunLength == start) { // the run goes on
                FRunLength += length;
                return;
            }
        }
        KeepRun();
        FPieces.append(reinterpret_cast<const char16_t *>(FData + start), size_t(length));
    }

    void AppendLineFeed()
    {
        KeepRun();
        FPieces.push_back(u'\n');
    }

    // The current cell's run of the text, if it has one, moved to its pieces.
    void KeepRun()
    {
        if (FRunLength == 0)
            return;
        FPieces.append(reinterpret_cast<const char16_t *>(FData + FRunStart), size_t(FRunLength));
        FRunLength = 0;
    }

    // The cell of the current column (length above 0) appended to its row: an equal cell met
    // lately in the column is shared, so that the values a column repeats (dates, names,
    // amounts) cost no allocation.
    void AddCell(QStringList &cells, const QChar *text, qsizetype length)
    {
        // One character of ASCII (flags, small counts) is one text for the whole table.
        if (length == 1 && text[0].unicode() < FSingles.size()) {
            QString &single = FSingles[text[0].unicode()];
            if (single.isNull())
                single = QString(text, 1);
            cells.append(single);
            return;
        }
        if (FCol >= kRecentColumns) {
            cells.emplaceBack(text, length);
            return;
        }
        if (qsizetype(FRecent.size()) <= FCol)
            FRecent.resize(size_t(FCol) + 1);
        TRecentCells &recent = FRecent[size_t(FCol)];
        if (recent.Skipped != 0) {
            --recent.Skipped;
            cells.emplaceBack(text, length);
            return;
        }
        // Cells of one length mostly differ in their first or last character.
        const char16_t first = text[0].unicode();
        const char16_t last = text[length - 1].unicode();
        for (const QString &kept : recent.Cells) {
            if (kept.size() != length)
                continue;
            const QChar *const units = kept.constData();
            if (units[0].unicode() == first && units[length - 1].unicode() == last &&
                std::memcmp(units, text, size_t(length) * sizeof(QChar)) == 0) {
                cells.append(kept);
                recent.Misses = 0;
                return;
            }
        }
        cells.emplaceBack(text, length);
        recent.Cells[recent.Next] = cells.constLast();
        recent.Next = (recent.Next + 1) % recent.Cells.size();
        if (++recent.Misses == kMissesToSkip) {
            recent.Misses = 0;
            recent.Skipped = kSkipCells;
        }
    }

    // The current cell, if anything was appended to it, into its place.
    void MakeCell()
    {
        const QChar *text;
        qsizetype length;
        if (FRunLength != 0) {
            text = FData + FRunStart;
            length = FRunLength;
            FRunLength = 0;
        } else if (!FPieces.empty()) {
            text = reinterpret_cast<const QChar *>(FPieces.data());
            length = qsizetype(FPieces.size());
        } else {
            return;
        }
        if (FRows.size() <= FRow)
            NewRows();
        QStringList &cells = *FCells;
        if (cells.size() < FCol)
            cells.resize(FCol);
        AddCell(cells, text, length);
        FPieces.clear();
        FWidth = std::max(FWidth, cells.size());
    }

    // Rows up to the current one, with room for the widest row so far.
    void NewRows()
    {
        while (FRows.size() <= FRow)
            FRows.emplaceBack();
        FCells = &FRows.last();
        FCells->reserve(std::min(FWidth, kReservedCells));
    }

    void EndRow()
    {
        MakeCell();
        ++FRow;
        FCol = 0;
    }

    void EndCell()
    {
        MakeCell();
        ++FCol;
    }

    const QChar *FData = nullptr; // the piece being parsed
    qsizetype FSize = 0;
    qint64 FLength = 0;
    TStringDynArrayArray FRows;
    QStringList *FCells = nullptr; // the last of FRows
    qsizetype FRow = 0;
    qsizetype FCol = 0;
    qsizetype FWidth = 0; // the widest row so far
    TState FState = TState::Start;
    // The current cell: one run of the text, or the pieces gathered once there is more than one.
    qsizetype FRunStart = 0;
    qsizetype FRunLength = 0;
    std::u16string FPieces;
    // The last distinct cells of each of the first columns.
    struct TRecentCells
    {
        std::array<QString, 4> Cells;
        size_t Next = 0;
        int Misses = 0;  // cells in a row that matched none kept
        int Skipped = 0; // cells still to be made without a look, in a column that seldom repeats
    };
    // A column whose last this many cells all missed is left alone for its next kSkipCells.
    static constexpr int kMissesToSkip = 32;
    static constexpr int kSkipCells = 256;
    static constexpr qsizetype kRecentColumns = 256;
    std::vector<TRecentCells> FRecent;
    std::array<QString, 0x80> FSingles;
};

// The header rows removed, then every row padded to the widest; length is the text's.
TStringDynArrayArray Shape(TStringDynArrayArray rows, int headerRow, qint64 length)
{
    rows.remove(0, std::min<qsizetype>(headerRow, rows.size()));

    qsizetype width = 0;
    for (const QStringList &cells : rows)
        width = std::max(width, cells.size());
    // Padding makes rows x width cells: bounded by the text's length, so that one very wide row
    // among many short ones cannot ask for gigabytes.
    if (static_cast<qint64>(rows.size()) * width > kMaxCellsPerChar * (length + 1) + kMinCellBudget)
        throw EConvertError(kTooWide);
    for (QStringList &cells : rows) {
        if (cells.size() < width)
            cells.resize(width);
    }
    return rows;
}

// Reads a file of a code page that has a decoder for complete characters piece by piece, each
// piece decoded and parsed before the next is read: no buffer of the whole file or text is made.
// False when the code page has no such decoder or a piece is not only complete, valid characters
// (the file is then to be read whole, the way that decides how bad bytes read).
bool ReadPieces(QFile &file, Reader &reader)
{
    QByteArray bytes;
    QString text;
    // The code page is detected from the first piece, which holds the bytes it is detected from.
    static_assert(kPieceSize >= kDetectSize);
    quint16 codePage = 0;
    qsizetype kept = 0; // bytes after the last line feed, carried into the next piece
    bool first = true;
    bool reserved = false;
    for (;;) {
        if (bytes.size() < kept + kPieceSize)
            bytes.resize(kept + kPieceSize);
        const qint64 got = file.read(bytes.data() + kept, kPieceSize);
        if (got < 0)
            return false;
        const qsizetype size = kept + qsizetype(got);
        if (codePage == 0) {
            if (size < std::min<qint64>(kDetectSize, file.size()))
                return false;
            codePage =
                StringUtility::TUtility::CheckCharset(QByteArray::fromRawData(bytes.constData(), size), kDetectSize);
            if (codePage != 932 && codePage != 20932 && codePage != 65001)
                return false;
        }
        // A line feed is never part of a multi-byte character of these code pages: pieces end after one.
        const qsizetype end = got == 0 ? size : QByteArrayView(bytes.constData(), size).lastIndexOf('\n') + 1;
        QByteArrayView piece(bytes.constData(), end);
        if (first && end > 0) {
            first = false;
            if (codePage == 65001 && piece.startsWith("\xEF\xBB\xBF"))
                piece = piece.sliced(3); // the mark ToUnicode drops
        }
        if (!piece.isEmpty()) {
            if (!StringUtility::TUtility::ToUnicodeComplete(piece, codePage, text))
                return false;
            reader.Feed(text);
            if (!reserved) {
                reserved = true;
                // The rows of the whole file estimated from those of the first piece, and an eighth more;
                // a row takes a character and a line feed at least.
                const qint64 rows = qint64(reader.Rows()) * file.size() / std::max<qint64>(1, end) + 1;
                reader.ReserveRows(qsizetype(std::min<qint64>(rows + rows / 8, file.size() / 2 + 1)));
            }
        }
        if (got == 0)
            return true;
        kept = size - end;
        std::memmove(bytes.data(), bytes.constData() + end, size_t(kept));
    }
}

} // namespace

TStringDynArrayArray TCsv::ReadData(const QString &text, int headerRow)
{
    if (headerRow < 0)
        throw EArgumentException(kBadHeaderRow);
    Reader reader;
    reader.Feed(text);
    return Shape(reader.Finish(), headerRow, text.size());
}

void TCsv::Init()
{
    FRowSize = 0;
    FColSize = 0;
    FData.clear();
}

bool TCsv::LoadFromString(const QString &text, int headerRow)
{
    FErrorMessage.clear();
    Init();
    FData = ReadData(text, headerRow);
    FRowSize = static_cast<int>(FData.size());
    FColSize = FData.isEmpty() ? 0 : static_cast<int>(FData.first().size());
    return true;
}

bool TCsv::LoadFromFile(const QString &fileName, int headerRow)
{
    FErrorMessage.clear();
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            FErrorMessage = file.errorString();
            return false;
        }
        if (headerRow >= 0) {
            Init();
            Reader reader;
            if (ReadPieces(file, reader)) {
                FData = Shape(reader.Finish(), headerRow, reader.Length());
                FRowSize = static_cast<int>(FData.size());
                FColSize = FData.isEmpty() ? 0 : static_cast<int>(FData.first().size());
                return true;
            }
        }
        const QString text = StringUtility::TUtility::ToUnicode(file);
        return LoadFromString(text, headerRow);
    } catch (const std::exception &e) {
        FErrorMessage = Sys::ExceptionText(e);
    }
    return false;
}

TStringDynArrayArray TCsv::ReadFile(const QString &fileName)
{
    TCsv csv;
    if (!csv.LoadFromFile(fileName))
        throw EInOutError(QStringLiteral("ファイルの読み込みに失敗しました。%1").arg(fileName));
    return csv.GetCells();
}

QString TCsv::GetCell(int row, int col) const
{
    return FData.value(row).value(col);
}

TStringDynArrayArray TCsv::GetRows(const QList<int> &rowIndex) const
{
    TStringDynArrayArray rows;
    rows.reserve(rowIndex.size());
    for (int index : rowIndex)
        rows.append(GetRow(index));
    return rows;
}

TCsv::TRowMapDynArray TCsv::GetRowsWithRow() const
{
    TRowMapDynArray result;
    result.reserve(FData.size());
    for (qsizetype i = 0; i < FData.size(); ++i)
        result.append(TRowMap{static_cast<int>(i), FData.at(i)});
    return result;
}

TCsv::TRowMapDynArray TCsv::GetRowsWithRow(const QList<int> &rowIndex) const
{
    return CreateRowMapDynArray(rowIndex, GetRows(rowIndex));
}

TCsv::TRowMapDynArray TCsv::CreateRowMapDynArray(const QList<int> &rows, const TStringDynArrayArray &data)
{
    TRowMapDynArray result;
    const qsizetype count = std::min(rows.size(), data.size());
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        result.append(TRowMap{rows.at(i), data.at(i)});
    return result;
}

// ---- TCSVParser

TCSVParser::THeader::THeader(const QStringList &row)
{
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (!FCols.contains(row.at(i)))
            FCols.insert(row.at(i), static_cast<int>(i));
    }
}

bool TCSVParser::THeader::Contains(const QStringList &columnNames) const
{
    return std::all_of(columnNames.cbegin(), columnNames.cend(),
                       [this](const QString &name) { return FCols.contains(name); });
}

int TCSVParser::THeader::GetCol(const QString &columnName) const
{
    const auto it = FCols.constFind(columnName);
    if (it == FCols.cend())
        throw EListError(QStringLiteral("項目が見つかりません"));
    return it.value();
}

TCSVParser::TRow TCSVParser::TRow::New(std::shared_ptr<const IHeader> header, const TStringDynArray &cells)
{
    TRow row;
    row.FHeader = std::move(header);
    row.FCells = cells;
    return row;
}

bool TCSVParser::TRowEnumerator::MoveNext()
{
    ++FIndex;
    return FIndex < FCSVData->GetRowCount();
}

TCSVParser::TRow TCSVParser::TRowEnumerator::Current() const
{
    return FCSVData->GetRow(FIndex);
}

TCSVParser::TCSVData::TCSVData(const TStringDynArrayArray &rows, const QString &errorMessage)
    : FHeader(std::make_shared<THeader>(rows.isEmpty() ? QStringList() : rows.first())), FRows(rows),
      FErrorMessage(errorMessage)
{}

std::shared_ptr<TCSVParser::TCSVData> TCSVParser::TCSVData::Create(const TStringDynArrayArray &rows,
                                                                   const QString &errorMessage)
{
    return std::shared_ptr<TCSVData>(new TCSVData(rows, errorMessage));
}

int TCSVParser::TCSVData::GetRowCount() const
{
    return FRows.size() > 1 ? static_cast<int>(FRows.size() - 1) : 0;
}

TCSVParser::TRow TCSVParser::TCSVData::GetRow(int row) const
{
    return TRow::New(FHeader, FRows.value(qsizetype(row) + 1));
}

TCSVParser::TRowEnumerator TCSVParser::TCSVData::GetEnumerator() const
{
    return TRowEnumerator(shared_from_this());
}

std::shared_ptr<TCSVParser::ICSVData> TCSVParser::LoadFromFile(const QString &fileName, int headerRow)
{
    if (headerRow < 0)
        throw EArgumentException(kBadHeaderRow);
    TCsv csv;
    csv.LoadFromFile(fileName, headerRow);
    return TCSVData::Create(csv.GetCells(), csv.ErrorMessage());
}

} // namespace CSV
