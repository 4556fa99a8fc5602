#pragma once
// The encodings the HTML page can be written in, by the project's page-encoding index.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace Project {

struct TPageEncoding
{
    TPageEncoding() = delete;

    // 0 Shift_JIS (932), 1 UTF-8 (65001), 2 EUC-JP (20932); any other index 932.
    static quint16 GetCodePage(int Index);
    // The name for the page's CHARSET tag; empty for an unknown index.
    static QString GetEncodingName(int Index);
    // "Shift_JIS", "UTF-8" and "EUC-JP" on three lines (CR LF between them).
    static QString GetEncodingNames();

    // Page text in Shift_JIS (932) as the page is written: U+0000 dropped, the CP932
    // mapping fix applied, each character 932 cannot hold as a reference ("&#x00E9;"). False, Out
    // untouched, for text that is not settled character by character (surrogates, combining marks).
    static bool EncodeShiftJis(QStringView Text, QByteArray &Out);
    // The same in EUC-JP (20932) with its JIS X 0208 mapping fix; false, Out untouched, for text
    // holding surrogates.
    static bool EncodeEucJp(QStringView Text, QByteArray &Out);
    // Page text in UTF-8: U+0000 dropped, a lone half of a surrogate pair as "&#xFFFD;".
    static QByteArray EncodeUtf8(QStringView Text);
};

} // namespace Project
