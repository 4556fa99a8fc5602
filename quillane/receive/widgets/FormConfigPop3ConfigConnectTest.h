#pragma once
// The connection test: connects once with the account as typed on a worker thread, counts the
// mails on the server and shows a plain or detailed log that can be saved as ANSI or UTF-8.

#include "quillane/receive/Pop3Config.h"
#include "shared/widgets/CursorHourGlass.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QAction;
class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace Worker {
class TWorkerThread;
}

class TFormConfigPop3ConfigConnectTest : public QDialog
{
    Q_OBJECT
public:
    static const QString MsgConnected;   // "接続に成功しました。"
    static const QString MsgMailCount;   // "通のメールがあります。"
    static const QString MsgErrorPrefix; // "エラー："
    static const QString MsgFailed;      // "接続に失敗しました。"
    static const QString SaveFilter;     // "テキスト文書(*.txt)|*.txt|すべてのファイル|*.*"

    explicit TFormConfigPop3ConfigConnectTest(QWidget *Owner = nullptr);
    ~TFormConfigPop3ConfigConnectTest() override;

    void SetPop3Config(const TPop3Config &Config);
    void AddLog(const QString &Text);
    bool IsRunning() const;

    // Asks for the file name and the encoding ("ANSI" or "UTF-8"); false when cancelled.
    // Replaceable (tests); the default shows a file dialog with an encoding choice.
    std::function<bool(QWidget *Parent, QString &FileName, QString &Encoding)> SaveTextFileDialog1;
    // Called on the worker with the client before it connects (e.g. a CA file).
    std::function<void(Pop3::TPop3Client &)> OnClientCreated;

    QPlainTextEdit *Memo1;
    QMenu *PopupMenuMemo;
    QCheckBox *CheckBoxDetailLog;
    QPushButton *BtnClose;
    QAction *ActionSaveToFile;

    const QStringList &LogLines() const { return FLogLines; }
    const QStringList &DetailLogLines() const { return FDetailLogLines; }

public slots:
    void BtnCloseClick();
    void CheckBoxDetailLogClick();
    void ActionSaveToFileExecute();

signals:
    // The test has ended (success or failure).
    void TestFinished();

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    void StartupIdle();
    void Execute(Worker::TWorkerThread &Worker);
    void DetailLog(const QString &Text);
    void Finish();
    void ShowLines(const QStringList &Lines);

    TPop3Config FPop3Config;
    QStringList FLogLines;
    QStringList FDetailLogLines;
    Worker::TWorkerThread *FWorker;
    StringUtility::ICursorHourGlassPtr FCursor;
};
