#pragma once
// TConfig: the order-mail program's own settings (window place, recent projects, tray), kept in
// the user's settings folder; and the auto-run script that runs the batch on one project.

#include "shared/ConfigBase.h"

#include <QString>

class TConfig : public ConfigBase::TConfigBase
{
public:
    // The base's values with a 494 x 278 main window.
    TConfig();
    ~TConfig() override;
    TConfig(const TConfig &) = default;
    TConfig &operator=(const TConfig &) = default;
};

// $XDG_CONFIG_HOME/Rondel/quillane/quillane.ini
QString GetConfigFileName();

// The extension the auto-run file is offered with.
inline const QString AutoExecBatchFileExt = QStringLiteral(".sh");

// Writes the auto-run file: one line of POSIX shell that starts this program with "-a" on the
// project, each path in single quotes; UTF-8, mode 0755, written atomically. Raises
// EArgumentException for a path holding NUL, CR or LF and EFCreateError when the file cannot be
// written.
void MakeAutoExecBatchFile(const QString &batchFileName, const QString &projectFileName);
// The same with the program path given.
void MakeAutoExecBatchFile(const QString &batchFileName, const QString &projectFileName,
                           const QString &programFileName);
// The shell line that MakeAutoExecBatchFile writes.
QString MakeAutoExecCommandLine(const QString &programFileName, const QString &projectFileName);
