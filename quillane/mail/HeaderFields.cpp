#include "quillane/mail/HeaderFields.h"

#include "quillane/mail/CharNkfConv.h"
#include "shared/CodePage.h"
#include "shared/SysUtils.h"

#include <QtGlobal>

#include <exception>
#include <iterator>
#include <map>
#include <mutex>

namespace {

constexpr int32_t kHeaderNameCodePage = 932;

std::mutex &SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

THeaderWarningSink &Sink()
{
    static THeaderWarningSink sink;
    return sink;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Joins the physical lines of a folded subject. The folding blank is dropped only between two
// encoded words (blanks after the first word aside), so plain words keep the blank between them.
QByteArray JoinSubjectLines(const StringUtility::TRawByteStringDynArray &raw)
{
    QByteArray joined;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QByteArray &line = raw[i];
        if (i == 0) {
            joined = line;
            continue;
        }
        qsizetype text = 0;
        while (text < line.size() && IsBlank(line[text]))
            ++text;
        qsizetype end = joined.size();
        while (end > 0 && IsBlank(joined[end - 1]))
            --end;
        const bool betweenWords =
            QByteArrayView(joined).first(end).endsWith("?=") && line.mid(text).startsWith("=?");
        joined += betweenWords ? line.mid(1) : line;
    }
    return joined;
}

bool ContainsWord(const QStringList &values, const QString &word)
{
    for (const QString &value : values) {
        if (Sys::AnsiUpperCase(Sys::Trim(value)).contains(word))
            return true;
    }
    return false;
}

} // namespace

void SetHeaderWarningSink(THeaderWarningSink NewSink)
{
    const std::lock_guard<std::mutex> lock(SinkMutex());
    Sink() = std::move(NewSink);
}

void ReportHeaderWarning(const QString &Message)
{
    const std::lock_guard<std::mutex> lock(SinkMutex());
    if (Sink())
        Sink()(Message);
    else
        qWarning("%s", qUtf8Printable(Message));
}

THeaderMap ParseHeaderLines(const StringUtility::TRawByteStringDynArray &HeaderLines)
{
    THeaderMap result;
    try {
        std::map<QString, StringUtility::TRawByteStringDynArray, THeaderKeyLess> raw;
        QString key;
        for (const QByteArray &fullLine : HeaderLines) {
            const qsizetype nul = fullLine.indexOf('\0');
            const QByteArray line = nul < 0 ? fullLine : fullLine.left(nul);
            if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
                raw[key].append(line);
                continue;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon < 0) {
                key = QString();
                raw[key].append(line);
                continue;
            }
            key = Sys::AnsiUpperCase(TCharNkfConv::ToUnicode(line.left(colon + 1), kHeaderNameCodePage));
            raw[key].append(line.mid(colon + 1));
        }

        QStringList contentType;
        for (const QByteArray &value : raw[kHeaderContentType])
            contentType << TCharNkfConv::ToUnicode(value);
        const int32_t codePage = CodePageFromContentType(contentType);

        for (const auto &[name, values] : raw) {
            if (values.isEmpty())
                continue;
            if (name == kHeaderSubject) {
                result[name] = QStringList{Sys::Trim(TCharNkfConv::DecodeHeader(JoinSubjectLines(values), codePage))};
                continue;
            }
            QStringList decoded;
            for (const QByteArray &value : values)
                decoded << Sys::Trim(TCharNkfConv::DecodeHeader(value, codePage));
            result[name] = decoded;
        }
    } catch (const Exception &e) {
        ReportHeaderWarning(e.Message());
    } catch (const std::exception &e) {
        ReportHeaderWarning(QString::fromUtf8(e.what()));
    }
    return result;
}

QString GetCharsetName(const QString &ContentType)
{
    // The first "charset=" of the lower-cased text followed (after one optional quote) by
    // letters, digits, "-" or "_"; lower-cased as Sys::AnsiLowerCase does, code unit by code unit.
    const QStringView text(ContentType);
    const auto lowerAt = [&text](qsizetype i) -> char16_t {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            return c >= 'A' && c <= 'Z' ? char16_t(c + ('a' - 'A')) : c;
        const char32_t lower = QChar::toLower(char32_t(c));
        return lower <= 0xFFFF ? char16_t(lower) : c;
    };
    const auto isNameChar = [](char16_t c) {
        return c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    static constexpr char16_t parameter[] = u"charset=";
    constexpr qsizetype length = std::size(parameter) - 1;
    for (qsizetype at = 0; at + length <= text.size(); ++at) {
        qsizetype k = 0;
        while (k < length && lowerAt(at + k) == parameter[k])
            ++k;
        if (k < length)
            continue;
        qsizetype start = at + length;
        if (start < text.size() && text[start] == QLatin1Char('"'))
            ++start;
        QString name;
        for (qsizetype end = start; end < text.size() && isNameChar(lowerAt(end)); ++end)
            name += QChar(lowerAt(end));
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

int32_t CodePageFromContentType(const QString &ContentType)
{
    constexpr int32_t detect = TCharNkfConv::DetectCodePage;
    if (ContentType.isEmpty())
        return detect;
    const QString name = GetCharsetName(ContentType);
    if (name.isEmpty())
        return detect;
    int32_t codePage = StringUtility::TCodePage::GetInstance().GetCodePage(name);
    if (codePage == detect)
        codePage = StringUtility::TCodePage::GetCodePageFromString(ContentType);
    return codePage == 51932 ? 20932 : codePage;
}

int32_t CodePageFromContentType(const QStringList &Values)
{
    return CodePageFromContentType(Values.join(QLatin1Char(' ')));
}

QString BoundaryFromContentType(const QString &ContentType)
{
    static const QString parameter = QStringLiteral("boundary=");
    const qsizetype found = Sys::AnsiLowerCase(ContentType).indexOf(parameter);
    if (found < 0)
        return QString();
    QString boundary;
    for (qsizetype i = found + parameter.size(); i < ContentType.size(); ++i) {
        const QChar c = ContentType[i];
        if (c == QLatin1Char('"') && i == found + parameter.size())
            continue;
        if (c == QLatin1Char('"') || c == QLatin1Char(';'))
            break;
        boundary += c;
    }
    return boundary;
}

QString GetBoundaryParameter(THeaderMap &Headers)
{
    return BoundaryFromContentType(Headers[kHeaderContentType].join(QString()));
}

bool IsBase64Encoding(const QStringList &Values)
{
    return ContainsWord(Values, QStringLiteral("BASE64"));
}

bool IsQuotedPrintableEncoding(const QStringList &Values)
{
    return ContainsWord(Values, QStringLiteral("QUOTED-PRINTABLE"));
}

bool IsUUEncoding(const QStringList &Values)
{
    return ContainsWord(Values, QStringLiteral("X-UUENCODE"));
}

TTransferEncodingKind TransferEncodingKind(const THeaderMap &Headers)
{
    const QStringList values = Headers.Values(kHeaderContentTransferEncoding);
    if (IsBase64Encoding(values))
        return teBase64;
    if (IsQuotedPrintableEncoding(values))
        return teQuotedPrintable;
    if (IsUUEncoding(values))
        return teUUEncode;
    return teNone;
}
