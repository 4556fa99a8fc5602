/*
 * Runs a POP3 connection test in a log window. A zero-delay timer starts the worker once the event
 * loop runs. The worker thread builds the client, connects, counts the mails and disconnects. Its
 * lines reach the window through relayed calls: AddLog feeds both the summary and the detailed
 * list, DetailLog feeds only the detailed one. When the worker's Finished signal arrives, Finish
 * enables the detail toggle and saving. Closing the window, by button or any other way, waits for
 * the worker first.
 */
#include "quillane/receive/widgets/FormConfigPop3ConfigConnectTest.h"

#include "quillane/receive/Pop3Client.h"
#include "shared/Codec.h"
#include "shared/FileUtils.h"
#include "shared/WorkerThread.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

const QString TFormConfigPop3ConfigConnectTest::MsgConnected = QStringLiteral("接続に成功しました。");
// Placed after the mail count, e.g. "3" followed by this text.
const QString TFormConfigPop3ConfigConnectTest::MsgMailCount = QStringLiteral("通のメールがあります。");
const QString TFormConfigPop3ConfigConnectTest::MsgErrorPrefix = QStringLiteral("エラー：");
const QString TFormConfigPop3ConfigConnectTest::MsgFailed = QStringLiteral("接続に失敗しました。");
const QString TFormConfigPop3ConfigConnectTest::SaveFilter =
    QStringLiteral("テキスト文書(*.txt)|*.txt|すべてのファイル|*.*");

namespace {

// Returns false on cancel; Encoding receives the chosen label, which ActionSaveToFileExecute
// compares with "UTF-8".
bool ShowSaveTextFileDialog(QWidget *Parent, QString &FileName, QString &Encoding)
{
    Dialogs::TEncodingFileDialog setup;
    setup.DefaultSuffix = QStringLiteral("txt");
    setup.NameFilters = {QStringLiteral("テキスト文書(*.txt)"), QStringLiteral("すべてのファイル(*)")};
    setup.EncodingLabel = QStringLiteral("エンコード");
    setup.Encodings = {QStringLiteral("ANSI"), QStringLiteral("UTF-8")};
    int encoding = 0;
    if (!Dialogs::ExecEncodingFileDialog(Parent, setup, FileName, encoding))
        return false;
    Encoding = setup.Encodings.at(encoding);
    return true;
}

} // namespace

TFormConfigPop3ConfigConnectTest::TFormConfigPop3ConfigConnectTest(QWidget *Owner)
    : QDialog(Owner), SaveTextFileDialog1(ShowSaveTextFileDialog), FWorker(new Worker::TWorkerThread(this))
{
    setObjectName(QStringLiteral("FormConfigPop3ConfigConnectTest"));
    setWindowTitle(QStringLiteral("接続テスト"));
    resize(480, 320);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Long lines (an error with its reason) wrap instead of hiding past the right edge.
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    ActionSaveToFile = new QAction(QStringLiteral("名前をつけて保存(&S)"), this);
    ActionSaveToFile->setObjectName(QStringLiteral("ActionSaveToFile"));
    ActionSaveToFile->setStatusTip(QStringLiteral("ファイルに保存します"));
    ActionSaveToFile->setToolTip(QStringLiteral("ファイルに保存します"));
    ActionSaveToFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Saving and the detail toggle stay disabled until Finish, so a half-written log cannot be
    // saved or switched.
    ActionSaveToFile->setEnabled(false);
    addAction(ActionSaveToFile);
    PopupMenuMemo = new QMenu(this);
    PopupMenuMemo->setObjectName(QStringLiteral("PopupMenuMemo"));
    PopupMenuMemo->addAction(ActionSaveToFile);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { PopupMenuMemo->popup(Memo1->mapToGlobal(Pos)); });

    CheckBoxDetailLog = new QCheckBox(QStringLiteral("詳細なログを表示する"), this);
    CheckBoxDetailLog->setObjectName(QStringLiteral("CheckBoxDetailLog"));
    CheckBoxDetailLog->setEnabled(false);
    BtnClose = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CheckBoxDetailLog);
    bottom->addStretch();
    bottom->addWidget(BtnClose);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Memo1);
    main->addLayout(bottom);

    connect(ActionSaveToFile, &QAction::triggered, this, &TFormConfigPop3ConfigConnectTest::ActionSaveToFileExecute);
    connect(CheckBoxDetailLog, &QCheckBox::clicked, this, &TFormConfigPop3ConfigConnectTest::CheckBoxDetailLogClick);
    connect(BtnClose, &QPushButton::clicked, this, &TFormConfigPop3ConfigConnectTest::BtnCloseClick);
    connect(FWorker, &Worker::TWorkerThread::Finished, this, &TFormConfigPop3ConfigConnectTest::Finish);

    // The zero-delay timer runs only once the event loop runs, e.g. in exec, so a SetPop3Config
    // call made after construction is in place before Execute reads FPop3Config.
    QTimer::singleShot(0, this, &TFormConfigPop3ConfigConnectTest::StartupIdle);
}

TFormConfigPop3ConfigConnectTest::~TFormConfigPop3ConfigConnectTest()
{
    // The worker logs into this window: it must have ended first.
    if (FWorker->IsRunning())
        FWorker->TerminateWaitFor();
}

void TFormConfigPop3ConfigConnectTest::SetPop3Config(const TPop3Config &Config)
{
    FPop3Config.Assign(Config);
}

