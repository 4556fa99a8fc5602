#include "quillane/mail/EMLParser.h"

#include "shared/FileUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <stdexcept>

using StringUtility::TRawByteStringDynArray;

namespace {

const QString &PathOf(const QStringList &files, int32_t index)
{
    if (index < 0 || index >= files.size())
        throw std::out_of_range("mail index out of range");
    return files.at(index);
}

} // namespace

TEMLParser::TEMLParser(const QString &Folder, const TMailOptions &Options) : FFolder(Folder)
{
    FOptions = Options;
    FOptions.Reserved4 = 0;

    QString search = Folder;
    if (!search.endsWith(QLatin1Char('/')))
        search += QLatin1Char('/');
    const QDir dir(search);
    if (Folder.isEmpty() || !dir.exists())
        return;

    // Regular files only (links to them included): a device or pipe named *.eml is never opened.
    const QStringList names = dir.entryList({QStringLiteral("*.eml")}, QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QString &name : names) {
        FFileNames.append(search + name);
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    // Ordinal order of the names: the listing order of the file system decides nothing.
    std::sort(FFileNames.begin(), FFileNames.end(),
              [](const QString &a, const QString &b) { return QStringView(a).compare(QStringView(b)) < 0; });
}

int32_t TEMLParser::GetCount() const
{
    return int32_t(FFileNames.size());
}

std::unique_ptr<TEMLMail> TEMLParser::GetMail(int32_t Index, const QString &AttachmentFolder)
{
    const QString path = PathOf(FFileNames, Index);
    auto mail = std::make_unique<TEMLMail>(LoadLines(Index), FOptions, AttachmentFolder);
    mail->SetFileName(path);
    return mail;
}

QString TEMLParser::GetFolder() const
{
    return FFolder;
}

TRawByteStringDynArray TEMLParser::LoadLines(int32_t Index)
{
    return SplitSavedMail(StringUtility::TUtility::LoadFromFile(PathOf(FFileNames, Index)));
}

TRawByteStringDynArray TEMLParser::SplitSavedMail(const QByteArray &Bytes)
{
    TRawByteStringDynArray lines;
    const char *data = Bytes.constData();
    const qsizetype size = Bytes.size();
    lines.reserve(size / 40 + 1);
    qsizetype start = 0;
    for (;;) {
        const void *found = size > start ? std::memchr(data + start, '\n', size_t(size - start)) : nullptr;
        const qsizetype end = found ? static_cast<const char *>(found) - data : size;
        QByteArray line(data + start, end - start);
        if (line.contains('\r'))
            line.removeIf([](char c) { return c == '\r'; });
        lines.append(std::move(line));
        if (!found)
            break;
        start = end + 1;
    }
    return lines;
}
