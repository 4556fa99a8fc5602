#pragma once
// Fonts of the window layer: the text form of shared/FontUtility.h to and from QFont, and the
// script name of a character set.

#include "shared/FontUtility.h"

#include <QFont>
#include <QString>

namespace StringUtility {

struct TFontCharsetUtility
{
    TFontCharsetUtility() = delete;

    // The writing-system name that the font database reports for the first family supporting
    // the character set; else the character set's identifier; else empty.
    static QString GetCharsetText(int CharSet);

    static QFont ToQFont(const TFontData &Font);
    // Name, size and style from the QFont; charset and colour from Base.
    static TFontData FromQFont(const QFont &Font, const TFontData &Base = TFontData());
};

} // namespace StringUtility
