#include "quillane/mail/AttachedFileParser.h"

#include "quillane/mail/HeaderFields.h"
#include "shared/CodePage.h"
#include "shared/RecentLookups.h"
#include "shared/StringUtility.h"
#include "shared/SysUtils.h"
#include "shared/TextConversion.h"

#include <algorithm>

QString GetAttachedFileName(const QStringList &Values)
{
    // One value, the usual case, is its own join.
    return GetAttachedFileName(Values.size() == 1 ? Values.first() : Values.join(QString()));
}

namespace {

// Where the parameter key (lower case, "=" included) starts as a parameter of the lower-cased
// text: at its start or after ";" or a blank. -1 when it is not there.
qsizetype FindParameter(const QString &lower, const QString &key)
{
    for (qsizetype at = lower.indexOf(key); at >= 0; at = lower.indexOf(key, at + 1)) {
        if (at == 0 || lower[at - 1] == QLatin1Char(';') || lower[at - 1] == QLatin1Char(' ') ||
            lower[at - 1] == QLatin1Char('\t'))
            return at;
    }
    return -1;
}

// Whether the parameter value at the 1-based position is written in double quotes.
bool IsQuotedValue(const QString &text, int32_t position)
{
    for (qsizetype i = position < 1 ? 0 : position - 1; i < text.size(); ++i) {
        if (text[i].unicode() > 0x20)
            return text[i] == QLatin1Char('"');
    }
    return false;
}

// A plain parameter value: a quoted one is taken as written, apostrophes and all.
QString PlainParameterValue(const QString &text, int32_t position)
{
    return IsQuotedValue(text, position) ? CutParameterValue(text, position) : ExtractParameterValue(text, position);
}

// FindAfterAnyKey for one key, without a key list.
int32_t FindAfterKey(const QString &Text, QStringView key)
{
    const qsizetype found = Text.indexOf(key);
    return found >= 0 ? int32_t(found + 1 + key.size()) : 0;
}

} // namespace

QString GetAttachedFileName(const QString &Text)
{
    // The lower-cased text keeps the length of the text: its places are the text's.
    static constexpr QStringView plainKey = u"filename=";
    if (const qsizetype plain = IndexOfLowerCased(Text, plainKey); plain >= 0)
        return PlainParameterValue(Text, int32_t(plain + 1 + plainKey.size()));
    static constexpr QStringView extendedKey = u"filename*=";
    if (const qsizetype extended = IndexOfLowerCased(Text, extendedKey); extended >= 0)
        return ExtractParameterValue(Text, int32_t(extended + 1 + extendedKey.size()));

    const QString lower = Sys::AnsiLowerCase(Text);
    QString gathered;
    for (int n = 0;; ++n) {
        const QString key = QStringLiteral("filename*") + QString::number(n);
        int32_t piece = FindAfterKey(lower, key + QLatin1Char('='));
        if (piece == 0)
            piece = FindAfterKey(lower, key + QStringLiteral("*="));
        if (piece == 0)
            break;
        gathered += CutParameterValue(Text, piece);
    }
    return ExtractParameterValue(gathered, 0);
}

QString GetContentTypeFileName(const QStringList &Values)
{
    const QString text = Values.join(QString());
    const QString lower = Sys::AnsiLowerCase(text);
    if (const qsizetype plain = FindParameter(lower, QStringLiteral("name=")); plain >= 0)
        return PlainParameterValue(text, int32_t(plain + 1 + 5));
    if (const qsizetype extended = FindParameter(lower, QStringLiteral("name*=")); extended >= 0)
        return ExtractParameterValue(text, int32_t(extended + 1 + 6));
    QString gathered;
    for (int n = 0;; ++n) {
        const QString key = QStringLiteral("name*") + QString::number(n);
        qsizetype piece = FindParameter(lower, key + QLatin1Char('='));
        qsizetype length = key.size() + 1;
        if (piece < 0) {
            piece = FindParameter(lower, key + QStringLiteral("*="));
            length = key.size() + 2;
        }
        if (piece < 0)
            break;
        gathered += CutParameterValue(text, int32_t(piece + 1 + length));
    }
    return ExtractParameterValue(gathered, 0);
}

