/*
 * Holds one CSV export definition as two strings, the output path and the saved column layout, and
 * parses the layout only on request. Assign, Clone and Equals treat the two strings together.
 */
#pragma once
// One CSV export definition: the output file and the save string of its column layout.

#include "quillane/orders/RakutenExportField.h"

#include <QString>

#include <memory>

namespace Mall::Rakuten {

class TRakutenExportCsv
{
public:
    TRakutenExportCsv(const QString &Name, const QString &ExportFieldSaveString)
        : FName(Name), FExportFieldSaveString(ExportFieldSaveString)
    {}

    // The output CSV file path.
    const QString &Name() const { return FName; }
    const QString &ExportFieldSaveString() const { return FExportFieldSaveString; }
    TRakutenExportField GetExportField() const
    {
        // Each call parses the saved string again, and ExportField() does too; nothing is cached.
        return TRakutenExportField::LoadFromSaveString(FExportFieldSaveString);
    }
    TRakutenExportField ExportField() const { return GetExportField(); }

    void Assign(const TRakutenExportCsv &Source)
    {
        FName = Source.FName;
        FExportFieldSaveString = Source.FExportFieldSaveString;
    }
    std::unique_ptr<TRakutenExportCsv> Clone() const { return std::make_unique<TRakutenExportCsv>(*this); }
    bool Equals(const TRakutenExportCsv &Other) const
    {
        // Compares the saved layout text itself, so layouts that parse alike but are saved
        // differently are unequal.
        return FName == Other.FName && FExportFieldSaveString == Other.FExportFieldSaveString;
    }

private:
    QString FName;
    QString FExportFieldSaveString;
};

} // namespace Mall::Rakuten
