#pragma once
// Reading the folder listings of FTP servers (LIST output in the Unix and the DOS layout).

#include "shared/DateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace FTP {

enum class TFtpItemType { File, Directory, Link, Other };

// One entry of a remote listing.
struct TFtpListItem
{
    QString FileName;
    Sys::TDateTime ModifiedDate;
    qint64 Size = 0;
    QString PermissionDisplay;
    TFtpItemType ItemType = TFtpItemType::File;
};

// Reads LIST output in the Unix and the DOS layout; lines of neither layout are skipped.
// Unix dates without a year take the year that puts them no later than a day after `now`.
QList<TFtpListItem> ParseListing(const QByteArray &listing, const Sys::TDateTime &now);

} // namespace FTP
