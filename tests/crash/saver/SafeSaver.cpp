// Saves "<folder>/page.html" and "<folder>/order.rss" as one change through SafeFile, each holding
// the given text. With a third argument it waits, once both are written and before committing,
// until that file exists (saying "written" on standard output first). Exit code 0 when saved, 1
// with the reason on standard error otherwise.

#include "shared/SafeFile.h"

#include <QFileInfo>
#include <QString>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: safe_saver <folder> <text> [go-file]\n");
        return 2;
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
