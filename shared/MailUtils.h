#pragma once
// Mail-header helpers: B-encoded header words, mail dates, Message-IDs and address parsing.

#include "shared/DateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

namespace StringUtility {

// One entry of an address list: "Name <user@domain>", "user@domain (Name)" or a bare address.
struct TMailAddressItem
{
    QString Name;           // display name without quotes
    QString Address;        // user@domain
    QString User() const;   // before the last "@" of Address
    QString Domain() const; // after it
};

struct TMailUtils
{
    TMailUtils() = delete;

    // Each line passed through the JIS X 0208 mapping fix; the list itself (shared, not copied)
    // when no line changes.
    static QStringList ToBodyStringArray(const QStringList &Strings);
    // The same made from views of the lines.
    static QStringList ToBodyStringArrayFromViews(std::span<const QStringView> Lines);
    // RFC 2047 B-encoded words of at most 76 Base64 letters each, folded with CR LF and a blank;
    // text of letters, digits and _ - = ? alone is returned unchanged.
    static QString B64HeaderEncode(const QString &Text, quint16 CodePage);

    // 0 for an empty text, else Utility::Common::TDateUtility::ConvertDateTime.
    static Sys::TDateTime ConvertDateTime(const QString &Text);
    // A mail date as local date-time. Raises EConvertError
    // "E0313:"<text>" は日付または時刻ではありません" for text it cannot read.
    static Sys::TDateTime ConvertDateTime_RFC2822(const QString &Text);
    // "Sun, 2 Jan 2022 10:20:30 +0900 (JST)"; the zone is always written as Japan time.
    static QString DateToStrRFC2822(Sys::TDateTime DateTime);
    static QString GenerateMessageId(const QString &MailAddress, quint32 SequenceNumber, Sys::TDateTime DateTime);

    // The first mail address found line by line; empty when none.
    static QString GetMailAddress(const QString &Text);
    // Every address GetMailAddress finds, left to right, appended to List unless already there.
    static void GetMailAddressAll(const QString &Text, QStringList &List);
    static QString GetMailName(const QString &Text);
    static bool IsMailAddress(const QString &Text);

    // An address list split at the commas outside quotes, angle brackets and comments; a group's
    // name ("team:") is skipped and entries without an address are left out.
    static QList<TMailAddressItem> ParseAddressList(const QString &Text);
    static TMailAddressItem ParseAddressItem(const QString &Text);
    // The address parts of an address list joined with ", ".
    static QString GetAddressesText(const QString &Text);
};

} // namespace StringUtility
