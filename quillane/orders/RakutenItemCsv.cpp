/*
 * Reads the marketplace's item CSV and item-option CSV files and joins them into products.
 * ReadTable loads a file's cells, and TRakutenCsv keeps them. TRakutenCsvColInfo::Parse uses the
 * first row to find each field's column by exact header text. GetRow then copies the asked-for
 * cells of a row into the Columns' TRowData through the RowCells member pointers.
 * TRakutenCsvParser::Parse makes one product per item-file data row, keyed by its URL cell, and
 * appends to it the option-file rows with the same URL.
 */
#include "quillane/orders/RakutenItemCsv.h"

#include "shared/Exceptions.h"
#include "shared/SysUtils.h"

#include <QFileInfo>
#include <QHash>

namespace Mall::Rakuten {

namespace {

const QString kItemReadError = QStringLiteral("通常商品登録用CSVファイルの読み込みに失敗しました。");
const QString kSelectReadError = QStringLiteral("項目選択肢登録用CSVファイルの読み込みに失敗しました。");

// Header texts in TField order: HeaderText and Label index this array directly by field value, so
// each entry must sit at its enum value.
const QString kItemHeaders[] = {
    QStringLiteral("商品管理番号（商品URL）"),
    QStringLiteral("商品番号"),
    QStringLiteral("商品名"),
    QStringLiteral("販売価格"),
    QStringLiteral("表示価格"),
    QStringLiteral("倉庫指定"),
    QStringLiteral("商品画像URL"),
    QStringLiteral("在庫タイプ"),
    QStringLiteral("在庫数"),
    QStringLiteral("在庫数表示"),
    QStringLiteral("闇市パスワード"),
};

// The option file's header texts, indexed by its own TField values in the same way.
const QString kSelectHeaders[] = {
    QStringLiteral("商品管理番号（商品URL）"),      QStringLiteral("選択肢タイプ"),
    QStringLiteral("項目選択肢別在庫用横軸選択肢"), QStringLiteral("項目選択肢別在庫用横軸選択肢子番号"),
    QStringLiteral("項目選択肢別在庫用縦軸選択肢"), QStringLiteral("項目選択肢別在庫用縦軸選択肢子番号"),
    QStringLiteral("項目選択肢別在庫用在庫数"),
};

// The labels of the two choice columns end in 子, which their header texts do not have.
const QString kSelectLabels[] = {
    QStringLiteral("「商品管理番号（商品URL）」"),        QStringLiteral("「選択肢タイプ」"),
    QStringLiteral("「項目選択肢別在庫用横軸選択肢子」"), QStringLiteral("「項目選択肢別在庫用横軸選択肢子番号」"),
    QStringLiteral("「項目選択肢別在庫用縦軸選択肢子」"), QStringLiteral("「項目選択肢別在庫用縦軸選択肢子番号」"),
    QStringLiteral("「項目選択肢別在庫用在庫数」"),
};

// A false result from LoadFromFile becomes EInOutError with the caller's message, so each file
// reports its own text.
CSV::TStringDynArrayArray ReadTable(const QString &fileName, const QString &failure)
{
    CSV::TCsv csv;
    if (!csv.LoadFromFile(fileName, 0))
        throw EInOutError(failure);
    return csv.GetCells();
}

} // namespace

// ---- columns of each file

QString TRakutenItemCsvFields::HeaderText(TField field)
{
    return kItemHeaders[field];
}
QString TRakutenItemCsvFields::Label(TField field)
{
    return QStringLiteral("「%1」").arg(kItemHeaders[field]);
}
QString TRakutenItemCsvFields::ReadError()
{
    return kItemReadError;
}

// QString::split keeps empty parts, so "a.jpg  b.jpg" (two blanks) gives "" for index 1 and
// "b.jpg" for index 2. value returns "" for an index past the end.
QString TRakutenItemCsvFields::TRowData::GetImages(int index) const
{
    return Image.split(u' ').value(index);
}

QString TRakutenSelectCsvFields::HeaderText(TField field)
{
    return kSelectHeaders[field];
}
QString TRakutenSelectCsvFields::Label(TField field)
{
    return kSelectLabels[field];
}
QString TRakutenSelectCsvFields::ReadError()
{
    return kSelectReadError;
}

// ---- column finding

// Header cells are visited from the left; a cell equal to a header text sets that column. The scan
// stops after a cell that set a column once every asked-for column has one.
template <typename Columns>
TRakutenCsvColInfo<Columns> TRakutenCsvColInfo<Columns>::Parse(const TFieldDynArray &fields, const QStringList &row)
{
    // info starts with every index at -1. Every field's column is recorded, asked-for or not, but
    // only the asked-for ones decide when the scan stops. A header repeated before that point ends
    // at its last column; one repeated after it keeps its first. With no asked-for field, IsOk is
    // already true, so the scan ends at the first matching cell.
    TRakutenCsvColInfo info;
    info.FFields = fields;
    for (qsizetype col = 0; col < row.size(); ++col) {
        bool set = false;
        for (int f = 0; f < Columns::FieldCount; ++f) {
            if (row.at(col) == Columns::HeaderText(static_cast<TField>(f))) {
                info.FIndexes[f] = static_cast<int>(col);
                set = true;
            }
        }
        if (set && info.IsOk())
            break;
    }
    return info;
}

template <typename Columns>
bool TRakutenCsvColInfo<Columns>::IsOk() const
{
    for (TField f : FFields) {
        if (FIndexes[f] == -1)
            return false;
    }
    return true;
}

template <typename Columns>
QString TRakutenCsvColInfo<Columns>::GetError() const
{
    // Labels are joined without a separator, in field order rather than FFields order: missing 商品名
    // and 販売価格 give "「商品名」「販売価格」の列が見つかりません。".
    QString labels;
    for (int f = 0; f < Columns::FieldCount; ++f) {
        const auto field = static_cast<TField>(f);
        if (Include(field) && FIndexes[f] == -1)
            labels += Columns::Label(field);
    }
    return labels.isEmpty() ? QString() : labels + QStringLiteral("の列が見つかりません。");
}

// ---- files

template <typename Columns>
TRakutenCsv<Columns> TRakutenCsv<Columns>::LoadFromFile(const QString &fileName, const TFieldDynArray &fields)
{
    return LoadFromString(ReadTable(fileName, Columns::ReadError()), fields);
}

template <typename Columns>
TRakutenCsv<Columns> TRakutenCsv<Columns>::LoadFromString(const CSV::TStringDynArrayArray &csvData,
                                                          const TFieldDynArray &fields)
{
    // The first row is the header. A file holding only a header loads with GetRowCount 1 and no
    // data row.
    if (csvData.isEmpty())
        throw EInOutError(Columns::ReadError());
    TRakutenCsv csv;
    csv.FCsvData = csvData;
    csv.FColInfo = TColInfo::Parse(fields, csvData.first());
    return csv;
}

template <typename Columns>
typename TRakutenCsv<Columns>::TRowData TRakutenCsv<Columns>::GetRow(int index) const
{
    // value gives an empty row for an index outside the file. row.value gives "" for a short row
    // or for a column index of -1, so an asked-for column that was not found reads as "" instead
    // of failing. Fields that were not asked for stay "".
    const QStringList row = FCsvData.value(index);
    TRowData data;
    for (int f = 0; f < Columns::FieldCount; ++f) {
        const auto field = static_cast<TField>(f);
        if (FColInfo.Include(field))
            data.*Columns::RowCells[f] = Sys::Trim(row.value(FColInfo.Index(field)));
    }
    return data;
}

template <typename Columns>
bool TRakutenCsv<Columns>::IsOk() const
{
    return !FCsvData.isEmpty() && FColInfo.IsOk();
}

template <typename Columns>
QString TRakutenCsv<Columns>::GetError() const
{
    // The row check comes first, because a file with no row has no header to report on; the result
    // is "" when all is OK.
    if (FCsvData.isEmpty())
        return Columns::ReadError();
    return FColInfo.GetError();
}

// The template bodies live in this file, so both column sets are instantiated here to match the
// header's extern declarations.
template class TRakutenCsvColInfo<TRakutenItemCsvFields>;
template class TRakutenCsvColInfo<TRakutenSelectCsvFields>;
template class TRakutenCsv<TRakutenItemCsvFields>;
template class TRakutenCsv<TRakutenSelectCsvFields>;

// ---- products

TRakutenCsvParser::TRakutenSelectItem
TRakutenCsvParser::TRakutenSelectItem::New(const QString &number, const QString &name, const QString &crossAxleChoice,
                                           const QString &crossAxleChoiceNumber, const QString &verticalAxisChoice,
                                           const QString &verticalAxisChoiceNumber, const QString &stockQuantity)
{
    TRakutenSelectItem item;
    item.FNumber = number;
    item.FName = name;
    item.FVerticalAxisChoice = verticalAxisChoice;
    item.FVerticalAxisChoiceNumber = verticalAxisChoiceNumber;
    item.FCrossAxleChoice = crossAxleChoice;
    item.FCrossAxleChoiceNumber = crossAxleChoiceNumber;
    item.FStockQuantity = stockQuantity;
    return item;
}

TRakutenCsvParser::TRakutenProduct::TRakutenProduct(const QString &url, const QString &number, const QString &name,
                                                    const QString &salesPrice, const QString &catalogPrice,
                                                    const QString &warehouseDesignation, const QString &image,
                                                    const QString &stockType, const QString &stockQuantity,
                                                    const QString &stockQuantityIndication, bool yamiichi)
    : FUrl(url), FNumber(number), FName(name), FSalesPrice(salesPrice), FCatalogPrice(catalogPrice),
      FWarehouseDesignation(warehouseDesignation), FImage(image), FStockType(stockType), FStockQuantity(stockQuantity),
      FStockQuantityIndication(stockQuantityIndication), FYamiichi(yamiichi)
{}

// A product becomes rtSELECT with its first option entry and never goes back to rtITEM.
void TRakutenCsvParser::TRakutenProduct::AddSelectItem(const TRakutenSelectItem &item)
{
    FRakutenSelectItemList.append(item);
    FRecordType = rtSELECT;
}

std::shared_ptr<TRakutenCsvParser::IRakutenProduct> TRakutenCsvParser::TRakutenProduct::Clone(bool selectItems) const
{
    // The copy starts as rtITEM with no entries. Only Clone(true) of a product that has entries
    // makes the copy rtSELECT, through AddSelectItem.
    auto copy =
        std::make_shared<TRakutenProduct>(FUrl, FNumber, FName, FSalesPrice, FCatalogPrice, FWarehouseDesignation,
                                          FImage, FStockType, FStockQuantity, FStockQuantityIndication, FYamiichi);
    if (selectItems) {
        for (const TRakutenSelectItem &item : FRakutenSelectItemList)
            copy->AddSelectItem(item);
    }
    return copy;
}

std::shared_ptr<TRakutenCsvParser::IRakutenProduct>
TRakutenCsvParser::NewProduct(const QString &url, const QString &number, const QString &name, const QString &salesPrice,
                              const QString &catalogPrice, const QString &warehouseDesignation, const QString &image,
                              const QString &stockType, const QString &stockQuantity,
                              const QString &stockQuantityIndication, bool yamiichi)
{
    return std::make_shared<TRakutenProduct>(url, number, name, salesPrice, catalogPrice, warehouseDesignation, image,
                                             stockType, stockQuantity, stockQuantityIndication, yamiichi);
}

TRakutenCsvParser::IRakutenProductDynArray
TRakutenCsvParser::Parse(const QString &itemCsvFileName, const QString &selectCsvFileName,
                         const TRakutenItemCsv::TFieldDynArray &itemFields,
                         const TRakutenSelectCsv::TFieldDynArray &selectFields)
{
    // An unreadable or empty item file raises EInOutError before any column check. Missing
    // asked-for columns then raise EArgumentException with GetError's text.
    const TRakutenItemCsv itemCsv = TRakutenItemCsv::LoadFromFile(itemCsvFileName, itemFields);
    if (!itemCsv.IsOk())
        throw EArgumentException(itemCsv.GetError());

    IRakutenProductDynArray products;
    QHash<QString, std::shared_ptr<IRakutenProduct>> byUrl;
    // Row 0 is the header. A repeated trimmed Url cell, "" included, fails the whole parse with
    // EListError. Only the first blank-separated image is kept, and Yamiichi is true for any
    // nonblank cell.
    for (int i = 1; i < itemCsv.GetRowCount(); ++i) {
        const TRakutenItemCsv::TRowData row = itemCsv.GetRow(i);
        auto product = NewProduct(row.Url, row.Number, row.Name, row.SalesPrice, row.CatalogPrice,
                                  row.WarehouseDesignation, row.GetImages(0), row.StockType, row.StockQuantity,
                                  row.StockQuantityIndication, !row.Yamiichi.isEmpty());
        if (byUrl.contains(row.Url))
            throw EListError(QStringLiteral("商品管理番号（商品URL）が重複しています。(%1)").arg(row.Url));
        byUrl.insert(row.Url, product);
        products.append(product);
    }

    // The option file is optional: an empty name or a path that is not a regular file returns the
    // item products unchanged. An existing file that cannot be read still raises EInOutError.
    if (selectCsvFileName.isEmpty() || !QFileInfo(selectCsvFileName).isFile())
        return products;

    const TRakutenSelectCsv selectCsv = TRakutenSelectCsv::LoadFromFile(selectCsvFileName, selectFields);
    if (!selectCsv.IsOk())
        throw EArgumentException(selectCsv.GetError());
    for (int i = 1; i < selectCsv.GetRowCount(); ++i) {
        const TRakutenSelectCsv::TRowData row = selectCsv.GetRow(i);
        // Only rows whose trimmed choice type is exactly "i" are used, and a URL that matches no
        // item row is skipped without error.
        if (row.ChoiceType != QStringLiteral("i"))
            continue;
        const auto it = byUrl.constFind(row.Url);
        if (it == byUrl.cend())
            continue;
        // byUrl and products share the same pointers, so this changes the product in the returned
        // list. Each entry takes its number and name from the item row, and entries are added in
        // option-file order.
        const std::shared_ptr<IRakutenProduct> &product = it.value();
        product->AddSelectItem(TRakutenSelectItem::New(product->GetNumber(), product->GetName(), row.CrossAxle,
                                                       row.CrossAxleNumber, row.VerticalAxis, row.VerticalAxisNumber,
                                                       row.StockQuantity));
    }
    return products;
}

} // namespace Mall::Rakuten
