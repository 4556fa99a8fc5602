#include "shared/Csv.h"

#include "shared/Exceptions.h"
#include "shared/TextConversion.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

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

private:
    void Parse()
    {
        qsizetype i = 0;
        while (i < FSize) {
            char16_t u = FData[i].unicode();

            // A run of plain text goes into the cell at once.
            const unsigned char mask = !FCellStart && FQuoted && FQuotesOpen ? 2 : 1;
            if (!EndsRun(u, mask)) {
                if (FCellStart) {
                    FCellStart = false;
                    FQuoted = false;
                }
                const qsizetype start = i;
                ++i;
                while (i < FSize && !EndsRun(FData[i].unicode(), mask))
                    ++i;
                Append(start, i - start);
                continue;
            }

            const qsizetype at = i;
            ++i;
            if (u == u'\r')
                continue;
            bool verticalTab = false;
            if (u == 0x0B) {
                u = u'\n';
                verticalTab = true;
            } else if (IsDropped(u)) {
                continue;
            }

            if (FCellStart) {
                FCellStart = false;
                FQuoted = (u == u'"');
                if (FQuoted) {
                    FQuotesOpen = true;
                    continue;
                }
            }

            if (!FQuoted) {
                if (u == u'\n')
                    EndRow();
                else if (u == u',')
                    EndCell();
                else
                    Append(at, 1);
                continue;
            }

            if (u == u'"')
                FQuotesOpen = !FQuotesOpen;
            if (FQuotesOpen) {
                // data, also a quote that has just reopened the quotes
                if (verticalTab)
                    AppendLineFeed();
                else
                    Append(at, 1);
            } else if (u == u'\n') {
                EndRow();
            } else if (u == u',') {
                EndCell();
            } else if (u != u'"') {
                Append(at, 1); // text after the closing quote stays in the cell
            }
        }
    }

    void Append(qsizetype start, qsizetype length)
    {
        if (FRunLength == 0 && FPieces.empty()) {
            FRunStart = start;
            FRunLength = length;
            return;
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

    // The text of a cell of the current column (length above 0): an equal cell met lately in the
    // column is shared, so that the values a column repeats (dates, names, amounts) cost no
    // allocation.
    QString Cell(const QChar *text, qsizetype length)
    {
        if (FCol >= kRecentColumns)
            return QString(text, length);
        if (qsizetype(FRecent.size()) <= FCol)
            FRecent.resize(size_t(FCol) + 1);
        TRecentCells &recent = FRecent[size_t(FCol)];
        // Cells of one length mostly differ in their first or last character.
        const char16_t first = text[0].unicode();
        const char16_t last = text[length - 1].unicode();
        for (const QString &kept : recent.Cells) {
            if (kept.size() != length)
                continue;
            const QChar *const units = kept.constData();
            if (units[0].unicode() == first && units[length - 1].unicode() == last &&
                std::memcmp(units, text, size_t(length) * sizeof(QChar)) == 0)
                return kept;
        }
        QString cell(text, length);
        recent.Cells[recent.Next] = cell;
        recent.Next = (recent.Next + 1) % recent.Cells.size();
        return cell;
    }

    // The current cell, if anything was appended to it, into its place.
    void MakeCell()
    {
        QString cell;
        if (FRunLength != 0) {
            cell = Cell(FData + FRunStart, FRunLength);
            FRunLength = 0;
        } else if (!FPieces.empty()) {
            cell = Cell(reinterpret_cast<const QChar *>(FPieces.data()), qsizetype(FPieces.size()));
            FPieces.clear();
        } else {
            return;
        }
        while (FRows.size() <= FRow) {
            FRows.emplaceBack();
            FRows.last().reserve(std::min(FWidth, kReservedCells));
        }
        QStringList &cells = FRows.last();
        while (cells.size() < FCol)
            cells.emplaceBack();
        cells.emplaceBack(std::move(cell));
        FWidth = std::max(FWidth, cells.size());
    }

    void EndRow()
    {
        MakeCell();
        ++FRow;
        FCol = 0;
        FCellStart = true;
    }

    void EndCell()
    {
        MakeCell();
        ++FCol;
        FCellStart = true;
    }

    const QChar *FData = nullptr; // the piece being parsed
    qsizetype FSize = 0;
    qint64 FLength = 0;
    TStringDynArrayArray FRows;
    qsizetype FRow = 0;
    qsizetype FCol = 0;
    qsizetype FWidth = 0; // the widest row so far
    bool FCellStart = true;
    bool FQuoted = false;
    bool FQuotesOpen = false;
    // The current cell: one run of the text, or the pieces gathered once there is more than one.
    qsizetype FRunStart = 0;
    qsizetype FRunLength = 0;
    std::u16string FPieces;
    // The last distinct cells of each of the first columns.
    struct TRecentCells
    {
        std::array<QString, 4> Cells;
        size_t Next = 0;
    };
    static constexpr qsizetype kRecentColumns = 256;
    std::vector<TRecentCells> FRecent;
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
    const quint16 codePage = StringUtility::TUtility::CheckCharset(file, kDetectSize);
    if (codePage != 932 && codePage != 20932 && codePage != 65001)
        return false;
    if (!file.seek(0))
        return false;
    // A line feed is never part of a multi-byte character of these code pages: pieces end after one.
    QByteArray bytes;
    QString text;
    qsizetype kept = 0; // bytes after the last line feed, carried into the next piece
    bool first = true;
    for (;;) {
        bytes.resize(kept + kPieceSize);
        const qint64 got = file.read(bytes.data() + kept, kPieceSize);
        if (got < 0)
            return false;
        const qsizetype size = kept + qsizetype(got);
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
    } catch (const Exception &e) {
        FErrorMessage = e.Message();
    } catch (const std::exception &e) {
        FErrorMessage = QString::fromLocal8Bit(e.what());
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
{
}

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
