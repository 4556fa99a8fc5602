#pragma once
// Runs of the real "quillane -a" in a world of its own: the order mails a POP3 server gives, the
// project that receives them, the program's environment, and what the runs left behind.

#include "quillane/project/Project.h"

#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <map>

namespace QuillaneRuns {

// A fixture mail of tests/fixtures/orders-mail with its order number replaced and CR LF line ends.
inline QByteArray FixtureMail(const char *Name, const QByteArray &Number, const QByteArray &NewNumber)
{
    QFile file(QStringLiteral(RONDEL_FIXTURES_DIR "/orders-mail/") + QLatin1String(Name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains(Number));
    bytes.replace(Number, NewNumber);
    bytes.replace("\r\n", "\n");
    bytes.replace("\n", "\r\n");
    return bytes;
}

// The Rakuten order mail in ISO-2022-JP with the given order number.
inline QByteArray OrderMail(const QByteArray &Number)
{
    return FixtureMail("rakuten_order_jis.eml", "20240115-0000123", Number);
}

// A project whose batch only receives (and imports) from one account on 127.0.0.1 that deletes
// what it received.
inline void SetUpReceiveOnly(TProject &Project, quint16 Port)
{
    Project.MailReceive.Pop3Configs.push_back(TPop3Config(QStringLiteral("shop"), QStringLiteral("127.0.0.1"),
                                                          QStringLiteral("shop"), QStringLiteral("secret"), Port,
                                                          false, true, true));
    Project.TestDataConfig.IsUsed = false;
    Project.BatchProcessConfig.SetTestDataReceive(false);
    Project.BatchProcessConfig.SetEmlReceive(true);
    Project.BatchProcessConfig.SetHtmlMake(false);
    Project.BatchProcessConfig.SetFtpUpload(false);
}

// The program's environment: no display, its settings, data and runtime folders under Root.
inline QProcessEnvironment Environment(const QString &Root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("XDG_CONFIG_HOME", Root + "/config");
    env.insert("XDG_DATA_HOME", Root + "/data");
    env.insert("XDG_RUNTIME_DIR", Root);
    env.insert("HOME", Root);
    return env;
}

// Mail files anywhere under Folder, per order number of Numbers they hold.
inline std::map<QByteArray, int> MailFiles(const QString &Folder, const QList<QByteArray> &Numbers)
{
    std::map<QByteArray, int> mails;
    QDirIterator it(Folder, {QStringLiteral("*.eml"), QStringLiteral("*.EML")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (const QByteArray &number : Numbers) {
            if (bytes.contains(number))
                ++mails[number];
        }
    }
    return mails;
}

// Orders of the project file, per order number of Numbers.
inline std::map<QByteArray, int> Orders(const QString &ProjectFile, const QList<QByteArray> &Numbers)
{
    TProject project;
    project.LoadFromFile(ProjectFile);
    std::map<QByteArray, int> orders;
    for (const auto &order : project.OrderList.Items) {
        for (const QByteArray &number : Numbers) {
            if (order->FNumber.toLatin1().endsWith(number))
                ++orders[number];
        }
    }
    return orders;
}

} // namespace QuillaneRuns
