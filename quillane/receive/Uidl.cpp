/*
 * Keeps, for each account key, the UIDLs of mails already fetched, plus two side records: UIDLs
 * whose server deletion is still pending, and per-UIDL counts of failed retrievals. Everything is
 * stored in one ini section. TUidlList holds one account's UIDLs, either sorted by UidlLess
 * without repeats (binary search) or plain in the order added (linear search). TUidl owns these
 * lists through unique_ptr, so copying goes through Assign. LoadFromIni rebuilds all three maps
 * from the section's lines. SaveToIni writes them back, escaping any name the ini file could not
 * return intact.
 */
#include "quillane/receive/Uidl.h"

#include "shared/CommaText.h"
#include "shared/IniFile.h"
#include "shared/SysUtils.h"

#include <QSet>

#include <algorithm>

namespace MailReceiver {

namespace {

// Ascending ignoring case, then exact: case twins stay two entries, side by side.
bool UidlLess(const QString &a, const QString &b)
{
    // Example: "aB" and "Ab" compare equal here, so exact order decides; 'A' sorts before 'a', so
    // "Ab" comes first.
    const int c = Sys::CompareText(a, b);
    return c != 0 ? c < 0 : a < b;
}

// Upper-case letters are left out, so an escaped name never depends on letter case: "Ab" becomes
// "%%41b" and "ab" becomes "%ab", which stay distinct even when the ini file ignores case.
bool IsPlainKeyByte(char c)
{
    // Not '@': every key of older files holds one, so none of them reads as an escaped name.
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '+' || c == '-';
}

// Only upper-case hex digits count, matching what EscapeKey writes; a lower-case "%4a" makes
// UnescapeKey reject the name.
int HexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// True when the ini file would not give the key back as the name of its line.
bool NeedsEscape(const QString &key)
{
    // Example: " user@host" has a leading blank, so it is written as "%%20user%40host".
    if (key.isEmpty() || key.front().unicode() <= u' ' || key.back().unicode() <= u' ')
        return true;
    // A leading '%' must be escaped, or the name would be read back as an escaped name; ';' and
    // '[' are likewise caught at the start only.
    if (key.front() == u';' || key.front() == u'[' || key.front() == u'%')
        return true;
    for (const QChar c : key) {
        if (c == u'=' || c.unicode() < u' ' || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// The escaped key follows the prefix without its own leading '%'. That '%' is only ever followed
// by a plain byte or another '%', and plain keys never start with '%', so "%!" and "%#" names
// cannot clash with account names.
const QString PendingPrefix = QStringLiteral("%!");
const QString FailuresPrefix = QStringLiteral("%#");

// "count:UIDL" items, the count in decimal digits and lowered to the cap, however long; an item of
// another shape is passed over.
std::map<QString, int> ParseFailures(const QStringList &Items)
{
    std::map<QString, int> failures;
    for (const QString &item : Items) {
        const qsizetype colon = item.indexOf(u':');
        // Skips ":x" (no count) and "5:" (no UIDL); the first colon splits, so a UIDL may itself
        // contain ':'.
        if (colon <= 0 || colon + 1 >= item.size())
            continue;
        const QStringView digits = QStringView(item).left(colon);
        // A sign or blank fails this test, so "-1:x" and " 3:x" are dropped instead of parsed.
        if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        bool ok = false;
        const qlonglong count = digits.toLongLong(&ok);
        // Examples: "3:abc" keeps 3, "0:abc" is dropped, and a count too long for qlonglong fails
        // toLongLong and is stored as 1000. emplace keeps the first count of a repeated UIDL.
        if (!ok || count > TUidl::MaxRetrieveFailures)
            failures.emplace(item.mid(colon + 1), TUidl::MaxRetrieveFailures);
        else if (count > 0)
            failures.emplace(item.mid(colon + 1), int(count));
    }
    return failures;
}

} // namespace

// ---- TUidlList ----

qsizetype TUidlList::LowerBound(const QString &Uidl) const
{
    // Needs FItems sorted by UidlLess; only the sorted branches call this.
    const auto it = std::lower_bound(FItems.cbegin(), FItems.cend(), Uidl,
                                     [](const QString &a, const QString &b) { return UidlLess(a, b); });
    return it - FItems.cbegin();
}

void TUidlList::Add(const QString &Uidl)
{
    // A plain list appends even an exact repeat.
    if (!FSorted) {
        FItems.append(Uidl);
        return;
    }
    const qsizetype at = LowerBound(Uidl);
    // Case twins are ordered exactly after the case-insensitive compare, so an equal string, if
    // present, sits right at the lower bound.
    if (at < FItems.size() && FItems[at] == Uidl)
        return;
    FItems.insert(at, Uidl);
}

qsizetype TUidlList::IndexOf(const QString &Uidl) const
{
    if (FSorted) {
        const qsizetype at = LowerBound(Uidl);
        return at < FItems.size() && FItems[at] == Uidl ? at : -1;
    }
    // Plain list: linear search, giving the first of any repeats.
    return FItems.indexOf(Uidl);
}

// ---- TUidl ----

TUidl::TUidl(const TUidl &Other)
{
    // The lists are held by unique_ptr, so a member-wise copy is impossible; Assign deep-copies
    // each list.
    Assign(Other);
}

TUidl &TUidl::operator=(const TUidl &Other)
{
    Assign(Other);
    return *this;
}

void TUidl::Init()
{
    FPop3Uidl.clear();
    FPendingDeletions.clear();
    FRetrieveFailures.clear();
}

void TUidl::Assign(const TUidl &Source)
{
    if (&Source == this)
        return;
    // Builds the full copy before replacing anything, so a throwing allocation leaves this object
    // unchanged.
    TPop3Uidl copy;
    for (const auto &[key, list] : Source.FPop3Uidl)
        copy.emplace(key, std::make_unique<TUidlList>(*list));
    FPop3Uidl = std::move(copy);
    FPendingDeletions = Source.FPendingDeletions;
    FRetrieveFailures = Source.FRetrieveFailures;
}

bool TUidl::Equals(const TUidl &Other) const
{
    // Equal sizes plus every key found in Other means both have the same key set. The two side
    // maps are compared by std::map equality.
    if (FPop3Uidl.size() != Other.FPop3Uidl.size() || FPendingDeletions != Other.FPendingDeletions ||
        FRetrieveFailures != Other.FRetrieveFailures)
        return false;
    for (const auto &[key, list] : FPop3Uidl) {
        const TUidlList *other = Other.GetUidl(key);
        // Compares contents and order only; one list being sorted and the other plain does not
        // matter.
        if (other == nullptr || list->Strings() != other->Strings())
            return false;
    }
    return true;
}

const TUidlList *TUidl::GetUidl(const QString &Key) const
{
    const auto it = FPop3Uidl.find(Key);
    // The pointer stays valid only until the entry is replaced or removed by SetUidl, Compact,
    // Init or Assign.
    return it == FPop3Uidl.end() ? nullptr : it->second.get();
}

void TUidl::SetUidl(const QString &Key, const QStringList &Uidls)
{
    // Example: {"b","A","a","b"} is stored as "A","a","b". The new list replaces even a plain one.
    auto list = std::make_unique<TUidlList>(true);
    for (const QString &uidl : Uidls)
        list->Add(uidl);
    FPop3Uidl[Key] = std::move(list);
}

void TUidl::SetUidl(const QString &Key, const std::vector<QString> &Uidls)
{
    SetUidl(Key, QStringList(Uidls.cbegin(), Uidls.cend()));
}

void TUidl::Add(const QString &Key, const QString &Uidl)
{
    // operator[] inserts a null entry for an unknown key, which is filled next. An existing sorted
    // list keeps sorting and dropping repeats.
    std::unique_ptr<TUidlList> &list = FPop3Uidl[Key];
    if (!list)
        list = std::make_unique<TUidlList>(false);
    list->Add(Uidl);
}

void TUidl::Compact(const QStringList &Keys)
{
    // One generic lambda serves all three maps. Keys.contains compares exactly, so a key differing
    // only in case is dropped.
    const auto gone = [&Keys](const auto &entry) { return !Keys.contains(entry.first); };
    std::erase_if(FPop3Uidl, gone);
    std::erase_if(FPendingDeletions, gone);
    std::erase_if(FRetrieveFailures, gone);
}

QStringList TUidl::GetPendingDeletions(const QString &Key) const
{
    const auto it = FPendingDeletions.find(Key);
    return it == FPendingDeletions.end() ? QStringList() : it->second;
}

void TUidl::SetPendingDeletions(const QString &Key, const QStringList &Uidls)
{
    if (Uidls.isEmpty()) {
        FPendingDeletions.erase(Key);
        return;
    }
    QStringList sorted = Uidls;
    // std::sort uses QString's exact operator<, not UidlLess. Example: {"b","a","b"} becomes
    // {"a","b"}.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    FPendingDeletions[Key] = sorted;
}

std::map<QString, int> TUidl::GetRetrieveFailures(const QString &Key) const
{
    const auto it = FRetrieveFailures.find(Key);
    return it == FRetrieveFailures.end() ? std::map<QString, int>() : it->second;
}

void TUidl::SetRetrieveFailures(const QString &Key, const std::map<QString, int> &Failures)
{
    std::map<QString, int> kept;
    for (const auto &[uidl, count] : Failures) {
        // Example: {x:0, y:5, z:2000} keeps {y:5, z:1000}.
        if (count > 0)
            kept.emplace(uidl, std::min(count, MaxRetrieveFailures));
    }
    if (kept.empty())
        FRetrieveFailures.erase(Key);
    else
        FRetrieveFailures[Key] = std::move(kept);
}

QString TUidl::EscapeKey(const QString &Key)
{
    static const char Hex[] = "0123456789ABCDEF";
    QString name = QStringLiteral("%");
    // Works on UTF-8 bytes, so a non-ASCII character becomes several %XX groups.
    for (const char c : Key.toUtf8()) {
        if (IsPlainKeyByte(c)) {
            name += QLatin1Char(c);
        } else {
            // char may be signed; without the cast, a byte at or above 0x80 would shift and index
            // Hex as a negative value.
            const auto byte = static_cast<unsigned char>(c);
            name += QLatin1Char('%');
            name += QLatin1Char(Hex[byte >> 4]);
            name += QLatin1Char(Hex[byte & 15]);
        }
    }
    return name;
}

std::optional<QString> TUidl::UnescapeKey(const QString &Name)
{
    if (!Name.startsWith(u'%'))
        return std::nullopt;
    QByteArray bytes;
    // Starts after the leading '%'.
    for (qsizetype i = 1; i < Name.size(); ++i) {
        const QChar c = Name.at(i);
        if (c == u'%') {
            // Both hex digits must exist and be valid, else the name is rejected.
            const int high = i + 2 < Name.size() ? HexValue(Name.at(i + 1)) : -1;
            const int low = high >= 0 ? HexValue(Name.at(i + 2)) : -1;
            if (low < 0)
                return std::nullopt;
            bytes += char(high * 16 + low);
            i += 2;
        } else if (c.unicode() < 0x80 && IsPlainKeyByte(char(c.unicode()))) {
            bytes += char(c.unicode());
        } else {
            return std::nullopt;
        }
    }
    // Invalid UTF-8 decodes to replacement characters, which the round-trip check below then
    // rejects. Example: "%a%2Eb" decodes to "a.b", but EscapeKey writes "%a.b", so the name is
    // refused.
    const QString key = QString::fromUtf8(bytes);
    // Only the one spelling this class writes: anything else is a name of its own.
    if (EscapeKey(key) != Name)
        return std::nullopt;
    return key;
}

void TUidl::LoadFromIni(const Sys::TMemIniFile &Ini, const QString &Section)
{
    // Starts empty, so only this section's lines shape the result.
    Init();
    // Line by line: the ini's own look-up would match names ignoring case.
    for (const QString &line : Ini.ReadSectionValues(Section)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq);
        // Only the first '=' splits, which is safe because names holding '=' are always escaped on
        // save.
        const QStringList uidls = Sys::SetCommaText(line.mid(eq + 1));
        if (name.startsWith(PendingPrefix)) {
            if (const std::optional<QString> key = UnescapeKey(u'%' + name.mid(PendingPrefix.size()))) {
                // Example: "%!user%40host=a,b" gives key "user@host" the pending UIDLs {a,b}. An
                // empty first line stores nothing, so a later line for the same key can still fill
                // it.
                if (!FPendingDeletions.contains(*key))
                    SetPendingDeletions(*key, uidls);
                continue;
            }
        }
        if (name.startsWith(FailuresPrefix)) {
            if (const std::optional<QString> key = UnescapeKey(u'%' + name.mid(FailuresPrefix.size()))) {
                if (!FRetrieveFailures.contains(*key))
                    SetRetrieveFailures(*key, ParseFailures(uidls));
                continue;
            }
        }
        // A name that does not unescape, e.g. "user@host", or a "%!"/"%#" name that failed above,
        // becomes a key exactly as written.
        const QString key = UnescapeKey(name).value_or(name);
        if (!FPop3Uidl.contains(key)) // the first of repeated names wins
            SetUidl(key, uidls);
    }
}

void TUidl::SaveToIni(Sys::TMemIniFile &Ini, const QString &Section) const
{
    // Erasing first means keys that are gone leave no stale lines behind.
    Ini.EraseSection(Section);
    // Names the ini file matches ignoring case: a second key of the same spelling is escaped.
    QSet<QString> taken;
    // Keys come in exact order, so the first case twin stays plain. Example: "User@host" is
    // written as it is, then "user@host" as "%user%40host".
    for (const auto &[key, list] : FPop3Uidl) {
        const QString folded = Sys::AnsiUpperCase(key);
        // Only plain names are reserved in taken. Escaped names start with '%' and plain ones
        // never do, so the two cannot clash.
        const bool plain = !NeedsEscape(key) && !taken.contains(folded);
        if (plain)
            taken.insert(folded);
        Ini.WriteString(Section, plain ? key : EscapeKey(key), Sys::GetCommaText(list->Strings()));
    }
    for (const auto &[key, uidls] : FPendingDeletions)
        Ini.WriteString(Section, PendingPrefix + EscapeKey(key).mid(1), Sys::GetCommaText(uidls));
    for (const auto &[key, failures] : FRetrieveFailures) {
        QStringList items;
        for (const auto &[uidl, count] : failures)
            items << QString::number(count) + u':' + uidl;
        Ini.WriteString(Section, FailuresPrefix + EscapeKey(key).mid(1), Sys::GetCommaText(items));
    }
}

} // namespace MailReceiver
