#include "quillane/mail/EMLMail.h"

namespace {

// A file that ends with a line end reads as lines whose last one is empty; that one goes.
StringUtility::TRawByteStringDynArray WithoutFinalLineEnd(StringUtility::TRawByteStringDynArray lines)
{
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The code page the mail starts from before its Content-Type is read.
constexpr int32_t kSavedMailCodePage = 50220;

} // namespace

TEMLMail::TEMLMail(StringUtility::TRawByteStringDynArray Lines, const TMailOptions &Options,
                   const QString &AttachmentFolder)
    : TMail(WithoutFinalLineEnd(std::move(Lines)), Options, kSavedMailCodePage, AttachmentFolder)
{}

TEMLMail::TEMLMail(TLineViews Lines, const TMailOptions &Options, const QString &AttachmentFolder)
    : TMail(Lines, Options, kSavedMailCodePage, AttachmentFolder)
{}
