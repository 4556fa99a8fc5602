#pragma once
// Helpers of the mail tests: raw lines from a text, and Japanese sample bytes in several charsets.

#include "shared/StringUtility.h"
#include "shared/TextConversion.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace MailTest {

// The text split at LF, the pieces without their separators (a final LF leaves an empty piece).
inline StringUtility::TRawByteStringDynArray Lines(const QByteArray &text)
{
    return text.split('\n');
}

// 注文確認 (order confirmation) in each charset.
inline const QByteArray kJis("\x1b$BCmJ83NG'\x1b(B");
inline const QByteArray kSjis("\x92\x8d\x95\xb6\x8a\x6d\x94\x46");
inline const QByteArray kEuc("\xc3\xed\xca\xb8\xb3\xce\xc7\xa7");
inline const QByteArray kUtf8("\xe6\xb3\xa8\xe6\x96\x87\xe7\xa2\xba\xe8\xaa\x8d");
inline const QString kText = QStringLiteral("注文確認");

// A longer Japanese sentence, enough for the detector to tell the charsets apart:
// 楽天市場でご注文いただきありがとうございます。商品の発送までしばらくお待ちください。
inline const QString kSentence =
    QStringLiteral("楽天市場でご注文いただきありがとうございます。商品の発送までしばらくお待ちください。");

// The text in a code page (932, 20932, 50220, 65001, ...).
inline QByteArray Encode(const QString &text, quint16 codePage)
{
    return StringUtility::TUtility::UnicodeToAnsi(text, codePage);
}

} // namespace MailTest
