#include "shared/Csv.h"

#include "shared/Exceptions.h"
#include "shared/TextConversion.h"

#include <QFile>

#include <algorithm>

namespace CSV {

namespace {

const QString kBadHeaderRow = QStringLiteral("見出し行の行番号が不正です。");
const QString kTooWide = QStringLiteral("列数の多すぎる行があるため、CSVを読み込めません。");

// How many cells the padded table may hold: this many per character of the text, and a few more.
constexpr qint64 kMaxCellsPerChar = 16;
constexpr qint64 kMinCellBudget = 1 << 20;

// Control characters the reader drops; TAB and LF stay, CR and VT are handled before.
bool IsDropped(char16_t c)
{
    return c <= 0x08 || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F || c == 0x80;
}

// Characters that end a run of cell text: quote, comma, line end, CR, VT and the dropped control
// characters. Inside open quotes comma and line end are text.
bool EndsRun(char16_t c, bool quotesOpen)
{
    if (c > 0x80)
        return false;
    if (c == u'"' || c == u'\r' || c == 0x0B || IsDropped(c))
        return true;
    return !quotesOpen && (c == u',' || c == u'\n');
}

} // namespace

TStringDynArrayArray TCsv::ReadData(const QString &text, int headerRow)
{
    if (headerRow < 0)
        throw EArgumentException(kBadHeaderRow);

    TStringDynArrayArray rows;
    qsizetype row = 0;
    qsizetype col = 0;
    bool cellStart = true;
    bool quoted = false;
    bool quotesOpen = false;
    QString *cell = nullptr; // the current cell, once it exists

    // Rows and cells come into being only when a character is appended to them.
    const auto target = [&rows, &row, &col, &cell]() -> QString & {
        if (cell == nullptr) {
            while (rows.size() <= row)
                rows.append(QStringList());
            QStringList &cells = rows[row];
            while (cells.size() <= col)
                cells.append(QString());
            cell = &cells[col];
        }
        return *cell;
    };
    const auto endRow = [&] {
        ++row;
        col = 0;
        cellStart = true;
        cell = nullptr;
    };
    const auto endCell = [&] {
        ++col;
        cellStart = true;
        cell = nullptr;
    };

    const QChar *data = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        char16_t u = data[i].unicode();

        // A run of plain text goes into the cell at once.
        const bool open = !cellStart && quoted && quotesOpen;
        if (!EndsRun(u, open)) {
            if (cellStart) {
                cellStart = false;
                quoted = false;
            }
            const qsizetype start = i;
            ++i;
            while (i < n && !EndsRun(data[i].unicode(), open))
                ++i;
            target().append(data + start, i - start);
            continue;
        }

        QChar c = data[i];
        ++i;
        if (u == u'\r')
            continue;
        if (u == 0x0B) {
            u = u'\n';
            c = QChar(u);
        } else if (IsDropped(u)) {
            continue;
        }

        if (cellStart) {
            cellStart = false;
            quoted = (u == u'"');
            if (quoted) {
                quotesOpen = true;
                continue;
            }
        }

        if (!quoted) {
            if (u == u'\n')
                endRow();
            else if (u == u',')
                endCell();
            else
                target().append(c);
            continue;
        }

        if (u == u'"')
            quotesOpen = !quotesOpen;
        if (quotesOpen)
            target().append(c); // data, also a quote that has just reopened the quotes
        else if (u == u'\n')
            endRow();
        else if (u == u',')
            endCell();
        else if (u != u'"')
            target().append(c); // text after the closing quote stays in the cell
    }

    rows.remove(0, std::min<qsizetype>(headerRow, rows.size()));

    qsizetype width = 0;
    for (const QStringList &cells : rows)
        width = std::max(width, cells.size());
    // Padding makes rows x width cells: bounded by the text's length, so that one very wide row
    // among many short ones cannot ask for gigabytes.
    if (static_cast<qint64>(rows.size()) * width >
        kMaxCellsPerChar * (static_cast<qint64>(text.size()) + 1) + kMinCellBudget)
        throw EConvertError(kTooWide);
    for (QStringList &cells : rows) {
        while (cells.size() < width)
            cells.append(QString());
    }
    return rows;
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
