/*
 * Keeps product entries, each a name, URL, image and match type, and answers which entry matches
 * an order's product name by exact, prefix, partial or suffix comparison. TProductList searches
 * its entries in order, takes the first match as an exclusion, and merges another list by name.
 * Lists are saved to and loaded from INI sections, either as one version 1 comma text or as
 * numbered item sections, and from and to CSV files. Each loader skips entries that fail its
 * checks.
 */
#include "quillane/orders/Product.h"

#include "quillane/orders/ProductItem.h"
#include "shared/Codec.h"
#include "shared/CommaText.h"
#include "shared/Csv.h"
#include "shared/CsvWriter.h"
#include "shared/Exceptions.h"
#include "shared/IniFile.h"
#include "shared/SysUtils.h"

#include <QFile>

#include <algorithm>

namespace {

// Keys of an entry's INI section; VERSION, ITEM and COUNT are keys of the list's own section.
const QString kName = QStringLiteral("NAME");
const QString kUrl = QStringLiteral("URL");
const QString kImage = QStringLiteral("IMAGE");
const QString kMatchType = QStringLiteral("MATCH_TYPE");
const QString kVersion = QStringLiteral("VERSION");
const QString kItem = QStringLiteral("ITEM");
const QString kCount = QStringLiteral("COUNT");

// The section of the entry at the index: for section "P" and index 2, "P_ITEM_2".
QString ItemSection(const QString &section, int index)
{
    return section + QStringLiteral("_ITEM_") + QString::number(index);
}

} // namespace

// ---- TProduct

TProduct::TProduct(const QString &name, const QString &url, int matchType, const QString &image)
    : Name(name), Url(url), Image(image)
{
    // Goes through SetMatchType, so a product holds a valid match type whatever number it was
    // built with.
    SetMatchType(matchType);
}

bool TProduct::SetMatchType(int matchType)
{
    const bool valid = IsValidMatchType(matchType);
    // An invalid number is stored as MATCH_EXACT; the answer still tells the caller it was
    // invalid.
    MatchType = valid ? matchType : MATCH_EXACT;
    return valid;
}

bool TProduct::IsMatch(const QString &productName) const
{
    switch (MatchType) {
    case MATCH_EXACT: return productName == Name;
    // Prefix and partial matching refuse an empty Name.
    case MATCH_PREFIX: return !Name.isEmpty() && productName.startsWith(Name, Qt::CaseSensitive);
    case MATCH_PARTIAL: return !Name.isEmpty() && productName.contains(Name, Qt::CaseSensitive);
    case MATCH_SUFFIX: return productName.endsWith(Name, Qt::CaseSensitive);
    default: return false;
    }
}

QString TProduct::GetMatchTypeName(int matchType)
{
    // The display names of the match types; empty for any other number.
    switch (matchType) {
    case MATCH_EXACT: return QStringLiteral("完全一致");
    case MATCH_PREFIX: return QStringLiteral("前方一致");
    case MATCH_PARTIAL: return QStringLiteral("部分一致");
    case MATCH_SUFFIX: return QStringLiteral("後方一致");
    default: return QString();
    }
}

void TProduct::SaveToIni(Sys::TMemIniFile &ini, const QString &section) const
{
    ini.WriteString(section, kName, Name);
    ini.WriteString(section, kUrl, Url);
    ini.WriteString(section, kImage, Image);
    ini.WriteInteger(section, kMatchType, MatchType);
}

TProduct TProduct::LoadFromIni(const Sys::TMemIniFile &ini, const QString &section, bool &ok)
{
    const QString name = ini.ReadString(section, kName, QString());
    const QString url = ini.ReadString(section, kUrl, QString());
    const QString image = ini.ReadString(section, kImage, QString());
    // A missing MATCH_TYPE reads as -1, which IsValidMatchType refuses. ok also needs a non-empty
    // name and URL; a refused section yields a default product.
    const int matchType = ini.ReadInteger(section, kMatchType, -1);
    ok = !name.isEmpty() && !url.isEmpty() && IsValidMatchType(matchType);
    return ok ? TProduct(name, url, matchType, image) : TProduct();
}

QString TProduct::ToSaveString() const
{
    // Field order here is Name, Url, Image, MatchType, unlike the CSV order, which puts the match
    // type before the image.
    return Sys::GetCommaText({Name, Url, Image, QString::number(MatchType)});
}

TProduct TProduct::LoadFromSaveString(const QString &text, bool &ok)
{
    const QStringList fields = Sys::SetCommaText(text);
    // Only the field count is checked; a match type that is not a number reads as 0 and is then
    // settled by SetMatchType.
    ok = fields.size() == 4;
    if (!ok)
        return TProduct();
    return TProduct(fields.at(0), fields.at(1), Sys::StrToIntDef(fields.at(3), 0), fields.at(2));
}

TProduct TProduct::LoadFromCsvLine(const QString &line, bool &ok)
{
    // Only the first row of the line is read; a line giving no rows yields an empty list, which
    // LoadFromCsvRow refuses.
    return LoadFromCsvRow(CSV::TCsv::ReadData(line, 0).value(0), ok);
}

