#pragma once
// A list of mail addresses read from the text of an address header ("From:", "To:", "Cc:", ...).

#include <QList>
#include <QString>

class TEMailAddressItem
{
public:
    TEMailAddressItem() = default;
    TEMailAddressItem(const QString &Name, const QString &Address) : FName(Name), FAddress(Address) {}

    QString GetName() const { return FName; }
    QString GetAddress() const { return FAddress; }
    // The display name and the address: "Name <user@example.com>" (the name quoted when it holds
    // characters with a meaning in an address), or the address alone when there is no name.
    QString GetText() const;

    bool operator==(const TEMailAddressItem &Other) const = default;

private:
    QString FName;
    QString FAddress;
};

class TEMailAddressList
{
public:
    TEMailAddressList() = default;
    explicit TEMailAddressList(const QString &EMailAddresses) { SetEMailAddresses(EMailAddresses); }

    // Replaces the list with the entries of the text: separated by commas (and semicolons) outside
    // quotes, angle brackets and comments; "Name <address>", "\"Name\" <address>",
    // "address (Name)" and a bare address are understood, group labels ("team:") are dropped and
    // empty entries skipped. Never fails.
    void SetEMailAddresses(const QString &Text);
    // The entries' texts joined with ", ".
    QString GetEMailAddresses() const;

    qsizetype Count() const { return FItems.size(); }
    const TEMailAddressItem &Item(qsizetype Index) const { return FItems.at(Index); }
    QList<TEMailAddressItem>::const_iterator begin() const { return FItems.cbegin(); }
    QList<TEMailAddressItem>::const_iterator end() const { return FItems.cend(); }

private:
    QList<TEMailAddressItem> FItems;
};
