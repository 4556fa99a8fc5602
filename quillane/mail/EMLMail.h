#pragma once
// A mail read from a saved .eml file, which also answers the file's path.

#include "quillane/mail/Mail.h"

class TEMLMail : public TMail
{
public:
    // The lines of the file; one empty last line (the file's final line end) is dropped.
    TEMLMail(StringUtility::TRawByteStringDynArray Lines, const TMailOptions &Options, const QString &AttachmentFolder);

    QString GetFileName() const override { return FFileName; }
    void SetFileName(const QString &Path) { FFileName = Path; }

private:
    friend class TEMLParser;
    // Views of lines whose final empty line is dropped already, read while the parse runs.
    TEMLMail(TLineViews Lines, const TMailOptions &Options, const QString &AttachmentFolder);

    QString FFileName;
};
