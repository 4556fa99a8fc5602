#pragma once
// Header blocks of mails and MIME parts: the header map, the code page of a Content-Type, the
// boundary parameter and the kind of a Content-Transfer-Encoding.

#include "quillane/mail/BasicMail.h"
#include "shared/StringUtility.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

enum TTransferEncodingKind : int32_t {
    teNone = 0, // 7bit, 8bit, binary or no header
    teBase64 = 1,
    teQuotedPrintable = 2,
    teUUEncode = 3,
};

// Receives the message of a header-parsing failure; called on the thread that parses.
using THeaderWarning = std::function<void(const QString &Message)>;

// Builds the header map from raw header lines: keys are the names through the first colon, read in
// code page 932 and upper-cased; each header field, its folded lines unfolded (line breaks removed,
// the blank or tab that begins a continuation kept, except between two encoded words), gives one
// decoded, trimmed value (a line without a colon goes under the empty key); "SUBJECT:" holds all
// subject lines as one value. A value whose raw bytes are valid UTF-8 beyond ASCII is read as
// UTF-8. Never throws: a failure goes to OnWarning (to qWarning without one) and the entries
// completed before it are returned.
THeaderMap ParseHeaderLines(const StringUtility::TRawByteStringDynArray &HeaderLines,
                            const THeaderWarning &OnWarning = THeaderWarning());
// The same over Count lines from HeaderLines.
THeaderMap ParseHeaderLines(const QByteArray *HeaderLines, qsizetype Count,
                            const THeaderWarning &OnWarning = THeaderWarning());
THeaderMap ParseHeaderLines(const QByteArrayView *HeaderLines, qsizetype Count,
                            const THeaderWarning &OnWarning = THeaderWarning());

// The entries ParseHeaderLines makes under "CONTENT-TYPE:", "CONTENT-TRANSFER-ENCODING:" and
// "CONTENT-DISPOSITION:", alone, into Result; the other fields are passed over undecoded. False,
// Result empty, when the decoding fails where ParseHeaderLines would warn.
bool ParseContentHeaderLines(const QByteArrayView *HeaderLines, qsizetype Count, THeaderMap &Result);

// The entries ParseContentHeaderLines makes, held without a map.
struct TContentHeaders
{
    QStringList ContentType;      // "CONTENT-TYPE:"
    QStringList TransferEncoding; // "CONTENT-TRANSFER-ENCODING:"
    QStringList Disposition;      // "CONTENT-DISPOSITION:"
    bool HasContentType = false;
    bool HasTransferEncoding = false;
    bool HasDisposition = false;
    // The code page of the Content-Type the values are read in (ParseHeaderKey takes it).
    int32_t CodePage = 0;

    // The map ParseContentHeaderLines gives.
    THeaderMap ToMap() const;
};
// ParseContentHeaderLines into Result.
bool ParseContentHeaders(const QByteArrayView *HeaderLines, qsizetype Count, TContentHeaders &Result);

// ParseHeaderLines and ParseContentHeaders without the shortcut they take for blocks whose content
// fields are of plain ASCII (one field a key): the same answers, for checking that shortcut.
THeaderMap ParseHeaderLinesInFull(const QByteArrayView *HeaderLines, qsizetype Count,
                                  const THeaderWarning &OnWarning = THeaderWarning());
bool ParseContentHeadersInFull(const QByteArrayView *HeaderLines, qsizetype Count, TContentHeaders &Result);

// The values ParseHeaderLines gives the key (empty when it is absent), into Values; the fields of
// other keys are passed over undecoded. False, Values empty, when the decoding fails where
// ParseHeaderLines would warn. CodePage, when given, is the one ParseContentHeaders found over the
// same lines (succeeding): the Content-Type is not read again.
bool ParseHeaderKey(const QByteArrayView *HeaderLines, qsizetype Count, const QString &Key, QStringList &Values,
                    std::optional<int32_t> CodePage = std::nullopt);

// The most keys ParseHeaderKeys takes.
constexpr qsizetype kMostKeysTogether = 4;
// ParseHeaderKey for each of the keys (KeyCount at most kMostKeysTogether, no two alike), the
// lines passed over once for all: Values[i] and Parsed[i] are the values and the answer
// ParseHeaderKey gives *Keys[i].
void ParseHeaderKeys(const QByteArrayView *HeaderLines, qsizetype Count, const QString *const *Keys, qsizetype KeyCount,
                     QStringList *Values, bool *Parsed, std::optional<int32_t> CodePage = std::nullopt);

// A raw header value decoded: TCharNkfConv::DecodeHeader, except that bytes that are valid UTF-8
// beyond ASCII are read as UTF-8 throughout.
QString DecodeHeaderValue(const QByteArray &Raw, int32_t CodePage);

// The code page of a Content-Type's charset parameter (51932 given as 20932); when the parameter
// names no known charset, the first charset label found in the text; TCharNkfConv::DetectCodePage when there is
// none.
int32_t CodePageFromContentType(const QString &ContentType);
// The same over header values, joined with one blank.
int32_t CodePageFromContentType(const QStringList &Values);
// The charset parameter of a Content-Type, lower-cased; empty when there is none.
QString GetCharsetName(const QString &ContentType);

// Where Word (lower case) first starts at or after From (below 0: the start) in the text
// lower-cased code unit by code unit as Sys::AnsiLowerCase does it (which keeps its length); -1
// when nowhere. The text is not copied.
qsizetype IndexOfLowerCased(QStringView Text, QStringView Word, qsizetype From = 0);

// The boundary parameter of a Content-Type text: "boundary=" found in any case, an opening quote
// skipped, ended by the next quote or ";" (an unquoted one also by a blank or tab), case kept.
// Empty when there is none.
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
// The same of the values of "CONTENT-TRANSFER-ENCODING:".
TTransferEncodingKind TransferEncodingKind(const QStringList &Values);
