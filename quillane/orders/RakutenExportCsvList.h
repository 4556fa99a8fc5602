#pragma once
// The user's CSV export definitions: one list per kind of mail, kept in the project file under
// RAKUTEN_EXPORT_CSV (order mails) and RAKUTEN_CANCEL_EXPORT_CSV (cancellation mails).

#include "quillane/orders/MallTypes.h"
#include "quillane/orders/RakutenExportCsv.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace Sys {
class TMemIniFile;
}

namespace Project {

// An owning list of export definitions.
class TRakutenExportCsvList
{
public:
    TRakutenExportCsvList() = default;
    TRakutenExportCsvList(const TRakutenExportCsvList &Other) { Assign(Other); }
    TRakutenExportCsvList &operator=(const TRakutenExportCsvList &Other)
    {
        if (this != &Other)
            Assign(Other);
        return *this;
    }

    // Appends and takes ownership; answers the index.
    qsizetype Add(std::unique_ptr<Mall::Rakuten::TRakutenExportCsv> Item);
    // Index errors raise EListError.
    void Delete(qsizetype Index);
    void SetItem(qsizetype Index, std::unique_ptr<Mall::Rakuten::TRakutenExportCsv> Item);
    Mall::Rakuten::TRakutenExportCsv &GetItem(qsizetype Index) const;
    Mall::Rakuten::TRakutenExportCsv &operator[](qsizetype Index) const { return GetItem(Index); }
    qsizetype GetCount() const { return static_cast<qsizetype>(FItems.size()); }
    qsizetype Count() const { return GetCount(); }
    void Clear() { FItems.clear(); }
    // Clears, then appends a clone of each source definition.
    void Assign(const TRakutenExportCsvList &Source);
    bool Equals(const TRakutenExportCsvList &Other) const;

    struct const_iterator
    {
        std::vector<std::unique_ptr<Mall::Rakuten::TRakutenExportCsv>>::const_iterator It;
        const Mall::Rakuten::TRakutenExportCsv &operator*() const { return **It; }
        const_iterator &operator++()
        {
            ++It;
            return *this;
        }
        bool operator==(const const_iterator &) const = default;
    };
    const_iterator begin() const { return {FItems.cbegin()}; }
    const_iterator end() const { return {FItems.cend()}; }

    // COUNT and ITEM_0.. each the comma text of [file name, save string]; entries with fewer than
    // two fields are skipped.
    static std::unique_ptr<TRakutenExportCsvList> LoadFromIni(const Sys::TMemIniFile &Ini, const QString &Section);
    void SaveToIni(Sys::TMemIniFile &Ini, const QString &Section) const;

private:
    void CheckIndex(qsizetype Index) const;

    std::vector<std::unique_ptr<Mall::Rakuten::TRakutenExportCsv>> FItems;
};

using TRakutenExportCsvListPtr = std::shared_ptr<TRakutenExportCsvList>;

// One definition list per order type. An owning map keeps lists of its own; a non-owning map
// shares the lists of another map (lists stay alive while either holds them).
class TOrderTypeRakutenExportCsvListMap
{
public:
    static const QString INI_KEY_RAKUTEN;        // "RAKUTEN_EXPORT_CSV"
    static const QString INI_KEY_RAKUTEN_CANCEL; // "RAKUTEN_CANCEL_EXPORT_CSV"

    explicit TOrderTypeRakutenExportCsvListMap(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}
    TOrderTypeRakutenExportCsvListMap(const TOrderTypeRakutenExportCsvListMap &) = delete;
    TOrderTypeRakutenExportCsvListMap &operator=(const TOrderTypeRakutenExportCsvListMap &) = delete;

    bool OwnsObjects() const { return FOwnsObjects; }
    // Adds the list or replaces the one held under the order type.
    void Add(Mall::Types::TOrderType OrderType, TRakutenExportCsvListPtr List);
    // Replaces the list of an order type that is held; raises EListError otherwise.
    void SetItem(Mall::Types::TOrderType OrderType, TRakutenExportCsvListPtr List);
    // Raises EListError "項目が見つかりません。" for an order type that is not held.
    TRakutenExportCsvList &GetItem(Mall::Types::TOrderType OrderType) const;
    TRakutenExportCsvListPtr GetList(Mall::Types::TOrderType OrderType) const;
    bool ContainsKey(Mall::Types::TOrderType OrderType) const;
    void Remove(Mall::Types::TOrderType OrderType) { FMap.erase(OrderType); }
    void Clear() { FMap.clear(); }
    qsizetype GetCount() const { return static_cast<qsizetype>(FMap.size()); }
    qsizetype Count() const { return GetCount(); }

    // Clears; an owning map then holds copies of the source's lists, a non-owning map the
    // source's list objects themselves.
    void Assign(const TOrderTypeRakutenExportCsvListMap &Source);
    // Same owns-objects flag, same count, and equal lists under every order type.
    bool Equals(const TOrderTypeRakutenExportCsvListMap &Other) const;

    void LoadFromIni(const Sys::TMemIniFile &Ini);
    void SaveToIni(Sys::TMemIniFile &Ini) const;

private:
    bool FOwnsObjects;
    std::map<Mall::Types::TOrderType, TRakutenExportCsvListPtr> FMap;
};

} // namespace Project
