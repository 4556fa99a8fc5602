/*
 * Turns tables into CSV text and files. RowToText first removes NULs from each cell and turns its
 * line breaks into the chosen linefeed, then joins the cells under one of four quoting modes.
 * TCsvSaveFile converts each line to its code page and collects the bytes in a buffer that is
 * handed to a SafeFile writer in 64 KiB blocks; the writer is committed on Close, and Open copies
 * any existing content in first so that new rows append to it. Column names map indexes to letters
 * and back in bijective base 26. TSorter orders rows by a list of column keys and saves that list
 * as comma text.
 */
#include "shared/CsvWriter.h"

#include "shared/CodePage.h"
#include "shared/CommaText.h"
#include "shared/Exceptions.h"
#include "shared/SafeFile.h"
#include "shared/SysUtils.h"
#include "shared/TextConversion.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>

namespace CSV {

namespace {

QString Quoted(const QString &cell)
{
    QString text = cell;
    // Every quote is doubled before the whole is wrapped, so a"b becomes "a""b" in quotes.
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

QString PrepareCell(const QString &cell, const QString &linefeed)
{
    QString text = cell;
    text.remove(QChar(u'\0'));
    // CR LF is folded before lone CR; the other order would turn each CR LF into two line breaks.
    // With linefeed CR LF, "a\r\nb\rc" becomes "a\nb\nc", then "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (linefeed != QStringLiteral("\n"))
        text.replace(QStringLiteral("\n"), linefeed);
    return text;
}

} // namespace

// ---- TCsvUtility

QString TCsvUtility::CommaTextAllQuote(const QStringList &strings)
{
    QStringList cells;
    cells.reserve(strings.size());
    for (const QString &s : strings)
        cells.append(Quoted(s));
    return cells.join(u',');
}

QString TCsvUtility::CommaTextBlankQuote(const QStringList &strings)
{
    QStringList cells;
    cells.reserve(strings.size());
    // Empty cells stay bare: the cells x, empty, y give "x",,"y".
    for (const QString &s : strings)
        cells.append(s.isEmpty() ? s : Quoted(s));
    return cells.join(u',');
}

QString TCsvUtility::CommaTextNonQuote(const QStringList &strings)
{
    // Nothing is escaped, so a cell holding a comma reads back as two fields.
    return strings.join(u',');
}

QString TCsvUtility::RowToText(const TStringDynArray &cells, const QString &linefeed, TCellQuotation cellQuotation)
{
    // A row without cells becomes an empty line, whatever the quoting mode.
    if (cells.isEmpty())
        return QString();
    QStringList prepared;
    prepared.reserve(cells.size());
    for (const QString &cell : cells)
        prepared.append(PrepareCell(cell, linefeed));
    switch (cellQuotation) {
    case cqAll: return CommaTextAllQuote(prepared);
    case cqBlank: return CommaTextBlankQuote(prepared);
    case cqNone: return CommaTextNonQuote(prepared);
    case cqDefault: break;
    }
    // cqDefault, and any value outside the enum, takes the comma-text rules of Sys::GetCommaText.
    return Sys::GetCommaText(prepared);
}

QString TCsvUtility::CsvToText(const TStringDynArrayArray &csvData, const QString &linefeed)
{
    QString text;
    for (const TStringDynArray &row : csvData) {
        // Rows always end in CR LF; linefeed only replaces line breaks inside cells.
        text += RowToText(row, linefeed, cqDefault);
        text += QStringLiteral("\r\n");
    }
    return text;
}

bool TCsvUtility::SaveToFile(const QString &fileName, const TStringDynArrayArray &cells, const QString &returnCode,
                             bool isNew)
{
    TCsvSaveFile file(fileName, returnCode, 0, cqDefault);
    if (!file.Open(isNew))
        return false;
    // Row 0 is a header, written only when Open found the file new or empty.
    const bool written = file.Write(cells, true, true);
    // Close is evaluated first, so it runs even after a failed write; either failure gives false.
    return file.Close() && written;
}

TCsv TCsvUtility::LoadFromFile(const QString &fileName)
{
    TCsv csv;
    if (!csv.LoadFromFile(fileName, 0))
        throw EInOutError(QStringLiteral("CSVファイルの読み込みに失敗しました。"));
    return csv;
}

QString TCsvUtility::GetColName(int index)
{
    if (index < 0 || index >= MAX_COL_COUNT)
        return QString();
    QString name;
    // Each pass emits index % 26 and moves on to index / 26 - 1. For 26 this gives "A" and leaves
    // index 0, which ends the loop, so the last A is added after it: "AA". For 52 it gives "A",
    // then 1 gives "B": "BA".
    do {
        name.prepend(QChar(u'A' + index % 26));
        index = index / 26 - 1;
    } while (index > 0);
    if (index == 0)
        name.prepend(QChar(u'A'));
    return name;
}

int TCsvUtility::GetColIndex(const QString &colName)
{
    if (colName.isEmpty())
        return -1;
    int value = 0;
    for (const QChar c : colName) {
        const char16_t u = c.unicode();
        int letter;
        if (u >= u'A' && u <= u'Z')
            letter = u - u'A' + 1;
        else if (u >= u'a' && u <= u'z')
            letter = u - u'a' + 1;
        else
            return -1;
        // Letters count from 1 to 26: "AA" is 1*26+1 = 27, index 26; "XFD" is 16384, index 16383.
        // Stopping once the value passes MAX_COL_COUNT keeps long names from overflowing int.
        value = value * 26 + letter;
        if (value > MAX_COL_COUNT)
            return -1;
    }
    return value - 1 < MAX_COL_COUNT ? value - 1 : -1;
}

QStringList TCsvUtility::GetColNames(int count, const QString &prefix, const QString &suffix)
{
    QStringList names;
    GetColNames(count, names, prefix, suffix);
    return names;
}

void TCsvUtility::GetColNames(int count, QStringList &names, const QString &prefix, const QString &suffix)
{
    // A negative count gives no names and a larger one stops at 16384; the names are added to
    // whatever the list already holds.
    count = std::clamp(count, 0, static_cast<int>(MAX_COL_COUNT));
    names.reserve(names.size() + count);
    for (int i = 0; i < count; ++i)
        names.append(prefix + GetColName(i) + suffix);
}

namespace {
// Guards gAllColNames, which GetAllColNames builds on first use and ClearAllColNames empties, so
// the next call builds it again.
QMutex gAllColNamesLock;
QStringList gAllColNames;
} // namespace

QStringList TCsvUtility::GetAllColNames()
{
    QMutexLocker lock(&gAllColNamesLock);
    if (gAllColNames.isEmpty())
        gAllColNames = GetColNames(MAX_COL_COUNT);
    return gAllColNames;
}

void TCsvUtility::ClearAllColNames()
{
    QMutexLocker lock(&gAllColNamesLock);
    gAllColNames.clear();
}

TCsvUtility::TColumnName &TCsvUtility::TColumnName::Instance()
{
    static TColumnName instance;
    return instance;
}

QString TCsvUtility::TColumnName::Get(int index)
{
    const auto it = FNames.constFind(index);
    if (it != FNames.cend())
        return it.value();
    // A miss stores the name, including "" for an out-of-range index, and later calls for that
    // index return the stored string.
    const QString name = GetColName(index);
    FNames.insert(index, name);
    return name;
}

// ---- TCsvSaveFile

TCsvSaveFile::TCsvSaveFile(const QString &fileName, const QString &linefeedCode, quint16 codePage,
                           TCsvUtility::TCellQuotation cellQuotation)
    : FFileName(fileName), FLinefeedCode(linefeedCode), FCodePage(codePage), FCellQuotation(cellQuotation)
{}

TCsvSaveFile::~TCsvSaveFile()
{
    // A file left open is flushed and committed here, but the outcome is lost; only Close reports
    // it.
    Close();
}

bool TCsvSaveFile::Open(bool isNew)
{
    // State is reset first, so after any failure below there is no stream and every later Write
    // returns false.
    FIsNewFile = true;
    FFileStream.reset();
    FBuffer.clear();

    QByteArray existing;
    const bool create = isNew || !QFileInfo::exists(FFileName);
    // A device (never read: it may not end) is written to as an empty file.
    if (!create && QFileInfo(FFileName).isFile()) {
        QFile old(FFileName);
        if (!old.open(QIODevice::ReadOnly))
            return false;
        // The whole old content is held in memory and written first through the new writer, so
        // appending rebuilds the file.
        existing = old.readAll();
        if (old.error() != QFileDevice::NoError)
            return false;
    }

    auto stream = std::make_unique<SafeFile::TWriter>(FFileName);
    if (!stream->Open())
        return false;
    if (!create && !stream->Write(existing))
        return false;
    FFileStream = std::move(stream);

    // Only a created file gets the byte-order mark; an existing empty file counts as new for the
    // header but gets no mark.
    if (create)
        WritePreamble();
    else
        FIsNewFile = existing.isEmpty();
    return true;
}

bool TCsvSaveFile::Flush()
{
    if (!FFileStream)
        return false;
    // The buffer is emptied even when the write fails, so those bytes are never retried.
    const bool written = FBuffer.isEmpty() || FFileStream->Write(FBuffer);
    FBuffer.truncate(0);
    return written;
}

bool TCsvSaveFile::Close()
{
    // With no stream (never opened, failed to open or already closed), Close succeeds, so a second
    // Close is harmless.
    if (!FFileStream)
        return true;
    // Commit is skipped when the final flush fails.
    const bool committed = Flush() && FFileStream->Commit();
    FFileStream.reset();
    FBuffer.clear();
    return committed;
}

bool TCsvSaveFile::Backup()
{
    if (!QFileInfo::exists(FFileName))
        return true;
    const QFileInfo info(FFileName);
    const QString suffix = info.suffix();
    // Only the last suffix is replaced: "data.csv", "data." and "data" all give "data.bak";
    // "a.tar.gz" gives "a.tar.bak".
    const QString base = suffix.isEmpty() && !info.fileName().endsWith(u'.')
                             ? FFileName
                             : FFileName.left(FFileName.size() - suffix.size() - 1);
    const QString backupName = base + QStringLiteral(".bak");
    // An old backup is deleted first; when it cannot be, no copy is attempted.
    if (QFileInfo::exists(backupName) && !QFile::remove(backupName))
        return false;
    QString error;
    return SafeFile::TryCopy(FFileName, backupName, error);
}

bool TCsvSaveFile::Write(const TStringDynArray &cells)
{
    // An empty row is written as a bare CR LF.
    return Write(TCsvUtility::RowToText(cells, FLinefeedCode, FCellQuotation) + QStringLiteral("\r\n"));
}

bool TCsvSaveFile::Write(const TStringDynArrayArray &rows, bool firstLineIsRowName, bool writeRowName)
{
    // Uses FIsNewFile as Open set it. When row 0 is a header and the file is not new, first is 1
    // and row 0 is skipped.
    const qsizetype first = WriteFirstLine(FIsNewFile, firstLineIsRowName, writeRowName) ? 0 : 1;
    for (qsizetype i = first; i < rows.size(); ++i) {
        if (!Write(rows.at(i)))
            return false;
    }
    return true;
}

bool TCsvSaveFile::Write(const QString &text)
{
    return Write(StringUtility::TUtility::UnicodeToAnsi(text, FCodePage));
}

bool TCsvSaveFile::Write(const QByteArray &bytes)
{
    constexpr qsizetype blockSize = 64 * 1024;
    if (!FFileStream)
        return false;
    FBuffer += bytes;
    // Below 64 KiB the bytes wait in the buffer, and the result only reports whether the stream
    // already holds an error; at 64 KiB or more the whole buffer is written.
    return FBuffer.size() < blockSize ? FFileStream->ErrorString().isEmpty() : Flush();
}

void TCsvSaveFile::WritePreamble()
{
    const QByteArray preamble = StringUtility::TCodePage::GetPreamble(FCodePage);
    // Code pages without a mark write nothing, and the result of the write is ignored.
    if (!preamble.isEmpty())
        Write(preamble);
}

bool TCsvSaveFile::WriteFirstLine(bool fileIsNew, bool firstLineIsRowName, bool writeRowName)
{
    // Row 0 is written when it is data, or when it is a header, the file is new and writeRowName
    // is set.
    if (!firstLineIsRowName)
        return true;
    return fileIsNew && writeRowName;
}

// ---- TSorter

int TSorter::Compare(const TStringDynArray &left, const TStringDynArray &right) const
{
    for (const TSortInfo &info : FInfos) {
        // A key column that is negative or past a row's end counts as missing from that row.
        const bool hasLeft = info.Row >= 0 && info.Row < left.size();
        const bool hasRight = info.Row >= 0 && info.Row < right.size();
        if (!hasLeft && !hasRight)
            continue;
        // Only left has the column, so left comes first in either order.
        if (!hasRight)
            return -1;
        if (!hasLeft)
            return 1;
        const QString &l = left.at(info.Row);
        const QString &r = right.at(info.Row);
        // Equal cells leave the decision to the next key.
        if (l == r)
            continue;
        // Ordinal UTF-16 comparison: "10" sorts before "9", and "B" before "a".
        if (info.Order == 0)
            return QString::compare(l, r, Qt::CaseSensitive) < 0 ? -1 : 1;
        if (info.Order == 1)
            return QString::compare(r, l, Qt::CaseSensitive) < 0 ? -1 : 1;
    }
    // An Order other than 0 or 1 fails both tests, so that key is passed over like a tie; when
    // every key ties or is passed over, the result is 0.
    return 0;
}

void TSorter::Sort(const TSortInfoDynArray &sortInfos, TStringDynArrayArray &data, bool firstLineIsTitle)
{
    if (data.isEmpty() || sortInfos.isEmpty())
        return;
    const TSorter sorter(sortInfos);
    const auto first = data.begin() + (firstLineIsTitle ? 1 : 0);
    // stable_sort keeps rows that compare equal in their old order; with a title and a single row
    // the range is empty.
    std::stable_sort(first, data.end(), [&sorter](const TStringDynArray &a, const TStringDynArray &b) {
        return sorter.Compare(a, b) < 0;
    });
}

QString TSorter::SaveToString(const TSortInfoDynArray &sortInfos)
{
    QStringList items;
    for (const TSortInfo &info : sortInfos)
        items << QString::number(info.Row) << QString::number(info.Order);
    return Sys::GetCommaText(items);
}

TSortInfoDynArray TSorter::LoadFromString(const QString &text)
{
    const QStringList items = Sys::SetCommaText(text);
    TSortInfoDynArray infos;
    // Items are read in pairs; a trailing odd item is ignored and a non-number becomes 0.
    for (qsizetype i = 0; i + 1 < items.size(); i += 2)
        infos.append(TSortInfo(Sys::StrToIntDef(items.at(i), 0), Sys::StrToIntDef(items.at(i + 1), 0)));
    return infos;
}

} // namespace CSV
