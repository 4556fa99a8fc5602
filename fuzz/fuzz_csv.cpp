// CSV reading: any text, padded tables of reasonable size or a refusal; any bytes of 932, EUC-JP
// or UTF-8 read from the bytes (when they can be) as the whole decoded text reads.

#include "FuzzInput.h"
#include "shared/Csv.h"
#include "shared/Exceptions.h"
#include "shared/TextConversion.h"

#include <QBuffer>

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

void CompareBytesAndText(const uint8_t *data, size_t size)
{
    static constexpr quint16 kCodePages[] = {932, 20932, 65001};
    const quint16 codePage = kCodePages[data[0] % 3];
    const int headerRow = (data[0] / 3) % 3;
    QByteArray bytes = FuzzInput::Bytes(data + 1, size - 1);
    CSV::TStringDynArrayArray fromText;
    bool textTooWide = false;
    try {
        fromText = CSV::TCsv::ReadData(StringUtility::TUtility::ToUnicode(bytes, codePage), headerRow);
    } catch (const EConvertError &) {
        textTooWide = true;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CSV::TStringDynArrayArray fromBytes;
    try {
        if (!CSV::Detail::ReadBytes(buffer, codePage, headerRow, fromBytes))
            return; // read as the text
        FuzzInput::Require(!textTooWide && SameCells(fromBytes, fromText), "the bytes read as the decoded text");
    } catch (const EConvertError &) {
        FuzzInput::Require(textTooWide, "too wide from the bytes only when too wide from the text");
    }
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
        CompareBytesAndText(data, size);
    return 0;
}
