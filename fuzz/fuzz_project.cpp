// Project files: any file is loaded, saved and loaded again; the two loads must give the same
// document (a part that cannot be read goes back to the file as it was, and fails again alike).

#include "FuzzInput.h"
#include "quillane/project/Project.h"
#include "shared/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    static TProject loaded;
    static TProject reloaded;
    const QString path = folder.filePath(QStringLiteral("fuzz.QLM"));
    const QString saved = folder.filePath(QStringLiteral("saved.QLM"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    try {
        loaded.LoadFromFile(path);
    } catch (const Exception &) {
        return 0; // a file the program refuses as a whole
    }
    loaded.SaveToFile(saved);
    reloaded.LoadFromFile(saved);
    FuzzInput::Require(loaded.Equals(reloaded), "project load, save, load gives the same document");
    FuzzInput::Require(!loaded.IsModified(saved), "a saved project is not modified");
    return 0;
}
