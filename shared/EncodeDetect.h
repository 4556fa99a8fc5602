#pragma once
// Guesses the encoding of unlabelled bytes: byte-order marks, ISO-2022-JP escapes, and scored
// tests for Shift_JIS, EUC-JP, UTF-8 and UTF-7. Stateless.

#include <QByteArrayView>

#include <initializer_list>

class QIODevice;

namespace EncodeDetect {

enum TBOMType { btNone, btUTF8, bt16LE, bt16BE, bt32LE, bt32BE };

enum TIgnoreEncode { ieSJIS, ieEUC, ieUTF8, ieJIS, ieBOM, ieUTF7 };

// A set of tests switched off.
class TIgnoreEncodes
{
public:
    constexpr TIgnoreEncodes() = default;
    constexpr TIgnoreEncodes(std::initializer_list<TIgnoreEncode> items)
    {
        for (TIgnoreEncode item : items)
            FBits |= 1u << item;
    }
    constexpr bool Contains(TIgnoreEncode item) const { return (FBits & (1u << item)) != 0; }

private:
    unsigned FBits = 0;
};

// Encoding indexes that CheckEncoding answers.
enum : int {
    ENC_UNKNOWN = -1,
    ENC_SJIS = 0,
    ENC_EUC = 1,
    ENC_JIS = 2,
    ENC_UTF16LE = 3,
    ENC_UTF16BE = 4,
    ENC_UTF8 = 5,
    ENC_UTF8_BOM = 6,
    ENC_UTF32LE = 7,
    ENC_UTF32BE = 8,
    ENC_UTF7 = 9,
};

TBOMType BOMCheck(QByteArrayView Data, TIgnoreEncodes Ignore = {});
bool IsASCII(quint8 Value);

// Each adds its points to Score, also when it answers false.
bool IsUTF8(QByteArrayView Data, int &Score, TIgnoreEncodes Ignore = {});
bool IsSJIS(QByteArrayView Data, int &Score, TIgnoreEncodes Ignore = {});
bool IsEUC(QByteArrayView Data, int &Score, TIgnoreEncodes Ignore = {});
bool IsUTF7(QByteArrayView Data, int &Score, TIgnoreEncodes Ignore = {});
// An ISO-2022-JP escape sequence before any 8-bit byte.
bool IsJIS(QByteArrayView Data, TIgnoreEncodes Ignore = {});

// The encoding index of the bytes; -1 when unknown (also for empty data).
int CheckEncoding(QByteArrayView Data, TIgnoreEncodes Ignore = {});
// The first Size bytes of the stream from its start (the whole stream when Size is not between
// 1 and its size). The stream is left behind the bytes read. Raises EStreamError when the stream
// delivers fewer bytes than it reports.
int CheckEncoding(QIODevice &Stream, qint32 Size, TIgnoreEncodes Ignore = {});

} // namespace EncodeDetect