bool TFormConfigPop3ConfigConnectTest::IsRunning() const
{
    return FWorker->IsRunning();
}

void TFormConfigPop3ConfigConnectTest::AddLog(const QString &Text)
{
    Memo1->appendPlainText(Text);
    Memo1->moveCursor(QTextCursor::End);
    // The detailed list also gets every summary line, so the detailed view is complete on its own.
    FLogLines << Text;
    FDetailLogLines << Text;
}

void TFormConfigPop3ConfigConnectTest::DetailLog(const QString &Text)
{
    // Stored only; it appears once the detail box is ticked.
    FDetailLogLines << Text;
}

void TFormConfigPop3ConfigConnectTest::StartupIdle()
{
    // Held in FCursor until Finish resets it.
    FCursor = StringUtility::TUtility::CreateCursorHourGlass();
    FWorker->Execute([this](Worker::TWorkerThread &Worker) { Execute(Worker); });
}

namespace {

QString WithoutLineEnd(QString Line)
{
    // Example: "USER x\r\n" becomes "USER x".
    while (Line.endsWith(QLatin1Char('\n')) || Line.endsWith(QLatin1Char('\r')))
        Line.chop(1);
    return Line;
}

} // namespace

void TFormConfigPop3ConfigConnectTest::Execute(Worker::TWorkerThread &Worker)
{
    // The client lives on this thread only; the window hears of it through synchronised calls.
    const auto addLog = Worker.Relay<QString>([this](const QString &Text) { AddLog(Text); });
    const auto received =
        Worker.Relay<QString>([this](const QString &Data) { DetailLog(QStringLiteral(">") + WithoutLineEnd(Data)); });
    const auto sent = Worker.Relay<QString>([this](const QString &Data) { DetailLog(WithoutLineEnd(Data)); });
    std::unique_ptr<Pop3::TPop3Client> client = FPop3Config.CreatePop3(received, sent);
    // The client's and the socket library's own status lines belong to the detailed log.
    client->OnStatus = Worker.Relay<QString>([this](const QString &Text) { DetailLog(WithoutLineEnd(Text)); });
    // Closing the window stops the client at its next wait slice.
    client->StopToken = Worker.StopToken();
    // Lets a caller adjust the client on the worker thread before it connects.
    if (OnClientCreated)
        OnClientCreated(*client);
    try {
        client->Connect();
        addLog(MsgConnected);
        const int count = client->CheckMessages();
        addLog(QString::number(count) + MsgMailCount);
        // Disconnects only while the connection is still open.
        if (client->Connected())
            client->Disconnect();
    } catch (const Pop3::EPop3Stopped &) {
        // The window is closing.
    } catch (const std::exception &E) {
        // The error text comes first, then the failure line.
        addLog(MsgErrorPrefix + Ports::ExceptionText(E));
        addLog(MsgFailed);
    }
    // Cleared before the client is destroyed at the end of this scope, so nothing it does while
    // being torn down reaches the window through these callbacks.
    client->OnStatus = nullptr;
    client->OnWork = nullptr;
}

void TFormConfigPop3ConfigConnectTest::Finish()
{
    FCursor.reset();
    CheckBoxDetailLog->setEnabled(true);
    ActionSaveToFile->setEnabled(true);
    // Lets observers know the test is over.
    emit TestFinished();
}

void TFormConfigPop3ConfigConnectTest::ShowLines(const QStringList &Lines)
{
    // Replaces the whole text with the chosen list and scrolls to the end.
    Memo1->setPlainText(Lines.join(QLatin1Char('\n')));
    Memo1->moveCursor(QTextCursor::End);
}

void TFormConfigPop3ConfigConnectTest::CheckBoxDetailLogClick()
{
    ShowLines(CheckBoxDetailLog->isChecked() ? FDetailLogLines : FLogLines);
}

void TFormConfigPop3ConfigConnectTest::ActionSaveToFileExecute()
{
    QString fileName;
    QString encoding;
    // Cancelling, or confirming an empty name, saves nothing.
    if (!SaveTextFileDialog1 || !SaveTextFileDialog1(this, fileName, encoding) || fileName.isEmpty())
        return;
    const auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
    try {
        // Saves the view currently shown, summary or detailed.
        const QStringList lines = CheckBoxDetailLog->isChecked() ? FDetailLogLines : FLogLines;
        QString text;
        for (const QString &line : lines)
            text += line + QStringLiteral("\r\n");
        QByteArray bytes;
        if (encoding == QStringLiteral("UTF-8"))
            bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        else
            bytes = Codec::Encode(text, Codec::AnsiCodePage);
        StringUtility::TUtility::SaveToFile(fileName, bytes);
    } catch (const std::exception &E) {
        // A failed save becomes a warning and leaves the dialog open.
        Ports::Messages().Warning(this, Ports::ExceptionText(E));
    }
}

void TFormConfigPop3ConfigConnectTest::BtnCloseClick()
{
    // Waits for the worker before accept so the log is no longer written to when the dialog
    // closes.
    if (FWorker->IsRunning())
        FWorker->TerminateWaitFor();
    accept();
}

void TFormConfigPop3ConfigConnectTest::closeEvent(QCloseEvent *Event)
{
    // The connection belongs to the worker: ask it to stop and wait for its disconnect.
    if (FWorker->IsRunning())
        FWorker->TerminateWaitFor();
    QDialog::closeEvent(Event);
}
