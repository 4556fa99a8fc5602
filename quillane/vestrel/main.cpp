// vestrel REQUEST-FILE: registers or removes the file type the request names.

#include "quillane/vestrel/Vestrel.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = app.arguments().mid(1);
    // Exactly one argument is expected. A wrong count or a request that does not read or check out
    // exits with 2, which is kept apart from Perform's 1.
    if (arguments.size() != 1) {
        err << "usage: vestrel REQUEST-FILE\n";
        return 2;
    }
    Vestrel::TRequest request;
    QString error;
    if (!Vestrel::ReadRequest(arguments.first(), request, error)) {
        err << "vestrel: " << error << '\n';
        return 2;
    }
    const int code = Vestrel::Perform(request, error);
    // Perform's code is returned unchanged, with the message printed only when it is not 0.
    if (code != 0)
        err << "vestrel: " << error << '\n';
    return code;
}
