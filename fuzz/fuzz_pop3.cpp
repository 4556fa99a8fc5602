// POP3 replies: the UIDL listing of any bytes, and the choice of the mails not fetched before.

#include "FuzzInput.h"
#include "quillane/receive/MailReceiver.h"
#include "shared/Exceptions.h"
#include "shared/StringUtility.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = StringUtility::TUtility::SplitLine(FuzzInput::Text(data, size));
    TMailReceiver::TUidlPairs pairs;
    try {
        pairs = TMailReceiver::ParseUidlList(lines);
    } catch (const EConvertError &) {
        return 0; // a message number that is no number
    }
    // Every UIDL known: nothing is new; none known: everything is.
    QStringList known;
    for (const auto &pair : pairs)
        known << pair.second;
    FuzzInput::Require(TMailReceiver::SelectNew(pairs, known).empty(), "known UIDLs are not new");
    FuzzInput::Require(TMailReceiver::SelectNew(pairs, {}).size() == pairs.size(),
                       "unknown UIDLs are all new");
    return 0;
}
