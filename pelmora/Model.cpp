/*
 * Locates the database file and joins path parts. Every part after the first must stay inside what
 * comes before it. A NUL, an absolute later part or a ".." segment raises EArgumentException with
 * the shared invalid-path message. EnsureTransaction lets repository calls use a transaction that
 * is already open instead of starting another.
 */
#include "pelmora/Model.h"

#include "shared/Exceptions.h"

#include <QStandardPaths>

namespace Model {

QString InvalidPathMessage()
{
    return QStringLiteral("パスに無効な文字が含まれています");
}

QString GetDatabaseFileName()
{
    return CombinePath({QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                        QStringLiteral("Rondel.co.ltd"), QStringLiteral("Pelmora"), QStringLiteral("PELMORA.DB")});
}

QString CombinePath(const QStringList &parts)
{
    QString result;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        if (part.contains(QChar(0)))
            throw EArgumentException(InvalidPathMessage());
        if (i == 0) {
            result = part;
            continue;
        }
        // Backslashes become "/" before the checks, so "\x" counts as absolute and "a\..\b" is
        // caught. The first part keeps its backslashes.
        part.replace(u'\\', u'/');
        if (part.startsWith(u'/'))
            throw EArgumentException(InvalidPathMessage());
        const QStringList names = part.split(u'/');
        for (const QString &name : names) {
            if (name == u"..")
                throw EArgumentException(InvalidPathMessage());
        }
        if (part.isEmpty())
            continue;
        // With {"C:/x/", "a"} the result already ends in "/", giving "C:/x/a"; with {"", "a"} it
        // gives "a", with no leading separator.
        if (result.isEmpty() || result.endsWith(u'/'))
            result += part;
        else
            result += u'/' + part;
    }
    return result;
}

void EnsureTransaction(Db::TConnection &connection)
{
    if (!connection.InTransaction())
        connection.StartTransaction();
}

} // namespace Model
