#pragma once
// Helpers of the fuzz targets: the input as bytes and as text, and a check that stops the run.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace FuzzInput {

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// Bytes as UTF-8 text; invalid sequences become U+FFFD, NUL stays.
inline QString Text(const uint8_t *data, size_t size) { return QString::fromUtf8(Bytes(data, size)); }

// A property that must hold for every input: a finding when it does not.
inline void Require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

} // namespace FuzzInput
