#pragma once
// Text that a server sent, made safe to show, log or print: a reply can hold NUL, ESC and other
// control characters that would cut a message or drive a terminal.

#include <QByteArray>
#include <QString>

namespace ServerText {

// Every control character (C0 but TAB, DEL, C1) becomes "?"; TAB becomes a blank. Line ends too,
// so a reply stays on its line.
QString Printable(const QString &Text);
// The bytes read as UTF-8 (invalid sequences as U+FFFD), then as Printable.
QString Printable(const QByteArray &Bytes);
// At most MaxLength characters of Printable(Text), with "…" when cut.
QString Summary(const QString &Text, qsizetype MaxLength = 200);

} // namespace ServerText
