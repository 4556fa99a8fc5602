#pragma once
// Reads the order date and time written in the marketplace's order mails.

#include "shared/DateTime.h"

#include <QString>
#include <QStringView>

namespace OrderDateReader {

// Accepts a date "yyyy-m-d", "yyyy/m/d" or "yyyy年m月d日" (month and day with or without a leading
// zero), optionally followed by blanks and a time "h:n", "h:n:s", "h時n分" or "h時n分s秒" (the blanks
// may be left out after 日). Nothing else may stand before or after. False, with the result left
// alone, for any other text or for a date or time out of range.
bool TryReadDateTime(QStringView text, Sys::TDateTime &result);

} // namespace OrderDateReader
