#include <gtest/gtest.h>

#include <QStandardPaths>

#ifdef RONDEL_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <ctime>

int main(int argc, char **argv)
{
    // The tests run in Japan's time zone and without a display, however they are started.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", "Asia/Tokyo");
    tzset();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
