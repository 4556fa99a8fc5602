#pragma once
// Readers of the marketplace's item CSV and item-option CSV files: columns are found by their
// exact header texts, missing ones reported in one message, and both files joined into products
// with the option entries of their per-option stock tables.

#include "shared/Csv.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace Mall::Rakuten {

// The columns of the item CSV file.
struct TRakutenItemCsvFields
{
    enum TField : quint8 {
        riURL,
        riNUMBER,
        riNAME,
        riSALESPRICE,
        riCATALOG_PRICE,
        riWAREHOUSE_DESIGNATION,
        riIMAGE,
        riSTOCK_TYPE,
        riSTOCK_QUANTITY,
        riSTOCK_QUANTITY_INDICATION,
        riYAMIICHI,
    };
    static constexpr int FieldCount = riYAMIICHI + 1;

    struct TRowData
    {
        QString Url;
        QString Number;
        QString Name;
        QString SalesPrice;
        QString CatalogPrice;
        QString WarehouseDesignation;
        QString Image;
        QString StockType;
        QString StockQuantity;
        QString StockQuantityIndication;
        QString Yamiichi;

        // The part at index of Image split at every half-width blank; "" when there is none.
        QString GetImages(int index) const;
    };
    // The cell of each field in a row, in field order.
    static constexpr QString TRowData::*RowCells[FieldCount] = {
        &TRowData::Url,           &TRowData::Number,
        &TRowData::Name,          &TRowData::SalesPrice,
        &TRowData::CatalogPrice,  &TRowData::WarehouseDesignation,
        &TRowData::Image,         &TRowData::StockType,
        &TRowData::StockQuantity, &TRowData::StockQuantityIndication,
        &TRowData::Yamiichi};

    static QString HeaderText(TField field);
    static QString Label(TField field);
    // The message of a file that cannot be read or holds no row.
    static QString ReadError();
    bool operator==(const TRakutenItemCsvFields &) const = default;
};

// The columns of the item-option CSV file.
struct TRakutenSelectCsvFields
{
    enum TField : quint8 {
        rsURL,
        rsCHOICETYPE,
        rsCROSSAXLE,
        rsCROSSAXLENUMBER,
        rsVERTICALAXIS,
        rsVERTICALAXISNUMBER,
        rsSTOCK_QUANTITY,
    };
    static constexpr int FieldCount = rsSTOCK_QUANTITY + 1;

    struct TRowData
    {
        QString Url;
        QString ChoiceType;
        QString CrossAxle;
        QString CrossAxleNumber;
        QString VerticalAxis;
        QString VerticalAxisNumber;
        QString StockQuantity;
    };
    static constexpr QString TRowData::*RowCells[FieldCount] = {
        &TRowData::Url,          &TRowData::ChoiceType,         &TRowData::CrossAxle,    &TRowData::CrossAxleNumber,
        &TRowData::VerticalAxis, &TRowData::VerticalAxisNumber, &TRowData::StockQuantity};

    static QString HeaderText(TField field);
    static QString Label(TField field);
    static QString ReadError();
    bool operator==(const TRakutenSelectCsvFields &) const = default;
};

// Where the asked-for columns of a file are. Columns gives them (TRakutenItemCsvFields or
// TRakutenSelectCsvFields); its field names are members of this class too.
template <typename Columns>
class TRakutenCsvColInfo : public Columns
{
public:
    using TField = typename Columns::TField;
    using TFieldDynArray = QList<TField>;

    TRakutenCsvColInfo() { FIndexes.fill(-1); }
    // Finds the asked-for columns in the header row.
    static TRakutenCsvColInfo Parse(const TFieldDynArray &fields, const QStringList &row);
    // The columns given one per field, in field order.
    template <typename... Indexes>
    static TRakutenCsvColInfo New(const TFieldDynArray &fields, Indexes... indexes)
    {
        static_assert(sizeof...(Indexes) == Columns::FieldCount, "one column per field");
        TRakutenCsvColInfo info;
        info.FFields = fields;
        info.FIndexes = {static_cast<int>(indexes)...};
        return info;
    }

