/*
 * Keeps Rakuten CSV export definitions in an owning list and maps each order type to a shared
 * pointer to such a list, with storage in the project file. A list's section holds COUNT and
 * numbered ITEM_i keys. Each ITEM_i value is a two-field comma text of output path and layout save
 * string. The map loads and saves two order types, each under its own section: Rakuten orders and
 * Rakuten cancellations.
 */
#include "quillane/orders/RakutenExportCsvList.h"

#include "shared/CommaText.h"
#include "shared/Exceptions.h"
#include "shared/IniFile.h"

#include <algorithm>

namespace Project {

using Mall::Rakuten::TRakutenExportCsv;
using Mall::Types::TOrderType;

namespace {
const QString kCount = QStringLiteral("COUNT");
const QString kItem = QStringLiteral("ITEM_");
} // namespace

// ---- TRakutenExportCsvList ----

void TRakutenExportCsvList::CheckIndex(qsizetype Index) const
{
    // Valid indexes are 0 to GetCount() - 1; any other index raises a list index error.
    if (Index < 0 || Index >= GetCount())
        Sys::ThrowListIndexError(Index);
}

qsizetype TRakutenExportCsvList::Add(std::unique_ptr<TRakutenExportCsv> Item)
{
    // A null item is refused, so GetItem and Equals can dereference every entry.
    if (!Item)
        throw EArgumentException(QStringLiteral("エクスポート定義が指定されていません。"));
    FItems.push_back(std::move(Item));
    return GetCount() - 1;
}

void TRakutenExportCsvList::Delete(qsizetype Index)
{
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
}

void TRakutenExportCsvList::SetItem(qsizetype Index, std::unique_ptr<TRakutenExportCsv> Item)
{
    CheckIndex(Index);
    if (!Item)
        throw EArgumentException(QStringLiteral("エクスポート定義が指定されていません。"));
    FItems[static_cast<size_t>(Index)] = std::move(Item);
}

TRakutenExportCsv &TRakutenExportCsvList::GetItem(qsizetype Index) const
{
    CheckIndex(Index);
    return *FItems[static_cast<size_t>(Index)];
}

void TRakutenExportCsvList::Assign(const TRakutenExportCsvList &Source)
{
    if (&Source == this)
        return;
    // Entries are deep-copied through Clone, so the two lists share no definition.
    FItems.clear();
    for (const auto &item : Source.FItems)
        FItems.push_back(item->Clone());
}

bool TRakutenExportCsvList::Equals(const TRakutenExportCsvList &Other) const
{
    // Order matters: the same entries in a different order compare unequal.
    if (GetCount() != Other.GetCount())
        return false;
    for (size_t i = 0; i < FItems.size(); ++i)
        if (!FItems[i]->Equals(*Other.FItems[i]))
            return false;
    return true;
}

std::unique_ptr<TRakutenExportCsvList> TRakutenExportCsvList::LoadFromIni(const Sys::TMemIniFile &Ini,
                                                                          const QString &Section)
{
    auto list = std::make_unique<TRakutenExportCsvList>();
    // Reads no more entries than COUNT says, further limited by Sys::EndOfNumberedNames over the
    // section's ITEM_ keys. A missing COUNT gives 0 and an empty list.
    const int count =
        std::min(Ini.ReadInteger(Section, kCount, 0), Sys::EndOfNumberedNames(Ini.ReadSection(Section), kItem));
    for (int i = 0; i < count; ++i) {
        const QStringList fields = Sys::SetCommaText(Ini.ReadString(Section, kItem + QString::number(i), QString()));
        // An entry with fewer than two fields is skipped, so later entries get lower indexes.
        // Fields beyond two are ignored.
        if (fields.size() >= 2)
            list->Add(std::make_unique<TRakutenExportCsv>(fields.at(0), fields.at(1)));
    }
    return list;
}

void TRakutenExportCsvList::SaveToIni(Sys::TMemIniFile &Ini, const QString &Section) const
{
    // ITEM_ keys beyond the new COUNT are not removed here; LoadFromIni ignores them because it
    // stops at COUNT.
    Ini.WriteInteger(Section, kCount, static_cast<int>(GetCount()));
    for (qsizetype i = 0; i < GetCount(); ++i) {
        const TRakutenExportCsv &item = *FItems[static_cast<size_t>(i)];
        Ini.WriteString(Section, kItem + QString::number(i),
                        Sys::GetCommaText({item.Name(), item.ExportFieldSaveString()}));
    }
}

// ---- TOrderTypeRakutenExportCsvListMap ----

const QString TOrderTypeRakutenExportCsvListMap::INI_KEY_RAKUTEN = QStringLiteral("RAKUTEN_EXPORT_CSV");
const QString TOrderTypeRakutenExportCsvListMap::INI_KEY_RAKUTEN_CANCEL = QStringLiteral("RAKUTEN_CANCEL_EXPORT_CSV");

void TOrderTypeRakutenExportCsvListMap::Add(TOrderType OrderType, TRakutenExportCsvListPtr List)
{
    // Replaces any list already held for the order type, while SetItem raises when the type is
    // absent.
    FMap[OrderType] = std::move(List);
}

void TOrderTypeRakutenExportCsvListMap::SetItem(TOrderType OrderType, TRakutenExportCsvListPtr List)
{
    const auto it = FMap.find(OrderType);
    if (it == FMap.end())
        throw EListError(QStringLiteral("項目が見つかりません。"));
    it->second = std::move(List);
}

TRakutenExportCsvListPtr TOrderTypeRakutenExportCsvListMap::GetList(TOrderType OrderType) const
{
    const auto it = FMap.find(OrderType);
    // A key present with a null list is treated as missing.
    if (it == FMap.end() || !it->second)
        throw EListError(QStringLiteral("項目が見つかりません。"));
    return it->second;
}

TRakutenExportCsvList &TOrderTypeRakutenExportCsvListMap::GetItem(TOrderType OrderType) const
{
    return *GetList(OrderType);
}

bool TOrderTypeRakutenExportCsvListMap::ContainsKey(TOrderType OrderType) const
{
    return FMap.count(OrderType) != 0;
}

void TOrderTypeRakutenExportCsvListMap::Assign(const TOrderTypeRakutenExportCsvListMap &Source)
{
    if (&Source == this)
        return;
    FMap.clear();
    for (const auto &[orderType, list] : Source.FMap) {
        // When the map owns its lists, each one is copied so the two maps are independent;
        // otherwise the pointers are shared. A null list stays null.
        if (FOwnsObjects)
            FMap[orderType] = list ? std::make_shared<TRakutenExportCsvList>(*list) : nullptr;
        else
            FMap[orderType] = list;
    }
}

bool TOrderTypeRakutenExportCsvListMap::Equals(const TOrderTypeRakutenExportCsvListMap &Other) const
{
    // Maps with different ownership are unequal even when their contents match.
    if (FOwnsObjects != Other.FOwnsObjects || FMap.size() != Other.FMap.size())
        return false;
    for (const auto &[orderType, list] : FMap) {
        const auto it = Other.FMap.find(orderType);
        if (it == Other.FMap.end())
            return false;
        // A null list equals only another null list.
        if (!list || !it->second) {
            if (list != it->second)
                return false;
            continue;
        }
        if (!list->Equals(*it->second))
            return false;
    }
    return true;
}

void TOrderTypeRakutenExportCsvListMap::LoadFromIni(const Sys::TMemIniFile &Ini)
{
    // Replaces only these two types' lists and leaves other keys untouched. A missing section
    // loads as an empty list.
    Add(TOrderType::mtRakuten, TRakutenExportCsvList::LoadFromIni(Ini, INI_KEY_RAKUTEN));
    Add(TOrderType::mtRakutenCancel, TRakutenExportCsvList::LoadFromIni(Ini, INI_KEY_RAKUTEN_CANCEL));
}

void TOrderTypeRakutenExportCsvListMap::SaveToIni(Sys::TMemIniFile &Ini) const
{
    const std::pair<TOrderType, QString> sections[] = {{TOrderType::mtRakuten, INI_KEY_RAKUTEN},
                                                       {TOrderType::mtRakutenCancel, INI_KEY_RAKUTEN_CANCEL}};
    // A type that is absent or holds a null list is skipped, so its section is not written.
    for (const auto &[orderType, section] : sections) {
        const auto it = FMap.find(orderType);
        if (it != FMap.end() && it->second)
            it->second->SaveToIni(Ini, section);
    }
}

} // namespace Project
