/*
 * Keeps the arguments in the order given. Has and Get both go through IndexOf, so the first
 * matching argument wins.
 */
#include "shared/ArgsParser.h"

#include "shared/SysUtils.h"

void TArgsParser::Add(const QString &Arg)
{
    FArgs.append(Arg);
}

qsizetype TArgsParser::IndexOf(const QString &Switch) const
{
    if (Switch.isEmpty())
        return -1;
    // Both sides are upper-cased, so "/Out" matches "out".
    const QString upper = Sys::AnsiUpperCase(Switch);
    for (qsizetype i = 0; i < FArgs.size(); ++i) {
        const QString arg = Sys::AnsiUpperCase(FArgs.at(i));
        if (arg.startsWith(QLatin1Char('-') + upper) || arg.startsWith(QLatin1Char('/') + upper))
            return i;
    }
    return -1;
}

bool TArgsParser::Has(const QString &Switch) const
{
    return IndexOf(Switch) >= 0;
}

QString TArgsParser::Get(const QString &Switch) const
{
    const qsizetype index = IndexOf(Switch);
    if (index < 0)
        return QString();
    // Skips the sign and the switch length; the rest keeps its case. "-out:File" gives "File",
    // while the prefix match makes "-outdir" give "dir".
    QString rest = FArgs.at(index).mid(1 + Switch.size());
    if (rest.startsWith(QLatin1Char(':')))
        rest.remove(0, 1);
    return rest;
}
