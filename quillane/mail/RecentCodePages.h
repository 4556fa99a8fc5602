#pragma once
// The code pages of the last few keys a lookup answered. The mails of a folder name the same few
// charsets and Content-Types over and over; each lookup keeps one of these per thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

template <typename TKey, std::size_t Count> class TRecentCodePages
{
public:
    // The code page kept with the first key Same holds for.
    template <typename TSame> std::optional<int32_t> Find(const TSame &Same) const
    {
        for (std::size_t i = 0; i < FUsed; ++i) {
            if (Same(FEntries[i].Key))
                return FEntries[i].CodePage;
        }
        return std::nullopt;
    }

    // Keeps the key in place of the oldest one.
    void Keep(TKey Key, int32_t CodePage)
    {
        FEntries[FNext] = TEntry{std::move(Key), CodePage};
        FNext = (FNext + 1) % Count;
        if (FUsed < Count)
            ++FUsed;
    }

private:
    struct TEntry
    {
        TKey Key;
        int32_t CodePage = 0;
    };
    std::array<TEntry, Count> FEntries;
    std::size_t FNext = 0;
    std::size_t FUsed = 0;
};
