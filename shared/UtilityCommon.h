#pragma once
// Date reading of the unit Utility.Common: mail dates (RFC 822) and the system's date formats.

#include "shared/DateTime.h"

#include <QString>

namespace Utility::Common {

// An RFC 822 date ("[Wkd,] d Mon yyyy hh:nn[:ss] [zone] [(comment)]") converted from its zone to
// local time; a missing zone is taken as GMT. 0 when the text is not such a date.
Sys::TDateTime GMTToLocalDateTime(const QString &Text);

// The system's (Japanese) date and time forms: "yyyy/m/d", "yyyy-m-d" or "yyyy年m月d日", optionally
// followed by "h:n", "h:n:s" or "h:n:s.zzz"; or a time alone (on day 0). False, with Result left
// alone, for any other text or a value out of range.
bool TryStrToDateTime(const QString &Text, Sys::TDateTime &Result);

struct TDateUtility
{
    TDateUtility() = delete;

    // An RFC 822 date (to local time) when it reads as one later than 1899-12-31, else the text in
    // the system's date forms. Raises EConvertError ""%s"は日付または時刻ではありません。" for an
    // empty text and for text that is neither.
    static Sys::TDateTime ConvertDateTime(const QString &Text);
};

} // namespace Utility::Common
