/*
 * Builds the marketplace's item-page and thumbnail addresses and runs the two CSV file pickers
 * through the file-dialog port, with their filters converted to Qt's form. It also reads the item
 * files into a set of (name, price) pairs for the demonstration orders. GetProducts relies on
 * TProductComparer both to order that set and to drop pairs equal in name and price.
 */
#include "quillane/project/widgets/View.h"

#include "quillane/orders/RakutenItemCsv.h"
#include "shared/SysUtils.h"
#include "shared/widgets/Ports.h"

#include <QRegularExpression>
#include <QStringList>

namespace View {

using Mall::Rakuten::TRakutenCsvParser;
using Mall::Rakuten::TRakutenItemCsv;
using Mall::Rakuten::TRakutenSelectCsv;

// ---- addresses

const QString TViewFormRakutenItemCsvLoader::ItemHost = QStringLiteral("https://item.rakuten.co.jp");
const QString TViewFormRakutenItemCsvLoader::ThumbnailHost = QStringLiteral("https://thumbnail.image.rakuten.co.jp");
const QString TViewFormRakutenItemCsvLoader::ImageHostPrefix = QStringLiteral("https://image.rakuten.co.jp/");
const QString TViewFormRakutenItemCsvLoader::TopUrl = QStringLiteral("https://www.rakuten.co.jp/");

QString TViewFormRakutenItemCsvLoader::CreateItemUrl(const QString &ShopUrl, const QString &ItemUrl)
{
    // Example: shop "myshop" and item "abc" give ItemHost + "/myshop/abc/"; neither part is
    // trimmed.
    return ItemHost + QStringLiteral("/%1/%2/").arg(ShopUrl, ItemUrl);
}

QString TViewFormRakutenItemCsvLoader::CreateImageUrl(const QString &Url, int Width, int Height)
{
    if (Url.isEmpty())
        return QString();
    // The prefix match is case-sensitive, so an address differing only in case is returned as it
    // is.
    if (!Url.startsWith(ImageHostPrefix, Qt::CaseSensitive))
        return Url;
    // Example: ImageHostPrefix + "shop/a.jpg" at 64 by 48 becomes ThumbnailHost +
    // "/@0_mall/shop/a.jpg?_ex=64x48&s=0&r=1".
    const QString rest = Url.mid(ImageHostPrefix.size());
    return ThumbnailHost + QStringLiteral("/@0_mall/") + rest +
           QStringLiteral("?_ex=%1x%2&s=0&r=1").arg(Width).arg(Height);
}

// ---- file pickers

const QString TRakutenItemCsvOpenDialog::Filter = QStringLiteral(
    "通常商品登録用CSVファイル(dl-item*.csv)|dl-item*.csv|CSVファイル(*.CSV)|*.CSV|すべてのファイル(*.*)|*.*");
const QString TRakutenSelectCsvOpenDialog::Filter = QStringLiteral(
    "項目選択肢登録用CSVファイル(dl-select*.csv)|dl-select*.csv|CSVファイル(*.CSV)|*.CSV|すべてのファイル(*.*)|*.*");

QString ToQtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // The dialog reads the patterns from the parentheses that end an entry: a name that already
    // shows its pattern there gives it once, as the pattern the dialog uses.
    static const QRegularExpression shownPattern(QStringLiteral("\\s*\\([^()]*\\)$"));
    // Parts are read in (name, pattern) pairs; a trailing name without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // "*.*" would ask for a dot in the name here.
        const QString pattern = parts.at(i + 1) == QStringLiteral("*.*") ? QStringLiteral("*") : parts.at(i + 1);
        QString name = parts.at(i);
        // Example: "CSVファイル(*.CSV)" with "*.CSV" stays "CSVファイル(*.CSV)" with no added space, and
        // "すべてのファイル(*.*)" with "*.*" becomes "すべてのファイル(*)"; a name without parentheses gets "
        // (pattern)".
        const bool shown = name.contains(shownPattern);
        name.remove(shownPattern);
        entries << (shown ? QStringLiteral("%1(%2)") : QStringLiteral("%1 (%2)")).arg(name, pattern);
    }
    return entries.join(QStringLiteral(";;"));
}

