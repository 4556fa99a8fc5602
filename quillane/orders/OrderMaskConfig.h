#pragma once
// Order-number mask settings: how many trailing characters are kept or hidden, per order type.

#include "quillane/orders/MallTypes.h"

#include <QString>

#include <map>

namespace Sys {
class TMemIniFile;
}

namespace OrderItem {

class TOrderItemMaskConfig
{
public:
    static constexpr int MASK_TYPE_SHOW = 0; // keep the last N characters visible
    static constexpr int MASK_TYPE_HIDE = 1; // hide the last N characters
    static constexpr int DEFAULT_MASK_LENGTH = 3;

    TOrderItemMaskConfig() = default;
    // A length outside 1 to 9 becomes 3 and a type other than show or hide becomes show, as a
    // saved and reloaded setting would.
    TOrderItemMaskConfig(int maskLength, int maskType);

    bool operator==(const TOrderItemMaskConfig &other) const = default;

    int GetMaskLength() const { return FMaskLength; }
    int GetMaskType() const { return FMaskType; }
    // Stored only for 1 to 9.
    void SetMaskLength(int value);
    // Stored only for show or hide.
    void SetMaskType(int value);

    QString ToSaveString() const;
    // Changes nothing unless the text is a format-0 setting with three fields or more.
    void LoadFromSaveString(const QString &text);

private:
    int FMaskLength = DEFAULT_MASK_LENGTH;
    int FMaskType = MASK_TYPE_SHOW;
};

class TOrderItemMaskConfigList
{
public:
    TOrderItemMaskConfigList();

    bool operator==(const TOrderItemMaskConfigList &other) const = default;

    // Back to the one default entry for Rakuten orders.
    void Reset();
    // The setting stored for the type, or the default setting.
    TOrderItemMaskConfig Get(Mall::Types::TOrderType type) const;
    // Overwrites the setting of a type that has an entry; true when it stored the setting.
    bool Set(Mall::Types::TOrderType type, const TOrderItemMaskConfig &config);

    void SaveToIni(Sys::TMemIniFile &ini, const QString &section, const QString &key) const;
    // Updates the entries already held; unknown and missing entries are ignored.
    void LoadFromIni(const Sys::TMemIniFile &ini, const QString &section, const QString &key);

    const std::map<Mall::Types::TOrderType, TOrderItemMaskConfig> &Items() const { return FItems; }

private:
    std::map<Mall::Types::TOrderType, TOrderItemMaskConfig> FItems;
};

} // namespace OrderItem
