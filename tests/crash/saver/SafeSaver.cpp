// Saves "<folder>/page.html" and "<folder>/order.rss" as one change through SafeFile, each holding
// the given text. With a third argument it waits, once both are written and before committing,
// until that file exists (saying "written" on standard output first). With "--mail" first it saves
// the text as a received mail into the folder, as the receive run does. Exit code 0 when saved, 1
// with the reason on standard error otherwise.

#include "quillane/receive/SaveMail.h"
#include "shared/SafeFile.h"

#include <QFileInfo>
#include <QString>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char **argv)
{
    if (argc < 3 || (argc < 4 && std::strcmp(argv[1], "--mail") == 0)) {
        std::fprintf(stderr, "usage: safe_saver <folder> <text> [go-file] | --mail <folder> <text>\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--mail") == 0) {
        try {
            const auto received = Sys::TDateTime::EncodeDateTime(2024, 12, 1, 12, 30, 45);
            MailReceiver::TSaveMail::Save(QString::fromLocal8Bit(argv[2]), received, QByteArray(argv[3]));
            return 0;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QByteArray text(argv[2]);
    SafeFile::TWriter page(folder + QStringLiteral("/page.html"));
    SafeFile::TWriter feed(folder + QStringLiteral("/order.rss"));
    for (SafeFile::TWriter *writer : {&page, &feed}) {
        if (!writer->Open() || !writer->Write(text)) {
            std::fprintf(stderr, "%s\n", writer->ErrorString().toLocal8Bit().constData());
            return 1;
        }
    }
    if (argc > 3) {
        std::printf("written\n");
        std::fflush(stdout);
        const QString go = QString::fromLocal8Bit(argv[3]);
        for (int i = 0; i < 3000 && !QFileInfo::exists(go); ++i)
            QThread::msleep(10);
    }
    QString error;
    if (!SafeFile::CommitAll({&page, &feed}, error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
