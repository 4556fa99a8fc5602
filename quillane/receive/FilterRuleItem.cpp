/*
 * Tests one mail against a tree of conditions and turns conditions into text and back. TItemTest
 * applies a condition's own text test to the header value, header addresses or body chosen by its
 * Header kind. TFilterRuleItem::IsMatch then requires that test and, when there are children, any
 * one child, recursively. Conditions are written in a key form marked vr=1 and read from either
 * that form or an older positional one, with children nested as comma text inside one element.
 * LoadFilterRuleItems reads conditions from numbered settings keys, and IsMatchFilterRuleItems
 * takes a list as alternatives.
 */
#include "quillane/receive/FilterRuleItem.h"

#include "quillane/mail/EMailAddressList.h"
#include "quillane/mail/Mail.h"
#include "shared/CommaText.h"
#include "shared/Exceptions.h"
#include "shared/IniFile.h"
#include "shared/StringUtility.h"
#include "shared/SysUtils.h"

#include <algorithm>
#include <array>

namespace {

// Indexed by header kind, so the order must follow the case values in TItemTest::Own; for example,
// kind 2 is "Subject:" in both places.
const std::array<QString, TFilterRuleItem::HEADER_COUNT> kHeaderLabels{
    QStringLiteral("From:"),
    QStringLiteral("To:"),
    QStringLiteral("Subject:"),
    QStringLiteral("Reply-To:"),
    QStringLiteral("From, Sender, X-Sender:"),
    QStringLiteral("To, Cc, Bcc:"),
    QStringLiteral("[body]:"),
    QStringLiteral("Date:"),
    QStringLiteral("Cc:"),
    QStringLiteral("Bcc:"),
    QStringLiteral("Sender:"),
    QStringLiteral("X-Sender:"),
    QStringLiteral("Content-Type:"),
    QStringLiteral("Message-Id:"),
    QStringLiteral("References:"),
    QStringLiteral("In-Reply-To:"),
    QStringLiteral("Message-Id, References, In-Reply-To:"),
    QStringLiteral("Disposition-Notification-To:"),
    QStringLiteral("Resent-From:"),
    QStringLiteral("Resent-To:"),
    QStringLiteral("Resent-Reply-To:"),
    QStringLiteral("Resent-Cc:"),
    QStringLiteral("Resent-Bcc:"),
    QStringLiteral("Resent-Date:"),
};

// Flags are written as -1 and 0, which StrToBool reads back as true and false because any non-zero
// number counts as true.
const QString kBoolTrue = QStringLiteral("-1");
const QString kBoolFalse = QStringLiteral("0");

QString BoolText(bool value)
{
    return value ? kBoolTrue : kBoolFalse;
}

// The class library's text-to-Boolean reading: a number (true when not 0) or True/False in any
// case; anything else, the empty text included, raises EConvertError.
bool StrToBool(const QString &text)
{
    // The attempts run in order: integer, then floating point, then the two words. For example,
    // "2" gives true at the first step, "0.5" gives true at the second, and "yes" falls through to
    // the exception.
    int number = 0;
    if (Sys::TryStrToInt(text, number))
        return number != 0;
    bool isFloat = false;
    const double value = Sys::Trim(text).toDouble(&isFloat);
    if (isFloat && !Sys::Trim(text).isEmpty())
        return value != 0.0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    throw EConvertError(QStringLiteral("'%1' は有効なブール値ではありません").arg(text));
}

// How one condition tests one mail.
class TItemTest
{
public:
    // Holds references only, so it must not outlive the condition and mail it was built from;
    // IsMatch uses it as a temporary.
    TItemTest(const TFilterRuleItem &item, const TMail &mail) : FItem(item), FMail(mail) {}

    // Every header kind goes through this one text test, using the condition's own settings.
    bool Match(const QString &text) const
    {
        return MatchText(text, FItem.Text, FItem.FindType, FItem.DiscriminateCase, FItem.LineHead,
                         FItem.RegularExpression);
    }

    // Any one address of the header passes; an absent or empty header never does.
    bool Addresses(const QString &header) const
    {
        // A null list counts as no match before the text test ever runs, so a "must not be there"
        // condition (FindType 1) cannot pass on an address header the mail lacks.
        const std::unique_ptr<TEMailAddressList> list = FMail.GetAddressList(header);
        if (!list)
            return false;
        // Each address is tested on its own. With FindType 1 the header therefore passes as soon
        // as one address lacks the text, even if another address has it.
        for (const TEMailAddressItem &address : *list) {
            if (Match(address.GetText()))
                return true;
        }
        return false;
    }

