#pragma once
// Gives a test its own home folder, so that Quillane's data folder (spool, unimported mails) is
// private to the test.

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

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
