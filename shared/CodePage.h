#pragma once
// Charset labels and Windows code-page numbers.
//
// Code pages are 16-bit: Codec::UnknownCodePage means "unknown, detect from the bytes", 0 the system ANSI code
// page (932) where text becomes bytes; EUC-JP is 20932 (51932 is accepted for it).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace StringUtility {

class TCodePage
{
public:
    using Code = quint16;

    // The one table of the process, built on first use.
    static TCodePage &GetInstance();

    // Exact, case-insensitive lookup in the table, then CharsetToCodePage of the label as given.
    Code GetCodePage(const QString &CodeName) const;
    // The code page of the first table label found in Text as a whole token (delimited by
    // characters other than letters, digits, "-" and "_"), in the table's search order;
    // Codec::UnknownCodePage when none is found.
    static Code GetCodePageFromString(const QString &Text);
    // The code page a label outside the table is converted with ("pdc": 50220); Codec::UnknownCodePage if unknown.
    static Code CharsetToCodePage(const QString &CharSet);
    // The web charset name of a code page (20932 is named as 51932); empty when unknown.
    static QString CodePageToCharset(Code CodePage);
    // The byte-order mark a file in the code page starts with: 65001, 1200 and 1201 have one.
    static QByteArray GetPreamble(Code CodePage);

    TCodePage(const TCodePage &) = delete;
    TCodePage &operator=(const TCodePage &) = delete;

private:
    TCodePage();

    struct Entry
    {
        QString text; // the code page in decimal
        Code codePage;
        QStringList labels; // upper case, sorted
    };
    // Sorted by the decimal text: the search order of both lookups.
    QList<Entry> FCodePages;
};

} // namespace StringUtility
