#pragma once
// Header blocks of mails and MIME parts: the header map, the code page of a Content-Type, the
// boundary parameter and the kind of a Content-Transfer-Encoding.

#include "quillane/mail/BasicMail.h"
#include "shared/StringUtility.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

enum TTransferEncodingKind : int32_t {
    teNone = 0,            // 7bit, 8bit, binary or no header
    teBase64 = 1,
    teQuotedPrintable = 2,
    teUUEncode = 3,
};

// Builds the header map from raw header lines: keys are the names through the first colon, read in
// code page 932 and upper-cased; each physical line gives one decoded, trimmed value (a line
// without a colon goes under the empty key); "SUBJECT:" holds the whole folded subject as one
// value. Never throws: a failure is reported to the warning sink and the entries completed before
// it are returned.
THeaderMap ParseHeaderLines(const StringUtility::TRawByteStringDynArray &HeaderLines);

// Receives the messages of header-parsing failures, from whatever thread parses. Callbacks run with
// the sink's lock held: a sink must not register sinks itself. Without a sink they go to qWarning.
using THeaderWarningSink = std::function<void(const QString &Message)>;
void SetHeaderWarningSink(THeaderWarningSink Sink);
// Hands a message to the sink (safe from any thread); mail parsing reports its absorbed failures here.
void ReportHeaderWarning(const QString &Message);

// The code page of a Content-Type's charset parameter (51932 given as 20932); when the parameter
// names no known charset, the first charset label found in the text; 0xFFFF when there is none.
int32_t CodePageFromContentType(const QString &ContentType);
// The same over header values, joined with one blank.
int32_t CodePageFromContentType(const QStringList &Values);
// The charset parameter of a Content-Type, lower-cased; empty when there is none.
QString GetCharsetName(const QString &ContentType);

// The boundary parameter of a Content-Type text: "boundary=" found in any case, an opening quote
// skipped, ended by the next quote or ";", blanks and case kept. Empty when there is none.
QString BoundaryFromContentType(const QString &ContentType);
// The boundary of a header map's "CONTENT-TYPE:" values joined with nothing between them; the key
// is created, without values, when absent.
QString GetBoundaryParameter(THeaderMap &Headers);

// Tests over Content-Transfer-Encoding values: any value, trimmed and upper-cased, contains the word.
bool IsBase64Encoding(const QStringList &Values);
bool IsQuotedPrintableEncoding(const QStringList &Values);
bool IsUUEncoding(const QStringList &Values);
// The kind named by the map's "CONTENT-TRANSFER-ENCODING:" values (the key is not created).
TTransferEncodingKind TransferEncodingKind(const THeaderMap &Headers);
