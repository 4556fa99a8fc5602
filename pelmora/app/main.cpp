// Pelmora's entry: the application object, the driver check, the data module, then the main
// window, whose first idle moment opens the database.

#include "pelmora/UnitDM.h"
#include "pelmora/widgets/Application.h"
#include "pelmora/widgets/FormMain.h"
#include "shared/widgets/GuardedApplication.h"
#include "shared/widgets/Ports.h"

#include <QSqlDatabase>
#include <QTimer>

int main(int argc, char *argv[])
{
    Ports::TGuardedApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    PelmoraApp::SetUp(app);

    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE"))) {
        Ports::Messages().Warning(nullptr, QStringLiteral(
            "データベースドライバー (Qt の QIBASE) が見つかりません。libqt6sql6-ibase をインストールしてください。"));
        return 1;
    }

    UnitDM::TDataModule1 dataModule;
    UnitDM::DataModule1 = &dataModule;
    dataModule.OnWarning = [](const QString &message) { Ports::Messages().Warning(nullptr, message); };
    dataModule.OnTerminate = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };

    int result = 0;
    {
        PelmoraUi::TFormMain formMain(dataModule);
        // For the start-up check: quit as soon as the window is ready.
        if (qEnvironmentVariableIntValue("PELMORA_QUIT_WHEN_READY") == 1)
            QObject::connect(&formMain, &PelmoraUi::TFormMain::Ready, &formMain, [&formMain] {
                if (formMain.Connected()) {
                    fputs("Pelmora: ready\n", stderr);
                    formMain.close();
                }
            }, Qt::QueuedConnection);
        formMain.show();
        result = app.exec();
    }
    UnitDM::DataModule1 = nullptr;
    return result;
}
