#include "quillane/mail/BasicMail.h"

#include "shared/SysUtils.h"

#include <algorithm>

bool THeaderKeyLess::operator()(const QString &a, const QString &b) const noexcept
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

QString THeaderMap::KeyOf(const QString &name)
{
    return Sys::AnsiUpperCase(name);
}

QStringList THeaderMap::Values(const QString &key) const
{
    const auto it = find(key);
    return it == end() ? QStringList() : it->second;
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
