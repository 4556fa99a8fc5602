// A To: header folded between the display name and the address, as mail programs write a long
// one: the customer address of a Rakuten order is read from the whole header.

#include "quillane/mail/EMLMail.h"
#include "quillane/mail/EMLParser.h"
#include "quillane/orders/RakutenOrderParser.h"

#include <gtest/gtest.h>

TEST(FoldedToHeader, CustomerAddressComesFromTheUnfoldedHeader)
{
    const QString path = QStringLiteral(RONDEL_FIXTURES_DIR "/orders-mail/rakuten_order_jis.eml");
    StringUtility::TRawByteStringDynArray lines = TEMLParser::SplitSavedMail(TEMLParser::ReadMailFile(path));
    const qsizetype to = lines.indexOf(QByteArray("To: yamada@example.jp"));
    ASSERT_GE(to, 0);
    lines[to] = "To: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=";  // 山田
    lines.insert(to + 1, "\t<yamada@example.jp>");
    const TEMLMail mail(lines, TMailOptions(), QString());
    EXPECT_EQ(mail.GetHeaderValue("To:"), QStringLiteral("山田\t<yamada@example.jp>"));
    EXPECT_EQ(TRakutenOrderParser::GetToAddress(mail.GetHeaders().Values(QStringLiteral("TO:"))),
              QStringLiteral("yamada@example.jp"));
}
