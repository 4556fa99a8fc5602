/*
 * Each argument is looked at once; a later existing file replaces an earlier one, and arguments
 * that are neither "-a" nor existing files, such as folders, are skipped.
 */
#include "quillane/ui/CommandLine.h"

#include <QFileInfo>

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

} // namespace Ui
