// Settings and project files: the ini reader, and the lists read from its sections.

#include "FuzzInput.h"
#include "quillane/orders/OrderMaskConfig.h"
#include "quillane/orders/Product.h"
#include "quillane/orders/RakutenExportCsvList.h"
#include "shared/Exceptions.h"
#include "shared/IniFile.h"
#include "shared/StringUtility.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Sys::TMemIniFile ini;
    ini.SetStrings(StringUtility::TUtility::SplitLine(FuzzInput::Text(data, size)));
    for (const QString &section : ini.ReadSections()) {
        for (const QString &key : ini.ReadSection(section)) {
            ini.ReadString(section, key, QString());
            ini.ReadInteger(section, key, 0);
            ini.ReadFloat(section, key, 0);
        }
    }
    // Written and read again, the ini holds the same values.
    Sys::TMemIniFile again;
    again.SetStrings(ini.GetStrings());
    FuzzInput::Require(again.GetStrings() == ini.GetStrings(), "ini text round trip");

    // A repeated section or key never comes back: a written key has one copy, a deleted key and an
    // erased section are gone, also after the text is read again.
    const QStringList sections = ini.ReadSections();
    if (!sections.isEmpty()) {
        const QString section = sections.first();
        const QStringList keys = ini.ReadSection(section);
        const QString key = keys.isEmpty() ? QStringLiteral("K") : keys.last();
        Sys::TMemIniFile written = ini;
        written.WriteString(section, key, QStringLiteral("written"));
        Sys::TMemIniFile reread;
        reread.SetStrings(written.GetStrings());
        FuzzInput::Require(reread.ReadString(section, key, QString()) == QStringLiteral("written"), "a written key wins");
        reread.DeleteKey(section, key);
        FuzzInput::Require(!reread.ValueExists(section, key), "a written key has one copy");
        Sys::TMemIniFile erased = ini;
        erased.EraseSection(section);
        FuzzInput::Require(!erased.SectionExists(section), "an erased section is gone");
    }

    try {
        TProductList products;
        products.LoadFromIni(ini, QStringLiteral("PRODUCT"));
        Project::TRakutenExportCsvList::LoadFromIni(ini, QStringLiteral("RAKUTEN_EXPORT_CSV"));
        Project::TOrderTypeRakutenExportCsvListMap map(true);
        map.LoadFromIni(ini);
    } catch (const Exception &) {
        // a value the lists refuse
    }
    return 0;
}
