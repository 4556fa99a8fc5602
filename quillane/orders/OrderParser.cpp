#include "quillane/orders/OrderParser.h"

#include "quillane/orders/GroupByOrderParser.h"
#include "quillane/orders/RakutenOrderParser.h"
#include "quillane/orders/YahooOrderParser.h"
#include "quillane/mail/BasicMail.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

std::unique_ptr<TOrderParser> TOrderParser::Create(Mall::Types::TOrderType orderType)
{
    using Mall::Types::TOrderType;
    switch (orderType) {
    case TOrderType::mtRakuten:
        return std::make_unique<TRakutenOrderParser>();
    case TOrderType::mtGroupBuy:
        return std::make_unique<TGroupByOrderParser>();
    case TOrderType::mtYahoo:
        return std::make_unique<TYahooOrderParser>();
    default:
        return nullptr;
    }
}

QStringList TOrderParser::OrderTextLines(const TBasicMail &mail)
{
    // The mail's own list is shared until a line holds a NUL.
    QStringList lines = mail.GetBodyLines();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(QChar(0)))
            lines[i].remove(QChar(0));
    }
    return lines;
}

namespace {

// Whether the line holds a NUL, eight characters at a time.
bool HasNul(QStringView line)
{
    const char16_t *const data = line.utf16();
    const qsizetype size = line.size();
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    auto load = [data](qsizetype at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at)); };
    if (size >= 8) {
        // The last block may overlap the one before it.
        for (;; i += 8) {
            const qsizetype at = std::min(i, size - 8);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(load(at), zero)) != 0)
                return true;
            if (at == size - 8)
                return false;
        }
    }
#else
    constexpr quint64 ones = 0x0001000100010001ULL;
    constexpr quint64 highs = 0x8000800080008000ULL;
    for (; i + 8 <= size; i += 8) {
        quint64 a, b;
        std::memcpy(&a, data + i, sizeof a);
        std::memcpy(&b, data + i + 4, sizeof b);
        if ((((a - ones) & ~a) | ((b - ones) & ~b)) & highs)
            return true;
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == 0)
            return true;
    }
    return false;
}

} // namespace

TOrderParser::TOrderTextViews::TOrderTextViews(const TBasicMail &mail) : FViews(mail.GetBodyLineViews())
{
    // The list stays shared with the mail's until a line holds a NUL.
    for (qsizetype i = 0; i < FViews.size(); ++i) {
        const QStringView line = FViews.at(i);
        if (HasNul(line)) {
            FLines.append(line.toString().remove(QChar(0)));
            FViews[i] = FLines.constLast();
        }
    }
}
