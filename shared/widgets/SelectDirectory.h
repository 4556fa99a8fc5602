#pragma once
// The folder picker.

#include <QList>
#include <QString>

class QWidget;

namespace StringUtility {

struct TFileDialogFileType
{
    QString DisplayName;
    QString FileMask;
    static TFileDialogFileType Create(const QString &ADisplayName, const QString &AFileMask)
    {
        return TFileDialogFileType{ADisplayName, AFileMask};
    }
};
using TFileDialogFileTypeDynArray = QList<TFileDialogFileType>;

namespace TUtility {

// Shows a folder dialog titled Caption with the file-name label Title, starting in InitialDir
// when that folder exists. True and the chosen folder when the user picks one. Without FileTypes
// one entry "すべてのファイル" with the mask "*.*" is used.
bool SelectDirectory(QWidget *AOwner, const QString &Caption, const QString &Title, const QString &InitialDir,
                     QString &SelectDir);
bool SelectDirectory(QWidget *AOwner, const QString &Caption, const QString &Title, const QString &InitialDir,
                     const TFileDialogFileTypeDynArray &FileTypes, QString &SelectDir);

} // namespace TUtility
} // namespace StringUtility
