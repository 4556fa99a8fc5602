// Writes the built-in template's page of the sample orders in each page encoding, with its feed
// and page script, into the folder given as the only argument: page-932.html, page-65001.html,
// page-20932.html, order-<code page>.rss and jquery.min.js.

#include "quillane/orders/PageEncoding.h"
#include "quillane/project/HtmlMakeWork.h"
#include "tests/quillane/project/SampleOrders.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    // The sample is made in Japan's time zone, however the program is started.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", "Asia/Tokyo");
    tzset();
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_pages <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    TOrderList orders;
    SampleOrders::Fill(orders);
    const TProductList products = SampleOrders::Products();
    for (int encoding = 0; encoding < 3; ++encoding) {
        const quint16 codePage = Project::TPageEncoding::GetCodePage(encoding);
        THtmlTemplate htmlTemplate;
        htmlTemplate.Charset = encoding;
        THtmlMakeWork work;
        work.SetHtmlFile(folder.filePath(QStringLiteral("page-%1.html").arg(codePage)), codePage);
        work.Setup(&htmlTemplate, &orders, &products, SampleOrders::MakeTime(), SampleOrders::Exclusions(),
                   SampleOrders::Feed(folder.filePath(QStringLiteral("order-%1.rss").arg(codePage))));
        work.Clock = [] { return SampleOrders::MakeTime(); };
        work.OnError = [](const QString &message) { std::fprintf(stderr, "%s\n", qPrintable(message)); };
        if (!work.Run())
            return 1;
    }
    return 0;
}
