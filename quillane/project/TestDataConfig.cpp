/*
 * Holds the settings for making test order mails and stores them as keys of a single ini section.
 * These settings are the on/off flag, a number, a minute interval, the per-hour intervals with a
 * type choosing between fixed and hourly, the time of the last make, and a list of name and price
 * products. LoadFromIni starts from Reset, so every absent key keeps its default.
 * LoadTestDataProducts fills a product list from the rows of a CSV file instead.
 */
#include "quillane/project/TestDataConfig.h"

#include "quillane/orders/OrderItem.h"
#include "shared/CommaText.h"
#include "shared/Csv.h"
#include "shared/IniFile.h"
#include "shared/SysUtils.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString KeyIsUsed = QStringLiteral("IS_USED");
const QString KeyMinute = QStringLiteral("MINUTE");
const QString KeyNumber = QStringLiteral("NUMBER");
const QString KeyItemCount = QStringLiteral("ITEM_COUNT");
const QString KeyLastMakeTime = QStringLiteral("LAST_MAKE_TIME");
const QString KeyIntervalType = QStringLiteral("RECEIVE_TIME_INTERVAL_TYPE");

const QString DefaultNumber = QStringLiteral("999999");
constexpr int DefaultMinute = 30;

// Keys are numbered from 0: ITEM_0, ITEM_1, and so on.
QString ItemKey(int index)
{
    return QStringLiteral("ITEM_") + QString::number(index);
}
// One key per hour, RECEIVE_TIME_INTERVAL_0 up to HOURS - 1.
QString IntervalKey(int hour)
{
    return QStringLiteral("RECEIVE_TIME_INTERVAL_") + QString::number(hour);
}

} // namespace

// ---- TTestDataProduct --------------------------------------------------------------------

void TTestDataProduct::SaveToIni(Sys::TMemIniFile &ini, const QString &section, const QString &key) const
{
    // Name and price are stored as one comma text of two fields, which LoadFromIni splits again.
    ini.WriteString(section, key, Sys::GetCommaText({Name, QString::number(Price)}));
}

bool TTestDataProduct::LoadFromIni(const Sys::TMemIniFile &ini, const QString &section, const QString &key,
                                   TTestDataProduct &product)
{
    const QStringList fields = Sys::SetCommaText(ini.ReadString(section, key, QString()));
    // With fewer than two fields the entry gives no product and `product` is left untouched. Extra
    // fields are ignored, and a price that is not a number reads as 0.
    if (fields.size() < 2)
        return false;
    product = TTestDataProduct(fields[0], Sys::StrToIntDef(fields[1], 0));
    return true;
}

// ---- TTestDataConfig ---------------------------------------------------------------------

void TTestDataConfig::Reset()
{
    IsUsed = false;
    Number = DefaultNumber;
    Minute = DefaultMinute;
    Products.clear();
    LastMakeTime = Sys::TDateTime();
    ReceiveTimeIntervalType = INTERVAL_FIXED;
    ReceiveTimeIntervals.fill(DefaultMinute);
}

bool TTestDataConfig::operator==(const TTestDataConfig &other) const
{
    return IsUsed == other.IsUsed && Number == other.Number && Minute == other.Minute && Products == other.Products &&
           OrderItem::SameOrderDate(LastMakeTime, other.LastMakeTime) &&
           ReceiveTimeIntervalType == other.ReceiveTimeIntervalType &&
           ReceiveTimeIntervals == other.ReceiveTimeIntervals;
}

void TTestDataConfig::SaveToIni(Sys::TMemIniFile &ini, const QString &section) const
{
    // Every field is written, the minute and all the hourly intervals alike, whatever the interval
    // type is.
    ini.WriteBool(section, KeyIsUsed, IsUsed);
    ini.WriteInteger(section, KeyMinute, Minute);
    ini.WriteString(section, KeyNumber, Number);
    ini.WriteInteger(section, KeyItemCount, static_cast<int>(Products.size()));
    for (std::size_t i = 0; i < Products.size(); ++i)
        Products[i].SaveToIni(ini, section, ItemKey(static_cast<int>(i)));
    ini.WriteString(section, KeyLastMakeTime, FormatLastMakeTime(LastMakeTime));
    ini.WriteInteger(section, KeyIntervalType, ReceiveTimeIntervalType);
    for (int hour = 0; hour < HOURS; ++hour)
        ini.WriteInteger(section, IntervalKey(hour), ReceiveTimeIntervals[static_cast<std::size_t>(hour)]);
}

