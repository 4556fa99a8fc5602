#pragma once
// Fakes of the step windows and the tray, and a main window over them in a temporary folder.

#include "quillane/ui/FormMain.h"
#include "tests/common/FakePorts.h"
#include "tests/common/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace UiTest {

struct TFakeSteps final : Ui::IStepWindows
{
    QStringList Calls;
    bool TestDataOk = true;
    int ReceiveState = 0;
    std::vector<int> Received{1, 2, 3, 4, 0};
    bool LoadOk = true;
    std::vector<int> Loaded{5, 6, 7, 0, 0};
    bool HtmlOk = true;
    Ui::TUploadResult Upload = Ui::TUploadResult::Succeeded;
    QStringList ReceiveErrors; // reported through OnError while the window runs
    QStringList FtpErrors;
    std::vector<Ui::TUploadFile> Uploaded;
    bool LastAutoMode = false;
    bool LastDeleteFiles = false;
    bool LastAutoClose = false;
    QStringList Imported;      // the mail files the import reports as imported
    QStringList LoadFailures;  // the import's error lines
    std::vector<MailFile::TMailFile> LastSkipMails; // the mails the last import was told to pass over
    std::function<void(const QString &step)> During;
    // Runs once the import has read the files it reports (after During's "load").
    std::function<void()> AfterImport;

    void Step(const QString &name)
    {
        Calls << name;
        if (During)
            During(name);
    }
    bool ReceiveTestData(QWidget *, TProject &) override
    {
        Step(QStringLiteral("test"));
        return TestDataOk;
    }
    Ui::TReceiveResult ReceiveMail(QWidget *, bool AutoMode, TMailReceive &, const Ui::TErrorEvent &OnError) override
    {
        LastAutoMode = AutoMode;
        Step(QStringLiteral("receive"));
        for (const QString &e : ReceiveErrors)
            OnError(e);
        return {ReceiveState, Received};
    }
    Ui::TLoadResult LoadEml(QWidget *, bool DeleteFiles, bool AutoClose, TOrderList &, const Ui::TMailFolders &,
                            Project::TOrderTypeRakutenExportCsvListMap *,
                            const std::vector<MailFile::TMailFile> &SkipFiles) override
    {
        LastDeleteFiles = DeleteFiles;
        LastAutoClose = AutoClose;
        LastSkipMails = SkipFiles;
        Step(QStringLiteral("load"));
        // As the import reports them: each file as it stood when read; one not there is not read.
        std::vector<MailFile::TMailFile> imported;
        for (const QString &file : Imported) {
            if (const auto identity = MailFile::IdentityOf(file))
                imported.push_back({file, *identity});
        }
        if (AfterImport)
            AfterImport();
        return {LoadOk, Loaded, imported, LoadFailures};
    }
    // Their names.
    QStringList LastSkipFiles() const { return MailFile::PathsOf(LastSkipMails); }
    bool MakeHtml(QWidget *, TProject &) override
    {
        Step(QStringLiteral("html"));
        return HtmlOk;
    }
    Ui::TUploadResult UploadHtml(QWidget *, const FTP::TFtpConfig &, const std::vector<Ui::TUploadFile> &Files,
                                 const Ui::TErrorEvent &OnError) override
    {
        Uploaded = Files;
        Step(QStringLiteral("upload"));
        for (const QString &e : FtpErrors)
            OnError(e);
        return Upload;
    }
};

struct TFakeTray final : Ui::ITray
{
    bool Available = true;
    bool Visible = false;
    QStringList Balloons; // "title|text|timeout"
    bool IsAvailable() const override { return Available; }
    bool IsVisible() const override { return Visible; }
    void SetVisible(bool v) override { Visible = v; }
    void ShowMessage(const QString &Title, const QString &Text, int TimeoutMs) override
    {
        Balloons << Title + u'|' + Text + u'|' + QString::number(TimeoutMs);
    }
};

// A main window over fakes; the settings file lies in a temporary folder.
class TMainWindowTest : public ::testing::Test
{
protected:
    TMainWindowTest()
    {
        auto steps = std::make_unique<TFakeSteps>();
        auto tray = std::make_unique<TFakeTray>();
        Steps = steps.get();
        Tray = tray.get();
        Form = std::make_unique<TFormMain>(std::move(steps), std::move(tray), ConfigPath());
        QObject::connect(Form.get(), &TFormMain::CloseAccepted, [this](int code) {
            ++Closes;
            LastExitCode = code;
        });
    }
    ~TMainWindowTest() override { Ui::DialogHooks() = Ui::TDialogHooks(); }

    QString ConfigPath() const { return Dir.filePath(QStringLiteral("quillane.ini")); }
    QString Path(const QString &name) const { return Dir.filePath(name); }

    // A project with a valid account, a page file in the folder and FTP on.
    void SetUpFullProject()
    {
        TProject &p = Form->Project();
        p.TestDataConfig.IsUsed = true;
        p.MailReceive.Pop3Configs.push_back(
            TPop3Config(QStringLiteral("shop"), QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"),
                        110, false, true, false));
        p.HtmlFileName = Path(QStringLiteral("out/order.html"));
        p.RssConfig.FileName = Path(QStringLiteral("out/order.rss"));
        p.FtpConfig.SetIsUse(true);
        p.FtpConfig.SetDirHtml(QStringLiteral("/pub"));
    }

    QTemporaryDir Dir;
    TestPorts::TFakeMessages Messages;
    TestPorts::TFakeFileDialogs FileDialogs;
    TestPorts::TFakeDesktop Desktop;
    TestPorts::TFakeClock Clock{Sys::TDateTime::EncodeDateTime(2024, 5, 6, 7, 8, 9)};
    TFakeSteps *Steps = nullptr;
    TFakeTray *Tray = nullptr;
    std::unique_ptr<TFormMain> Form;
    int Closes = 0;
    int LastExitCode = -1;
};

} // namespace UiTest
