// Decoding and detection of mail-size Japanese text, and of one line of it, each beside the bare
// ICU converter and glibc iconv; Base64 decoding by each of its kernels.

#include "shared/Base64.h"
#include "shared/Codec.h"
#include "shared/TextConversion.h"

#include <benchmark/benchmark.h>

#include <unicode/ucnv.h>

#include <iconv.h>

#include <QString>

#include <vector>

namespace {

// About 10 KB of a typical order mail: labels, names, addresses, products, prices.
QString OrderMailText()
{
    QString text;
    text += QStringLiteral("【楽天市場】注文内容ご確認（自動配信メール）\r\n\r\n"
                           "株式会社サンプル 髙橋 様\r\n\r\n"
                           "この度は、ご注文頂き誠にありがとうございます。\r\n"
                           "下記の通りご注文を承りましたのでご確認ください。\r\n\r\n");
    int line = 0;
    while (text.size() < 7800) {
        ++line;
        text += QStringLiteral("[受注番号] 123456-20240101-%1\r\n").arg(line, 10, 10, QLatin1Char('0'));
        text += QStringLiteral("[日時] 2024-01-01 12:34:56\r\n"
                               "[注文者] 山田 太郎 (ヤマダ タロウ) 様\r\n"
                               "〒100-0001 東京都千代田区千代田1-1 ﾋﾞﾙ3F\r\n"
                               "(TEL) 03-1234-5678\r\n"
                               "[商品] 特選ギフトセット【送料無料】①～③ 内祝い 1個 ￥3,980\r\n"
                               "[小計] ￥3,980 [送料] ￥0 [合計] ￥3,980\r\n"
                               "備考：のし（紅白・蝶結び）、お届け日時指定なし。\r\n"
                               "----------------------------------------------------------\r\n");
    }
    return text;
}

struct Samples
{
    QByteArray sjis = StringUtility::TUtility::UnicodeToAnsi(OrderMailText(), 932);
    QByteArray euc = StringUtility::TUtility::UnicodeToAnsi(OrderMailText(), 20932);
    QByteArray jis = StringUtility::TUtility::UnicodeToAnsi(OrderMailText(), 50220);
    // glibc rejects NEC and IBM extension codes in ISO-2022-JP: the same text without them.
    QByteArray plainJis = StringUtility::TUtility::UnicodeToAnsi(
        OrderMailText().replace(QStringLiteral("①～③"), QStringLiteral("1～3")).replace(QStringLiteral("髙"), QStringLiteral("高")),
        50220);
    QByteArray utf8 = StringUtility::TUtility::UnicodeToAnsi(OrderMailText(), 65001);
};

// One body line of the same mail (40-50 bytes in each code page): the size the mail parser
// decodes most often, where the cost of a call counts more than the cost of a byte.
struct LineSamples
{
    QString line = QStringLiteral("[商品] 特選ギフトセット 1個 ￥3,980");
    QByteArray sjis = StringUtility::TUtility::UnicodeToAnsi(line, 932);
    QByteArray euc = StringUtility::TUtility::UnicodeToAnsi(line, 20932);
    QByteArray jis = StringUtility::TUtility::UnicodeToAnsi(line, 50220);
    QByteArray utf8 = StringUtility::TUtility::UnicodeToAnsi(line, 65001);
};

const QByteArray &LineFor(quint16 codePage)
{
    static const LineSamples lines;
    switch (codePage) {
    case 932: return lines.sjis;
    case 20932: return lines.euc;
    case 50220:
    case 50221: return lines.jis;
    default: return lines.utf8;
    }
}

const Samples &GetSamples()
{
    static const Samples samples;
    return samples;
}

const QByteArray &SampleFor(quint16 codePage)
{
    const Samples &s = GetSamples();
    switch (codePage) {
    case 932: return s.sjis;
    case 20932: return s.euc;
    case 50220: return s.jis;
    case 50221: return s.plainJis;
    default: return s.utf8;
    }
}

void RunToUnicode(benchmark::State &state, const QByteArray &bytes, quint16 codePage)
{
    for (auto _ : state) {
        QString text = StringUtility::TUtility::ToUnicode(bytes, codePage);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_ToUnicode(benchmark::State &state)
{
    const quint16 codePage = quint16(state.range(0));
    RunToUnicode(state, SampleFor(codePage), codePage);
}

// ucnv_toUChars on one cached converter; 50220 against ICU's own ISO-2022-JP converter.
void BM_BareIcu(benchmark::State &state)
{
    const quint16 codePage = quint16(state.range(0));
    const QByteArray &bytes = SampleFor(codePage);
    const char *name = codePage == 50220 ? "ISO_2022,locale=ja,version=0" : Codec::ConverterName(codePage);
    UErrorCode err = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open(name, &err);
    if (U_FAILURE(err)) {
        state.SkipWithError("converter");
        return;
    }
    std::vector<UChar> out(size_t(bytes.size()) + 16);
    for (auto _ : state) {
        err = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(cnv, out.data(), int32_t(out.size()), bytes.constData(),
                                        int32_t(bytes.size()), &err);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    ucnv_close(cnv);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

// glibc iconv on one open descriptor, into UTF-16LE and a buffer kept between calls (nothing
// allocated per call): CP932, EUC-JP-MS, UTF-8 and ISO-2022-JP (50221 stands for the
// ISO-2022-JP text without extension codes).
void RunIconv(benchmark::State &state, const QByteArray &bytes, quint16 codePage)
{
    const char *name = codePage == 932     ? "CP932"
                       : codePage == 20932 ? "EUC-JP-MS"
                       : codePage == 65001 ? "UTF-8"
                                           : "ISO-2022-JP";
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == iconv_t(-1)) {
        state.SkipWithError("iconv_open");
        return;
    }
    std::vector<char> out(size_t(bytes.size()) * 4 + 16);
    for (auto _ : state) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(bytes.constData());
        size_t inLeft = size_t(bytes.size());
        char *to = out.data();
        size_t outLeft = out.size();
        if (iconv(cd, &in, &inLeft, &to, &outLeft) == size_t(-1)) {
            state.SkipWithError("iconv");
            break;
        }
        benchmark::DoNotOptimize(to);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_Iconv(benchmark::State &state)
{
    const quint16 codePage = quint16(state.range(0));
    RunIconv(state, SampleFor(codePage), codePage);
}

void BM_ToUnicodeLine(benchmark::State &state)
{
    const quint16 codePage = quint16(state.range(0));
    RunToUnicode(state, LineFor(codePage), codePage);
}

void BM_IconvLine(benchmark::State &state)
{
    const quint16 codePage = quint16(state.range(0));
    RunIconv(state, LineFor(codePage), codePage);
}

void BM_CodecOnly(benchmark::State &state)
{
    const quint16 codePage = quint16(state.range(0));
    const QByteArray &bytes = SampleFor(codePage);
    for (auto _ : state) {
        QString text = Codec::Decode(bytes, codePage);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_CheckEncoding(benchmark::State &state)
{
    const quint16 codePage = quint16(state.range(0));
    const QByteArray &bytes = SampleFor(codePage);
    for (auto _ : state) {
        quint16 detected = StringUtility::TUtility::CheckEncoding(bytes, 102400);
        benchmark::DoNotOptimize(detected);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["bytes"] = double(bytes.size());
}

// A Base64 attachment of about 10 KB in lines of 76 letters, joined as the mail parser hands it
// over, read by each kernel (0 scalar, 1 SSSE3, 2 AVX2) and by Decode (3, the widest available).
void BM_Base64Decode(benchmark::State &state)
{
    using Kernel = Base64::TBase64::TDecodeKernel;
    static const QByteArray text = [] {
        QByteArray data;
        for (int i = 0; i < 7500; ++i)
            data.append(char((i * 37 + 11) & 0xFF));
        return Base64::TBase64::Encode(data, true).replace("\r\n", "");
    }();
    const int kernel = int(state.range(0));
    if (kernel < 3 && !Base64::TBase64::KernelAvailable(Kernel(kernel))) {
        state.SkipWithError("kernel not available");
        return;
    }
    for (auto _ : state) {
        QByteArray bytes = kernel < 3 ? Base64::TBase64::DecodeWithKernel(text, Kernel(kernel)) : Base64::TBase64::Decode(text);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

} // namespace

BENCHMARK(BM_Base64Decode)->Arg(0)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(BM_ToUnicode)->Arg(932)->Arg(20932)->Arg(50220)->Arg(50221)->Arg(65001);
BENCHMARK(BM_Iconv)->Arg(932)->Arg(20932)->Arg(50221);
BENCHMARK(BM_BareIcu)->Arg(932)->Arg(20932)->Arg(50220)->Arg(65001);
BENCHMARK(BM_ToUnicodeLine)->Arg(932)->Arg(20932)->Arg(50220)->Arg(65001);
BENCHMARK(BM_IconvLine)->Arg(932)->Arg(20932)->Arg(50220)->Arg(65001);
BENCHMARK(BM_CodecOnly)->Arg(932)->Arg(20932)->Arg(65001);
BENCHMARK(BM_CheckEncoding)->Arg(932)->Arg(20932)->Arg(50220)->Arg(65001);

BENCHMARK_MAIN();
