#pragma once
// The memory of downloaded mails: per account key, the UIDLs already seen on that account.

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace Sys {
class TMemIniFile;
}

namespace MailReceiver {

// A list of UIDLs. A sorted list stays in case-insensitive ascending order and holds each UIDL
// once (ignoring case; the first one given stays); a plain list keeps every UIDL in the order added.
class TUidlList
{
public:
    explicit TUidlList(bool Sorted = false) : FSorted(Sorted) {}

    bool Sorted() const { return FSorted; }
    const QStringList &Strings() const { return FItems; }
    qsizetype Count() const { return FItems.size(); }
    const QString &operator[](qsizetype Index) const { return FItems.at(Index); }

    void Add(const QString &Uidl);
    // Position of the UIDL, compared ignoring case; -1 when it is not there.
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
    // Stores a sorted copy without repeats, replacing the account's list.
    void SetUidl(const QString &Key, const QStringList &Uidls);
    void SetUidl(const QString &Key, const std::vector<QString> &Uidls);
    // Appends to the account's list, making a plain list for an unknown key.
    void Add(const QString &Key, const QString &Uidl);
    // Drops every account whose key is not in the list.
    void Compact(const QStringList &Keys);

    // Forgets all accounts, then one account per key of the section (value: comma text).
    void LoadFromIni(const Sys::TMemIniFile &Ini, const QString &Section);
    // Erases the section, then one key per account; an empty memory leaves no section.
    void SaveToIni(Sys::TMemIniFile &Ini, const QString &Section) const;

private:
    TPop3Uidl FPop3Uidl;
};

} // namespace MailReceiver
