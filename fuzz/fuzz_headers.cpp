// Header blocks: unfolding, encoded words and the Content-Type parameters of any lines.

#include "FuzzInput.h"
#include "quillane/mail/EMLParser.h"
#include "quillane/mail/HeaderFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const StringUtility::TRawByteStringDynArray lines = TEMLParser::SplitSavedMail(FuzzInput::Bytes(data, size));
    // Warnings are dropped, since malformed header lines are expected input here.
    const THeaderMap headers = ParseHeaderLines(lines, [](const QString &) {});
    // Looked up by the upper-case name with its colon; the whole list goes to the code-page
    // reader, then each value alone to the charset and boundary readers.
    const QStringList contentType = headers.Values(QStringLiteral("CONTENT-TYPE:"));
    CodePageFromContentType(contentType);
    for (const QString &value : contentType) {
        GetCharsetName(value);
        BoundaryFromContentType(value);
    }
    TransferEncodingKind(headers);
    return 0;
}
