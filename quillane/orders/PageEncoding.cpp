#include "quillane/orders/PageEncoding.h"

#include "shared/Cp932Encoder.h"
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

bool TPageEncoding::EncodeShiftJis(QStringView Text, QByteArray &Out)
{
    const Codec::TCp932Encoder &encoder = Codec::TCp932Encoder::Get();
    // Two bytes a unit at most, but for references (eight bytes), for which room is made as they
    // come.
    QByteArray bytes(2 * Text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    char *end = out + bytes.size();
    static constexpr char kHex[] = "0123456789ABCDEF";
    const qsizetype n = Text.size();
    const bool ascii = encoder.AsciiSame();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = Text[i].unicode();
        if (unit < 0x80 && ascii) {
            if (unit != 0)
                *out++ = char(unit);
            continue;
        }
        if (unit == 0)
            continue;
        const quint16 fixed = encoder.Fixed(unit);
        if (fixed == Codec::TCp932Encoder::kOther)
            return false;
        const quint16 code = encoder.Code(char16_t(fixed));
        // The converter writes "?" for what it cannot hold, and nothing for some characters.
        if (code != Codec::TCp932Encoder::kEmpty && (code != '?' || fixed == u'?')) {
            out += Codec::TCp932Encoder::Put(code, out);
            continue;
        }
        // The reference, and two bytes for each unit after it.
        const qsizetype need = 8 + 2 * (n - i - 1);
        if (end - out < need) {
            const qsizetype written = out - bytes.data();
            bytes.resize(written + need + n);
            out = bytes.data() + written;
            end = bytes.data() + bytes.size();
        }
        for (const char r : {'&', '#', 'x', kHex[fixed >> 12], kHex[(fixed >> 8) & 0xF], kHex[(fixed >> 4) & 0xF],
                             kHex[fixed & 0xF], ';'})
            *out++ = r;
    }
    bytes.truncate(out - bytes.data());
    Out = std::move(bytes);
    return true;
}

} // namespace Project
