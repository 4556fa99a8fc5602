// CSV reading: any text, padded tables of reasonable size or a refusal; any bytes loaded from a
// file (piece by piece where they can be) read as their whole decoded text reads.

#include "FuzzInput.h"
#include "shared/Csv.h"
#include "shared/Exceptions.h"
#include "shared/TextConversion.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Two tables alike cell by cell, null cells included.
bool SameCells(const CSV::TStringDynArrayArray &a, const CSV::TStringDynArrayArray &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size())
            return false;
        for (qsizetype c = 0; c < a[r].size(); ++c) {
            if (a[r][c] != b[r][c] || a[r][c].isNull() != b[r][c].isNull())
                return false;
        }
    }
    return true;
}

void CompareFileAndText(const uint8_t *data, size_t size)
{
    static const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.csv"));
    const int headerRow = data[0] % 3;
    const QByteArray bytes = FuzzInput::Bytes(data + 1, size - 1);
    QFile file(path);
    FuzzInput::Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
                       "the file written");
    file.close();
    CSV::TStringDynArrayArray fromText;
    bool tooWide = false;
    try {
        fromText = CSV::TCsv::ReadData(StringUtility::TUtility::ToUnicode(bytes), headerRow);
    } catch (const EConvertError &) {
        tooWide = true;
    }
    CSV::TCsv csv;
    FuzzInput::Require(csv.LoadFromFile(path, headerRow) != tooWide, "too wide from the file only when too wide as text");
    FuzzInput::Require(SameCells(csv.GetCells(), fromText), "the file read as its decoded text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzInput::Text(data, size);
    try {
        const CSV::TStringDynArrayArray rows = CSV::TCsv::ReadData(text, size > 0 ? data[0] % 3 : 0);
        for (const QStringList &row : rows)
            FuzzInput::Require(row.size() == rows.first().size(), "rows padded to one width");
    } catch (const EConvertError &) {
        // too wide to pad
    }
    if (size > 0)
        CompareFileAndText(data, size);
    return 0;
}
