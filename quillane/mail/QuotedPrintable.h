#pragma once
// Quoted-printable decoding of raw bytes.

#include <QByteArray>
#include <QByteArrayView>

// "=" and two hexadecimal digits (either case) give their byte, except 0D, which is dropped; an
// escape with a non-hexadecimal digit is dropped whole; "=" LF and "=" CR LF (soft line breaks)
// vanish; an escape cut off by the end is dropped. Every other byte, CR and LF included, is copied.
QByteArray DecodeQuotedPrintable(const QByteArray &Text);
// DecodeQuotedPrintable, the bytes appended to Out.
void AppendDecodedQuotedPrintable(QByteArrayView Text, QByteArray &Out);
