#pragma once
// Support of the receiving tests: readable texts in failure messages, and a home folder of the
// test's own, so that Quillane's data folder (spool, unimported mails) is private to the test.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        *os << (i ? ", " : "");
        PrintTo(list[i], os);
    }
    *os << '}';
}

class TReceiveTestHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FHome.isValid());
        FOldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(FHome.path()));
    }
    void TearDown() override { qputenv("HOME", FOldHome); }

    QString HomePath() const { return FHome.path(); }

private:
    QTemporaryDir FHome;
    QByteArray FOldHome;
};
