#pragma once
// Reading CSV text and files into rectangular tables (TCsv), and reading cells by column name
// (TCSVParser). The writing side is in shared/CsvWriter.h.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace CSV {

using TStringDynArray = QStringList;
using TStringDynArrayArray = QList<QStringList>;

class TCsv
{
public:
    struct TRowMap
    {
        int Key = 0;
        TStringDynArray Value;
        bool operator==(const TRowMap &) const = default;
    };
    using TRowMapDynArray = QList<TRowMap>;

    // Reads the file, its charset detected from its bytes. False on any failure, with the
    // message in ErrorMessage(); a file that cannot be read leaves the table as it was.
    bool LoadFromFile(const QString &fileName, int headerRow = 0);
    // Always true; raises EArgumentException for a negative header row and EConvertError like
    // ReadData.
    bool LoadFromString(const QString &text, int headerRow = 0);

    // The reader: CR dropped, VT read as LF, other control characters dropped (TAB and LF
    // stay); the first headerRow rows removed, then every row padded to the widest. A table
    // whose padding would hold far more cells than the text has characters (one very wide row
    // among very many short ones) raises EConvertError instead.
    static TStringDynArrayArray ReadData(const QString &text, int headerRow);
    // Raises EInOutError when the file cannot be read.
    static TStringDynArrayArray ReadFile(const QString &fileName);

    int GetRowSize() const { return FRowSize; }
    int GetColSize() const { return FColSize; }
    // An empty row outside the table.
    TStringDynArray GetRow(int row) const { return FData.value(row); }
    const TStringDynArrayArray &GetCells() const { return FData; }
    // "" outside the table.
    QString GetCell(int row, int col) const;
    TStringDynArrayArray GetRows(const QList<int> &rowIndex) const;
    TRowMapDynArray GetCellWithRow() const { return GetRowsWithRow(); }
    TRowMapDynArray GetColsWithRow() const { return GetRowsWithRow(); }
    TRowMapDynArray GetRowsWithRow() const;
    TRowMapDynArray GetRowsWithRow(const QList<int> &rowIndex) const;
    static TRowMapDynArray CreateRowMapDynArray(const QList<int> &rows, const TStringDynArrayArray &data);

    const QString &ErrorMessage() const { return FErrorMessage; }
    void Init();

private:
    int FRowSize = 0;
    int FColSize = 0;
    TStringDynArrayArray FData;
    QString FErrorMessage;
};

// Tables whose first row names the columns.
struct TCSVParser
{
    class IHeader
    {
    public:
        virtual ~IHeader() = default;
        // True when every name is a column name (exact); true for an empty list.
        virtual bool Contains(const QStringList &columnNames) const = 0;
        // Raises EListError for an unknown name.
        virtual int GetCol(const QString &columnName) const = 0;
    };

    class THeader final : public IHeader
    {
    public:
        // A repeated name keeps its first column.
        explicit THeader(const QStringList &row);
        bool Contains(const QStringList &columnNames) const override;
        int GetCol(const QString &columnName) const override;

    private:
        QHash<QString, int> FCols;
    };

    class TRow
    {
    public:
        static TRow New(std::shared_ptr<const IHeader> header, const TStringDynArray &cells);
        // "" for a column the row lacks.
        QString GetCell(int col) const { return FCells.value(col); }
        QString GetCell(const QString &colName) const { return GetCell(FHeader->GetCol(colName)); }
        const TStringDynArray &Cells() const { return FCells; }

    private:
        std::shared_ptr<const IHeader> FHeader;
        TStringDynArray FCells;
    };

    class ICSVData;

    class TRowEnumerator
    {
    public:
        explicit TRowEnumerator(std::shared_ptr<const ICSVData> csvData) : FCSVData(std::move(csvData)) {}
        bool MoveNext();
        TRow Current() const;

    private:
        std::shared_ptr<const ICSVData> FCSVData;
        int FIndex = -1;
    };

    class ICSVData
    {
    public:
        virtual ~ICSVData() = default;
        // Rows below the header.
        virtual int GetRowCount() const = 0;
        // Data row (0 is the row after the header).
        virtual TRow GetRow(int row) const = 0;
        virtual TRowEnumerator GetEnumerator() const = 0;
        virtual QString GetErrorMessage() const = 0;
        virtual bool GetIsOk() const = 0;
        virtual bool IsHeaderContains(const QStringList &columnNames) const = 0;
    };

    class TCSVData final : public ICSVData, public std::enable_shared_from_this<TCSVData>
    {
    public:
        static std::shared_ptr<TCSVData> Create(const TStringDynArrayArray &rows, const QString &errorMessage);
        int GetRowCount() const override;
        TRow GetRow(int row) const override;
        TRowEnumerator GetEnumerator() const override;
        QString GetErrorMessage() const override { return FErrorMessage; }
        bool GetIsOk() const override { return FErrorMessage.isEmpty(); }
        bool IsHeaderContains(const QStringList &columnNames) const override { return FHeader->Contains(columnNames); }

    private:
        TCSVData(const TStringDynArrayArray &rows, const QString &errorMessage);
        std::shared_ptr<const IHeader> FHeader;
        TStringDynArrayArray FRows;
        QString FErrorMessage;
    };

    // Raises EArgumentException for a negative header row; a failed read gives data without
    // rows whose GetIsOk is false.
    static std::shared_ptr<ICSVData> LoadFromFile(const QString &fileName, int headerRow = 0);
};

} // namespace CSV