void TTestDataConfig::LoadFromIni(const Sys::TMemIniFile &ini, const QString &section)
{
    Reset();
    IsUsed = ini.ReadBool(section, KeyIsUsed, false);
    Number = ini.ReadString(section, KeyNumber, DefaultNumber);
    // Only keys that are there can give products, whatever count the file claims.
    const int count = std::min(ini.ReadInteger(section, KeyItemCount, 0),
                               Sys::EndOfNumberedNames(ini.ReadSection(section), QStringLiteral("ITEM_")));
    // Unreadable entries are skipped, so later products move up: if ITEM_1 has only one field,
    // ITEM_2 becomes the second product.
    for (int i = 0; i < count; ++i) {
        TTestDataProduct product;
        if (TTestDataProduct::LoadFromIni(ini, section, ItemKey(i), product))
            Products.push_back(product);
    }
    LastMakeTime = ParseLastMakeTime(ini.ReadString(section, KeyLastMakeTime, QString()));
    ReceiveTimeIntervalType = ini.ReadInteger(section, KeyIntervalType, INTERVAL_FIXED);
    // Only the value set by the type is read, and the other keeps its default of 30. For example,
    // with the fixed type, the hourly values saved in the file come back as 30.
    if (ReceiveTimeIntervalType != INTERVAL_HOURLY) {
        Minute = ini.ReadInteger(section, KeyMinute, DefaultMinute);
    } else {
        for (int hour = 0; hour < HOURS; ++hour)
            ReceiveTimeIntervals[static_cast<std::size_t>(hour)] =
                ini.ReadInteger(section, IntervalKey(hour), DefaultMinute);
    }
}

Sys::TDateTime TTestDataConfig::TruncateToSeconds(Sys::TDateTime value)
{
    // The zero time is returned unchanged, and so is a value whose date does not encode.
    if (value == Sys::TDateTime())
        return value;
    int year, month, day, hour, minute, second, msec;
    value.DecodeDate(year, month, day);
    value.DecodeTime(hour, minute, second, msec);
    Sys::TDateTime result;
    if (!Sys::TDateTime::TryEncodeDate(year, month, day, result))
        return value;
    // Rebuilt from its parts without the milliseconds: 12:34:56.789 becomes 12:34:56.
    return Sys::TDateTime::EncodeDateTime(year, month, day, hour, minute, second);
}

QString TTestDataConfig::FormatLastMakeTime(Sys::TDateTime value)
{
    // The zero time is saved as the empty text, which ParseLastMakeTime turns back into the zero
    // time.
    if (value == Sys::TDateTime())
        return QString();
    return TruncateToSeconds(value).Format(QStringLiteral("yyyy/mm/dd hh:nn:ss"));
}

Sys::TDateTime TTestDataConfig::ParseLastMakeTime(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{4})[/-](\d{1,2})[/-](\d{1,2})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return Sys::TDateTime();
    // Missing time groups read as 0, so a date alone means midnight.
    const auto number = [&m](int group) { return m.captured(group).isEmpty() ? 0 : m.captured(group).toInt(); };
    // A match that is not a real date or time, such as month 13, gives the zero time instead of an
    // error.
    if (!Sys::TDateTime::IsValidDateTime(number(1), number(2), number(3), number(4), number(5), number(6)))
        return Sys::TDateTime();
    return Sys::TDateTime::EncodeDateTime(number(1), number(2), number(3), number(4), number(5), number(6));
}

TTestDataProducts LoadTestDataProducts(const QString &fileName)
{
    TTestDataProducts products;
    CSV::TCsv csv;
    // A file that cannot be loaded gives an empty list.
    if (!csv.LoadFromFile(fileName))
        return products;
    for (int row = 0; row < csv.GetRowSize(); ++row) {
        const QStringList cells = csv.GetRow(row);
        // Only rows with at least two cells and a non-empty first cell give products; a price that
        // is not a number reads as 0.
        if (cells.size() > 1 && !cells[0].isEmpty())
            products.emplace_back(cells[0], Sys::StrToIntDef(cells[1], 0));
    }
    return products;
}
