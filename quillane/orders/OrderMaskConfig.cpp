/*
 * Mask settings are checked as they are stored. The constructor replaces values out of range with
 * the defaults, while the setters and the loader ignore such values, so a setting always holds a
 * length of 1 to 9 and a show or hide type. The list maps order types to settings: Reset leaves
 * only the Rakuten entry, Set and LoadFromIni change only entries that already exist, and Get
 * falls back to a default setting. Each setting saves as the comma text of format 0, length and
 * type, nested in one comma-text entry per type under a single ini key.
 */
#include "quillane/orders/OrderMaskConfig.h"

#include "shared/CommaText.h"
#include "shared/IniFile.h"
#include "shared/SysUtils.h"

#include <QStringList>

namespace OrderItem {

using Mall::Types::TOrderType;
using Mall::Types::TOrderTypeUtils;

namespace {
bool IsValidLength(int value)
{
    return value >= 1 && value <= 9;
}
bool IsValidType(int value)
{
    return value == TOrderItemMaskConfig::MASK_TYPE_SHOW || value == TOrderItemMaskConfig::MASK_TYPE_HIDE;
}
} // namespace

TOrderItemMaskConfig::TOrderItemMaskConfig(int maskLength, int maskType)
    : FMaskLength(IsValidLength(maskLength) ? maskLength : DEFAULT_MASK_LENGTH),
      FMaskType(IsValidType(maskType) ? maskType : MASK_TYPE_SHOW)
{}

void TOrderItemMaskConfig::SetMaskLength(int value)
{
    if (IsValidLength(value))
        FMaskLength = value;
}

void TOrderItemMaskConfig::SetMaskType(int value)
{
    if (IsValidType(value))
        FMaskType = value;
}

QString TOrderItemMaskConfig::ToSaveString() const
{
    return Sys::GetCommaText({QStringLiteral("0"), QString::number(FMaskLength), QString::number(FMaskType)});
}

void TOrderItemMaskConfig::LoadFromSaveString(const QString &text)
{
    const QStringList fields = Sys::SetCommaText(text);
    // The format must be "0" with at least three fields. A field that is not a number becomes 0,
    // which the setter rejects, so that part keeps its old value: "0,12,1" keeps the old length
    // and sets hide.
    if (fields.size() <= 2 || fields.at(0) != QLatin1String("0"))
        return;
    SetMaskLength(Sys::StrToIntDef(fields.at(1), 0));
    SetMaskType(Sys::StrToIntDef(fields.at(2), 0));
}

TOrderItemMaskConfigList::TOrderItemMaskConfigList()
{
    Reset();
}

void TOrderItemMaskConfigList::Reset()
{
    FItems.clear();
    // Only Rakuten has an entry, so Set and LoadFromIni store nothing for any other type, and Get
    // gives those types the default.
    FItems.emplace(TOrderType::mtRakuten, TOrderItemMaskConfig());
}

TOrderItemMaskConfig TOrderItemMaskConfigList::Get(TOrderType type) const
{
    const auto it = FItems.find(type);
    // The setting comes back by value: changing it changes nothing held, and Set is needed to
    // store a change.
    return it != FItems.end() ? it->second : TOrderItemMaskConfig();
}

bool TOrderItemMaskConfigList::Set(TOrderType type, const TOrderItemMaskConfig &config)
{
    const auto it = FItems.find(type);
    if (it == FItems.end())
        return false;
    it->second = config;
    return true;
}

void TOrderItemMaskConfigList::SaveToIni(Sys::TMemIniFile &ini, const QString &section, const QString &key) const
{
    QStringList entries;
    for (const auto &[type, config] : FItems)
        entries.append(Sys::GetCommaText({QString::number(TOrderTypeUtils::ToInt(type)), config.ToSaveString()}));
    ini.WriteString(section, key, Sys::GetCommaText(entries));
}

void TOrderItemMaskConfigList::LoadFromIni(const Sys::TMemIniFile &ini, const QString &section, const QString &key)
{
    for (const QString &entry : Sys::SetCommaText(ini.ReadString(section, key, QString()))) {
        const QStringList fields = Sys::SetCommaText(entry);
        // Entries with fewer than two fields, or with a type that has no entry, are skipped; a
        // later entry for the same type overwrites an earlier one.
        if (fields.size() <= 1)
            continue;
        const TOrderType type =
            TOrderTypeUtils::ToOrderTypeDef(Sys::StrToIntDef(fields.at(0), -1), Mall::Types::NoOrderType);
        const auto it = FItems.find(type);
        if (it != FItems.end())
            it->second.LoadFromSaveString(fields.at(1));
    }
}

} // namespace OrderItem
