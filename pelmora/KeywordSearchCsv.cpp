/*
 * Turns one keyword search run, keyed by its KEYWORD_SEARCH_TIMES id, into a CSV file and a file
 * name for it. Both entry points run a join on the caller's query, from the run up through its
 * condition to its genre. The export also joins the run's items and writes one line per item after
 * a heading line. Every field passes through CsvField, and the fields holding page or user text go
 * through TextCsvField first. The whole text is built in memory, then encoded and saved in one
 * call.
 */
#include "pelmora/KeywordSearchCsv.h"

#include "pelmora/ModelShop.h"
#include "shared/Codec.h"
#include "shared/SafeFile.h"

namespace Model {

// Reads the genre name, keyword and run time of the one run. With no such run the query is at Eof
// and the empty string comes back. E.g. genre Food and keyword tea give Food_tea_ followed by the
// formatted run time.
QString GetSearchResultCsvFileName(Db::TQuery &Query, int TimeId)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral(
        "select KEYWORD_SEARCH_GENRES.NAME, KEYWORD_SEARCH_CONDITIONS.KEYWORD, KEYWORD_SEARCH_TIMES.\"DATETIME\" "
        "from KEYWORD_SEARCH_TIMES inner join KEYWORD_SEARCH_CONDITIONS on "
        "KEYWORD_SEARCH_TIMES.KEYWORD_SEARCH_CONDITION_ID=KEYWORD_SEARCH_CONDITIONS.ID "
        "inner join KEYWORD_SEARCH_GENRES on "
        "KEYWORD_SEARCH_CONDITIONS.KEYWORD_SEARCH_GENRE_ID=KEYWORD_SEARCH_GENRES.ID "
        "where KEYWORD_SEARCH_TIMES.ID=:ID"));
    Query.SetParam(QStringLiteral("ID"), TimeId);
    Query.Open();
    if (Query.Eof())
        return QString();
    return QStringLiteral("%1_%2_%3")
        .arg(Query.AsString(QStringLiteral("NAME")), Query.AsString(QStringLiteral("KEYWORD")),
             Query.AsDateTime(QStringLiteral("DATETIME")).Format(QStringLiteral("yyyymmddhhnn")));
}

QString TextCsvField(const QString &Text)
{
    // Only the first character is checked. E.g. -5 becomes '-5, which CsvField leaves unquoted,
    // while =A1,B becomes '=A1,B and is then quoted for its comma.
    if (!Text.isEmpty() && (Text[0] == u'=' || Text[0] == u'+' || Text[0] == u'-' || Text[0] == u'@'))
        return CsvField(u'\'' + Text);
    return CsvField(Text);
}

QString CsvField(const QString &Text)
{
    bool quote = false;
    for (const QChar c : Text) {
        // Characters up to 32 include blank, tab, CR and LF, so a field with any blank or line
        // break is quoted. An empty text needs no quotes and is returned as it is.
        if (c == u'"' || c == u',' || c.unicode() <= 32) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return Text;
    QString result = Text;
    // Doubling each quote keeps it inside the quoted field, so a"b becomes "a""b".
    result.replace(u'"', QStringLiteral("\"\""));
    return u'"' + result + u'"';
}

void SaveSearchResultCsv(Db::TQuery &Query, const QString &FileName, int TimeId)
{
    static const QStringList headings = {QStringLiteral("検索実施日時"),
                                         QStringLiteral("ジャンル名"),
                                         QStringLiteral("検索キーワード"),
                                         QStringLiteral("検索順位"),
                                         QStringLiteral("検索結果ページ番号"),
                                         QStringLiteral("商品名"),
                                         QStringLiteral("商品URL"),
                                         QStringLiteral("説明文"),
                                         QStringLiteral("店舗名"),
                                         QStringLiteral("店舗URL"),
                                         QStringLiteral("感想件数"),
                                         QStringLiteral("単価"),
                                         QStringLiteral("送料")};
    const QString crlf = QStringLiteral("\r\n");
    // Numbers and the run time are written as they are; texts from the page and the user are
    // guarded against being read as formulas.
    static const QList<bool> isText = {false, true, true, false, false, true, true,
                                       true,  true, true, false, false, true};
    // isText is indexed in step with the headings and with the row fields, 13 of each.
    // isText.value returns false past its end, so an extra field would get plain CsvField.
    auto line = [&](const QStringList &fields) {
        QStringList quoted;
        quoted.reserve(fields.size());
        for (qsizetype i = 0; i < fields.size(); ++i)
            quoted.append(isText.value(i) ? TextCsvField(fields[i]) : CsvField(fields[i]));
        return quoted.join(u',') + crlf;
    };

    QString text = line(headings);
    {
        // The inner block ends the closer's lifetime before the file is written.
        TQueryCloser closer(Query);
        Query.SetSQL(QStringLiteral(
            "select KEYWORD_SEARCH_GENRES.NAME as GENRE_NAME, KEYWORD_SEARCH_CONDITIONS.KEYWORD, "
            "KEYWORD_SEARCH_TIMES.\"DATETIME\", KEYWORD_SEARCH_ITEMS.* from KEYWORD_SEARCH_GENRES "
            "inner join KEYWORD_SEARCH_CONDITIONS on "
            "KEYWORD_SEARCH_CONDITIONS.KEYWORD_SEARCH_GENRE_ID=KEYWORD_SEARCH_GENRES.ID "
            "inner join KEYWORD_SEARCH_TIMES on "
            "KEYWORD_SEARCH_TIMES.KEYWORD_SEARCH_CONDITION_ID=KEYWORD_SEARCH_CONDITIONS.ID "
            "inner join KEYWORD_SEARCH_ITEMS on KEYWORD_SEARCH_ITEMS.KEYWORD_SEARCH_TIME_ID=KEYWORD_SEARCH_TIMES.ID "
            "where KEYWORD_SEARCH_TIMES.ID=:ID order by KEYWORD_SEARCH_ITEMS.ITEM_POSITION, KEYWORD_SEARCH_ITEMS.ID"));
        Query.SetParam(QStringLiteral("ID"), TimeId);
        Query.Open();
        // Rows come by item position, then by ID. Since the items are inner joined, a run without
        // items still gives a file holding only the heading line.
        for (; !Query.Eof(); Query.Next()) {
            text += line({Query.AsDateTime(QStringLiteral("DATETIME")).Format(QStringLiteral("yyyy/mm/dd hh:nn:ss")),
                          Query.AsString(QStringLiteral("GENRE_NAME")), Query.AsString(QStringLiteral("KEYWORD")),
                          QString::number(Query.AsInteger(QStringLiteral("ITEM_POSITION"))),
                          QString::number(Query.AsInteger(QStringLiteral("PAGE_NUMBER"))),
                          Query.AsString(QStringLiteral("ITEM_NAME")), Query.AsString(QStringLiteral("ITEM_URL")),
                          Query.AsString(QStringLiteral("COPY_TEXT")), Query.AsString(QStringLiteral("SHOP_NAME")),
                          Query.AsString(QStringLiteral("SHOP_URL")),
                          QString::number(Query.AsInteger(QStringLiteral("REVIEW_NUM"))),
                          QString::number(Query.AsInteger(QStringLiteral("PRICE"))),
                          Query.AsString(QStringLiteral("SHIPPING_COST"))});
        }
    }
    SafeFile::Save(FileName, Codec::Encode(text, Codec::AnsiCodePage));
}

} // namespace Model
