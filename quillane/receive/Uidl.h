#pragma once
// The memory of downloaded mails: per account key, the UIDLs already seen on that account.

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Sys {
class TMemIniFile;
}

namespace MailReceiver {

// A list of UIDLs. Unique-ids are case-sensitive: UIDLs differing only in letter case are two
// mails. A sorted list stays in ascending order (ignoring case, then exact) and holds each UIDL
// once; a plain list keeps every UIDL in the order added.
class TUidlList
{
public:
    explicit TUidlList(bool Sorted = false) : FSorted(Sorted) {}

    bool Sorted() const { return FSorted; }
    const QStringList &Strings() const { return FItems; }
    qsizetype Count() const { return FItems.size(); }
    const QString &operator[](qsizetype Index) const { return FItems.at(Index); }

    void Add(const QString &Uidl);
    // Position of the UIDL, compared exactly; -1 when it is not there.
    qsizetype IndexOf(const QString &Uidl) const;
    bool Contains(const QString &Uidl) const { return IndexOf(Uidl) >= 0; }

    bool operator==(const TUidlList &Other) const { return FItems == Other.FItems; }

private:
    // Sorted list: where the UIDL is or would go.
    qsizetype LowerBound(const QString &Uidl) const;

    QStringList FItems;
    bool FSorted;
};

class TUidl
{
public:
    // Account key (compared exactly) -> the account's UIDLs.
    using TPop3Uidl = std::map<QString, std::unique_ptr<TUidlList>>;

    TUidl() = default;
    TUidl(const TUidl &Other);
    TUidl &operator=(const TUidl &Other);
    ~TUidl() = default;

    // Forgets all accounts.
    void Init();
    // A deep copy of the source.
    void Assign(const TUidl &Source);
    // Same account keys, each with the same UIDLs in the same order (exact comparison).
    bool Equals(const TUidl &Other) const;
    bool operator==(const TUidl &Other) const { return Equals(Other); }

    // The account's list (owned by the memory), or null when the key is unknown.
    const TUidlList *GetUidl(const QString &Key) const;
    const TPop3Uidl &GetUidl() const { return FPop3Uidl; }
    // Stores a sorted copy without (exact) repeats, replacing the account's list.
    void SetUidl(const QString &Key, const QStringList &Uidls);
    void SetUidl(const QString &Key, const std::vector<QString> &Uidls);
    // Appends to the account's list, making a plain list for an unknown key.
    void Add(const QString &Key, const QString &Uidl);
    // Drops every account whose key is not in the list.
    void Compact(const QStringList &Keys);

    // UIDLs of mails that were saved but whose deletion from the server was not confirmed yet
    // (ascending, exact); empty when there are none.
    QStringList GetPendingDeletions(const QString &Key) const;
    // Replaces the account's pending deletions; an empty list forgets them.
    void SetPendingDeletions(const QString &Key, const QStringList &Uidls);
    const std::map<QString, QStringList> &GetPendingDeletions() const { return FPendingDeletions; }

    // Counts of retrieval failures stop here.
    static constexpr int MaxRetrieveFailures = 1000;
    // Mails whose retrieval broke the connection, with how often that happened (kept across runs,
    // so that the mails never tried come first); empty when there are none.
    std::map<QString, int> GetRetrieveFailures(const QString &Key) const;
    // Replaces the account's counts (those not above 0 are dropped, those above
    // MaxRetrieveFailures lowered to it); an empty map forgets them.
    void SetRetrieveFailures(const QString &Key, const std::map<QString, int> &Failures);

    // Forgets all accounts, then one account per key of the section (value: comma text).
    // A name starting with "%" in its escaped form (see SaveToIni) stands for the key it spells,
    // one starting with "%!" for that key's pending deletions, one starting with "%#" for its
    // retrieval failures ("count:UIDL" items, a count above MaxRetrieveFailures lowered to it);
    // any other name is the key itself. An older program
    // takes the "%#" line for an account of that name, which no account has.
    void LoadFromIni(const Sys::TMemIniFile &Ini, const QString &Section);
    // Erases the section, then one line per account, one per account with pending deletions and one
    // per account with retrieval failures;
    // an empty memory leaves no section. A key is written as it is unless the file could not give
    // it back (empty, holding "=" or control characters, a leading ";", "[" or "%", blanks at either end, or
    // a second key differing only in letter case): then "%" and its UTF-8 bytes, all but a-z, 0-9
    // and "._+-" written as "%XX" (upper-case hex). An escaped name never holds "@", which every
    // account key (user@host) of older files does, so their names still read as themselves.
    void SaveToIni(Sys::TMemIniFile &Ini, const QString &Section) const;

    // The escaped form of a key ("%" first) and back; no value when the name is not one.
    static QString EscapeKey(const QString &Key);
    static std::optional<QString> UnescapeKey(const QString &Name);

private:
    TPop3Uidl FPop3Uidl;
    std::map<QString, QStringList> FPendingDeletions;
    std::map<QString, std::map<QString, int>> FRetrieveFailures;
};

} // namespace MailReceiver
