#include "shared/Cp932Encoder.h"

#include "shared/Codec.h"
#include "shared/MECSUtils.h"

#include <QString>

#include <unicode/uchar.h>

#include <algorithm>

namespace Codec {

namespace {

constexpr qsizetype kChunk = 4096;

bool IsSurrogate(char32_t unit) { return unit - 0xD800 < 0x800; }

// The code of every unit but the surrogates, read from the converter a chunk at a time: each unit
// followed by U+0000 (written as the byte 0, which no other code of 932 holds). False when the
// bytes do not split so (the table then settles nothing).
bool ReadCodes(std::vector<quint16> &codes)
{
    const QByteArray zero = Encode(QStringView(u"\0", 1), 932);
    if (zero != QByteArrayView("\0", 1))
        return false;
    codes[0] = 0;
    std::vector<char16_t> units;
    for (char32_t start = 1; start < 0x10000;) {
        units.clear();
        for (; start < 0x10000 && qsizetype(units.size()) < kChunk; ++start)
            if (!IsSurrogate(start))
                units.push_back(char16_t(start));
        QString text(2 * qsizetype(units.size()), QChar(u'\0'));
        char16_t *to = reinterpret_cast<char16_t *>(text.data());
        for (size_t k = 0; k < units.size(); ++k)
            to[2 * k] = units[k];
        const QByteArray bytes = Encode(text, 932);
        qsizetype at = 0;
        for (const char16_t unit : units) {
            const qsizetype end = bytes.indexOf('\0', at);
            if (end < 0)
                return false;
            const auto *piece = reinterpret_cast<const uchar *>(bytes.constData() + at);
            quint16 code = TCp932Encoder::kOther;
            if (end == at)
                code = TCp932Encoder::kEmpty;
            else if (end - at == 1)
                code = piece[0];
            else if (end - at == 2)
                code = quint16((piece[0] << 8) | piece[1]);
            if (code == TCp932Encoder::kOther || (end - at == 2 && code == TCp932Encoder::kEmpty))
                return false;
            codes[unit] = code;
            at = end + 1;
        }
        if (at != bytes.size())
            return false;
    }
    return true;
}

// The unit each unit but U+0000 and the surrogates becomes under the CP932 mapping fix, which
// changes such a text unit for unit; kOther where the result is a combining mark (composed with
// what stands before it) and where it is U+FFFF.
bool ReadFixed(std::vector<quint16> &fixed)
{
    QString text(0x10000 - 1 - 0x800, Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(text.data());
    for (char32_t unit = 1; unit < 0x10000; ++unit)
        if (!IsSurrogate(unit))
            *to++ = char16_t(unit);
    const QString out = MECSUtils::MecsMappingFix_UnicodeToCP932(text);
    if (out.size() != text.size())
        return false;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t to = out[k].unicode();
        if (to == 0 || to == TCp932Encoder::kOther || QChar::isSurrogate(to) || u_getCombiningClass(to) != 0)
            continue;
        fixed[text[k].unicode()] = to;
    }
    return true;
}

} // namespace

TCp932Encoder::TCp932Encoder() : FCodes(0x10000, kOther), FFixed(0x10000, kOther)
{
    if (!ReadCodes(FCodes) || !ReadFixed(FFixed)) {
        std::fill(FCodes.begin(), FCodes.end(), kOther);
        std::fill(FFixed.begin(), FFixed.end(), kOther);
    }
}

const TCp932Encoder &TCp932Encoder::Get()
{
    static const TCp932Encoder encoder;
    return encoder;
}

QByteArray TCp932Encoder::Encode(QStringView Text) const
{
    if (Text.isEmpty())
        return QByteArray();
    QByteArray result(2 * Text.size(), Qt::Uninitialized);
    char *const begin = result.data();
    char *out = begin;
    const quint16 *codes = FCodes.data();
    for (const QChar c : Text) {
        const quint16 code = codes[c.unicode()];
        if (code == kOther)
            return Codec::Encode(Text, 932);
        out += Put(code, out);
    }
    result.truncate(out - begin);
    return result;
}

QByteArray TCp932Encoder::EncodeFixed(QStringView Text) const
{
    const qsizetype zero = Text.indexOf(QChar(0));
    if (zero >= 0)
        Text = Text.first(zero);
    if (Text.isEmpty())
        return QByteArray();
    QByteArray result(2 * Text.size(), Qt::Uninitialized);
    char *const begin = result.data();
    char *out = begin;
    const quint16 *codes = FCodes.data();
    const quint16 *fixed = FFixed.data();
    for (const QChar c : Text) {
        const quint16 unit = fixed[c.unicode()];
        if (unit == kOther)
            return MECSUtils::UTF16ToAnsi(MECSUtils::MecsMappingFix_UnicodeToCP932(Text.toString()), 932);
        out += Put(codes[unit], out);
    }
    result.truncate(out - begin);
    return result;
}

} // namespace Codec
