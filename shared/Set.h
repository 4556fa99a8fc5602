#pragma once
// TSet: values without duplicates, kept in the order of their first Add. Two values are the same
// when the set's comparer answers 0 for them.

#include <QList>

#include <compare>
#include <concepts>
#include <initializer_list>
#include <memory>
#include <ranges>
#include <utility>

namespace Std::Collections {

template <typename T>
class IComparer
{
public:
    virtual ~IComparer() = default;
    // Negative, 0 or positive; only 0 matters to the set.
    virtual int Compare(const T &left, const T &right) const = 0;
};

template <typename T>
class TDefaultComparer final : public IComparer<T>
{
public:
    int Compare(const T &left, const T &right) const override
    {
        if constexpr (std::three_way_comparable<T>) {
            const auto order = left <=> right;
            return order < 0 ? -1 : (order > 0 ? 1 : 0);
        } else {
            return left == right ? 0 : 1;
        }
    }
};

template <typename T>
class TSet
{
public:
    using const_iterator = typename QList<T>::const_iterator;

    // Forward-only walk over the values, first added first.
    class TEnumerator
    {
    public:
        explicit TEnumerator(const QList<T> &list) : FList(&list) {}
        bool MoveNext() { return ++FIndex < FList->size(); }
        const T &Current() const { return FList->at(FIndex); }

    private:
        const QList<T> *FList;
        qsizetype FIndex = -1;
    };

    TSet() : FComparer(std::make_shared<TDefaultComparer<T>>()) {}
    // The set keeps the comparer for its lifetime; it must not be null.
    explicit TSet(std::shared_ptr<const IComparer<T>> comparer) : FComparer(std::move(comparer)) {}
    TSet(std::initializer_list<T> values) : TSet()
    {
        for (const T &value : values)
            Add(value);
    }
    template <typename Range>
    requires(std::ranges::input_range<Range> &&
             !std::same_as<std::remove_cvref_t<Range>, TSet>) explicit TSet(const Range &values)
        : TSet()
    {
        for (const auto &value : values)
            Add(value);
    }

    qsizetype Count() const { return FList.size(); }
    bool Empty() const { return FList.isEmpty(); }

    void Add(const T &value)
    {
        if (!Contains(value))
            FList.append(value);
    }

    bool Contains(const T &value) const { return IndexOf(value) >= 0; }

    void Remove(const T &value)
    {
        const qsizetype index = IndexOf(value);
        if (index >= 0)
            FList.removeAt(index);
    }

    void Clear() { FList.clear(); }

    TEnumerator GetEnumerator() const { return TEnumerator(FList); }
    const_iterator begin() const { return FList.cbegin(); }
    const_iterator end() const { return FList.cend(); }

private:
    // Held value first, argument second; the first answer 0 wins.
    qsizetype IndexOf(const T &value) const
    {
        for (qsizetype i = 0; i < FList.size(); ++i) {
            if (FComparer->Compare(FList.at(i), value) == 0)
                return i;
        }
        return -1;
    }

    QList<T> FList;
    std::shared_ptr<const IComparer<T>> FComparer;
};

} // namespace Std::Collections
