#pragma once
// The answers of a lookup for the last few keys it was asked, kept per thread by its caller: the
// mails of a folder name the same few charsets and Content-Types over and over, and the decoders
// ask their tables for the same code page and fix line after line.

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

template <typename TKey, typename TValue, std::size_t Count>
class TRecentLookups
{
public:
    // The value kept with the first key Same holds for.
    template <typename TSame>
    std::optional<TValue> Find(const TSame &Same) const
    {
        for (std::size_t i = 0; i < FUsed; ++i) {
            if (Same(FEntries[i].Key))
                return FEntries[i].Value;
        }
        return std::nullopt;
    }

    // The value kept for Key; when there is none, Look(Key), kept in place of the oldest one.
    template <typename TLook>
    TValue Get(const TKey &Key, const TLook &Look)
    {
        if (std::optional<TValue> known = Find([&Key](const TKey &kept) { return kept == Key; }))
            return *std::move(known);
        TValue value = Look(Key);
        Keep(Key, value);
        return value;
    }

    // Keeps the key in place of the oldest one.
    void Keep(TKey Key, TValue Value)
    {
        FEntries[FNext] = TEntry{std::move(Key), std::move(Value)};
        FNext = (FNext + 1) % Count;
        if (FUsed < Count)
            ++FUsed;
    }

private:
    struct TEntry
    {
        TKey Key{};
        TValue Value{};
    };
    std::array<TEntry, Count> FEntries;
    std::size_t FNext = 0;
    std::size_t FUsed = 0;
};
