#include "quillane/ui/CommandLine.h"

#include "shared/ServerText.h"

#include <QFileInfo>
#include <QTextStream>

namespace Ui {

TCommandLine ParseCommandLine(const QStringList &Arguments)
{
    TCommandLine result;
    for (const QString &argument : Arguments) {
        if (argument == QLatin1String("-a")) {
            result.AutoRun = true;
            continue;
        }
        if (argument.isEmpty())
            continue;
        const QFileInfo info(argument);
        if (info.exists() && info.isFile())
            result.ProjectFileName = info.absoluteFilePath();
    }
    return result;
}

void PrintError(const QString &Text)
{
    QTextStream err(stderr);
    for (const QString &line : Text.split(u'\n'))
        err << ServerText::Printable(line) << '\n';
}

} // namespace Ui
