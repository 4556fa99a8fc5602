// Saved mails: headers, bodies, multipart parts and attachments of any bytes.

#include "FuzzInput.h"
#include "FuzzMail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::unique_ptr<TEMLMail> mail = FuzzMail::Read(FuzzInput::Bytes(data, size));
    mail->GetHeaders();
    mail->GetBodyLines();
    mail->GetAttachedFileNames();
    mail->GetHeadersWithAttachments();
    return 0;
}
