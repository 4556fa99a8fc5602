// CSV reading: any text, padded tables of reasonable size or a refusal.

#include "FuzzInput.h"
#include "shared/Csv.h"
#include "shared/Exceptions.h"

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
    return 0;
}