    // Unlike Addresses, an absent header gets no special case here; the test runs on whatever
    // GetHeaderValue gives back.
    bool Value(const QString &header) const { return Match(FMail.GetHeaderValue(header)); }

    bool Own() const
    {
        // Combined kinds 4, 5 and 16 pass when any of their headers passes, checked left to right
        // with short-circuit. Kind -1 adds back the colon that SetHeaderName removed, so
        // HeaderName "X-Mailer" looks up "X-Mailer:".
        switch (FItem.Header) {
        case -1: return Value(FItem.HeaderName + QLatin1Char(':'));
        case 0: return Addresses(QStringLiteral("From:"));
        case 1: return Addresses(QStringLiteral("To:"));
        case 2: return Value(QStringLiteral("Subject:"));
        case 3: return Addresses(QStringLiteral("Reply-To:"));
        case 4:
            return Addresses(QStringLiteral("From:")) || Addresses(QStringLiteral("Sender:")) ||
                   Addresses(QStringLiteral("X-Sender:"));
        case 5:
            return Addresses(QStringLiteral("To:")) || Addresses(QStringLiteral("Cc:")) ||
                   Addresses(QStringLiteral("Bcc:"));
        case 6: return Match(FMail.GetBody());
        case 7: return Value(QStringLiteral("Date:"));
        case 8: return Addresses(QStringLiteral("Cc:"));
        case 9: return Addresses(QStringLiteral("Bcc:"));
        case 10: return Addresses(QStringLiteral("Sender:"));
        case 11: return Value(QStringLiteral("X-Sender:"));
        case 12: return Value(QStringLiteral("Content-Type:"));
        case 13: return Value(QStringLiteral("Message-Id:"));
        case 14: return Value(QStringLiteral("References:"));
        case 15: return Addresses(QStringLiteral("In-Reply-To:"));
        case 16:
            return Value(QStringLiteral("Message-Id:")) || Value(QStringLiteral("References:")) ||
                   Addresses(QStringLiteral("In-Reply-To:"));
        case 17: return Addresses(QStringLiteral("Disposition-Notification-To:"));
        case 18: return Addresses(QStringLiteral("Resent-From:"));
        case 19: return Addresses(QStringLiteral("Resent-To:"));
        case 20: return Addresses(QStringLiteral("Resent-Reply-To:"));
        case 21: return Addresses(QStringLiteral("Resent-Cc:"));
        case 22: return Addresses(QStringLiteral("Resent-Bcc:"));
        case 23: return Value(QStringLiteral("Resent-Date:"));
        // Values outside -1..23 match nothing; ReadKeyForm can store such a value because it
        // assigns Header without SetHeader's range check.
        default: return false;
        }
    }

private:
    const TFilterRuleItem &FItem;
    const TMail &FMail;
};

// Reads the vr=1 form by key. A hi or ft value that is not a number gives Header -1 or FindType 0,
// HeaderName keeps any colon, and an empty dc, lh or re value raises EConvertError through
// StrToBool. Children come from the nested comma text under items, and each child is read
// recursively.
bool ReadKeyForm(TFilterRuleItem &item, const QStringList &lines)
{
    item.Header = Sys::StrToIntDef(Sys::GetValue(lines, QStringLiteral("hi")), -1);
    item.HeaderName = Sys::GetValue(lines, QStringLiteral("he"));
    item.Text = Sys::GetValue(lines, QStringLiteral("te"));
    item.FindType = Sys::StrToIntDef(Sys::GetValue(lines, QStringLiteral("ft")), 0);
    item.DiscriminateCase = StrToBool(Sys::GetValue(lines, QStringLiteral("dc")));
    item.LineHead = StrToBool(Sys::GetValue(lines, QStringLiteral("lh")));
    item.RegularExpression = StrToBool(Sys::GetValue(lines, QStringLiteral("re")));
    // Clearing first makes a read replace the children instead of adding to them, unlike
    // TFilterRule::FromString.
    item.Items.clear();
    for (const QString &element : Sys::SetCommaText(Sys::GetValue(lines, QStringLiteral("items")))) {
        TFilterRuleItem child;
        if (child.FromString(element))
            item.Items.push_back(std::move(child));
    }
    return true;
}

// The older form has six fixed elements (header kind, header name, text, find type and two flags),
// followed by the children as further elements. It has no regular-expression flag. SetHeader runs
// before HeaderName is assigned because it empties HeaderName; an out-of-range kind leaves Header
// as it was.
bool ReadPositionalForm(TFilterRuleItem &item, const QStringList &elements)
{
    if (elements.size() < 6)
        return false;
    item.SetHeader(Sys::StrToIntDef(elements[0], -1));
    item.HeaderName = elements[1];
    item.Text = elements[2];
    item.FindType = Sys::StrToIntDef(elements[3], 0);
    item.DiscriminateCase = StrToBool(elements[4]);
    item.LineHead = StrToBool(elements[5]);
    item.RegularExpression = false;
    item.Items.clear();
    for (qsizetype i = 6; i < elements.size(); ++i) {
        TFilterRuleItem child;
        if (child.FromString(elements[i]))
            item.Items.push_back(std::move(child));
    }
    return true;
}

} // namespace

