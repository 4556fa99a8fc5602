#include "quillane/mail/CharNkfConv.h"

#include "quillane/mail/QuotedPrintable.h"
#include "shared/Base64.h"
#include "shared/CodePage.h"
#include "shared/Codec.h"
#include "shared/TextConversion.h"

#include <QByteArrayView>

#include <algorithm>

namespace {

constexpr int32_t kDetectBytes = 102400;

QString AnsiToUnicode(const QByteArray &bytes)
{
    return StringUtility::TUtility::ToUnicode(bytes, Codec::AnsiCodePage);
}

} // namespace

TCharNkfConv &TCharNkfConv::GetInstance()
{
    static TCharNkfConv instance;
    return instance;
}

QString TCharNkfConv::DecodeHeader(const QByteArray &Value, int32_t CodePage)
{
    if (Value.isEmpty())
        return QString();
    QString result;
    QByteArray rest = Value;
    for (qsizetype p = rest.indexOf("=?"); p >= 0; p = rest.indexOf("=?")) {
        if (p > 0)
            result += AnsiToUnicode(rest.left(p));
        rest = rest.mid(p);
        const QByteArray word = CutEncodedWord(rest);
        if (word.isEmpty()) {
            result += QStringLiteral("=?");
            rest = rest.mid(2);
            continue;
        }
        rest = rest.mid(word.size());
        result += DecodeEncodedWord(ParseEncodedWord(word));
        // A single blank between two complete words is folding, not text.
        if (rest.size() > 2 && rest.startsWith(" =?") && !CutEncodedWord(rest.mid(1)).isEmpty())
            rest = rest.mid(1);
    }
    if (!rest.isEmpty())
        result += ToUnicode(rest, CodePage == -1 ? DetectCodePage : CodePage);
    return result;
}

QString TCharNkfConv::ToUnicode(const QByteArray &Bytes, int32_t CodePage)
{
    int32_t codePage = CodePage;
    if (codePage == DetectCodePage) {
        // Without a byte over 7F or an escape, detection finds nothing: each byte is one character.
        const QByteArrayView head = QByteArrayView(Bytes).first(std::min<qsizetype>(Bytes.size(), kDetectBytes));
        if (std::all_of(head.begin(), head.end(), [](char c) { return uchar(c) < 0x80 && c != '\x1B'; }))
            return QString::fromLatin1(Bytes);
        codePage = StringUtility::TUtility::CheckCharset(Bytes, kDetectBytes);
    }
    return StringUtility::TUtility::ToUnicode(Bytes, codePage);
}

QString TCharNkfConv::ToUnicode(const QByteArray &Bytes)
{
    return ToUnicode(Bytes, DetectCodePage);
}

QByteArray TCharNkfConv::Base64ToRaw(const QByteArray &Text)
{
    return Base64::TBase64::Decode(Text);
}

QByteArray TCharNkfConv::QuotedPrintableToRaw(const QByteArray &Text)
{
    return DecodeQuotedPrintable(Text);
}

QByteArray TCharNkfConv::QuotedPrintableLinesToRaw(const StringUtility::TRawByteStringDynArray &Lines)
{
    return DecodeQuotedPrintable(Lines.join('\n'));
}

QByteArray TCharNkfConv::CutEncodedWord(const QByteArray &Text)
{
    int marks = 0;
    for (qsizetype i = 2; i < Text.size(); ++i) {
        if (Text[i] != '?')
            continue;
        if (++marks == 3)
            return i + 1 < Text.size() && Text[i + 1] == '=' ? Text.left(i + 2) : QByteArray();
    }
    return QByteArray();
}

TCharNkfConv::TEncodedWord TCharNkfConv::ParseEncodedWord(const QByteArray &Word)
{
    TEncodedWord result;
    result.Raw = Word;
    qsizetype start = 2;
    qsizetype mark = Word.indexOf('?', start);
    if (mark < 0)
        return result;
    result.Charset = Word.mid(start, mark - start).toUpper();
    start = mark + 1;
    mark = Word.indexOf('?', start);
    if (mark < 0)
        return result;
    result.Encoding = Word.mid(start, mark - start).toUpper();
    start = mark + 1;
    const qsizetype end = Word.indexOf("?=", start);
    result.Text = Word.mid(start, end < 0 ? -1 : end - start);
    return result;
}

QString TCharNkfConv::DecodeEncodedWord(const TEncodedWord &Word)
{
    const int32_t codePage =
        StringUtility::TCodePage::GetInstance().GetCodePage(QString::fromLatin1(Word.Charset));
    if (codePage == DetectCodePage)
        return AnsiToUnicode(Word.Raw);
    QByteArray bytes;
    if (Word.Encoding == "Q")
        bytes = QuotedPrintableToRaw(Word.Text);
    else if (Word.Encoding == "B")
        bytes = Base64ToRaw(Word.Text);
    else
        return AnsiToUnicode(Word.Text);
    QString text = ToUnicode(bytes, codePage);
    // After the conversion, so that a trail byte 5F of a double-byte character survives.
    if (Word.Encoding == "Q")
        text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return text;
}
