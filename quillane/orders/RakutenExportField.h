#pragma once
// The column layout of one order-mail CSV export: which order, recipient, product and wrapping
// columns are written, how many recipient, product and wrapping slots a row has, and whether a row
// stands for an order, a recipient or a product. Also the writer of the CSV file.

#include "quillane/orders/RakutenOrderMail.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include <set>
#include <string>

namespace Mall::Rakuten {

struct TRakutenExportField
{
    // Row layout.
    enum TRecordType : int {
        rtOrderMail = 1,     // one row per order
        rtOrderCustomer = 2, // one row per recipient
        rtOrderItem = 3,     // one row per product
    };
    enum TRakutenOrderMailType : int {
        omDate = 1,
        omNumber,
        omCustomerName,
        omCustomerYomi,
        omCustomerPost,
        omCustomerAddress,
        omCustomerTel,
        omCustomerEmailAddress,
        omPaymentMethod,
        omPointMethod,
        omDeliveryMethod,
        omDeliveryDate,
        omRemarks,
        omShopName,
        omAmount,
        omSubtotal,
        omTax,
        omShippingCost,
        omDeliveryCost,
        omPointUse,
        omTotal, // 21
    };
    enum TRakutenOrderCustomerType : int {
        ocName = 1,
        ocYomi,
        ocPost,
        ocAddress,
        ocTel,
        ocGift, // 6
    };
    enum TRakutenOrderItemType : int {
        oiCode = 1,
        oiName,
        oiNameWithoutCode,
        oiPrice,
        oiQuantity,
        oiTotal,
        oiAcquisitionPoint,
        oiItemChoices, // 8
    };
    enum TRakutenOrderItemWrappingType : int {
        owClassification = 1,
        owName,
        owPrice,
        owAmount,
        owTotal, // 5
    };

    // Sets iterate in ascending value order, the order columns are written in.
    using TRakutenOrderMailTypes = std::set<TRakutenOrderMailType>;
    using TRakutenOrderCustomerTypes = std::set<TRakutenOrderCustomerType>;
    using TRakutenOrderItemTypes = std::set<TRakutenOrderItemType>;
    using TRakutenOrderItemWrappingTypes = std::set<TRakutenOrderItemWrappingType>;
    using TRows = QList<QStringList>;

    static constexpr int MAX_COUNT = 999;

    int RecordType = rtOrderMail;
    TRakutenOrderMailTypes OrderMailType;
    TRakutenOrderCustomerTypes OrderCustomerType;
    TRakutenOrderItemTypes OrderItemType;
    TRakutenOrderItemWrappingTypes OrderItemWrappingType;
    int CountOrderCustomer = 0;
    int CountOrderItem = 0;
    int CountOrderItemWrapping = 0;

    static TRakutenExportField New(int RecordType, const TRakutenOrderMailTypes &OrderMailType,
                                   const TRakutenOrderCustomerTypes &OrderCustomerType,
                                   const TRakutenOrderItemTypes &OrderItemType,
                                   const TRakutenOrderItemWrappingTypes &OrderItemWrappingType, int CountOrderCustomer,
                                   int CountOrderItem, int CountOrderItemWrapping);
    // One row per order; every order column; recipient columns 1 to 5; product columns 1 and 3
    // to 8; no wrapping column; 3 recipients, 10 products, 3 wrappings.
    static TRakutenExportField GetDefault();

    // The comma text of the Name=Value entries RecordType, OrderMailType, OrderCustomerType,
    // OrderItemType, OrderItemWrappingType, CountOrderCustomer, CountOrderItem,
    // CountOrderItemWrapping; the key of an empty set is left out.
    QString ToSaveString() const;
    static QString ToSaveString(const TRakutenExportField &Field) { return Field.ToSaveString(); }
    // Missing or bad numbers read as 1; set members that name no column are dropped; counts are
    // kept within 0 to 999.
    static TRakutenExportField LoadFromSaveString(const QString &Text);
    void Assign(const TRakutenExportField &Source) { *this = Source; }
    bool operator==(const TRakutenExportField &) const = default;

