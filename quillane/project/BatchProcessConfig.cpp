/*
 * Holds the batch's step numbers as a set and stores them in an INI section as one comma text
 * under FIELD; loading replaces the whole set, and SetStep adds or removes a single number.
 */
#include "quillane/project/BatchProcessConfig.h"

#include "shared/CommaText.h"
#include "shared/IniFile.h"
#include "shared/SysUtils.h"

namespace {

const QString KeyField = QStringLiteral("FIELD");

} // namespace

void TBatchProcessConfig::Reset()
{
    Steps = {STEP_TEST_DATA_RECEIVE, STEP_EML_RECEIVE, STEP_HTML_MAKE, STEP_FTP_UPLOAD};
}

void TBatchProcessConfig::SaveToIni(Sys::TMemIniFile &ini, const QString &section) const
{
    QStringList items;
    // The set iterates in ascending order, so {4, 0, 3} is saved as the items 0, 3, 4.
    for (int step : Steps)
        items.append(QString::number(step));
    ini.WriteString(section, KeyField, Sys::GetCommaText(items));
}

void TBatchProcessConfig::LoadFromIni(const Sys::TMemIniFile &ini, const QString &section)
{
    // Cleared first, so a missing key leaves no steps rather than the Reset defaults.
    Steps.clear();
    const QStringList items = Sys::SetCommaText(ini.ReadString(section, KeyField, QString()));
    for (const QString &item : items) {
        // Unreadable items become -1 and are dropped with real negatives: "0,x,-2,7" loads as {0,
        // 7}.
        const int step = Sys::StrToIntDef(item, -1);
        if (step >= 0)
            Steps.insert(step);
    }
}

void TBatchProcessConfig::SetStep(int step, bool value)
{
    if (value)
        Steps.insert(step);
    else
        Steps.erase(step);
}
