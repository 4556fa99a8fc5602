#include "quillane/mail/BasicMail.h"

#include <gtest/gtest.h>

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
