// What QuillaneApp::SetUp gives every window: the desktop entry's name and the help key.

#include "quillane/project/Project.h"
#include "quillane/project/widgets/FormConfigSettings.h"
#include "quillane/project/widgets/FormProductMaster.h"
#include "quillane/ui/Application.h"
#include "tests/common/FakePorts.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class ProgramSetUp : public ::testing::Test
{
protected:
    // Runs once before the tests of this suite and of ProgramSetUpHelpKey, which derives from it,
    // on the QApplication reached through qApp; the tests only check what SetUp left behind.
    static void SetUpTestSuite() { QuillaneApp::SetUp(*qApp); }
};

// A Wayland desktop matches the window to the installed entry through this name.
TEST_F(ProgramSetUp, DesktopFileNameIsTheInstalledEntrysName)
{
    EXPECT_EQ(QGuiApplication::desktopFileName(), "rondel-quillane");
    // The desktop file name carries no extension, so the entry is looked for by appending
    // ".desktop" in the source tree's resources folder.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(RONDEL_SOURCE_DIR "/quillane/resources/") +
                                  QGuiApplication::desktopFileName() + QStringLiteral(".desktop")));
}

struct THelpCase
{
    const char *Name;
    // Builds the window under test from the test's own project; the Rss and ProductMaster cases
    // pass parts of it in, the others ignore it.
    std::function<std::unique_ptr<QWidget>(TProject &)> Make;
    // Expected file name of the opened help page, compared with the last path component only.
    const char *Page;
};

// Lets gtest print a case by its name in failure messages instead of its raw bytes.
void PrintTo(const THelpCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

class ProgramSetUpHelpKey : public ProgramSetUp, public ::testing::WithParamInterface<THelpCase>
{};

// F1 anywhere in the window opens the window's own help page.
TEST_P(ProgramSetUpHelpKey, F1OpensTheWindowsHelpPage)
{
    // Records each path the program asks the desktop to open; F1 must add exactly one.
    TestPorts::TFakeDesktop desktop;
    TProject project;
    const std::unique_ptr<QWidget> window = GetParam().Make(project);
    // Shown first so that focusWidget can name the child a real key press would reach.
    window->show();
    // Falls back to the window itself when no child holds focus, so F1 still reaches it.
    QWidget *target = window->focusWidget() ? window->focusWidget() : window.get();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // On failure, prints every opened path, one per line.
    ASSERT_EQ(desktop.Opened.size(), 1) << desktop.Opened.join(u'\n').toStdString();
    EXPECT_EQ(QFileInfo(desktop.Opened[0]).fileName(), GetParam().Page);
}

// The last argument names each instance after its case, e.g.
// Windows/ProgramSetUpHelpKey.F1OpensTheWindowsHelpPage/Rss.
INSTANTIATE_TEST_SUITE_P(
    Windows, ProgramSetUpHelpKey,
    ::testing::Values(
        THelpCase{"Rss", [](TProject &p) { return std::make_unique<TFormConfigRss>(nullptr, p.RssConfig); }, "38.html"},
        THelpCase{"ProductMaster", [](TProject &p) { return std::make_unique<TFormlMasterProduct>(nullptr, &p); },
                  "20.html"},
        THelpCase{"Timer", [](TProject &) { return std::make_unique<TFormConfigTimer>(); }, "31.html"},
        THelpCase{"General", [](TProject &) { return std::make_unique<TFormConfigGeneral>(); }, "6.html"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