    // Captions. Raise EArgumentException "エクスポート種別に間違いがあります。" for a row layout
    // other than 1 to 3 and "エクスポート項目が不正です。" for a column value outside its kind.
    static QString ToString(TRecordType Value);
    static QString ToString(TRakutenOrderMailType Value);
    static QString ToString(TRakutenOrderCustomerType Value);
    static QString ToString(TRakutenOrderItemType Value);
    static QString ToString(TRakutenOrderItemWrappingType Value);

    // Whether RecordType is 1, 2 or 3.
    bool IsValidRecordType() const;

    // The header row.
    QStringList GetExportFieldName() const;
    static QStringList GetExportFieldNameOrderMail(const TRakutenOrderMailTypes &Types);
    static QStringList GetExportFieldNameOrderCustomer(const TRakutenOrderCustomerTypes &Types);
    static QStringList GetExportFieldNameOrderItem(const TRakutenOrderItemTypes &Types);
    static QStringList GetExportFieldNameOrderItemWrapping(const TRakutenOrderItemWrappingTypes &Types);
    // CountOrderCustomer for one row per order, else 1.
    int GetExportOrderCustomerCount() const;
    // CountOrderItem for one row per order or per recipient, else 1.
    int GetExportOrderItemCount() const;

    // The data rows of one mail. Raises EArgumentException "エクスポート種別が不正です。" for an
    // unknown row layout.
    TRows GetExportData(const TRakutenOrderMail &Mail) const;
    TRows GetExportDataRakutenOrderMail(const TRakutenOrderMail &Mail) const;
    TRows GetExportDataRakutenOrderCustomer(const TRakutenOrderMail &Mail) const;
    TRows GetExportDataRakutenOrderItem(const TRakutenOrderMail &Mail) const;
    static QStringList GetExportData(const TRakutenOrderMailTypes &Types, const TRakutenOrderMail &Mail);
    static QStringList GetExportData(const TRakutenOrderCustomerTypes &Types, const TRakutenOrderCustomer &Customer);
    static QStringList GetExportData(const TRakutenOrderItemTypes &Types, const TRakutenOrderItem &Item);
    static QStringList GetExportData(const TRakutenOrderItemWrappingTypes &Types,
                                     const TRakutenOrderItemWrapping &Wrapping);
    static QStringList GetExportDataBlank(const TRakutenOrderItemTypes &Types);
    static QStringList GetExportDataBlank(const TRakutenOrderItemWrappingTypes &Types);
    // The product slots of a recipient (products beyond the slot count are not written).
    void AddOrderItemData(QStringList &Data, const TRakutenOrderItems &Items) const;
    // The wrapping slots of a product.
    void AddOrderItemWrappingData(QStringList &Data, const TRakutenOrderItemWrappings &Wrappings) const;

    // The whole file text: the header row (unless Append) and the rows of every mail in order,
    // each as comma text followed by CR LF.
    QString GetCsvText(const TRakutenOrderMailDynArray &Mails, bool Append) const;
    // Creates the file's folder (with missing parents) when it does not exist. Raises
    // EArgumentException for a name without a folder, EFCreateError when it cannot be created.
    static void CheckDirectory(const QString &FileName);
    // Writes the CSV file in code page 932 without byte-order mark. The layout is checked first;
    // the file (with Append: its old contents and the new rows) is written through SafeFile and
    // replaces the old one only when complete. A failure raises EFCreateError (EFOpenError when the
    // old file cannot be read) and leaves the old file as it was.
    void SaveToFile(const QString &FileName, const TRakutenOrderMailDynArray &Mails, bool Append) const;

    // The file SaveToFile writes, its rows made as each mail is added, so that no mail need be
    // kept until the file is written. The layout is checked when it is made.
    class TFileRows
    {
    public:
        TFileRows(const TRakutenExportField &Field, bool Append);
        TFileRows(TFileRows &&) noexcept;
        TFileRows &operator=(TFileRows &&) noexcept;
        ~TFileRows();

        void Add(const TRakutenOrderMail &Mail);
        // Writes the file as SaveToFile does with these mails.
        void Save(const QString &FileName) const;

    private:
        struct TState;
        std::unique_ptr<TState> FState;
    };
};

} // namespace Mall::Rakuten
