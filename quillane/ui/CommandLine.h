#pragma once
// The program's command line: "-a" (exact) runs the batch once and closes; the last argument that
// names an existing regular file is the project.

#include <QString>
#include <QStringList>

namespace Ui {

struct TCommandLine
{
    bool AutoRun = false;
    QString ProjectFileName; // empty when no argument names an existing file
};

// Arguments without the program name.
TCommandLine ParseCommandLine(const QStringList &Arguments);

} // namespace Ui
