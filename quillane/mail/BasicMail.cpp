#include "quillane/mail/BasicMail.h"

#include "shared/SysUtils.h"

#include <QStringView>

#include <string_view>

QString THeaderMap::KeyOf(const QString &name)
{
    return Sys::AnsiUpperCase(name);
}

QStringList THeaderMap::Values(const QString &key) const
{
    const auto it = find(key);
    return it == end() ? QStringList() : it->second;
}

QStringList TBasicMail::GetHeaderValues(const QString &Key) const
{
    return GetHeaders().Values(Key);
}

THeaderMap TBasicMail::GetHeadersWithAttachments() const
{
    THeaderMap headers = GetHeaders();
    for (const QString &name : GetAttachedFileNames())
        headers.Add(kHeaderAttachedFileNames, name);
    return headers;
}

QString TBasicMail::GetFileName() const
{
    return QString();
}

QStringList TBasicMail::GetAllTextLines() const
{
    return QStringList();
}
