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

class TRakutenItemCsv
{
public:
    class TRakutenItemCsvColInfo
    {
    public:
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
        using TFieldDynArray = QList<TField>;

        TRakutenItemCsvColInfo() { FIndexes.fill(-1); }
        // Finds the asked-for columns in the header row.
        static TRakutenItemCsvColInfo Parse(const TFieldDynArray &fields, const QStringList &row);
        static TRakutenItemCsvColInfo New(const TFieldDynArray &fields, int url, int number, int name, int salesPrice,
                                          int catelogPrice, int warehouseDesignation, int image, int stockType,
                                          int stockQuantity, int stockQuantityIndication, int yamiichi);

        bool Include(TField field) const { return FFields.contains(field); }
        // Every asked-for column was found.
        bool IsOk() const;
        // The labels of the missing columns followed by "の列が見つかりません。"; "" when none is missing.
        QString GetError() const;
        // The column of a field; -1 when not found.
        int Index(TField field) const { return FIndexes[field]; }
        const TFieldDynArray &Fields() const { return FFields; }

        static QString HeaderText(TField field);
        static QString Label(TField field);
        static bool Equals(const TFieldDynArray &a, const TFieldDynArray &b) { return a == b; }
        bool operator==(const TRakutenItemCsvColInfo &) const = default;

    private:
        std::array<int, FieldCount> FIndexes;
        TFieldDynArray FFields;
    };
    using TField = TRakutenItemCsvColInfo::TField;
    using TFieldDynArray = TRakutenItemCsvColInfo::TFieldDynArray;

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

    // Raises EInOutError when the file cannot be read or holds no row.
    static TRakutenItemCsv LoadFromFile(const QString &fileName, const TFieldDynArray &fields);
    static TRakutenItemCsv LoadFromString(const CSV::TStringDynArrayArray &csvData, const TFieldDynArray &fields);

    // Rows with the header row.
    int GetRowCount() const { return static_cast<int>(FCsvData.size()); }
    // The asked-for cells of a row, trimmed of codes 0 to 32; row 0 is the header.
    TRowData GetRow(int index) const;
    bool IsOk() const;
    QString GetError() const;
    const TRakutenItemCsvColInfo &ColInfo() const { return FColInfo; }

private:
    CSV::TStringDynArrayArray FCsvData;
    TRakutenItemCsvColInfo FColInfo;
};

class TRakutenSelectCsv
{
public:
    class TRakutenSelectCsvColInfo
    {
    public:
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
        using TFieldDynArray = QList<TField>;

        TRakutenSelectCsvColInfo() { FIndexes.fill(-1); }
        static TRakutenSelectCsvColInfo Parse(const TFieldDynArray &fields, const QStringList &row);
        static TRakutenSelectCsvColInfo New(const TFieldDynArray &fields, int url, int choiceType, int crossAxle,
                                            int crossAxleNumber, int verticalAxis, int verticalAxisNumber,
                                            int stockQuantity);

        bool Include(TField field) const { return FFields.contains(field); }
        bool IsOk() const;
        QString GetError() const;
        int Index(TField field) const { return FIndexes[field]; }
        const TFieldDynArray &Fields() const { return FFields; }

        static QString HeaderText(TField field);
        static QString Label(TField field);
        static bool Equals(const TFieldDynArray &a, const TFieldDynArray &b) { return a == b; }
        bool operator==(const TRakutenSelectCsvColInfo &) const = default;

    private:
        std::array<int, FieldCount> FIndexes;
        TFieldDynArray FFields;
    };
    using TField = TRakutenSelectCsvColInfo::TField;
    using TFieldDynArray = TRakutenSelectCsvColInfo::TFieldDynArray;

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

    static TRakutenSelectCsv LoadFromFile(const QString &fileName, const TFieldDynArray &fields);
    static TRakutenSelectCsv LoadFromString(const CSV::TStringDynArrayArray &csvData, const TFieldDynArray &fields);

    int GetRowCount() const { return static_cast<int>(FCsvData.size()); }
    TRowData GetRow(int index) const;
    bool IsOk() const;
    QString GetError() const;
    const TRakutenSelectCsvColInfo &ColInfo() const { return FColInfo; }

private:
    CSV::TStringDynArrayArray FCsvData;
    TRakutenSelectCsvColInfo FColInfo;
};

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
                        const QString &stockType, const QString &stockQuantity,
                        const QString &stockQuantityIndication, bool yamiichi);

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

    static std::shared_ptr<IRakutenProduct> NewProduct(const QString &url, const QString &number,
                                                       const QString &name, const QString &salesPrice,
                                                       const QString &catalogPrice,
                                                       const QString &warehouseDesignation, const QString &image,
                                                       const QString &stockType, const QString &stockQuantity,
                                                       const QString &stockQuantityIndication, bool yamiichi);
};

} // namespace Mall::Rakuten