TProduct TProduct::LoadFromCsvRow(const QStringList &cells, bool &ok)
{
    if (cells.size() < 3) {
        ok = false;
        return TProduct();
    }
    const int matchType = Sys::StrToIntDef(cells.at(2), -1);
    const QString image = cells.size() > 3 ? cells.at(3) : QString();
    // The URL may be empty here, unlike in LoadFromIni. The product is returned even when ok is
    // false.
    ok = !cells.at(0).isEmpty() && IsValidMatchType(matchType);
    return TProduct(cells.at(0), cells.at(1), matchType, image);
}

// ---- TProductList

TProduct TProductList::FindMatch(const QString &productName, bool &found) const
{
    // The first entry in list order that matches wins.
    for (const TProduct &product : *this) {
        if (product.IsMatch(productName)) {
            found = true;
            return product;
        }
    }
    found = false;
    return TProduct();
}

bool TProductList::IsExcluded(const OrderItem::IProductItem &item) const
{
    bool found = false;
    FindMatch(item.GetName(), found);
    return found;
}

bool TProductList::IsAllExcluded(const OrderItem::IProductItemList &items) const
{
    // An empty item list counts as all excluded.
    for (int i = 0; i < items.GetCount(); ++i) {
        if (!IsExcluded(*items.GetItem(i)))
            return false;
    }
    return true;
}

void TProductList::SetItem(const TProduct &product, int index)
{
    // Index -1 appends; any other index replaces the entry held there.
    if (index == -1)
        push_back(product);
    else
        at(static_cast<size_type>(index)) = product;
}

void TProductList::Merge(const TProductList &other)
{
    // Only entries held before the merge are compared. Two same-named entries of Other therefore
    // both get appended when neither names a held entry.
    const size_type heldBefore = size();
    for (const TProduct &incoming : other) {
        bool replaced = false;
        for (size_type i = 0; i < heldBefore; ++i) {
            if (Sys::SameText((*this)[i].Name, incoming.Name)) {
                (*this)[i] = incoming;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            push_back(incoming);
    }
}

void TProductList::SaveToIni(Sys::TMemIniFile &ini, const QString &section, int version) const
{
    // Version 1 writes one ITEM key holding the comma text of each entry's own comma text.
    if (version == 1) {
        QStringList items;
        items.reserve(static_cast<qsizetype>(size()));
        for (const TProduct &product : *this)
            items.append(product.ToSaveString());
        ini.WriteInteger(section, kVersion, 1);
        ini.WriteString(section, kItem, Sys::GetCommaText(items));
        return;
    }
    ini.WriteInteger(section, kCount, static_cast<int>(size()));
    for (size_type i = 0; i < size(); ++i)
        (*this)[i].SaveToIni(ini, ItemSection(section, static_cast<int>(i)));
}

void TProductList::LoadFromIni(const Sys::TMemIniFile &ini, const QString &section)
{
    // Loading appends to the list. A section holding both the version 1 key and numbered sections
    // yields entries from both.
    if (ini.ReadInteger(section, kVersion, 0) == 1) {
        for (const QString &field : Sys::SetCommaText(ini.ReadString(section, kItem, QString()))) {
            bool ok = false;
            const TProduct product = TProduct::LoadFromSaveString(field, ok);
            if (ok)
                push_back(product);
        }
    }
    // COUNT is capped by the numbered sections present, found by the prefix "P_ITEM_" (the first
    // section's name without its 0).
    const int count = std::min(ini.ReadInteger(section, kCount, 0),
                               Sys::EndOfNumberedNames(ini.ReadSections(), ItemSection(section, 0).chopped(1)));
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const TProduct product = TProduct::LoadFromIni(ini, ItemSection(section, i), ok);
        if (ok)
            push_back(product);
    }
}

TProductList TProductList::LoadFromCsvFile(const QString &path, int utf8)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("ファイル %1 を開けません。%2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(QStringLiteral("ファイル %1 を開けません。%2").arg(path, file.errorString()));

    // With utf8 set, a leading UTF-8 byte order mark is dropped before decoding; otherwise the
    // text is decoded in the ANSI code page.
    if (utf8 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = Codec::Decode(bytes, utf8 ? 65001 : Codec::AnsiCodePage);

    TProductList list;
    for (const QStringList &row : CSV::TCsv::ReadData(text, 0)) {
        bool ok = false;
        const TProduct product = TProduct::LoadFromCsvRow(row, ok);
        if (ok)
            list.push_back(product);
    }
    return list;
}

void TProductList::SaveToCsvFile(const QString &path, int utf8) const
{
    // An empty list writes no file.
    if (empty())
        return;
    CSV::TCsvSaveFile file(path, QStringLiteral("\n"), utf8 ? 65001 : 0, CSV::TCsvUtility::cqDefault);
    if (!file.Open(true))
        throw EArgumentException(QStringLiteral("ファイルのオープンに失敗しました。"));
    for (const TProduct &product : *this) {
        // Columns go name, URL, match type, image, the order LoadFromCsvRow reads them in.
        if (!file.Write(QStringList{product.Name, product.Url, QString::number(product.MatchType), product.Image}))
            throw EArgumentException(QStringLiteral("ファイルの書き込みに失敗しました。"));
    }
    if (!file.Close())
        throw EArgumentException(QStringLiteral("ファイルの書き込みに失敗しました。"));
}
