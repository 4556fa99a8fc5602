/*
 * Maps charset labels to Windows code pages and back through one process-wide table of Japanese,
 * ASCII and Unicode labels. GetInstance builds the table once. GetCodePage and
 * GetCodePageFromString both search it in entry order before anything else. A label outside it
 * goes to CharsetToCodePage and the wider list in Codec. Lookups fold only ASCII letters to upper
 * case, matching the stored labels.
 */
#include "shared/CodePage.h"

#include "shared/Codec.h"

#include <QSet>

#include <algorithm>

namespace StringUtility {

namespace {

QString UpperAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(char16_t(c.unicode() - ('a' - 'A')));
    return result;
}

bool IsTokenChar(QChar c)
{
    // Unicode-wide, so non-ASCII letters and digits join a token too.
    return c.isLetterOrNumber() || c == u'-' || c == u'_';
}

} // namespace

TCodePage::TCodePage()
{
    auto add = [this](Code codePage, QStringList labels) {
        std::sort(labels.begin(), labels.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        FCodePages.append({QString::number(codePage), codePage, labels});
    };
    add(932, {"MS_KANJI", "CSSHIFTJIS", "CSWINDOWS31J", "SHIFT-JIS", "X-MS-CP932", "X-SJIS", "SJIS", "WINDOWS-31J",
              "SHIFT_JIS"});
    add(20127, {"ASCII", "US", "US-ASCII", "CODE"});
    add(50220, {"CSISO2022JP", "JIS", "ISO2022JP", "JIS_ENCODING", "CSJISENCODING", "ISO-2022-JP"});
    add(50221, {"_ISO-2022-JP"});
    add(20932, {"EXTENDED_UNIX_CODE_PACKED_FORMAT_FOR_JAPANESE", "CSEUCPKDFMTJAPANESE", "X-EUC", "X-EUC-JP", "EUCJIS",
                "EUC_JP", "EUCJP", "X-EUCJP", "EUC-JP"});
    add(65000, {"CSUNICODE11UTF7", "UNICODE-1-1-UTF-7", "X-UNICODE-2-0-UTF-7", "UTF7", "UTF-7"});
    add(65001, {"UNICODE-1-1-UTF-8", "UNICODE-2-0-UTF-8", "X-UNICODE-2-0-UTF-8", "UTF8", "UTF-8"});
    // Sorting by the decimal text puts 932 last: 20127, 20932, 50220, 50221, 65000, 65001, 932.
    std::sort(FCodePages.begin(), FCodePages.end(),
              [](const Entry &a, const Entry &b) { return a.text.compare(b.text, Qt::CaseInsensitive) < 0; });
}

TCodePage &TCodePage::GetInstance()
{
    static TCodePage instance;
    return instance;
}

TCodePage::Code TCodePage::GetCodePage(const QString &CodeName) const
{
    const QString upper = UpperAscii(CodeName);
    for (const Entry &entry : FCodePages)
        for (const QString &label : entry.labels)
            if (label == upper)
                return entry.codePage;
    // The label goes on in its own case; Codec compares ASCII case-insensitively, so "cp932" still
    // gives 932.
    return CharsetToCodePage(CodeName);
}

TCodePage::Code TCodePage::GetCodePageFromString(const QString &Text)
{
    QSet<QString> tokens;
    const QString upper = UpperAscii(Text);
    qsizetype i = 0;
    // Splits at every non-token character: "text/plain; charset=sjis, euc-jp" gives TEXT, PLAIN,
    // CHARSET, SJIS and EUC-JP, and since 20932 is searched before 932, the answer is 20932.
    while (i < upper.size()) {
        if (!IsTokenChar(upper.at(i))) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < upper.size() && IsTokenChar(upper.at(i)))
            ++i;
        tokens.insert(upper.mid(start, i - start));
    }
    if (tokens.isEmpty())
        return Codec::UnknownCodePage;
    for (const Entry &entry : GetInstance().FCodePages)
        for (const QString &label : entry.labels)
            if (tokens.contains(label))
                return entry.codePage;
    return Codec::UnknownCodePage;
}

TCodePage::Code TCodePage::CharsetToCodePage(const QString &CharSet)
{
    if (CharSet.compare(QLatin1String("pdc"), Qt::CaseInsensitive) == 0)
        return 50220;
    return Codec::CharsetToInternetCodePage(CharSet);
}

QString TCodePage::CodePageToCharset(Code CodePage)
{
    // The web charset table names EUC-JP only under 51932.
    return Codec::CodePageToWebCharset(CodePage == 20932 ? 51932 : CodePage);
}

QByteArray TCodePage::GetPreamble(Code CodePage)
{
    // UTF-8 is EF BB BF, UTF-16 little-endian FF FE, big-endian FE FF.
    switch (CodePage) {
    case 65001: return QByteArray("\xEF\xBB\xBF", 3);
    case 1200: return QByteArray("\xFF\xFE", 2);
    case 1201: return QByteArray("\xFE\xFF", 2);
    default: return QByteArray();
    }
}

} // namespace StringUtility
