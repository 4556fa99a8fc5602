#pragma once
// An index over a product list that answers what TProductList::FindMatch answers (the first entry
// in list order whose match rule fits a product name) without trying every entry.

#include "quillane/orders/Product.h"

#include <QString>

#include <string_view>
#include <unordered_map>
#include <vector>

class TProductMatcher
{
public:
    // Takes a copy of the entries' names; the list itself is not kept.
    explicit TProductMatcher(const TProductList &list);

    // Index of the first fitting entry; -1 when none fits.
    int IndexOf(QStringView productName) const;
    // The same, remembering the last name asked for: the page and the feed ask for each product
    // line in turn. Not for use from two threads at once.
    int IndexOf(const QString &productName) const;

private:
    using TKey = std::u16string_view;
    // Names to the index of their first entry, in one array probed in turn: a lookup reads one
    // slot and the name, where a node map also reads a bucket and a node.
    class TTable
    {
    public:
        // Keeps the first index of a name.
        void Add(TKey name, int index);
        // -1 when the name is not there.
        int Find(TKey name) const;
        void Reserve(std::size_t count);

    private:
        struct TSlot
        {
            std::size_t Hash = 0;
            TKey Name;
            int Index = -1; // -1: empty
        };
        static std::size_t HashOf(TKey name) { return std::hash<TKey>()(name); }
        void Place(const TSlot &slot);

        std::vector<TSlot> FSlots; // a power of two long, at most half full
        std::size_t FCount = 0;
    };
    using TMap = TTable;
    struct TPartial
    {
        TKey Name;
        int Index;
    };

    static TKey KeyOf(QStringView text) { return TKey(text.utf16(), static_cast<std::size_t>(text.size())); }
    static quint32 PairOf(char16_t a, char16_t b) { return (quint32(a) << 16) | b; }

    std::vector<QString> FNames; // the keys below point into these
    TMap FExact;
    TMap FPrefix;
    TMap FSuffix;
    std::vector<qsizetype> FPrefixLengths; // distinct lengths, ascending
    std::vector<qsizetype> FSuffixLengths;
    // Filters that spare most names the lookups of every prefix and suffix length: by the first
    // (last) code unit of the prefix (suffix) names, and by a hash of their first (last) two.
    static std::size_t EndsOf(char16_t a, char16_t b) { return (std::size_t(a) * 0x9E37u ^ b) & 0xFFFFu; }
    std::vector<bool> FPrefixFirst;
    std::vector<bool> FPrefixFirstTwo;
    std::vector<bool> FSuffixLast;
    std::vector<bool> FSuffixLastTwo;
    std::unordered_map<char16_t, int> FPartialSingle;                  // one-character names
    std::unordered_map<quint32, std::vector<TPartial>> FPartialByPair; // by their first two characters
    std::vector<bool> FPartialFirst;                                   // by code unit: some partial name starts with it
    mutable QString FLastName;
    mutable int FLastIndex = -2; // -2: nothing asked yet
};
