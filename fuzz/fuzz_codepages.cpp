// Code pages: bytes decoded in a code page the first byte picks, and the text encoded again.

#include "FuzzInput.h"
#include "shared/Codec.h"
#include "shared/EncodeDetect.h"
#include "shared/TextConversion.h"

#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const quint16 pages[] = {932,  20932, 51932, 50220, 50221, 50222, 65001, 65000,
                                    1200, 1201,  12000, 12001, 20127, 28591, Codec::UnknownCodePage};
    if (size == 0)
        return 0;
    const quint16 codePage = pages[data[0] % std::size(pages)];
    const QByteArray bytes = FuzzInput::Bytes(data + 1, size - 1);
    const QString text = StringUtility::TUtility::ToUnicode(bytes, codePage);
    if (Codec::IsSupported(codePage)) {
        const QString decoded = Codec::Decode(bytes, codePage);
        Codec::Encode(decoded, codePage);
    }
    StringUtility::TUtility::ToUnicode(bytes); // the charset detected
    Codec::Encode(text, 932);
    return 0;
}
