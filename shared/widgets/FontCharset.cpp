/*
 * Converts between the stored font data and QFont, and names a character set. A number from the
 * switch becomes a writing system; that system's name is used only when an installed family
 * supports it, otherwise the identifier from TFontUtility is used.
 */
#include "shared/widgets/FontCharset.h"

#include <QFontDatabase>
#include <QStringList>

namespace StringUtility {

namespace {

bool WritingSystemOf(int CharSet, QFontDatabase::WritingSystem &System)
{
    // Several numbers can map to one system: 129 and 130 both give Korean. An unknown number
    // returns false and leaves System unset.
    switch (CharSet) {
    case 0: System = QFontDatabase::Latin; return true;
    case 2: System = QFontDatabase::Symbol; return true;
    case 128: System = QFontDatabase::Japanese; return true;
    case 129:
    case 130: System = QFontDatabase::Korean; return true;
    case 134: System = QFontDatabase::SimplifiedChinese; return true;
    case 136: System = QFontDatabase::TraditionalChinese; return true;
    case 161: System = QFontDatabase::Greek; return true;
    case 163: System = QFontDatabase::Vietnamese; return true;
    case 177: System = QFontDatabase::Hebrew; return true;
    case 178: System = QFontDatabase::Arabic; return true;
    case 204: System = QFontDatabase::Cyrillic; return true;
    case 222: System = QFontDatabase::Thai; return true;
    default: return false;
    }
}

} // namespace

QString TFontCharsetUtility::GetCharsetText(int CharSet)
{
    QFontDatabase::WritingSystem system;
    // For example, 128 gives the name of the Japanese writing system only while a Japanese family
    // is installed; otherwise it gives CharsetToIdent(128).
    if (WritingSystemOf(CharSet, system) && !QFontDatabase::families(system).isEmpty())
        return QFontDatabase::writingSystemName(system);
    return TFontUtility::CharsetToIdent(CharSet);
}

QFont TFontCharsetUtility::ToQFont(const TFontData &Font)
{
    QFont font(Font.Name);
    // A size of zero or less keeps QFont's default point size.
    if (Font.Size > 0)
        font.setPointSize(Font.Size);
    // Style is a bit set with one bit for each fs constant, so bit fsBold set means bold.
    font.setBold(Font.Style & (1u << fsBold));
    font.setItalic(Font.Style & (1u << fsItalic));
    font.setUnderline(Font.Style & (1u << fsUnderline));
    font.setStrikeOut(Font.Style & (1u << fsStrikeOut));
    return font;
}

TFontData TFontCharsetUtility::FromQFont(const QFont &Font, const TFontData &Base)
{
    TFontData data = Base;
    data.Name = Font.family();
    // pointSize() is -1 for a font sized in pixels, so Base's size is kept in that case.
    if (Font.pointSize() > 0)
        data.Size = Font.pointSize();
    // Style is rebuilt from the four flags alone, so any other bit set in Base.Style is dropped.
    data.Style = (Font.bold() ? 1u << fsBold : 0u) | (Font.italic() ? 1u << fsItalic : 0u) |
                 (Font.underline() ? 1u << fsUnderline : 0u) | (Font.strikeOut() ? 1u << fsStrikeOut : 0u);
    return data;
}

} // namespace StringUtility
