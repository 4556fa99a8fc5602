#pragma once
// The general settings dialog: timer interval, tray, start-up, the daily hours, and the start-up
// entry that starts the program on login.

#include "pelmora/Db.h"
#include "pelmora/ModelShop.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace PelmoraUi {

class TFormSystemEdit : public QDialog
{
    Q_OBJECT
public:
    // Query: the user-interface thread's query. ProgramPath: the program the start-up entry starts.
    TFormSystemEdit(Db::TQuery &Query, QWidget *Parent = nullptr, const QString &ProgramPath = QString());

    // The settings the dialog would store, read from the controls over a fresh read of the row.
    Model::TSystemSettings SettingsFromControls();

public slots:
    void BtnOkClick();
    void ButtonShortcutCreateClick();
    void ButtonShortcutDeleteClick();

private:
    Db::TQuery &FQuery;
    QString FProgramPath;
    QLineEdit *EditTimerInterval;
    QCheckBox *CheckBoxPutInTasktray;
    QCheckBox *CheckBoxStartTimer;
    QLineEdit *EditKeywordSearchHour;
    QLineEdit *EditRakutenShopPlazaHour;
    QPushButton *ButtonShortcutCreate;
    QPushButton *ButtonShortcutDelete;
};

} // namespace PelmoraUi