namespace {

// The code page of a charset name. The parts of a folder name the same few charsets over and over:
// the last ones looked up are kept, per thread.
int32_t NamedCodePage(const QString &charset)
{
    thread_local TRecentLookups<QString, int32_t, 8> kept;
    const auto known =
        kept.Find([&charset](const QString &key) { return key.isNull() == charset.isNull() && key == charset; });
    if (known)
        return *known;
    const int32_t codePage = StringUtility::TCodePage::GetInstance().GetCodePage(Sys::AnsiUpperCase(charset));
    if (charset.size() <= 64)
        kept.Keep(charset, codePage);
    return codePage;
}

// TUtility::UrlDecodeLenient of printable ASCII: "+" a blank, "%%" a "%", "%" and two hexadecimal
// digits the byte, any other "%" kept as it is. Read from the text itself, without its bytes made.
QByteArray PercentDecodedAscii(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c == '+') {
            *out++ = ' ';
            continue;
        }
        if (c != '%') {
            *out++ = char(c);
            continue;
        }
        if (i + 1 < size && text[i + 1] == QLatin1Char('%')) {
            *out++ = '%';
            ++i;
            continue;
        }
        const int high = i + 1 < size ? Sys::HexDigitValue(text[i + 1].unicode()) : -1;
        const int low = i + 2 < size ? Sys::HexDigitValue(text[i + 2].unicode()) : -1;
        if (high < 0 || low < 0) {
            *out++ = '%';
            continue;
        }
        *out++ = char((high << 4) | low);
        i += 2;
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

} // namespace

QString DecodeRfc2231Value(const QString &Value)
{
    const qsizetype apostrophe = Value.indexOf(QLatin1Char('\''));
    QStringView rest = apostrophe < 0 ? QStringView(Value) : QStringView(Value).sliced(apostrophe + 1);
    const qsizetype language = rest.indexOf(QLatin1Char('\''));
    if (language >= 0)
        rest = rest.sliced(language + 1);
    const int32_t codePage = NamedCodePage(apostrophe < 0 ? QString() : Value.left(apostrophe));
    // Percent-encoding only: a "+" is a plus sign, not a blank.
    QString plusEscaped;
    if (rest.contains(QLatin1Char('+'))) {
        plusEscaped = rest.toString().replace(QLatin1Char('+'), QStringLiteral("%2B"));
        rest = plusEscaped;
    }
    // Code page 437 keeps printable ASCII as it is (not so the control codes it swaps around).
    const bool plainAscii = !rest.isEmpty() && std::all_of(rest.cbegin(), rest.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F;
    });
    const QByteArray bytes =
        plainAscii ? PercentDecodedAscii(rest) : StringUtility::TUtility::UrlDecodeLenient(rest.toString(), 437);
    return StringUtility::TUtility::ToUnicode(bytes, codePage);
}

int32_t FindAfterAnyKey(const QString &Text, const QStringList &Keys)
{
    for (const QString &key : Keys) {
        const qsizetype found = Text.indexOf(key);
        if (found >= 0)
            return int32_t(found + 1 + key.size());
    }
    return 0;
}

QString CutParameterValue(const QString &Text, int32_t Position)
{
    QString value = Text.mid(Position < 1 ? 0 : Position - 1);
    const qsizetype semicolon = value.indexOf(QLatin1Char(';'));
    if (semicolon >= 0)
        value.truncate(semicolon);
    return StringUtility::TUtility::DequotedStr(Sys::Trim(value), QLatin1Char('"'));
}

bool IsRfc2231Value(const QString &Value)
{
    const qsizetype first = Value.indexOf(QLatin1Char('\''));
    return first >= 0 && Value.indexOf(QLatin1Char('\''), first + 1) >= 0;
}

QString DecodeIfRfc2231(const QString &Value)
{
    return IsRfc2231Value(Value) ? DecodeRfc2231Value(Value) : Value;
}

QString ExtractParameterValue(const QString &Text, int32_t Position)
{
    return DecodeIfRfc2231(CutParameterValue(Text, Position));
}
