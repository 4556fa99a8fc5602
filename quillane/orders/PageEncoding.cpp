#include "quillane/orders/PageEncoding.h"

#include "shared/SysUtils.h"

namespace Project {

quint16 TPageEncoding::GetCodePage(int Index)
{
    switch (Index) {
    case 1:
        return 65001;
    case 2:
        return 20932;
    default:
        return 932;
    }
}

QString TPageEncoding::GetEncodingName(int Index)
{
    switch (Index) {
    case 0:
        return QStringLiteral("Shift_JIS");
    case 1:
        return QStringLiteral("UTF-8");
    case 2:
        return QStringLiteral("EUC-JP");
    default:
        return QString();
    }
}

QString TPageEncoding::GetEncodingNames()
{
    QString names;
    for (int i = 0; i < 3; ++i)
        names += GetEncodingName(i) + QStringLiteral("\r\n");
    return Sys::Trim(names);
}

} // namespace Project
