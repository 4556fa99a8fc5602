#pragma once
// Unit Model: the CSV export of a keyword search run.

#include "pelmora/Db.h"

#include <QString>

namespace Model {

// "<genre>_<keyword>_<yyyymmddhhnn>" of a run; "" when the run does not exist.
QString GetSearchResultCsvFileName(Db::TQuery &Query, int TimeId);
// The run's items as CSV in code page 932, CR LF after every line. Raises when the file cannot
// be written.
void SaveSearchResultCsv(Db::TQuery &Query, const QString &FileName, int TimeId);
// One CSV field: quoted (quotes doubled) when holding a quote, a comma or a character <= blank.
QString CsvField(const QString &Text);
// A text field: one that begins with "=", "+", "-" or "@" gets a leading "'", so that a spreadsheet
// reads it as text and not as a formula; then as CsvField.
QString TextCsvField(const QString &Text);

} // namespace Model
