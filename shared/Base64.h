#pragma once
// Base64 (RFC 4648 alphabet with "=" padding) over raw byte strings and streams.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

namespace Base64 {

// A byte string holding Shift_JIS (code page 932) bytes.
using SJISString = QByteArray;

struct TBase64
{
    TBase64() = delete;

    // Format false: one line. Format true: lines of 76 letters, each full line (the last one
    // included) followed by CR LF; a shorter last line has no line end.
    static QByteArray Encode(const QByteArray &S, bool Format = false);
    // One-line Base64 of the stream's whole content, whatever its position; the stream is left at
    // its end. Raises EStreamError when the stream cannot be read.
    static QByteArray Encode(QIODevice &Stream);

    // Bytes outside the alphabet are skipped; every group of four letters stands alone.
    static QByteArray Decode(const QByteArray &S);
    static QByteArray Decode(const char *S) { return Decode(QByteArray(S)); }
    // Decode, the bytes appended to Out.
    static void DecodeAppend(QByteArrayView S, QByteArray &Out);
    // Decode written to Out, which has room for DecodedRoom(S.size()) bytes; answers the bytes written.
    static qsizetype DecodeTo(QByteArrayView S, char *Out);
    // Four letters give at most three bytes.
    static constexpr qsizetype DecodedRoom(qsizetype Letters) { return Letters / 4 * 3 + 3; }
    // Writes the decoded bytes at the stream's current position. Raises EStreamError when the
    // bytes cannot all be written.
    static void Decode(QIODevice &Stream, const QByteArray &S);
    // Characters outside the alphabet (any non-ASCII character included) are skipped whole.
    static QByteArray Decode(const QString &S);

    // The ways Decode reads runs of data letters, for tests that hold them against each other:
    // four letters at a time, or blocks of 16 (SSSE3) or 32 (AVX2) where the processor has them.
    // Decode takes the widest one available; all give the same bytes.
    enum class TDecodeKernel { Scalar, Ssse3, Avx2 };
    static bool KernelAvailable(TDecodeKernel Kernel);
    // Decode with the kernel (the scalar one where the processor lacks it).
    static QByteArray DecodeWithKernel(QByteArrayView S, TDecodeKernel Kernel);

    // Whether the byte at the 1-based position Index is the lead or trail byte of a double-byte
    // character of code page 932.
    static bool IsKanji(const SJISString &S, int Index);
};

} // namespace Base64
