#include "shared/PageProducer.h"

#include "shared/CommaText.h"
#include "shared/StringUtility.h"
#include "shared/SysUtils.h"

#include <vector>

namespace PageProducer {

namespace {

bool IsBlank(QChar c)
{
    return c.unicode() <= 32;
}

bool IsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// Case mapping of one code unit as Sys::AnsiUpperCase does it.
char16_t UpperUnit(char16_t u)
{
    if (u < 0x80)
        return u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
    if (QChar::isSurrogate(u))
        return u;
    const char32_t mapped = QChar::toUpper(char32_t(u));
    return mapped <= 0xFFFF ? char16_t(mapped) : u;
}

// Sys::SameText without copies.
bool SameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (UpperUnit(a[i].unicode()) != UpperUnit(b[i].unicode()))
            return false;
    return true;
}

// The name part of a name=value parameter.
QStringView NamePart(const QString &param)
{
    const qsizetype eq = param.indexOf(u'=');
    return eq < 0 ? QStringView(param) : QStringView(param).left(eq);
}

// The template as lines, each followed by CR LF.
QString NormaliseLines(const QString &text)
{
    QString result;
    result.reserve(text.size() + 16);
    for (const QString &line : StringUtility::TUtility::SplitLine(text)) {
        result += line;
        result += QStringLiteral("\r\n");
    }
    return result;
}

// Reads the parameters of a tag from `pos` (just after the name) up to the closing ">".
// Returns false when the text ends before the tag is closed.
bool ReadParams(const QString &text, qsizetype &pos, QStringList &params)
{
    const qsizetype n = text.size();
    while (true) {
        while (pos < n && IsBlank(text[pos]))
            ++pos;
        if (pos >= n)
            return false;
        if (text[pos] == u'>') {
            ++pos;
            return true;
        }
        // One parameter: unquoted characters up to a blank or ">", quoted runs taken whole.
        QString param;
        while (pos < n && !IsBlank(text[pos]) && text[pos] != u'>') {
            if (text[pos] == u'"') {
                const qsizetype close = text.indexOf(u'"', pos + 1);
                if (close < 0)
                    return false;
                param += QStringView(text).mid(pos + 1, close - pos - 1);
                pos = close + 1;
            } else {
                param += text[pos++];
            }
        }
        params.append(param);
    }
}

// For every position: whether parameters read from there (outside quotes) reach a closing ">"
// before the text ends. One pass from the end, so that text full of unclosed "<#name" stays
// linear instead of being scanned to its end once per "<#".
std::vector<bool> ClosableFrom(const QString &text)
{
    const qsizetype n = text.size();
    std::vector<bool> outside(n + 1, false);
    std::vector<bool> inside(n + 1, false); // within a quoted run
    for (qsizetype i = n - 1; i >= 0; --i) {
        const char16_t c = text[i].unicode();
        outside[i] = c == u'>' || (c == u'"' ? inside[i + 1] : outside[i + 1]);
        inside[i] = c == u'"' ? outside[i + 1] : inside[i + 1];
    }
    return outside;
}

} // namespace

TTag TagKindOf(const QString &tagName)
{
    const QString upper = Sys::UpperCaseAscii(tagName);
    if (upper == u"LINK")
        return TTag::tgLink;
    if (upper == u"IMAGE")
        return TTag::tgImage;
    if (upper == u"TABLE")
        return TTag::tgTable;
    if (upper == u"IMAGEMAP")
        return TTag::tgImageMap;
    if (upper == u"OBJECT")
        return TTag::tgObject;
    if (upper == u"EMBED")
        return TTag::tgEmbed;
    return TTag::tgCustom;
}

QString ParamValue(const QStringList &params, const QString &name)
{
    for (const QString &param : params) {
        const QStringView paramName = NamePart(param);
        if (SameName(paramName, name))
            return paramName.size() == param.size() ? QString() : param.mid(paramName.size() + 1);
    }
    return QString();
}

bool HasParam(const QStringList &params, const QString &name)
{
    for (const QString &param : params) {
        if (SameName(NamePart(param), name))
            return true;
    }
    return false;
}

QString TPageProducer::Content() const
{
    return Produce(FHTMLDoc, FOnHTMLTag);
}

QString TPageProducer::Produce(const QString &source, const THTMLTagEvent &onHTMLTag)
{
    return TParsedTemplate(source).Content(onHTMLTag);
}

TParsedTemplate::TParsedTemplate(const QString &source)
{
    const QString text = NormaliseLines(source);
    const qsizetype n = text.size();
    QString run;
    const auto flushRun = [&] {
        if (!run.isEmpty()) {
            FTextSize += run.size();
            FPieces.push_back(TPiece{run, {}, TTag::tgCustom, false});
            run.clear();
        }
    };
    std::vector<bool> closable; // made when the first tag name is seen
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype open = text.indexOf(QStringLiteral("<#"), pos);
        if (open < 0) {
            run += QStringView(text).mid(pos);
            break;
        }
        run += QStringView(text).mid(pos, open - pos);
        qsizetype cursor = open + 2;
        while (cursor < n && IsNameChar(text[cursor]))
            ++cursor;
        const QString name = text.mid(open + 2, cursor - open - 2);
        if (!name.isEmpty() && closable.empty())
            closable = ClosableFrom(text);
        QStringList params;
        if (name.isEmpty() || !closable[cursor] || !ReadParams(text, cursor, params)) {
            // Not a tag: copy "<#" and look again after it.
            run += QStringView(text).mid(open, 2);
            pos = open + 2;
            continue;
        }
        flushRun();
        FPieces.push_back(TPiece{name, params, TagKindOf(name), true});
        pos = cursor;
    }
    flushRun();
}

QString TParsedTemplate::Content(const THTMLTagEvent &onHTMLTag) const
{
    QString result;
    result.reserve(FTextSize);
    AppendContent(result, onHTMLTag);
    return result;
}

void TParsedTemplate::AppendContent(QString &out, const THTMLTagEvent &onHTMLTag) const
{
    for (const TPiece &piece : FPieces) {
        if (!piece.IsTag)
            out += piece.Text;
        else if (onHTMLTag)
            out += onHTMLTag(piece.Kind, piece.Text, piece.Params);
    }
}

void TParsedTemplate::AppendFilled(QString &out, const TTagAppender &appendTag) const
{
    for (const TPiece &piece : FPieces) {
        if (!piece.IsTag)
            out += piece.Text;
        else if (appendTag)
            appendTag(out, piece.Kind, piece.Text, piece.Params);
    }
}

} // namespace PageProducer
