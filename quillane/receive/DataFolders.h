#pragma once
// Quillane's folders of local data: the receive spool, the mails not yet imported and the mails
// that gave no order. Each is made on demand with its missing parents, each new folder synced in
// its parent; when one cannot be made or synced, EInOutError "一時ファイルの作成に失敗しました。"
// with the system's reason is raised.

#include "quillane/orders/MallTypes.h"
#include "shared/Exceptions.h"

#include <QString>

namespace MailReceiver {

// $XDG_DATA_HOME/クイラーン. No trailing "/".
QString QuillaneDataDir();
// QuillaneDataDir()/unimported/<type folder>.
QString UnimportedDir(Mall::Types::TOrderType t);
// QuillaneDataDir()/failed-mails.
QString FailedMailsDir();
// QuillaneDataDir()/spool.
QString SpoolDir();

// The folder name of an order type under spool/<run>/ and unimported/.
QString OrderTypeFolderName(Mall::Types::TOrderType t);

// The failure to make a data folder, with the system's reason for the error number (0: none).
EInOutError CreateFailed(int Error);

} // namespace MailReceiver
