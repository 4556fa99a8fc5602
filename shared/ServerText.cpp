/*
 * Replaces control characters in server text one UTF-16 unit at a time; Summary cuts long text at
 * a length, marking the cut with an ellipsis.
 */
#include "shared/ServerText.h"

namespace ServerText {

QString Printable(const QString &Text)
{
    QString result = Text;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if (u == u'\t')
            c = QLatin1Char(' ');
        else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            c = QLatin1Char('?');
    }
    return result;
}

QString Printable(const QByteArray &Bytes)
{
    return Printable(QString::fromUtf8(Bytes));
}

QString Summary(const QString &Text, qsizetype MaxLength)
{
    if (Text.size() <= MaxLength)
        return Printable(Text);
    qsizetype cut = MaxLength;
    // Cutting just after a high surrogate would strand half a pair, so the cut backs off one unit.
    if (cut > 0 && Text.at(cut - 1).isHighSurrogate())
        --cut;
    return Printable(Text.left(cut)) + QChar(0x2026);
}

} // namespace ServerText
