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

// Whether any of the lines holds a NUL: the lines are read without a branch on what they hold,
// which is the common case (no NUL anywhere).
bool AnyNul(const QStringView *lines, qsizetype count)
{
    bool nul = false; // in a line shorter than a block
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    __m128i found = _mm_setzero_si128();
    auto load = [](const char16_t *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); };
#endif
    for (qsizetype k = 0; k < count; ++k) {
        const char16_t *const data = lines[k].utf16();
        const qsizetype size = lines[k].size();
        qsizetype i = 0;
#ifdef __SSE2__
        if (size >= 8) {
            // The last block may overlap the one before it.
            found = _mm_or_si128(found, _mm_cmpeq_epi16(load(data + size - 8), zero));
            for (; i + 8 < size; i += 8)
                found = _mm_or_si128(found, _mm_cmpeq_epi16(load(data + i), zero));
            continue;
        }
#endif
        for (; i < size; ++i)
            nul |= data[i] == 0;
    }
#ifdef __SSE2__
    if (_mm_movemask_epi8(found) != 0)
        return true;
#endif
    return nul;
}

bool HasNul(QStringView line)
{
    return std::char_traits<char16_t>::find(line.utf16(), size_t(line.size()), u'\0') != nullptr;
}

} // namespace

TOrderParser::TOrderTextViews::TOrderTextViews(const TBasicMail &mail) : FViews(mail.GetBodyLineViews())
{
    // The list stays shared with the mail's until a line holds a NUL.
    if (!mail.BodyTextsHold([](QStringView text) { return AnyNul(&text, 1); }))
        return;
    for (qsizetype i = 0; i < FViews.size(); ++i) {
        const QStringView line = FViews.at(i);
        if (HasNul(line)) {
            FLines.append(line.toString().remove(QChar(0)));
            FViews[i] = FLines.constLast();
        }
    }
}