    bool Include(TField field) const { return FFields.contains(field); }
    // Every asked-for column was found.
    bool IsOk() const;
    // The labels of the missing columns followed by "の列が見つかりません。"; "" when none is missing.
    QString GetError() const;
    // The column of a field; -1 when not found.
    int Index(TField field) const { return FIndexes[field]; }
    const TFieldDynArray &Fields() const { return FFields; }

    static bool Equals(const TFieldDynArray &a, const TFieldDynArray &b) { return a == b; }
    bool operator==(const TRakutenCsvColInfo &) const = default;

private:
    std::array<int, Columns::FieldCount> FIndexes;
    TFieldDynArray FFields;
};

// One of the marketplace's CSV files with the columns of Columns.
template <typename Columns>
class TRakutenCsv
{
public:
    using TColInfo = TRakutenCsvColInfo<Columns>;
    using TRakutenItemCsvColInfo = TColInfo;
    using TRakutenSelectCsvColInfo = TColInfo;
    using TField = typename TColInfo::TField;
    using TFieldDynArray = typename TColInfo::TFieldDynArray;
    using TRowData = typename Columns::TRowData;

    // Raises EInOutError when the file cannot be read or holds no row.
    static TRakutenCsv LoadFromFile(const QString &fileName, const TFieldDynArray &fields);
    static TRakutenCsv LoadFromString(const CSV::TStringDynArrayArray &csvData, const TFieldDynArray &fields);

    // Rows with the header row.
    int GetRowCount() const { return static_cast<int>(FCsvData.size()); }
    // The asked-for cells of a row, trimmed of codes 0 to 32; row 0 is the header.
    TRowData GetRow(int index) const;
    bool IsOk() const;
    QString GetError() const;
    const TColInfo &ColInfo() const { return FColInfo; }

private:
    CSV::TStringDynArrayArray FCsvData;
    TColInfo FColInfo;
};

extern template class TRakutenCsvColInfo<TRakutenItemCsvFields>;
extern template class TRakutenCsvColInfo<TRakutenSelectCsvFields>;
extern template class TRakutenCsv<TRakutenItemCsvFields>;
extern template class TRakutenCsv<TRakutenSelectCsvFields>;

using TRakutenItemCsv = TRakutenCsv<TRakutenItemCsvFields>;
using TRakutenSelectCsv = TRakutenCsv<TRakutenSelectCsvFields>;

class TRakutenCsvParser
{
public:
    enum TRecordType { rtITEM = 0, rtSELECT = 1 };

    // One entry of an item's per-option stock table.
    struct TRakutenSelectItem
    {
        QString FNumber;
        QString FName;
        QString FVerticalAxisChoice;
        QString FVerticalAxisChoiceNumber;
        QString FCrossAxleChoice;
        QString FCrossAxleChoiceNumber;
        QString FStockQuantity;

        static TRakutenSelectItem New(const QString &number, const QString &name, const QString &crossAxleChoice,
                                      const QString &crossAxleChoiceNumber, const QString &verticalAxisChoice,
                                      const QString &verticalAxisChoiceNumber, const QString &stockQuantity);
        // The item number followed by the cross-axle and vertical-axis choice numbers.
        QString GetItemCode() const { return FNumber + FCrossAxleChoiceNumber + FVerticalAxisChoiceNumber; }
        QString GetNameWithCode() const { return QStringLiteral("%1(%2)").arg(FName, GetItemCode()); }
        bool operator==(const TRakutenSelectItem &) const = default;
    };
    using TRakutenSelectItemList = QList<TRakutenSelectItem>;

