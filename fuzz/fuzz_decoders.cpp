// Transfer decodings: Base64, quoted-printable and URL escapes of any bytes.

#include "FuzzInput.h"
#include "quillane/mail/QuotedPrintable.h"
#include "shared/Base64.h"
#include "shared/Exceptions.h"
#include "shared/TextConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzInput::Bytes(data, size);
    const QByteArray decoded = Base64::TBase64::Decode(bytes);
    // What Base64 writes it reads back.
    FuzzInput::Require(Base64::TBase64::Decode(Base64::TBase64::Encode(bytes)) == bytes, "Base64 round trip");
    FuzzInput::Require(Base64::TBase64::Decode(Base64::TBase64::Encode(bytes, true)) == bytes,
                       "Base64 round trip with line breaks");
    DecodeQuotedPrintable(bytes);
    StringUtility::TUtility::UrlDecodeLenient(bytes);
    try {
        StringUtility::TUtility::UrlDecode(bytes);
    } catch (const EConvertError &) {
        // a "%" without two hexadecimal digits
    }
    return decoded.isEmpty() ? 0 : 0;
}
