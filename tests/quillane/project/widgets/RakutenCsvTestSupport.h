#pragma once
// Fixture files of the marketplace item-CSV tests and acting on the next modal dialog.

#include "tests/common/WhenModal.h"

#include <QString>

namespace RakutenCsvTest {

// A file of the fixture set of one encoding ("sjis" or "utf8").
inline QString Fixture(const char *encoding, const char *name)
{
    return QStringLiteral(RONDEL_FIXTURES_DIR "/rakuten-item-csv/%1/%2")
        .arg(QString::fromLatin1(encoding), QString::fromLatin1(name));
}

using TestWidgets::WhenModal;

} // namespace RakutenCsvTest
