// Comma text: reading any text, and writing then reading any list back unchanged.

#include "FuzzInput.h"
#include "shared/CommaText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzInput::Text(data, size);
    const QStringList elements = Sys::SetCommaText(text);
    // Elements read are written and read back as they are (a NUL ends the text when read).
    if (!text.contains(QChar(0)))
        FuzzInput::Require(Sys::SetCommaText(Sys::GetCommaText(elements)) == elements, "comma text round trip");
    // The text's lines as a list of their own.
    const QStringList lines = text.split(u'\n');
    bool hasNul = false;
    for (const QString &line : lines)
        hasNul = hasNul || line.contains(QChar(0));
    if (!hasNul)
        FuzzInput::Require(Sys::SetCommaText(Sys::GetCommaText(lines)) == lines, "list round trip");
    for (const QString &line : lines) {
        Sys::NameOf(line);
        Sys::ValueOf(line);
    }
    Sys::GetValue(lines, QStringLiteral("Name"));
    return 0;
}
