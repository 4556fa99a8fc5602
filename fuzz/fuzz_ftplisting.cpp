// FTP listings: LIST output of any bytes, in the Unix and the DOS layout.

#include "FuzzInput.h"
#include "shared/Ftp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<FTP::TFtpListItem> items =
        FTP::ParseListing(FuzzInput::Bytes(data, size), Sys::TDateTime::EncodeDateTime(2026, 1, 1, 0, 30, 0));
    for (const FTP::TFtpListItem &item : items)
        FuzzInput::Require(!item.FileName.isEmpty(), "a listed entry has a name");
    return 0;
}
