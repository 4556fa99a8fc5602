#pragma once
// Unit Model: the database file, path joining and the transaction helper shared by the
// repository functions (ModelShop.h, ModelBanner.h, ModelItemTemplate.h).

#include "pelmora/Db.h"

#include <QString>
#include <QStringList>

namespace Model {

// <local application data>/Rondel.co.ltd/Pelmora/PELMORA.DB
QString GetDatabaseFileName();

// The first part, then each further part joined on with one "/" between them. A further part
// is a relative name inside what comes before it: "\" counts as a folder separator there, and a
// part that is absolute or holds a ".." folder raises EArgumentException
// "パスに無効な文字が含まれています"; a NUL raises the same in any part. Empty parts add nothing.
QString CombinePath(const QStringList &parts);

// Starts a transaction on the connection unless one is already active.
void EnsureTransaction(Db::TConnection &connection);

// The message of the invalid-path failure.
QString InvalidPathMessage();

} // namespace Model