TFilterRuleItem::TFilterRuleItem(int Header, const QString &HeaderName, const QString &Text, int FindType,
                                 bool DiscriminateCase, bool LineHead, bool RegularExpression)
    : Text(Text), FindType(FindType), DiscriminateCase(DiscriminateCase), LineHead(LineHead),
      RegularExpression(RegularExpression)
{
    // A Header of -1 goes through SetHeaderName, so a trailing colon is dropped. Any other value
    // goes through SetHeader, which ignores it when out of range and keeps the default of -1; the
    // HeaderName argument is then unused.
    if (Header == -1)
        SetHeaderName(HeaderName);
    else
        SetHeader(Header);
}

void TFilterRuleItem::SetHeader(int Kind)
{
    if (Kind < -1 || Kind >= HEADER_COUNT)
        return;
    Header = Kind;
    HeaderName.clear();
}

void TFilterRuleItem::SetHeaderName(const QString &Name)
{
    Header = -1;
    // Only one colon is removed: "X-Foo::" becomes "X-Foo:".
    HeaderName = Name.endsWith(QLatin1Char(':')) ? Name.chopped(1) : Name;
}

QString TFilterRuleItem::HeaderLabelOf(int Kind)
{
    if (Kind < 0 || Kind >= HEADER_COUNT)
        return QString();
    return kHeaderLabels[static_cast<std::size_t>(Kind)];
}

QString TFilterRuleItem::GetHeaderLabel() const
{
    if (Header == -1)
        return HeaderName.isEmpty() ? QString() : HeaderName + QLatin1Char(':');
    return HeaderLabelOf(Header);
}

QString TFilterRuleItem::GetDisplayText() const
{
    return GetHeaderLabel() + QLatin1Char(' ') + Text;
}

bool TFilterRuleItem::IsMatch(const TBasicMail &Mail) const
{
    const auto *mail = dynamic_cast<const TMail *>(&Mail);
    return mail != nullptr && IsMatch(*mail);
}

bool TFilterRuleItem::IsMatch(const TMail &Mail) const
{
    // The own test gates the children. With children, the mail must pass this test and at least
    // one child, so nesting narrows a condition while siblings remain alternatives.
    if (!TItemTest(*this, Mail).Own())
        return false;
    if (Items.empty())
        return true;
    for (const TFilterRuleItem &child : Items) {
        if (child.IsMatch(Mail))
            return true;
    }
    return false;
}

QString TFilterRuleItem::ToString() const
{
    QStringList lines;
    // vr=1 comes first because FromString picks the form by it. The flags are always written
    // because ReadKeyForm cannot read a flag back from an empty value.
    lines << QStringLiteral("vr=1") << QStringLiteral("hi=") + QString::number(Header);
    if (!HeaderName.isEmpty())
        lines << QStringLiteral("he=") + HeaderName;
    if (!Text.isEmpty())
        lines << QStringLiteral("te=") + Text;
    lines << QStringLiteral("ft=") + QString::number(FindType) << QStringLiteral("dc=") + BoolText(DiscriminateCase)
          << QStringLiteral("lh=") + BoolText(LineHead) << QStringLiteral("re=") + BoolText(RegularExpression);
    if (!Items.empty()) {
        QStringList children;
        for (const TFilterRuleItem &child : Items)
            children << child.ToString();
        // The children are packed into one element holding their own comma text; reading splits it
        // with SetCommaText and reads each child recursively.
        lines << QStringLiteral("items=") + Sys::GetCommaText(children);
    }
    return Sys::GetCommaText(lines);
}

