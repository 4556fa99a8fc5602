#pragma once
// Texts that recur from order mail to order mail, handed out as shared copies.

#include <QString>
#include <QStringView>

#include <array>
#include <cstring>
#include <memory>

namespace OrderText {

// Values made from texts that recur from mail to mail (methods of payment and delivery, shop,
// product and choice names), kept per thread and looked up by their text, so that a record's
// field is a shared copy that costs no allocation. The table starts afresh when it is full.
template <typename TValue>
class TRecurringTexts
{
public:
    static constexpr qsizetype kMaxLength = 160;

    // The value Make(Text) gave for an equal text met before, or gives now. Text is not empty and
    // at most kMaxLength long.
    template <typename TMake>
    TValue Get(QStringView Text, TMake Make)
    {
        // The size and a few units at both ends and in the middle.
        const char16_t *units = Text.utf16();
        const size_t size = size_t(Text.size());
        size_t hash = size;
        for (const size_t at : {size_t(0), size_t(1), size / 2, size - 2, size - 1})
            hash = hash * 31 + units[at < size ? at : 0];
        for (size_t i = hash & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
            const TSlot &slot = FSlots[i];
            if (slot.Text.isNull())
                return Insert(i, hash, Text, Make);
            if (slot.Hash == hash && slot.Text.size() == Text.size() &&
                std::memcmp(slot.Text.constData(), units, size * sizeof(char16_t)) == 0)
                return slot.Value;
        }
    }

private:
    static constexpr size_t kSlots = 512;
    static constexpr size_t kMaxCount = kSlots / 2;

    struct TSlot
    {
        size_t Hash = 0;
        QString Text;
        TValue Value;
    };

    template <typename TMake>
    TValue Insert(size_t Index, size_t Hash, QStringView Text, TMake Make)
    {
        if (FCount == kMaxCount) {
            FSlots.fill(TSlot());
            FCount = 0;
            Index = Hash & (kSlots - 1);
        }
        TSlot &slot = FSlots[Index];
        slot.Hash = Hash;
        slot.Text = Text.toString();
        slot.Value = Make(slot.Text);
        ++FCount;
        return slot.Value;
    }

    std::array<TSlot, kSlots> FSlots;
    size_t FCount = 0;
};

// The calling thread's table, made when it is first asked for.
template <typename TValue>
inline TRecurringTexts<TValue> &ThreadTable()
{
    thread_local std::unique_ptr<TRecurringTexts<TValue>> table;
    if (!table)
        table = std::make_unique<TRecurringTexts<TValue>>();
    return *table;
}

// A text equal to Text (null and empty texts as toString gives them), shared when it recurs.
inline QString Recurring(QStringView Text)
{
    if (Text.isEmpty() || Text.size() > TRecurringTexts<QString>::kMaxLength)
        return Text.toString();
    return ThreadTable<QString>().Get(Text, [](const QString &Kept) { return Kept; });
}

} // namespace OrderText
