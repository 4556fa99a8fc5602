#include "quillane/orders/OrderParser.h"

#include "quillane/mail/BasicMail.h"
#include "quillane/orders/GroupByOrderParser.h"
#include "quillane/orders/RakutenOrderParser.h"
#include "quillane/orders/YahooOrderParser.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

std::unique_ptr<TOrderParser> TOrderParser::Create(Mall::Types::TOrderType orderType)
{
    using Mall::Types::TOrderType;
    switch (orderType) {
    case TOrderType::mtRakuten: return std::make_unique<TRakutenOrderParser>();
    case TOrderType::mtGroupBuy: return std::make_unique<TGroupByOrderParser>();
    case TOrderType::mtYahoo: return std::make_unique<TYahooOrderParser>();
    default: return nullptr;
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

// Whether the text holds a NUL, read eight units at a time where the processor can.
bool HasNul(QStringView text)
{
    const char16_t *const data = text.utf16();
    const qsizetype size = text.size();
#ifdef __SSE2__
    if (size >= 8) {
        const __m128i zero = _mm_setzero_si128();
        auto load = [](const char16_t *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); };
        auto nuls = [&](qsizetype at) { return _mm_cmpeq_epi16(load(data + at), zero); };
        // The last block may overlap the one before it.
        __m128i found = nuls(size - 8);
        qsizetype i = 0;
        for (; i + 32 < size; i += 32)
            found = _mm_or_si128(
                found, _mm_or_si128(_mm_or_si128(nuls(i), nuls(i + 8)), _mm_or_si128(nuls(i + 16), nuls(i + 24))));
        for (; i + 8 < size; i += 8)
            found = _mm_or_si128(found, nuls(i));
        return _mm_movemask_epi8(found) != 0;
    }
#endif
    return std::char_traits<char16_t>::find(data, size_t(size), u'\0') != nullptr;
}

} // namespace

TOrderParser::TOrderTextViews::TOrderTextViews(const TBasicMail &mail) : FViews(mail.GetBodyLineViews())
{
    // The list stays shared with the mail's until a line holds a NUL.
    if (!mail.BodyTextsHold(HasNul))
        return;
    for (qsizetype i = 0; i < FViews.size(); ++i) {
        const QStringView line = FViews.at(i);
        if (HasNul(line)) {
            FLines.append(line.toString().remove(QChar(0)));
            FViews[i] = FLines.constLast();
        }
    }
}
