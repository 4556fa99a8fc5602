/*
 * Answers, for a product name, the lowest list index whose match rule fits, without testing every
 * entry. The constructor copies the names and sorts each entry by its rule. Exact, prefix and
 * suffix names go into open-addressing tables keyed by views into those copies. Prefix and suffix
 * names also record their distinct lengths and bit filters over their end code units. Partial
 * names are indexed by their first one or two characters. IndexOf runs all four searches and
 * passes every hit through one take step that keeps the smallest index, so list order decides
 * across rules.
 */
#include "quillane/project/ProductMatcher.h"

#include <algorithm>

namespace {

// Keeps the lengths sorted and distinct. Adding 3 to {2,5} gives {2,3,5}; adding 3 again changes
// nothing.
void AddLength(std::vector<qsizetype> &lengths, qsizetype length)
{
    const auto at = std::lower_bound(lengths.begin(), lengths.end(), length);
    if (at == lengths.end() || *at != length)
        lengths.insert(at, length);
}

} // namespace

void TProductMatcher::TTable::Reserve(std::size_t count)
{
    // Finds the smallest power of two that is at least 16 and at least twice count. For count 20:
    // 16 → 32 → 64.
    std::size_t size = 16;
    while (size < count * 2)
        size *= 2;
    // Never shrinks the table; a table already large enough is left as it is.
    if (size <= FSlots.size())
        return;
    std::vector<TSlot> old = std::move(FSlots);
    FSlots.assign(size, TSlot());
    // Slot positions depend on the mask, so every old entry must be placed again in the new array.
    for (const TSlot &slot : old) {
        if (slot.Index >= 0)
            Place(slot);
    }
}

void TProductMatcher::TTable::Place(const TSlot &slot)
{
    const std::size_t mask = FSlots.size() - 1;
    // Linear probing that wraps through the mask. It always ends, because the table is kept at
    // most half full and so has an empty slot.
    for (std::size_t at = slot.Hash & mask;; at = (at + 1) & mask) {
        if (FSlots[at].Index < 0) {
            FSlots[at] = slot;
            return;
        }
    }
}

void TProductMatcher::TTable::Add(TKey name, int index)
{
    if (Find(name) >= 0)
        return; // list order: the first entry of a name stays
    // Keeps the table at most half full. With 8 entries in 16 slots, the ninth gives 18 > 16, so
    // Reserve(16) grows the table to 32. A table never reserved has 0 slots, and Reserve(8) makes
    // 16.
    if ((FCount + 1) * 2 > FSlots.size())
        Reserve(std::max<std::size_t>(FCount * 2, 8)); // doubles
    Place(TSlot{HashOf(name), name, index});
    ++FCount;
}

int TProductMatcher::TTable::Find(TKey name) const
{
    // Also covers a table with no slots, where the mask would wrap around.
    if (FCount == 0)
        return -1;
    const std::size_t hash = HashOf(name);
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const TSlot &slot = FSlots[at];
        // Nothing is ever removed, so an empty slot surely ends the probe chain of this hash.
        if (slot.Index < 0)
            return -1;
        // The stored hash is compared first, which spares most string comparisons.
        if (slot.Hash == hash && slot.Name == name)
            return slot.Index;
    }
}

TProductMatcher::TProductMatcher(const TProductList &list)
{
    FNames.reserve(list.size());
    FExact.Reserve(list.size());
    // One flag for each UTF-16 code unit (0x10000), indexed directly by the unit or by EndsOf.
    FPrefixFirst.assign(0x10000, false);
    FPrefixFirstTwo.assign(0x10000, false);
    FSuffixLast.assign(0x10000, false);
    FSuffixLastTwo.assign(0x10000, false);
    // The names are copied in full before any key is taken, so the keys point into the matcher's
    // own strings and not into the list.
    for (const TProduct &product : list)
        FNames.push_back(product.Name);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int index = static_cast<int>(i);
        const QString &name = FNames[i];
        const TKey key = KeyOf(name);
        switch (list[i].MatchType) {
        case TProduct::MATCH_EXACT: FExact.Add(key, index); break;
        case TProduct::MATCH_PREFIX:
            // An empty prefix name is never indexed, so it never matches.
            if (!name.isEmpty()) {
                FPrefix.Add(key, index);
                AddLength(FPrefixLengths, name.size());
                FPrefixFirst[name[0].unicode()] = true;
                if (name.size() > 1)
                    FPrefixFirstTwo[EndsOf(name[0].unicode(), name[1].unicode())] = true;
            }
            break;
        case TProduct::MATCH_SUFFIX:
            // An empty suffix name is added with length 0. IndexOf never breaks on length 0, and
            // the empty right part is found for every name.
            FSuffix.Add(key, index);
            AddLength(FSuffixLengths, name.size());
            if (!name.isEmpty())
                FSuffixLast[name.back().unicode()] = true;
            if (name.size() > 1)
                FSuffixLastTwo[EndsOf(name[name.size() - 2].unicode(), name.back().unicode())] = true;
            break;
        case TProduct::MATCH_PARTIAL:
            if (!name.isEmpty()) {
                // Allocated only when a partial name exists. IndexOf reads it only after checking
                // that a partial map is non-empty.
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
    // The -2 sentinel makes the first call compute, even for an empty name.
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

    if (const int index = FExact.Find(KeyOf(productName)); index >= 0)
        take(index);

    const qsizetype n = productName.size();
    // Prefix names are never empty; a suffix name may be, and then fits every name.
    if (n > 0 && FPrefixFirst[productName[0].unicode()]) {
        // The filters only ever give false positives from EndsOf collisions, so a fitting prefix
        // is never skipped.
        const bool two = n > 1 && FPrefixFirstTwo[EndsOf(productName[0].unicode(), productName[1].unicode())];
        for (const qsizetype length : FPrefixLengths) {
            // The lengths ascend, so once a length is too long, or needs two ends the filter rules
            // out, every later length fails as well.
            if (length > n || (length > 1 && !two))
                break;
            if (const int index = FPrefix.Find(KeyOf(productName.left(length))); index >= 0)
                take(index);
        }
    }
    const bool last = n > 0 && FSuffixLast[productName[n - 1].unicode()];
    const bool lastTwo = n > 1 && FSuffixLastTwo[EndsOf(productName[n - 2].unicode(), productName[n - 1].unicode())];
    for (const qsizetype length : FSuffixLengths) {
        // Same ascending-length break for suffixes. Length 0 passes every test here.
        if (length > n || (length == 1 && !last) || (length > 1 && !lastTwo))
            break;
        if (const int index = FSuffix.Find(KeyOf(productName.right(length))); index >= 0)
            take(index);
    }

    // Skips scanning the name when there are no partial names, and so never reads the unallocated
    // FPartialFirst.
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
            // The rest of the name from position i on; a partial name that it starts with occurs
            // at i.
            const TKey rest = KeyOf(productName.mid(i));
            for (const TPartial &partial : it->second) {
                // Later candidates in the bucket have larger indexes and cannot beat best.
                if (best >= 0 && partial.Index >= best)
                    break; // the candidates are in list order
                if (rest.starts_with(partial.Name))
                    take(partial.Index);
            }
        }
    }
    return best;
}