    class IRakutenProduct
    {
    public:
        virtual ~IRakutenProduct() = default;
        virtual TRecordType GetRecordType() const = 0;
        virtual QString GetUrl() const = 0;
        virtual QString GetNumber() const = 0;
        virtual QString GetName() const = 0;
        virtual QString GetSalesPrice() const = 0;
        virtual QString GetCatalogPrice() const = 0;
        virtual QString GetWarehouseDesignation() const = 0;
        virtual QString GetItemCode() const = 0;
        virtual QString GetNameWithCode() const = 0;
        virtual QString GetImage() const = 0;
        virtual QString GetStockType() const = 0;
        virtual QString GetStockQuantity() const = 0;
        virtual QString GetStockQuantityIndication() const = 0;
        virtual bool GetYamiichi() const = 0;
        virtual const TRakutenSelectItemList &GetRakutenSelectItemList() const = 0;
        virtual void AddSelectItem(const TRakutenSelectItem &item) = 0;
        virtual std::shared_ptr<IRakutenProduct> Clone(bool selectItems) const = 0;
    };
    using IRakutenProductDynArray = QList<std::shared_ptr<IRakutenProduct>>;

    class TRakutenProduct final : public IRakutenProduct
    {
    public:
        TRakutenProduct(const QString &url, const QString &number, const QString &name, const QString &salesPrice,
                        const QString &catalogPrice, const QString &warehouseDesignation, const QString &image,
                        const QString &stockType, const QString &stockQuantity, const QString &stockQuantityIndication,
                        bool yamiichi);

        TRecordType GetRecordType() const override { return FRecordType; }
        QString GetUrl() const override { return FUrl; }
        QString GetNumber() const override { return FNumber; }
        QString GetName() const override { return FName; }
        QString GetSalesPrice() const override { return FSalesPrice; }
        QString GetCatalogPrice() const override { return FCatalogPrice; }
        QString GetWarehouseDesignation() const override { return FWarehouseDesignation; }
        QString GetItemCode() const override { return FNumber; }
        QString GetNameWithCode() const override { return QStringLiteral("%1(%2)").arg(FName, GetItemCode()); }
        QString GetImage() const override { return FImage; }
        QString GetStockType() const override { return FStockType; }
        QString GetStockQuantity() const override { return FStockQuantity; }
        QString GetStockQuantityIndication() const override { return FStockQuantityIndication; }
        bool GetYamiichi() const override { return FYamiichi; }
        const TRakutenSelectItemList &GetRakutenSelectItemList() const override { return FRakutenSelectItemList; }
        void AddSelectItem(const TRakutenSelectItem &item) override;
        std::shared_ptr<IRakutenProduct> Clone(bool selectItems) const override;

    private:
        TRecordType FRecordType = rtITEM;
        QString FUrl;
        QString FNumber;
        QString FName;
        QString FSalesPrice;
        QString FCatalogPrice;
        QString FWarehouseDesignation;
        QString FImage;
        QString FStockType;
        QString FStockQuantity;
        QString FStockQuantityIndication;
        bool FYamiichi = false;
        TRakutenSelectItemList FRakutenSelectItemList;
    };

    // The products of the item file's rows, in file order, with the option rows of choice type "i"
    // attached when the option file exists. Raises EInOutError for a file that cannot be read,
    // EArgumentException for missing columns, EListError for an item page path given twice.
    static IRakutenProductDynArray Parse(const QString &itemCsvFileName, const QString &selectCsvFileName,
                                         const TRakutenItemCsv::TFieldDynArray &itemFields,
                                         const TRakutenSelectCsv::TFieldDynArray &selectFields);

    static std::shared_ptr<IRakutenProduct> NewProduct(const QString &url, const QString &number, const QString &name,
                                                       const QString &salesPrice, const QString &catalogPrice,
                                                       const QString &warehouseDesignation, const QString &image,
                                                       const QString &stockType, const QString &stockQuantity,
                                                       const QString &stockQuantityIndication, bool yamiichi);
};

} // namespace Mall::Rakuten
