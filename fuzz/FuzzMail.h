#pragma once
// A saved mail read from the fuzz input, its attachments written into a folder of this process
// that is emptied after each input.

#include "quillane/mail/EMLMail.h"
#include "quillane/mail/EMLParser.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace FuzzMail {

inline std::unique_ptr<TEMLMail> Read(const QByteArray &bytes)
{
    static QTemporaryDir folder;
    QDir(folder.path()).removeRecursively();
    QDir().mkpath(folder.path());
    TMailOptions options;
    options.OnWarning = [](const QString &) {}; // malformed input is expected here
    return std::make_unique<TEMLMail>(TEMLParser::SplitSavedMail(bytes), options, folder.path());
}

} // namespace FuzzMail
