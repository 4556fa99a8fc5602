#include "quillane/mail/BasicMail.h"
#include "shared/SysUtils.h"

#include <gtest/gtest.h>

#include <string_view>
#include <thread>

namespace {

class TFakeMail : public TBasicMail
{
public:
    THeaderMap Headers;
    QStringList Names;

    const THeaderMap &GetHeaders() const override { return Headers; }
    QStringList GetBodyLines() const override { return {}; }
    QString GetBoundary() const override { return {}; }
    QStringList GetAttachedFileNames() const override { return Names; }
};

QStringList KeysOf(const THeaderMap &map)
{
    QStringList keys;
    for (const auto &[key, values] : map)
        keys << key;
    return keys;
}

} // namespace

TEST(HeaderMap, KeysAreOrderedByUtf16CodeUnits)
{
    THeaderMap map;
    map.Add(QStringLiteral("SUBJECT:"), QStringLiteral("s"));
    map.Add(QStringLiteral("CONTENT-TYPE:"), QStringLiteral("c"));
    map.Add(QString(), QStringLiteral("no colon"));
    // U+FF21 sorts after a surrogate pair by code units, before it by code points.
    map.Add(QStringLiteral("\uFF21:"), QStringLiteral("fullwidth"));
    map.Add(QStringLiteral("\U00020000:"), QStringLiteral("astral"));
    EXPECT_EQ(KeysOf(map), (QStringList{QString(), QStringLiteral("CONTENT-TYPE:"), QStringLiteral("SUBJECT:"),
                                        QStringLiteral("\U00020000:"), QStringLiteral("\uFF21:")}));
}

// Keys are compared four code units at a time: they must come out in plain code-unit order
// wherever they differ (before, inside or after a block of four, in the low or the high byte of a
// unit) and whichever is a prefix of the other.
TEST(HeaderMap, KeyOrderWhereverKeysDiffer)
{
    QStringList keys{QString(), QStringLiteral("")};
    for (const QString &stem : {QStringLiteral("CONTENT-TRANSFER-ENCODING:"), QStringLiteral("ABC")}) {
        for (qsizetype length = 0; length <= stem.size(); ++length) {
            const QString head = stem.left(length);
            keys << head;
            for (const char16_t unit : {u'\0', u'A', u'Z', u'\x7F', u'\x80', u'\xFF', u'\u0100', u'\u01FF', u'\uFF21'}) {
                keys << head + QChar(unit);
                keys << head + QChar(unit) + QStringLiteral("TAIL");
            }
        }
    }
    const auto units = [](const QString &key) {
        return std::u16string_view(QStringView(key).utf16(), size_t(key.size()));
    };
    int wrong = 0;
    for (const QString &a : keys) {
        for (const QString &b : keys) {
            if (THeaderKeyLess()(a, b) != (units(a) < units(b)) && ++wrong <= 5)
                ADD_FAILURE() << QStringView(a).toUtf8().toHex(' ').toStdString() << " < "
                              << QStringView(b).toUtf8().toHex(' ').toStdString();
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(HeaderMap, LookupHelpers)
{
    THeaderMap map;
    map.Add(QStringLiteral("TO:"), QStringLiteral("a@example.com"));
    map.Add(QStringLiteral("TO:"), QStringLiteral("b@example.com"));
    EXPECT_TRUE(map.Contains(THeaderMap::KeyOf(QStringLiteral("To:"))));
    EXPECT_EQ(map.Values(QStringLiteral("TO:")), (QStringList{"a@example.com", "b@example.com"}));
    EXPECT_TRUE(map.Values(QStringLiteral("FROM:")).isEmpty());
    EXPECT_FALSE(map.Contains(QStringLiteral("FROM:"))) << "a read must not create the key";
    EXPECT_EQ(THeaderMap::KeyOf(QStringLiteral("Content-Type :")), QStringLiteral("CONTENT-TYPE :"));
}

// The keys of the last few names are kept per thread: names asked in turns longer than that, in
// several cases, at the length edge and on another thread, all get the upper-cased name.
TEST(HeaderMap, KeyOfNamesAskedOverAndOver)
{
    const QStringList names{"To:", "tO:", "TO:", "subject:", "From:", "Content-Type :", "ｔｏ:", "",
                            QString(64, QLatin1Char('x')), QString(65, QLatin1Char('y')), "To:"};
    const auto check = [&names] {
        int wrong = 0;
        for (int round = 0; round < 3; ++round) {
            for (const QString &name : names) {
                if (THeaderMap::KeyOf(name) != Sys::AnsiUpperCase(name) && ++wrong <= 5)
                    ADD_FAILURE() << name.toStdString();
            }
        }
        return wrong;
    };
    EXPECT_EQ(check(), 0);
    int other = -1;
    std::thread([&] { other = check(); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(THeaderMap::KeyOf(QStringLiteral("tO:")), QStringLiteral("TO:"));
}

TEST(BasicMail, HeadersWithAttachments)
{
    TFakeMail mail;
    mail.Headers.Add(QStringLiteral("SUBJECT:"), QStringLiteral("件名"));
    mail.Headers[kHeaderContentType];

    EXPECT_EQ(mail.GetHeadersWithAttachments(), mail.GetHeaders()) << "no attachment: no pseudo-key";

    mail.Names = {QStringLiteral("見積書.pdf"), QString()};
    const THeaderMap withNames = mail.GetHeadersWithAttachments();
    ASSERT_TRUE(withNames.Contains(kHeaderAttachedFileNames));
    EXPECT_EQ(withNames.Values(kHeaderAttachedFileNames), (QStringList{QStringLiteral("見積書.pdf"), QString()}));
    EXPECT_EQ(withNames.Values(QStringLiteral("SUBJECT:")), QStringList{QStringLiteral("件名")});
    EXPECT_FALSE(mail.GetHeaders().Contains(kHeaderAttachedFileNames)) << "the mail's own map is untouched";

    EXPECT_TRUE(mail.GetFileName().isEmpty());
    EXPECT_TRUE(mail.GetAllTextLines().isEmpty());
}