namespace {

bool RunPicker(QWidget *owner, const QString &defaultFileName, const QString &filter, QString &fileName)
{
    // The port's dialog starts in the folder of the default path and preselects its file.
    const QString chosen = Ports::FileDialogs().OpenFileName(owner, QString(), defaultFileName, ToQtFilter(filter));
    // An empty path means the picker was cancelled; FileName then keeps its previous value.
    if (chosen.isEmpty())
        return false;
    fileName = chosen;
    return true;
}

} // namespace

bool TRakutenItemCsvOpenDialog::Execute(QWidget *AOwner, const QString &DefaultFileName)
{
    return RunPicker(AOwner, DefaultFileName, Filter, FileName);
}

bool TRakutenSelectCsvOpenDialog::Execute(QWidget *AOwner, const QString &DefaultFileName)
{
    return RunPicker(AOwner, DefaultFileName, Filter, FileName);
}

// ---- demonstration-order products

TViewFormConfigTestData::TProduct TViewFormConfigTestData::TProduct::New(const QString &AName, int APrice)
{
    TProduct product;
    product.Name = AName;
    product.Price = APrice;
    return product;
}

std::shared_ptr<const Std::Collections::IComparer<TViewFormConfigTestData::TProduct>>
TViewFormConfigTestData::TProduct::CreateComparer()
{
    return std::make_shared<TProductComparer>();
}

int TViewFormConfigTestData::TProductComparer::Compare(const TProduct &Left, const TProduct &Right) const
{
    // Example: ("A", 100) against ("A", 50) gives 1; differing names decide by ordinal comparison
    // alone.
    if (Left.Name != Right.Name)
        return QString::compare(Left.Name, Right.Name, Qt::CaseSensitive);
    // The sign of the difference, without its overflow.
    return (Left.Price > Right.Price) - (Left.Price < Right.Price);
}

QList<TViewFormConfigTestData::TProduct> TViewFormConfigTestData::GetProducts(const QString &ItemCsvFileName,
                                                                              const QString &SelectCsvFileName)
{
    const TRakutenCsvParser::IRakutenProductDynArray items = TRakutenCsvParser::Parse(
        ItemCsvFileName, SelectCsvFileName,
        {TRakutenItemCsv::TColInfo::riURL, TRakutenItemCsv::TColInfo::riNUMBER, TRakutenItemCsv::TColInfo::riNAME,
         TRakutenItemCsv::TColInfo::riSALESPRICE, TRakutenItemCsv::TColInfo::riYAMIICHI},
        {TRakutenSelectCsv::TColInfo::rsURL, TRakutenSelectCsv::TColInfo::rsCHOICETYPE,
         TRakutenSelectCsv::TColInfo::rsCROSSAXLENUMBER, TRakutenSelectCsv::TColInfo::rsVERTICALAXISNUMBER});

    // The set uses TProductComparer, so a second pair with the same name and price is not kept.
    Std::Collections::TSet<TProduct> products(TProduct::CreateComparer());
    for (const auto &item : items) {
        // Records whose GetYamiichi() is true are skipped entirely.
        if (item->GetYamiichi())
            continue;
        // The price is read once per record, so every option row of an item gets the item's sales
        // price; "abc" gives 0.
        const int price = Sys::StrToIntDef(item->GetSalesPrice(), 0);
        if (item->GetRecordType() == TRakutenCsvParser::rtITEM) {
            products.Add(TProduct::New(item->GetNameWithCode(), price));
        } else {
            for (const TRakutenCsvParser::TRakutenSelectItem &option : item->GetRakutenSelectItemList())
                products.Add(TProduct::New(option.GetNameWithCode(), price));
        }
    }
    return QList<TProduct>(products.begin(), products.end());
}

} // namespace View
