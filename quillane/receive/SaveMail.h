#pragma once
// Writes downloaded mails as files: saved mails named from the receive time and a counter, and
// backup copies under a fresh temporary name.

#include "shared/DateTime.h"

#include <QByteArray>
#include <QString>

class QBuffer;

namespace MailReceiver {

struct TSaveMail
{
    TSaveMail() = delete;

    // Writes the bytes as <folder>/yyyymmddhhnnssNNNN.eml (NNNN the first free counter 0001..1000),
    // creating the folder, and returns the full path. The file is complete and on disk when this
    // returns: the bytes go to a temporary name that is synced and renamed. Raises EInOutError
    // ("メールの保存に失敗しました。") when all 1000 names are taken, EInOutError or EFCreateError
    // when the folder or file cannot be made or written.
    static QString Save(const QString &Folder, Sys::TDateTime ReceiveTime, const QByteArray &Mail);
    // The whole buffer from its first byte, whatever its position.
    static QString Save(const QString &Folder, Sys::TDateTime ReceiveTime, const QBuffer &Stream);

    // Writes the bytes under a fresh temporary name with the extension ".EML" in the folder.
    static void Backup(const QString &Folder, const QByteArray &Mail);
    static void Backup(const QString &Folder, const QBuffer &Stream);
};

} // namespace MailReceiver
