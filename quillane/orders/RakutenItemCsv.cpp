#include "quillane/orders/RakutenItemCsv.h"

#include "shared/Exceptions.h"
#include "shared/SysUtils.h"

#include <QFileInfo>
#include <QHash>

namespace Mall::Rakuten {

namespace {

const QString kItemReadError = QStringLiteral("通常商品登録用CSVファイルの読み込みに失敗しました。");
const QString kSelectReadError = QStringLiteral("項目選択肢登録用CSVファイルの読み込みに失敗しました。");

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

const QString kSelectHeaders[] = {
    QStringLiteral("商品管理番号（商品URL）"),
    QStringLiteral("選択肢タイプ"),
    QStringLiteral("項目選択肢別在庫用横軸選択肢"),
    QStringLiteral("項目選択肢別在庫用横軸選択肢子番号"),
    QStringLiteral("項目選択肢別在庫用縦軸選択肢"),
    QStringLiteral("項目選択肢別在庫用縦軸選択肢子番号"),
    QStringLiteral("項目選択肢別在庫用在庫数"),
};

// The labels of the two choice columns end in 子, which their header texts do not have.
const QString kSelectLabels[] = {
    QStringLiteral("「商品管理番号（商品URL）」"),
    QStringLiteral("「選択肢タイプ」"),
    QStringLiteral("「項目選択肢別在庫用横軸選択肢子」"),
    QStringLiteral("「項目選択肢別在庫用横軸選択肢子番号」"),
    QStringLiteral("「項目選択肢別在庫用縦軸選択肢子」"),
    QStringLiteral("「項目選択肢別在庫用縦軸選択肢子番号」"),
    QStringLiteral("「項目選択肢別在庫用在庫数」"),
};

// Header cells are visited from the left; a cell equal to a header text sets that column. The scan
// stops after a cell that set a column once every asked-for column has one.
template <typename TField, std::size_t N>
void FindColumns(const QList<TField> &fields, const QStringList &row, const QString (&headers)[N],
                 std::array<int, N> &indexes)
{
    indexes.fill(-1);
    const auto complete = [&] {
        for (TField f : fields) {
            if (indexes[f] == -1)
                return false;
        }
        return true;
    };
    for (qsizetype col = 0; col < row.size(); ++col) {
        bool set = false;
        for (std::size_t f = 0; f < N; ++f) {
            if (row.at(col) == headers[f]) {
                indexes[f] = static_cast<int>(col);
                set = true;
            }
        }
        if (set && complete())
            break;
    }
}

template <typename TField, std::size_t N>
bool AllFound(const QList<TField> &fields, const std::array<int, N> &indexes)
{
    for (TField f : fields) {
        if (indexes[f] == -1)
            return false;
    }
    return true;
}

template <typename ColInfo, typename TField, std::size_t N>
QString MissingColumns(const ColInfo &info, const std::array<int, N> &indexes)
{
    QString labels;
    for (std::size_t f = 0; f < N; ++f) {
        const auto field = static_cast<TField>(f);
        if (info.Include(field) && indexes[f] == -1)
            labels += ColInfo::Label(field);
    }
    return labels.isEmpty() ? QString() : labels + QStringLiteral("の列が見つかりません。");
}

CSV::TStringDynArrayArray ReadTable(const QString &fileName, const QString &failure)
{
    CSV::TCsv csv;
    if (!csv.LoadFromFile(fileName, 0))
        throw EInOutError(failure);
    return csv.GetCells();
}

QString CellOf(const QStringList &row, bool asked, int index)
{
    return asked ? Sys::Trim(row.value(index)) : QString();
}

} // namespace

// ---- item CSV

using ItemColInfo = TRakutenItemCsv::TRakutenItemCsvColInfo;

ItemColInfo ItemColInfo::Parse(const TFieldDynArray &fields, const QStringList &row)
{
    ItemColInfo info;
    info.FFields = fields;
    FindColumns(fields, row, kItemHeaders, info.FIndexes);
    return info;
}

ItemColInfo ItemColInfo::New(const TFieldDynArray &fields, int url, int number, int name, int salesPrice,
                             int catelogPrice, int warehouseDesignation, int image, int stockType, int stockQuantity,
                             int stockQuantityIndication, int yamiichi)
{
    ItemColInfo info;
    info.FFields = fields;
    info.FIndexes = {url,   number,    name,          salesPrice,              catelogPrice, warehouseDesignation,
                     image, stockType, stockQuantity, stockQuantityIndication, yamiichi};
    return info;
}

bool ItemColInfo::IsOk() const
{
    return AllFound(FFields, FIndexes);
}

QString ItemColInfo::GetError() const
{
    return MissingColumns<ItemColInfo, TField>(*this, FIndexes);
}

QString ItemColInfo::HeaderText(TField field)
{
    return kItemHeaders[field];
}

QString ItemColInfo::Label(TField field)
{
    return QStringLiteral("「%1」").arg(kItemHeaders[field]);
}

QString TRakutenItemCsv::TRowData::GetImages(int index) const
{
    return Image.split(u' ').value(index);
}

TRakutenItemCsv TRakutenItemCsv::LoadFromFile(const QString &fileName, const TFieldDynArray &fields)
{
    return LoadFromString(ReadTable(fileName, kItemReadError), fields);
}

TRakutenItemCsv TRakutenItemCsv::LoadFromString(const CSV::TStringDynArrayArray &csvData,
                                                const TFieldDynArray &fields)
{
    if (csvData.isEmpty())
        throw EInOutError(kItemReadError);
    TRakutenItemCsv csv;
    csv.FCsvData = csvData;
    csv.FColInfo = ItemColInfo::Parse(fields, csvData.first());
    return csv;
}

TRakutenItemCsv::TRowData TRakutenItemCsv::GetRow(int index) const
{
    const QStringList row = FCsvData.value(index);
    const auto cell = [this, &row](TField field) {
        return CellOf(row, FColInfo.Include(field), FColInfo.Index(field));
    };
    TRowData data;
    data.Url = cell(ItemColInfo::riURL);
    data.Number = cell(ItemColInfo::riNUMBER);
    data.Name = cell(ItemColInfo::riNAME);
    data.SalesPrice = cell(ItemColInfo::riSALESPRICE);
    data.CatalogPrice = cell(ItemColInfo::riCATALOG_PRICE);
    data.WarehouseDesignation = cell(ItemColInfo::riWAREHOUSE_DESIGNATION);
    data.Image = cell(ItemColInfo::riIMAGE);
    data.StockType = cell(ItemColInfo::riSTOCK_TYPE);
    data.StockQuantity = cell(ItemColInfo::riSTOCK_QUANTITY);
    data.StockQuantityIndication = cell(ItemColInfo::riSTOCK_QUANTITY_INDICATION);
    data.Yamiichi = cell(ItemColInfo::riYAMIICHI);
    return data;
}

bool TRakutenItemCsv::IsOk() const
{
    return !FCsvData.isEmpty() && FColInfo.IsOk();
}

QString TRakutenItemCsv::GetError() const
{
    if (FCsvData.isEmpty())
        return kItemReadError;
    return FColInfo.GetError();
}

// ---- item-option CSV

using SelectColInfo = TRakutenSelectCsv::TRakutenSelectCsvColInfo;

SelectColInfo SelectColInfo::Parse(const TFieldDynArray &fields, const QStringList &row)
{
    SelectColInfo info;
    info.FFields = fields;
    FindColumns(fields, row, kSelectHeaders, info.FIndexes);
    return info;
}

SelectColInfo SelectColInfo::New(const TFieldDynArray &fields, int url, int choiceType, int crossAxle,
                                 int crossAxleNumber, int verticalAxis, int verticalAxisNumber, int stockQuantity)
{
    SelectColInfo info;
    info.FFields = fields;
    info.FIndexes = {url, choiceType, crossAxle, crossAxleNumber, verticalAxis, verticalAxisNumber, stockQuantity};
    return info;
}

bool SelectColInfo::IsOk() const
{
    return AllFound(FFields, FIndexes);
}

QString SelectColInfo::GetError() const
{
    return MissingColumns<SelectColInfo, TField>(*this, FIndexes);
}

QString SelectColInfo::HeaderText(TField field)
{
    return kSelectHeaders[field];
}

QString SelectColInfo::Label(TField field)
{
    return kSelectLabels[field];
}

TRakutenSelectCsv TRakutenSelectCsv::LoadFromFile(const QString &fileName, const TFieldDynArray &fields)
{
    return LoadFromString(ReadTable(fileName, kSelectReadError), fields);
}

TRakutenSelectCsv TRakutenSelectCsv::LoadFromString(const CSV::TStringDynArrayArray &csvData,
                                                    const TFieldDynArray &fields)
{
    if (csvData.isEmpty())
        throw EInOutError(kSelectReadError);
    TRakutenSelectCsv csv;
    csv.FCsvData = csvData;
    csv.FColInfo = SelectColInfo::Parse(fields, csvData.first());
    return csv;
}

TRakutenSelectCsv::TRowData TRakutenSelectCsv::GetRow(int index) const
{
    const QStringList row = FCsvData.value(index);
    const auto cell = [this, &row](TField field) {
        return CellOf(row, FColInfo.Include(field), FColInfo.Index(field));
    };
    TRowData data;
    data.Url = cell(SelectColInfo::rsURL);
    data.ChoiceType = cell(SelectColInfo::rsCHOICETYPE);
    data.CrossAxle = cell(SelectColInfo::rsCROSSAXLE);
    data.CrossAxleNumber = cell(SelectColInfo::rsCROSSAXLENUMBER);
    data.VerticalAxis = cell(SelectColInfo::rsVERTICALAXIS);
    data.VerticalAxisNumber = cell(SelectColInfo::rsVERTICALAXISNUMBER);
    data.StockQuantity = cell(SelectColInfo::rsSTOCK_QUANTITY);
    return data;
}

bool TRakutenSelectCsv::IsOk() const
{
    return !FCsvData.isEmpty() && FColInfo.IsOk();
}

QString TRakutenSelectCsv::GetError() const
{
    if (FCsvData.isEmpty())
        return kSelectReadError;
    return FColInfo.GetError();
}

// ---- products

TRakutenCsvParser::TRakutenSelectItem TRakutenCsvParser::TRakutenSelectItem::New(
    const QString &number, const QString &name, const QString &crossAxleChoice, const QString &crossAxleChoiceNumber,
    const QString &verticalAxisChoice, const QString &verticalAxisChoiceNumber, const QString &stockQuantity)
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
      FWarehouseDesignation(warehouseDesignation), FImage(image), FStockType(stockType),
      FStockQuantity(stockQuantity), FStockQuantityIndication(stockQuantityIndication), FYamiichi(yamiichi)
{
}

void TRakutenCsvParser::TRakutenProduct::AddSelectItem(const TRakutenSelectItem &item)
{
    FRakutenSelectItemList.append(item);
    FRecordType = rtSELECT;
}

std::shared_ptr<TRakutenCsvParser::IRakutenProduct> TRakutenCsvParser::TRakutenProduct::Clone(bool selectItems) const
{
    auto copy = std::make_shared<TRakutenProduct>(FUrl, FNumber, FName, FSalesPrice, FCatalogPrice,
                                                  FWarehouseDesignation, FImage, FStockType, FStockQuantity,
                                                  FStockQuantityIndication, FYamiichi);
    if (selectItems) {
        for (const TRakutenSelectItem &item : FRakutenSelectItemList)
            copy->AddSelectItem(item);
    }
    return copy;
}

std::shared_ptr<TRakutenCsvParser::IRakutenProduct> TRakutenCsvParser::NewProduct(
    const QString &url, const QString &number, const QString &name, const QString &salesPrice,
    const QString &catalogPrice, const QString &warehouseDesignation, const QString &image, const QString &stockType,
    const QString &stockQuantity, const QString &stockQuantityIndication, bool yamiichi)
{
    return std::make_shared<TRakutenProduct>(url, number, name, salesPrice, catalogPrice, warehouseDesignation, image,
                                             stockType, stockQuantity, stockQuantityIndication, yamiichi);
}

TRakutenCsvParser::IRakutenProductDynArray TRakutenCsvParser::Parse(const QString &itemCsvFileName,
                                                                    const QString &selectCsvFileName,
                                                                    const TRakutenItemCsv::TFieldDynArray &itemFields,
                                                                    const TRakutenSelectCsv::TFieldDynArray &selectFields)
{
    const TRakutenItemCsv itemCsv = TRakutenItemCsv::LoadFromFile(itemCsvFileName, itemFields);
    if (!itemCsv.IsOk())
        throw EArgumentException(itemCsv.GetError());

    IRakutenProductDynArray products;
    QHash<QString, std::shared_ptr<IRakutenProduct>> byUrl;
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

    if (selectCsvFileName.isEmpty() || !QFileInfo(selectCsvFileName).isFile())
        return products;

    const TRakutenSelectCsv selectCsv = TRakutenSelectCsv::LoadFromFile(selectCsvFileName, selectFields);
    if (!selectCsv.IsOk())
        throw EArgumentException(selectCsv.GetError());
    for (int i = 1; i < selectCsv.GetRowCount(); ++i) {
        const TRakutenSelectCsv::TRowData row = selectCsv.GetRow(i);
        if (row.ChoiceType != QStringLiteral("i"))
            continue;
        const auto it = byUrl.constFind(row.Url);
        if (it == byUrl.cend())
            continue;
        const std::shared_ptr<IRakutenProduct> &product = it.value();
        product->AddSelectItem(TRakutenSelectItem::New(product->GetNumber(), product->GetName(), row.CrossAxle,
                                                       row.CrossAxleNumber, row.VerticalAxis,
                                                       row.VerticalAxisNumber, row.StockQuantity));
    }
    return products;
}

} // namespace Mall::Rakuten
