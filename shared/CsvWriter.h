#pragma once
// Writing CSV: one row as a line under a quoting mode, spreadsheet column names, a file writer
// with byte-order mark, appending and ".bak" copy, and a sorter of tables by several columns.

#include "shared/Csv.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace SafeFile {
class TWriter;
}

namespace CSV {

struct TCsvUtility
{
    enum TCellQuotation : quint8 {
        cqDefault = 0, // comma-text rules: quoted when holding a blank, control character, quote or comma
        cqAll = 1,     // every cell quoted
        cqBlank = 2,   // every non-empty cell quoted
        cqNone = 3,    // nothing quoted, nothing doubled
    };

    static constexpr int MAX_COL_COUNT = 16384;

    // One CSV line without line end. Line breaks inside cells become linefeed; NULs vanish.
    static QString RowToText(const TStringDynArray &cells, const QString &linefeed, TCellQuotation cellQuotation);
    static QString CommaTextAllQuote(const QStringList &strings);
    static QString CommaTextBlankQuote(const QStringList &strings);
    static QString CommaTextNonQuote(const QStringList &strings);
    // Every row with cqDefault, each followed by CR LF.
    static QString CsvToText(const TStringDynArrayArray &csvData, const QString &linefeed);
    // Writes the rows in the ANSI code page; the outcome is reported as the result.
    static bool SaveToFile(const QString &fileName, const TStringDynArrayArray &cells, const QString &returnCode,
                           bool isNew);
    // Raises EInOutError when the file cannot be read.
    static TCsv LoadFromFile(const QString &fileName);

    // A, B, ..., Z, AA, ..., XFD for 0 .. 16383; "" outside.
    static QString GetColName(int index);
    // The reverse, letters in either case; -1 for anything else.
    static int GetColIndex(const QString &colName);
    static QStringList GetColNames(int count, const QString &prefix = QString(), const QString &suffix = QString());
    static void GetColNames(int count, QStringList &names, const QString &prefix = QString(),
                            const QString &suffix = QString());
    static QStringList GetAllColNames();
    static void ClearAllColNames();

    // Column names remembered once asked for.
    class TColumnName
    {
    public:
        static TColumnName &Instance();
        QString Get(int index);

    private:
        TColumnName() = default;
        QHash<int, QString> FNames;
    };
};

// Writes rows to a file in a code page. A new file starts with the code page's byte-order mark;
// an existing one is appended to. The file is written (through SafeFile) under a temporary name and
// replaces the old one only when Close succeeds, so a failure never leaves a cut-off file. Lines are
// gathered and written in blocks; a failed block write makes Close (and later writes) false.
class TCsvSaveFile
{
public:
    // codePage 0 is the system's ANSI code page.
    TCsvSaveFile(const QString &fileName, const QString &linefeedCode, quint16 codePage,
                 TCsvUtility::TCellQuotation cellQuotation = TCsvUtility::cqDefault);
    ~TCsvSaveFile();
    TCsvSaveFile(const TCsvSaveFile &) = delete;
    TCsvSaveFile &operator=(const TCsvSaveFile &) = delete;

    // isNew (or a missing file) creates the file; otherwise writing continues at its end.
    bool Open(bool isNew);
    // Puts what was written in place; false when that fails or a write failed.
    bool Close();
    // Copies the file to its ".bak" twin; true when there is no file.
    bool Backup();

    // One line ending in CR LF.
    bool Write(const TStringDynArray &cells);
    // The first row is a header written only into a new file when writeRowName is set, or
    // data when firstLineIsRowName is false.
    bool Write(const TStringDynArrayArray &rows, bool firstLineIsRowName, bool writeRowName);
    // Text in the file's code page.
    bool Write(const QString &text);
    bool Write(const QByteArray &bytes);
    void WritePreamble();
    static bool WriteFirstLine(bool fileIsNew, bool firstLineIsRowName, bool writeRowName);

    bool IsNewFile() const { return FIsNewFile; }
    TCsvUtility::TCellQuotation CellQuotation() const { return FCellQuotation; }
    void SetCellQuotation(TCsvUtility::TCellQuotation value) { FCellQuotation = value; }
    const QString &GetLinefeedCode() const { return FLinefeedCode; }
    void SetLinefeedCode(const QString &value) { FLinefeedCode = value; }

private:
    QString FFileName;
    bool Flush();

    std::unique_ptr<SafeFile::TWriter> FFileStream;
    QByteArray FBuffer; // written, not yet handed to FFileStream
    QString FLinefeedCode;
    quint16 FCodePage;
    bool FIsNewFile = true;
    TCsvUtility::TCellQuotation FCellQuotation;
};

struct TSortInfo
{
    int Row = 0;   // the column compared
    int Order = 0; // 0 ascending, 1 descending, other values compare as equal

    TSortInfo() = default;
    TSortInfo(int row, int order) : Row(row), Order(order) {}
    bool operator==(const TSortInfo &) const = default;
};
using TSortInfoDynArray = QList<TSortInfo>;

class TSorter
{
public:
    explicit TSorter(const TSortInfoDynArray &infos) : FInfos(infos) {}

    // Key by key: a row lacking the column comes after one having it; then ordinal comparison.
    virtual int Compare(const TStringDynArray &left, const TStringDynArray &right) const;
    virtual ~TSorter() = default;
    TSorter(const TSorter &) = default;
    TSorter &operator=(const TSorter &) = default;

    // Sorts in place; with firstLineIsTitle the first row stays first.
    static void Sort(const TSortInfoDynArray &sortInfos, TStringDynArrayArray &data, bool firstLineIsTitle);
    static QString SaveToString(const TSortInfoDynArray &sortInfos);
    static TSortInfoDynArray LoadFromString(const QString &text);

private:
    TSortInfoDynArray FInfos;
};

struct TStringDynArrayUtility
{
    static bool Equals(const TStringDynArray &a, const TStringDynArray &b) { return a == b; }
};

struct TStringDynArrayArrayUtility
{
    static bool Equals(const TStringDynArrayArray &a, const TStringDynArrayArray &b) { return a == b; }
};

struct TSortInfoDynArrayUtility
{
    static bool Equals(const TSortInfoDynArray &a, const TSortInfoDynArray &b) { return a == b; }
};

} // namespace CSV
