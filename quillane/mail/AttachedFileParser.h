#pragma once
// Attachment file names from Content-Disposition values: the plain filename parameter, the
// extended charset'language'percent-encoded form and its numbered continuations.

#include <QString>
#include <QStringList>

#include <cstdint>

// The values joined with nothing between them, then the text form below.
QString GetAttachedFileName(const QStringList &Values);
// The filename parameter ("filename=" wins over "filename*=" wherever they stand; a quoted
// "filename=" value is taken as written), else the continuations "filename*0", "filename*1", ...
// up to the first missing number, joined and then decoded as a whole. Empty when there is no
// filename parameter.
QString GetAttachedFileName(const QString &Text);
// The name parameter of Content-Type values (joined with nothing between them), read like the
// filename parameter; for an attachment whose disposition names no file.
QString GetContentTypeFileName(const QStringList &Values);

// charset'language'percent-encoded-text: the percent bytes (read through code page 437, a "+"
// kept as it is, a "%"
// without two hexadecimal digits kept as it is) converted with the charset's code page; with an
// unknown charset each byte becomes the character of the same code.
QString DecodeRfc2231Value(const QString &Value);

// The 1-based position just behind the first of the keys (tried in list order) that occurs in the
// text; 0 when none occurs.
int32_t FindAfterAnyKey(const QString &Text, const QStringList &Keys);
// The parameter value starting at the 1-based position (below 1: the start): cut before the first
// ";", trimmed of codes up to U+0020, every leading and trailing double quote removed.
QString CutParameterValue(const QString &Text, int32_t Position);
// The value holds an apostrophe and another one behind it.
bool IsRfc2231Value(const QString &Value);
QString DecodeIfRfc2231(const QString &Value);
QString ExtractParameterValue(const QString &Text, int32_t Position);
