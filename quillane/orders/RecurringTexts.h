#pragma once
// Texts that recur from order mail to order mail, handed out as shared copies.

#include "quillane/orders/OrderText.h"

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
        // The size and the units at both ends and in the middle, each in a quarter of its own.
        const char16_t *units = Text.utf16();
        const size_t size = size_t(Text.size());
        const quint64 hash = quint64(size) ^ (quint64(units[0]) << 16) ^ (quint64(units[size / 2]) << 32) ^
                             (quint64(units[size - 1]) << 48);
        for (size_t i = Home(hash);; i = (i + 1) & (kSlots - 1)) {
            const TSlot &slot = FSlots[i];
            if (slot.Text.isNull())
                return Insert(i, hash, Text, Make);
            if (slot.Hash == hash && SameText(slot.Text, Text))
                return slot.Value;
        }
    }

private:
    static constexpr size_t kSlotBits = 9;
    static constexpr size_t kSlots = size_t(1) << kSlotBits;
    static constexpr size_t kMaxCount = kSlots / 2;

    // The first slot to look at: the top bits of the hash multiplied, which all its bits reach.
    static size_t Home(quint64 Hash) { return size_t((Hash * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits)); }

    struct TSlot
    {
        quint64 Hash = 0;
        QString Text;
        TValue Value;
    };

    // Kept out of Get, whose usual course is a value found.
    template <typename TMake>
    Q_NEVER_INLINE TValue Insert(size_t Index, quint64 Hash, QStringView Text, TMake Make)
    {
        if (FCount == kMaxCount) {
            FSlots.fill(TSlot());
            FCount = 0;
            Index = Home(Hash);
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
    // Read through a plain pointer, which asks for no initialisation check on each call.
    thread_local TRecurringTexts<TValue> *table = nullptr;
    if (!table) {
        thread_local std::unique_ptr<TRecurringTexts<TValue>> owner;
        owner = std::make_unique<TRecurringTexts<TValue>>();
        table = owner.get();
    }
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
