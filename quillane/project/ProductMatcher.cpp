#include "quillane/project/ProductMatcher.h"

#include <algorithm>

namespace {

template <class Map, class Key>
void KeepFirst(Map &map, const Key &key, int index)
{
    map.try_emplace(key, index); // list order: the first entry of a name stays
}

void AddLength(std::vector<qsizetype> &lengths, qsizetype length)
{
    const auto at = std::lower_bound(lengths.begin(), lengths.end(), length);
    if (at == lengths.end() || *at != length)
        lengths.insert(at, length);
}

} // namespace

TProductMatcher::TProductMatcher(const TProductList &list)
{
    FNames.reserve(list.size());
    FExact.reserve(list.size());
    FPrefixFirst.assign(0x10000, false);
    FPrefixFirstTwo.assign(0x10000, false);
    FSuffixLast.assign(0x10000, false);
    FSuffixLastTwo.assign(0x10000, false);
    for (const TProduct &product : list)
        FNames.push_back(product.Name);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int index = static_cast<int>(i);
        const QString &name = FNames[i];
        const TKey key = KeyOf(name);
        switch (list[i].MatchType) {
        case TProduct::MATCH_EXACT: KeepFirst(FExact, key, index); break;
        case TProduct::MATCH_PREFIX:
            if (!name.isEmpty()) {
                KeepFirst(FPrefix, key, index);
                AddLength(FPrefixLengths, name.size());
                FPrefixFirst[name[0].unicode()] = true;
                if (name.size() > 1)
                    FPrefixFirstTwo[EndsOf(name[0].unicode(), name[1].unicode())] = true;
            }
            break;
        case TProduct::MATCH_SUFFIX:
            KeepFirst(FSuffix, key, index);
            AddLength(FSuffixLengths, name.size());
            if (!name.isEmpty())
                FSuffixLast[name.back().unicode()] = true;
            if (name.size() > 1)
                FSuffixLastTwo[EndsOf(name[name.size() - 2].unicode(), name.back().unicode())] = true;
            break;
        case TProduct::MATCH_PARTIAL:
            if (!name.isEmpty()) {
                if (FPartialFirst.empty())
                    FPartialFirst.assign(0x10000, false);
                FPartialFirst[name[0].unicode()] = true;
            }
            if (name.size() == 1)
                FPartialSingle.try_emplace(name[0].unicode(), index);
            else if (name.size() > 1)
                FPartialByPair[PairOf(name[0].unicode(), name[1].unicode())].push_back(TPartial{key, index});
            break;
        default: break;
        }
    }
}

int TProductMatcher::IndexOf(const QString &productName) const
{
    if (FLastIndex != -2 && FLastName == productName)
        return FLastIndex;
    FLastIndex = IndexOf(QStringView(productName));
    FLastName = productName;
    return FLastIndex;
}

int TProductMatcher::IndexOf(QStringView productName) const
{
    int best = -1;
    const auto take = [&best](int index) {
        if (best < 0 || index < best)
            best = index;
    };

    if (const auto it = FExact.find(KeyOf(productName)); it != FExact.end())
        take(it->second);

    const qsizetype n = productName.size();
    // Prefix names are never empty; a suffix name may be, and then fits every name.
    if (n > 0 && FPrefixFirst[productName[0].unicode()]) {
        const bool two = n > 1 && FPrefixFirstTwo[EndsOf(productName[0].unicode(), productName[1].unicode())];
        for (const qsizetype length : FPrefixLengths) {
            if (length > n || (length > 1 && !two))
                break;
            if (const auto it = FPrefix.find(KeyOf(productName.left(length))); it != FPrefix.end())
                take(it->second);
        }
    }
    const bool last = n > 0 && FSuffixLast[productName[n - 1].unicode()];
    const bool lastTwo = n > 1 && FSuffixLastTwo[EndsOf(productName[n - 2].unicode(), productName[n - 1].unicode())];
    for (const qsizetype length : FSuffixLengths) {
        if (length > n || (length == 1 && !last) || (length > 1 && !lastTwo))
            break;
        if (const auto it = FSuffix.find(KeyOf(productName.right(length))); it != FSuffix.end())
            take(it->second);
    }

    if (!FPartialSingle.empty() || !FPartialByPair.empty()) {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = productName[i].unicode();
            if (!FPartialFirst[c])
                continue;
            if (!FPartialSingle.empty()) {
                if (const auto it = FPartialSingle.find(c); it != FPartialSingle.end())
                    take(it->second);
            }
            if (i + 1 >= n)
                continue;
            const auto it = FPartialByPair.find(PairOf(c, productName[i + 1].unicode()));
            if (it == FPartialByPair.end())
                continue;
            const TKey rest = KeyOf(productName.mid(i));
            for (const TPartial &partial : it->second) {
                if (best >= 0 && partial.Index >= best)
                    break; // the candidates are in list order
                if (rest.starts_with(partial.Name))
                    take(partial.Index);
            }
        }
    }
    return best;
}
