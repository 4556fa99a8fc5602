#pragma once
// Command-line switches: "-name:value" or "/name:value", matched ignoring case.

#include <QString>
#include <QStringList>

class TArgsParser
{
public:
    TArgsParser() = default;

    void Add(const QString &Arg);
    // Some argument, upper-cased, begins with "-" or "/" and the upper-cased switch (a prefix
    // test: "-ab" has "a"). False for an empty switch.
    bool Has(const QString &Switch) const;
    // The rest of the first matching argument behind the switch, without one leading ":".
    QString Get(const QString &Switch) const;

    const QStringList &Args() const { return FArgs; }

private:
    qsizetype IndexOf(const QString &Switch) const;

    QStringList FArgs;
};