bool TFilterRuleItem::FromString(const QString &Text)
{
    const QStringList elements = Sys::SetCommaText(Text);
    // The form needs both a vr key and the value 1; any other vr value, or none, is read
    // positionally.
    if (Sys::IndexOfName(elements, QStringLiteral("vr")) >= 0 &&
        Sys::StrToIntDef(Sys::GetValue(elements, QStringLiteral("vr")), 0) == 1)
        return ReadKeyForm(*this, elements);
    return ReadPositionalForm(*this, elements);
}

bool TFilterRuleItem::operator==(const TFilterRuleItem &Other) const
{
    // Children compare recursively through vector equality, so their order matters.
    return Header == Other.Header && HeaderName == Other.HeaderName && this->Text == Other.Text &&
           FindType == Other.FindType && DiscriminateCase == Other.DiscriminateCase && LineHead == Other.LineHead &&
           RegularExpression == Other.RegularExpression && Items == Other.Items;
}

bool MatchText(const QString &Source, const QString &Text, int FindType, bool DiscriminateCase, bool LineHead,
               bool RegularExpression)
{
    if (RegularExpression) {
        // An empty pattern raises an error instead of matching everything.
        if (Text.isEmpty())
            throw StringUtility::ERegularExpressionError(QStringLiteral("正規表現が空です。"));
        return StringUtility::TUtility::IsMatchRegex(Source, Text);
    }
    const QString source = DiscriminateCase ? Sys::AnsiUpperCase(Source) : Source;
    const QString text = DiscriminateCase ? Sys::AnsiUpperCase(Text) : Text;
    // 1-based position of the first occurrence; an empty text never occurs.
    const qsizetype p = text.isEmpty() ? 0 : source.indexOf(text) + 1;
    // Worked cases with Text "AB": source "ABC" gives p = 1, so LineHead passes FindType 0 and
    // fails FindType 1. Source "XAB" gives p = 2, which fails FindType 0 with LineHead, passes
    // FindType 1 with LineHead, and passes plain FindType 0. An empty Text gives p = 0, so it
    // fails FindType 0 and passes FindType 1.
    if (LineHead && FindType == 0)
        return p == 1;
    if (LineHead && FindType == 1)
        return p != 1;
    if (FindType == 0)
        return p > 0;
    if (FindType == 1)
        return p == 0;
    return true;
}

std::vector<TFilterRuleItem> LoadFilterRuleItems(const Sys::TMemIniFile &Ini, const QString &Section)
{
    std::vector<TFilterRuleItem> items;
    // Keys beyond the last one present would all read empty and be dropped.
    const QString prefix = QStringLiteral("FILTER_RULE");
    int last = -1;
    for (const QString &key : Ini.ReadSection(Section)) {
        bool ok = false;
        // Only a key that is FILTER_RULE followed by a number counts; FILTER_RULE_COUNT yields no
        // number and is ignored.
        const int index = key.startsWith(prefix, Qt::CaseInsensitive) ? key.mid(prefix.size()).toInt(&ok) : -1;
        if (ok)
            last = std::max(last, index);
    }
    // Example: FILTER_RULE_COUNT=5 with keys FILTER_RULE0 to FILTER_RULE2 gives min(5, 3) = 3 keys
    // to read. A section without numbered keys reads none.
    const int count = std::min(Ini.ReadInteger(Section, QStringLiteral("FILTER_RULE_COUNT"), 0), last + 1);
    for (int i = 0; i < count; ++i) {
        TFilterRuleItem item;
        // An empty or unreadable text fails FromString and is skipped, so a gap does not stop the
        // loop.
        if (item.FromString(Ini.ReadString(Section, prefix + QString::number(i), QString())))
            items.push_back(std::move(item));
    }
    return items;
}

bool IsMatchFilterRuleItems(const std::vector<TFilterRuleItem> &Items, const TBasicMail &Mail)
{
    if (Items.empty())
        return true;
    for (const TFilterRuleItem &item : Items) {
        if (item.IsMatch(Mail))
            return true;
    }
    return false;
}
