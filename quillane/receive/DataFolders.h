#pragma once
// Quillane's folders of local data: the receive spool, the mails not yet imported and the mails
// that gave no order.

#include "quillane/orders/MallTypes.h"

#include <QString>

namespace MailReceiver {

// $XDG_DATA_HOME/クイラーン, created on demand. No trailing "/".
QString QuillaneDataDir();
// QuillaneDataDir()/unimported/<type folder>, created on demand.
QString UnimportedDir(Mall::Types::TOrderType t);
// QuillaneDataDir()/failed-mails, created on demand.
QString FailedMailsDir();
// QuillaneDataDir()/spool, created on demand.
QString SpoolDir();

// The folder name of an order type under spool/<run>/ and unimported/.
QString OrderTypeFolderName(Mall::Types::TOrderType t);

} // namespace MailReceiver
