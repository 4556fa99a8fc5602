#include "quillane/mail/AttachedFileParser.h"

#include "shared/CodePage.h"
#include "shared/StringUtility.h"
#include "shared/SysUtils.h"
#include "shared/TextConversion.h"

QString GetAttachedFileName(const QStringList &Values)
{
    return GetAttachedFileName(Values.join(QString()));
}

QString GetAttachedFileName(const QString &Text)
{
    const QString lower = Sys::AnsiLowerCase(Text);
    const int32_t position =
        FindAfterAnyKey(lower, {QStringLiteral("filename="), QStringLiteral("filename*=")});
    if (position > 0)
        return ExtractParameterValue(Text, position);

    QString gathered;
    for (int n = 0;; ++n) {
        const QString key = QStringLiteral("filename*") + QString::number(n);
        const int32_t piece = FindAfterAnyKey(lower, {key + QLatin1Char('='), key + QStringLiteral("*=")});
        if (piece == 0)
            break;
        gathered += CutParameterValue(Text, piece);
    }
    return ExtractParameterValue(gathered, 0);
}

QString DecodeRfc2231Value(const QString &Value)
{
    const qsizetype apostrophe = Value.indexOf(QLatin1Char('\''));
    const QString charset = apostrophe < 0 ? QString() : Value.left(apostrophe);
    QString rest = apostrophe < 0 ? Value : Value.mid(apostrophe + 1);
    const qsizetype language = rest.indexOf(QLatin1Char('\''));
    if (language >= 0)
        rest = rest.mid(language + 1);
    const int32_t codePage = StringUtility::TCodePage::GetInstance().GetCodePage(Sys::AnsiUpperCase(charset));
    const QByteArray bytes = StringUtility::TUtility::UrlDecodeLenient(rest, 437);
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
