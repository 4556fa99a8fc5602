#pragma once
// The receive spool: per settings object, one folder per receive order type under
// spool/<run>/<type>/ of Quillane's data folder. When the last holder of a folder goes, the mails
// still in it move to unimported/<type>/; a folder still holding mail is never removed.

#include "quillane/orders/MallTypes.h"
#include "shared/FileUtils.h"

#include <QString>
#include <QStringList>

#include <map>

namespace MailReceiver {

// Four new empty folders, one per receive order type, in a new run folder locked for this process.
// Raises EInOutError when a folder cannot be made.
std::map<Mall::Types::TOrderType, StringUtility::ITempDirectoryPtr> CreateSpoolDirectories();

// Moves the ".eml" files of the folder into Target (made when missing) under free names, each move
// synced in both folders; files already in Target are never replaced. Returns false when any mail
// stayed behind or a move could not be synced; Error (when given) then tells the first failure
// with the system's reason.
bool MoveMails(const QString &Folder, const QString &Target, QString *Error = nullptr);

// What a removal of mail files could not do.
struct TMailRemoval
{
    // Files that could not be removed: they still stand.
    QStringList Kept;
    // Folders whose removals could not be synced.
    QStringList Unsynced;
    // The system's error number of the first failure; 0 when everything went.
    int Error = 0;
    bool Succeeded() const { return Kept.isEmpty() && Unsynced.isEmpty(); }
};

// Removes mail files whose orders are durably saved, then syncs their folders and the given ones
// (those an earlier removal could not sync), so that the removals are on disk too. A file already
// gone counts as removed.
TMailRemoval RemoveMails(const QStringList &Files, const QStringList &Folders = {});

// At program start: the run folders of processes that are gone (after a crash) give their mails to
// unimported/<type>/ and are removed when empty. Runs of live processes are left alone.
// Returns the number of mails moved; none when the spool cannot be made. Raises EInOutError when
// an unimported folder cannot be made, or, once every run was gone through, with the first move
// that failed or could not be synced.
int RecoverSpool();

} // namespace MailReceiver
