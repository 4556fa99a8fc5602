// The sample order mails of tests/fixtures/orders-mail (written by make_fixtures.py there): each
// must parse to the header map, body lines and attachment names recorded beside it.

#include "quillane/mail/EMLParser.h"
#include "quillane/mail/HeaderFields.h"
#include "quillane/mail/Mail.h"

#include "MailTestLines.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace {

const QString kCorpus = QStringLiteral(RONDEL_FIXTURES_DIR "/orders-mail");

// A missing key or a non-array value gives an empty list, and items that are not strings become
// empty strings, so a gap in the JSON shows as a mismatch rather than a crash.
QStringList ToList(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list << item.toString();
    return list;
}

// Both sides become a QMap so the comparison goes by key and value list, not by the iteration
// order of THeaderMap.
QMap<QString, QStringList> ToMap(const THeaderMap &headers)
{
    QMap<QString, QStringList> map;
    for (const auto &[key, values] : headers)
        map.insert(key, values);
    return map;
}

QMap<QString, QStringList> ToMap(const QJsonObject &object)
{
    QMap<QString, QStringList> map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), ToList(it.value()));
    return map;
}

QJsonObject Expected(const QString &emlPath)
{
    // Drops the four characters of ".eml" and adds the suffix, so order1.eml is checked against
    // order1.expected.json; a missing or invalid JSON file gives an empty object, which the caller
    // rejects.
    QFile file(emlPath.chopped(4) + ".expected.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

TEST(OrderMailCorpus, EachMailParsesAsRecorded)
{
    TEMLParser parser(kCorpus, TMailOptions());
    // Adding or removing a fixture mail changes this count.
    ASSERT_EQ(parser.GetCount(), 8);
    for (int32_t i = 0; i < parser.GetCount(); ++i) {
        const std::unique_ptr<TEMLMail> mail = parser.GetMail(i, QString());
        const std::string name = QFileInfo(mail->GetFileName()).fileName().toStdString();
        const QJsonObject expected = Expected(mail->GetFileName());
        ASSERT_FALSE(expected.isEmpty()) << name;

        EXPECT_EQ(ToMap(mail->GetHeaders()), ToMap(expected["headers"].toObject())) << name;
        EXPECT_EQ(mail->GetBodyLines(), ToList(expected["body"])) << name;
        EXPECT_EQ(mail->GetAttachedFileNames(), ToList(expected["attachments"])) << name;
    }
}

TEST(OrderMailCorpus, HtmlPreferred)
{
    TMailOptions options;
    options.TextPartPreference = 1;
    TEMLParser parser(kCorpus, options);
    int checked = 0;
    for (int32_t i = 0; i < parser.GetCount(); ++i) {
        const std::unique_ptr<TEMLMail> mail = parser.GetMail(i, QString());
        const QJsonObject expected = Expected(mail->GetFileName());
        const QJsonValue html = expected["html_body"];
        // Mails that record html_body must give those lines when HTML is preferred, the rest their
        // plain body; exactly one fixture records it.
        const QStringList body = html.isUndefined() ? ToList(expected["body"]) : ToList(html);
        EXPECT_EQ(mail->GetBodyLines(), body) << mail->GetFileName().toStdString();
        checked += html.isUndefined() ? 0 : 1;
    }
    EXPECT_EQ(checked, 1);
}

// The receive path: the mail as the server sends it (CR LF line ends) read from a stream.
TEST(OrderMailCorpus, SameMailFromAStream)
{
    TEMLParser parser(kCorpus, TMailOptions());
    for (int32_t i = 0; i < parser.GetCount(); ++i) {
        const std::unique_ptr<TEMLMail> saved = parser.GetMail(i, QString());
        QFile file(saved->GetFileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Turning CR LF into LF and then every LF into CR LF gives CR LF line ends whatever the
        // file used: a CR LF b LF becomes a LF b LF, then a CR LF b CR LF.
        QByteArray bytes = file.readAll().replace("\r\n", "\n").replace("\n", "\r\n");
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const TMail received(buffer, TMailOptions(), 50220, QString());

        // The stream keeps the empty line after the final CR LF, which a single body shows unless
        // it is Base64.
        const bool lineEndShows =
            saved->GetBoundary().isEmpty() && TransferEncodingKind(saved->GetHeaders()) != teBase64;
        const QStringList body = saved->GetBodyLines() + (lineEndShows ? QStringList{""} : QStringList());
        const std::string name = file.fileName().toStdString();
        EXPECT_EQ(received.GetHeaders(), saved->GetHeaders()) << name;
        EXPECT_EQ(received.GetBodyLines(), body) << name;
        EXPECT_EQ(received.GetAttachedFileNames(), saved->GetAttachedFileNames()) << name;
        // The two names differ in case, so this also requires header lookup to ignore case.
        EXPECT_EQ(received.GetHeaderValue("Subject:"), saved->GetHeaderValue("SUBJECT:")) << name;
    }
}
