// Makes Pelmora's database at the path given (with the real schema scripts) and turns its tray
// setting on, as the general settings dialog would: the desktop check starts the program on it.
// Usage: pelmora_tray_database DATABASE-FILE

#include "pelmora/ModelShop.h"
#include "pelmora/UnitDM.h"
#include "shared/Exceptions.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: pelmora_tray_database DATABASE-FILE\n";
        return 2;
    }
    try {
        UnitDM::TDataModule1 module(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
        QString warning;
        module.OnWarning = [&warning](const QString &message) { warning = message; };
        module.Connect(QString::fromLocal8Bit(argv[1]));
        if (!warning.isEmpty()) {
            err << warning << '\n';
            return 1;
        }
        Model::TSystemSettings settings = Model::ReadSystemSettings(module.FDQuery1);
        settings.PutInTasktray = true;
        Model::WriteSystemSettings(module.FDQuery1, settings);
        if (!Model::ReadSystemSettings(module.FDQuery1).PutInTasktray) {
            err << "the tray setting did not stay on\n";
            return 1;
        }
    } catch (const std::exception &e) {
        err << Sys::ExceptionText(e) << '\n';
        return 1;
    }
    return 0;
}
