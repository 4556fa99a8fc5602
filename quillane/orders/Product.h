#pragma once
// Entries of the product master and the exclusion list: a product-name pattern with its kind of
// match, the product's page and its image; and the list of them with matching, merging and storage
// in the project file and in CSV files.

#include <QString>
#include <QStringList>

#include <vector>

namespace Sys {
class TMemIniFile;
}

namespace OrderItem {
class IProductItem;
class IProductItemList;
} // namespace OrderItem

class TProduct
{
public:
    static constexpr int MATCH_EXACT = 0;
    static constexpr int MATCH_PREFIX = 1;
    static constexpr int MATCH_PARTIAL = 2;
    static constexpr int MATCH_SUFFIX = 3;

    TProduct() = default;
    // A match type outside 0 to 3 is stored as 0.
    TProduct(const QString &name, const QString &url, int matchType, const QString &image);

    bool operator==(const TProduct &other) const = default;

    static bool IsValidMatchType(int matchType) { return matchType >= MATCH_EXACT && matchType <= MATCH_SUFFIX; }
    // Stores the kind when valid, else 0; returns the validity.
    bool SetMatchType(int matchType);
    // Exact, case-sensitive comparison. An empty Name never matches as prefix or part, matches
    // only an empty product name exactly, and matches every product name as suffix.
    bool IsMatch(const QString &productName) const;
    // "完全一致", "前方一致", "部分一致", "後方一致"; "" for any other number.
    static QString GetMatchTypeName(int matchType);

    void SaveToIni(Sys::TMemIniFile &ini, const QString &section) const;
    // ok only when NAME and URL are not empty and MATCH_TYPE is 0 to 3; else an empty product.
    static TProduct LoadFromIni(const Sys::TMemIniFile &ini, const QString &section, bool &ok);

    // Comma text of Name, Url, Image and MatchType.
    QString ToSaveString() const;
    // ok with exactly four comma-text fields; else an empty product.
    static TProduct LoadFromSaveString(const QString &text, bool &ok);

    // A line of a product CSV file (name, URL, match type, optional image), split with the CSV
    // rules: commas separate, quotes group. ok when the name is not empty and the kind is 0 to 3.
    static TProduct LoadFromCsvLine(const QString &line, bool &ok);
    static TProduct LoadFromCsvRow(const QStringList &cells, bool &ok);

    QString Name;
    QString Url;
    QString Image;
    int MatchType = MATCH_EXACT;
};

class TProductList : public std::vector<TProduct>
{
public:
    TProductList() = default;

    bool operator==(const TProductList &other) const = default;

    void Clear() { clear(); }
    // The first entry in list order that matches; found false and an empty product when none does.
    TProduct FindMatch(const QString &productName, bool &found) const;
    bool IsExcluded(const OrderItem::IProductItem &item) const;
    // True when every line is excluded; true for a list without lines.
    bool IsAllExcluded(const OrderItem::IProductItemList &items) const;
    // Index -1 appends, any other index replaces that entry.
    void SetItem(const TProduct &product, int index);
    // Each incoming product replaces the first entry held before the merge whose Name equals its
    // Name ignoring letter case, or is appended.
    void Merge(const TProductList &other);

    // Version 1: VERSION and the comma text of all entries in ITEM. Other versions: COUNT and one
    // section per entry (section + "_ITEM_" + index).
    void SaveToIni(Sys::TMemIniFile &ini, const QString &section, int version) const;
    // Appends the entries of both layouts, the version-1 entries first; unusable entries are skipped.
    void LoadFromIni(const Sys::TMemIniFile &ini, const QString &section);

    // utf8 non-zero: UTF-8 (a leading byte-order mark skipped), else code page 932. Rows that give
    // no valid product are skipped. Raises EFOpenError when the file cannot be read.
    static TProductList LoadFromCsvFile(const QString &path, int utf8);
    // One row per entry: name, URL, match type, image. An empty list touches no file. Raises
    // EArgumentException when the file cannot be opened or written.
    void SaveToCsvFile(const QString &path, int utf8) const;
};
