#pragma once
// Mails for the filter tests, parsed as the receive run parses a downloaded mail.

#include "quillane/mail/Mail.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace ReceiveTest {

// LF in the text becomes CR LF.
inline std::unique_ptr<TMail> ParseMail(QByteArray raw)
{
    raw.replace("\r\n", "\n");
    raw.replace("\n", "\r\n");
    QBuffer buffer(&raw);
    buffer.open(QIODevice::ReadOnly);
    return std::make_unique<TMail>(buffer, TMailOptions(), 50220, QString());
}

inline std::unique_ptr<TMail> MailWithSubject(const QString &subject)
{
    return ParseMail("Subject: =?UTF-8?B?" + subject.toUtf8().toBase64()
                     + "?=\nContent-Type: text/plain; charset=UTF-8\n\nbody\n");
}

// A fixture mail as a POP3 server delivers it (lines ended by CR LF, whatever the file has).
inline std::unique_ptr<TMail> FixtureMail(const QString &relativePath)
{
    QFile file(QStringLiteral(RONDEL_FIXTURES_DIR "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    std::unique_ptr<TMail> mail = ParseMail(file.readAll());
    return mail->GetHeaderValue(QStringLiteral("Subject:")).isEmpty() ? nullptr : std::move(mail);
}

// Every header kind of the filter rules, each with values of its own.
inline const QByteArray kFullMail = R"(From: Shop Owner <owner@shop.example>
To: a@x.example, "Buyer B" <b@y.example>
Cc: c@z.example
Bcc: d@w.example
Reply-To: reply@shop.example
Sender: Shop Sender <sender@shop.example>
X-Sender: xsender@shop.example
Subject: order notice
Date: Sat, 15 Feb 2014 12:30:05 +0900
Content-Type: text/plain; charset=us-ascii
Message-Id: <mid@shop.example>
References: <ref@shop.example>
In-Reply-To: <irt@shop.example>
Disposition-Notification-To: dnt@shop.example
Resent-From: rf@shop.example
Resent-To: rt@shop.example
Resent-Reply-To: rrt@shop.example
Resent-Cc: rc@shop.example
Resent-Bcc: rb@shop.example
Resent-Date: Sun, 16 Feb 2014 10:00:00 +0900
X-Shop-Id: shop-42

body line one
body line two
)";

} // namespace ReceiveTest
