#pragma once
// Test mails and server start-up shared by the POP3 client, session and receive-run tests.

#include "tests/servers/dovecot/DovecotServer.h"
#include "tests/servers/fakepop3/FakePop3Server.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

namespace Pop3Test {

// A small mail with CR LF line ends; the subject is ASCII so a server's search shows it as is.
inline QByteArray MakeMail(const QString &subject, const QByteArray &body = "Hello.\r\n")
{
    return "From: shop@example.com\r\nTo: owner@example.com\r\nSubject: " + subject.toUtf8()
        + "\r\nMessage-ID: <" + subject.toUtf8().toHex() + "@example.com>\r\n\r\n" + body;
}

// A mail of about the given size whose body lines start with dots now and then.
inline QByteArray MakeLargeMail(const QString &subject, qsizetype size)
{
    QByteArray body;
    int line = 0;
    while (body.size() < size) {
        if (line % 7 == 0)
            body += ".leading dot line " + QByteArray::number(line) + "\r\n";
        else if (line % 11 == 0)
            body += "..two dots\r\n";
        else
            body += "line " + QByteArray::number(line) + " abcdefghijklmnopqrstuvwxyz0123456789\r\n";
        ++line;
    }
    return MakeMail(subject, body);
}

inline QJsonObject Message(const QString &uidl, const QByteArray &data)
{
    return QJsonObject{{"uidl", uidl}, {"data", QString::fromLatin1(data)}};
}

// The fake server's script: the login shop/secret, the messages and one fault set per connection.
inline QJsonObject Script(const QJsonArray &messages, const QJsonArray &connections = {})
{
    return QJsonObject{{"user", "shop"}, {"password", "secret"}, {"lifetime", 60},
                       {"messages", messages}, {"connections", connections}};
}

} // namespace Pop3Test

// Starts the server or skips (fails under CI) the calling test.
#define POP3TEST_START_FAKE(server, script)                                                        \
    do {                                                                                           \
        if (!(server).Start(script)) {                                                             \
            if (TestServers::ServerRequired())                                                     \
                FAIL() << "fake POP3 server: " << (server).Error().toStdString();                  \
            GTEST_SKIP() << "fake POP3 server: " << (server).Error().toStdString();                \
        }                                                                                          \
    } while (0)

#define POP3TEST_START_DOVECOT(server)                                                             \
    do {                                                                                           \
        if (!(server).Start()) {                                                                   \
            if (TestServers::ServerRequired())                                                     \
                FAIL() << "dovecot: " << (server).Error().toStdString();                           \
            GTEST_SKIP() << "dovecot: " << (server).Error().toStdString();                         \
        }                                                                                          \
    } while (0)
