#pragma once
// How the programs' file dialogs look: Qt's own dialog (the same on every desktop), file types named
// in Japanese, and a detail list whose size, type and date columns show their values whole while
// the name takes the rest.

#include <QFileIconProvider>
#include <QString>

class QFileDialog;

namespace FileDialogLook {

// Icons of the platform, type names in Japanese: "フォルダー", "<suffix> ファイル", "ファイル".
class TJapaneseIconProvider final : public QFileIconProvider
{
public:
    QString type(const QFileInfo &Info) const override;
};

// Sets up a dialog before it is shown.
void Prepare(QFileDialog &Dialog);

} // namespace FileDialogLook
