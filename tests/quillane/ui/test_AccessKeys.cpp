// The buttons of Quillane's windows answer the access keys their captions show: every window's
// buttons looked at, and the keys themselves pressed in an active window.

#include "quillane/project/widgets/FormConfigEmailReceive.h"
#include "quillane/project/widgets/FormConfigHtmlTemplate.h"
#include "quillane/project/widgets/FormConfigSettings.h"
#include "quillane/project/widgets/FormConfigTestData.h"
#include "quillane/project/widgets/FormEmlLoad.h"
#include "quillane/project/widgets/FormEmlLoadConfig.h"
#include "quillane/project/widgets/FormExportCsv.h"
#include "quillane/project/widgets/FormFtpDir.h"
#include "quillane/project/widgets/FormHtmlMake.h"
#include "quillane/project/widgets/FormOrderList.h"
#include "quillane/project/widgets/FormProductMaster.h"
#include "quillane/project/widgets/FormRakutenItemCsvLoader.h"
#include "quillane/project/widgets/FormSelectRakutenCsv.h"
#include "quillane/project/widgets/FormTestDataReceive.h"
#include "quillane/receive/widgets/FormConfigPop3Config.h"
#include "quillane/receive/widgets/FormConfigPop3ConfigConnectTest.h"
#include "quillane/receive/widgets/FormEmlReceive.h"
#include "quillane/ui/FormAboutBox.h"
#include "quillane/ui/FormMakeAutoExecBatchFile.h"
#include "quillane/ui/FormTimerLog.h"
#include "tests/common/LayoutCheck.h"
#include "tests/quillane/ui/UiTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// The buttons of the window, on every page, whose caption shows a key "(X)" that Alt+X does not press.
QStringList UnansweredKeys(const QWidget &Window)
{
    // A shown key is one ASCII letter or digit in parentheses, matched in the caption as
    // LayoutCheck::Plain returns it. For example, "ヘルプ(H)" captures "H". A caption with no such
    // part, or with another character inside the parentheses, is passed over.
    static const QRegularExpression shownKey(QStringLiteral("\\(([A-Za-z0-9])\\)"));
    QStringList problems;
    // findChildren searches the whole widget tree, so buttons on tab pages that are not shown are
    // checked as well.
    for (const QAbstractButton *button : Window.findChildren<QAbstractButton *>()) {
        const QString caption = LayoutCheck::Plain(button->text());
        const QRegularExpressionMatch shown = shownKey.match(caption);
        if (!shown.hasMatch())
            continue;
        // The captured character is upper-cased and its code used as a Qt::Key. Qt's codes for
        // letters and digits equal their upper-case ASCII codes, so "(h)" and "(H)" both expect
        // Alt+H.
        const QKeySequence key(Qt::ALT | Qt::Key(shown.captured(1).toUpper().at(0).unicode()));
        // The whole shortcut is compared. A button with no shortcut, with another key, or with the
        // key but not Alt counts as a problem. Its message shows the shortcut in PortableText,
        // which is empty when there is none.
        if (button->shortcut() != key)
            problems << QStringLiteral("%1 \"%2\" answers \"%3\"")
                            .arg(LayoutCheck::Name(button), caption,
                                 button->shortcut().toString(QKeySequence::PortableText));
    }
    // An empty list means every shown key is answered. The test compares it with an empty
    // QStringList so that a failure prints each problem line.
    return problems;
}

// A main window over fakes, the project it holds and the windows made for a case.
class TWindows : public UiTest::TMainWindowTest
{
public:
    // The main window is owned by the fixture's Form, not by Windows, so it is never destroyed
    // through Make's list.
    QWidget *Main() { return Form.get(); }
    TConfig &Config() { return Form->Config(); }
    TProject &Project() { return Form->Project(); }

    // Make builds a widget of any type from the given arguments and keeps it in Windows. A raw
    // pointer handed to a test stays valid until the fixture ends.
    template <typename T, typename... A>
    T *Make(A &&...Args)
    {
        auto window = std::make_unique<T>(std::forward<A>(Args)...);
        T *made = window.get();
        Windows.push_back(std::move(window));
        return made;
    }

    // Owns every window made for a case; they are destroyed with the fixture.
    std::vector<std::unique_ptr<QWidget>> Windows;
    // The receive and load windows are given pointers to these, so they live in the fixture
    // instead of in the lambda that builds the window.
    MailReceiver::TUidl Uidl;
    TEmlLoad::TFolders Folders;
};

using TMake = std::function<QWidget *(TWindows &)>;

// For windows built without arguments and then handed the project. The project is the main
// window's own, so a window works on the same object the main window holds.
template <typename T>
QWidget *OnProject(TWindows &W)
{
    auto *form = W.Make<T>();
    form->SetProject(&W.Project());
    return form;
}

// Used by both tables: the mail settings dialog is built over the project's MailReceive section.
const TMake MailSettings = [](TWindows &W) -> QWidget * {
    return W.Make<TFormConfigEmailReceive>(nullptr, W.Project().MailReceive);
};
const TMake TestDataSettings = OnProject<TFormConfigTestData>;
const TMake ProductMaster = [](TWindows &W) -> QWidget * { return W.Make<TFormlMasterProduct>(nullptr, &W.Project()); };
// The list dialog is given the project's export CSV list for the Rakuten order type before its
// buttons are looked at or pressed.
const TMake CsvOrderList = [](TWindows &W) -> QWidget * {
    auto *form = W.Make<TFormConfigCsvOrderList>();
    form->SetList(W.Project().GetOrderExportCsvList(), Mall::Types::TOrderType::mtRakuten);
    return form;
};
const TMake OrderList = [](TWindows &W) -> QWidget * {
    return W.Make<TFormOrderList>(nullptr, &W.Project().OrderList, &W.Project().HtmlTemplate.MaskConfigList);
};
const TMake AccountSettings = [](TWindows &W) -> QWidget * { return W.Make<TFormConfigPop3Config>(); };

// Name becomes the test's suffix through the name generator below; Make builds the window inside
// the fixture of the case.
struct TWindowCase
{
    const char *Name;
    TMake Make;
};
// With PrintTo, gtest shows a failing case by its name instead of as a dump of the struct's bytes.
void PrintTo(const TWindowCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Each entry builds one window; "Main" returns the fixture's main window instead of making a new
// one.
const TWindowCase kWindows[] = {
    {"Main", [](TWindows &W) -> QWidget * { return W.Main(); }},
    {"AutoRunBatchFile", [](TWindows &W) -> QWidget * { return W.Make<TFormMakeAutoExecBatchFile>(nullptr); }},
    {"AboutBox", [](TWindows &W) -> QWidget * { return W.Make<TFormAboutBox>(nullptr); }},
    {"TimerLog", [](TWindows &W) -> QWidget * { return W.Make<TFormTimerLog>(nullptr); }},
    {"General",
     [](TWindows &W) -> QWidget * {
         auto *form = W.Make<TFormConfigGeneral>();
         form->SetConfig(&W.Config());
         return form;
     }},
    {"Ftp", OnProject<TFormConfigFtp>},
    {"Timer", OnProject<TFormConfigTimer>},
    {"BatchProcess",
     [](TWindows &W) -> QWidget * {
         auto *form = W.Make<TFormConfigBatchProcess>();
         form->SetConfig(&W.Project().BatchProcessConfig);
         return form;
     }},
    {"Rss", [](TWindows &W) -> QWidget * { return W.Make<TFormConfigRss>(nullptr, W.Project().RssConfig); }},
    {"MailSettings", MailSettings},
    {"HtmlTemplate", OnProject<TFormConfigHtmlTemplate>},
    {"HtmlTemplateItem", [](TWindows &W) -> QWidget * { return W.Make<TFormConfigHtmlTemplateItem>(); }},
    {"TestDataSettings", TestDataSettings},
    {"TestDataProduct", [](TWindows &W) -> QWidget * { return W.Make<TFormConfigTestDataProduct>(); }},
    {"ProductMaster", ProductMaster},
    {"ProductEdit", [](TWindows &W) -> QWidget * { return W.Make<TFormMasterProductEdit>(); }},
    {"ExcludeProductEdit", [](TWindows &W) -> QWidget * { return W.Make<TFormMasterProductEdit>(nullptr, true); }},
    {"OrderList", OrderList},
    {"ItemCsvLoader",
     [](TWindows &W) -> QWidget * {
         return W.Make<TFormRakutenItemCsvLoader>(nullptr, W.Project().RakutenItemCsvLoadConfig);
     }},
    {"SelectRakutenCsv", [](TWindows &W) -> QWidget * { return W.Make<TFormSelectRakutenCsv>(); }},
    {"EmlLoadConfig", [](TWindows &W) -> QWidget * { return W.Make<TFormEmlLoadConfig>(); }},
    {"CsvOrderList", CsvOrderList},
    {"CsvOrderEdit", [](TWindows &W) -> QWidget * { return W.Make<TFormConfigCsvOrderEdit>(); }},
    {"FtpFolders", [](TWindows &W) -> QWidget * { return W.Make<TFormFtpDir>(); }},
    {"HtmlMake", [](TWindows &W) -> QWidget * { return W.Make<TFormHtmlMake>(); }},
    {"TestDataReceive", [](TWindows &W) -> QWidget * { return W.Make<TFormTestDataReceive>(nullptr, &W.Project()); }},
    {"EmlLoad",
     [](TWindows &W) -> QWidget * {
         return W.Make<TFormEmlLoad>(nullptr, false, false, &W.Project().OrderList, &W.Folders);
     }},
    {"MailReceive",
     [](TWindows &W) -> QWidget * {
         return W.Make<TFormEmlReceive>(nullptr, false, true, std::vector<TReceiveTarget>{}, &W.Uidl,
                                        std::vector<TPop3Config>{});
     }},
    {"AccountSettings", AccountSettings},
    {"ConnectTest", [](TWindows &W) -> QWidget * { return W.Make<TFormConfigPop3ConfigConnectTest>(); }},
};

class EveryWindow : public TWindows, public ::testing::WithParamInterface<TWindowCase>
{};

// Only the captions and shortcuts are compared here; the keys are pressed in KeyPressesButton
// below.
TEST_P(EveryWindow, EveryButtonAnswersTheAccessKeyItShows)
{
    QWidget *window = GetParam().Make(*this);
    EXPECT_EQ(UnansweredKeys(*window), QStringList());
}

// gtest takes Name as the test name's suffix, so every Name must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Quillane, EveryWindow, ::testing::ValuesIn(kWindows),
                         [](const auto &info) { return std::string(info.param.Name); });

// A button pressed by its key: the window, the button (by its name or its caption), the key, and
// the action the button runs (none: the button's own click is what it does).
struct TKeyCase
{
    // The case's test name.
    const char *Name;
    TMake Make;
    // The button's objectName, or its exact caption including the '&', as in "ヘルプ(&H)".
    const char *Button;
    Qt::Key Key;
    // The objectName of the QAction the button runs; when it is null, the button's own clicked
    // signal is watched.
    const char *Runs = nullptr;
};
void PrintTo(const TKeyCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Returns the first button, in findChildren order, whose objectName or raw text() equals the
// string, or nullptr. Matching on text() compares the caption with its '&' left in.
QAbstractButton *FindButton(const QWidget &Window, const QString &NameOrCaption)
{
    for (QAbstractButton *button : Window.findChildren<QAbstractButton *>())
        if (button->objectName() == NameOrCaption || button->text() == NameOrCaption)
            return button;
    return nullptr;
}

// Cases with a fifth field check the QAction behind the button, so the key must trigger that
// action exactly once, not merely click the button.
const TKeyCase kKeys[] = {
    {"MailAccountAdd", MailSettings, "BtnInsert", Qt::Key_I},
    {"MailRuleConditionAdd", MailSettings, "BtnConditionInsert", Qt::Key_A},
    {"AccountPop3S", AccountSettings, "CheckBoxPOP3S", Qt::Key_S},
    {"AccountTestConnect", AccountSettings, "BtnTestConnect", Qt::Key_T},
    {"ConnectTestClose", [](TWindows &W) -> QWidget * { return W.Make<TFormConfigPop3ConfigConnectTest>(); },
     "BtnClose", Qt::Key_C},
    {"TestDataProductAdd", TestDataSettings, "ButtonDataInsert", Qt::Key_I, "ActionDataInsert"},
    {"TestDataProductsDeleteAll", TestDataSettings, "ButtonDataDeleteAll", Qt::Key_C, "ActionDataDeleteAll"},
    {"ProductMasterAdd", ProductMaster, "ButtonItemInsert", Qt::Key_I, "ActionItemInsert"},
    {"ProductMasterLoadFromCsv", ProductMaster, "ButtonLoadFromCsv", Qt::Key_C},
    {"CsvOrderListAdd", CsvOrderList, "ButtonInsert", Qt::Key_I, "ActionInsert"},
    {"FtpUse", OnProject<TFormConfigFtp>, "CheckBoxFtpUse", Qt::Key_U},
    {"GeneralHelp", [](TWindows &W) -> QWidget * { return W.Make<TFormConfigGeneral>(); }, "BtnHelp", Qt::Key_H},
    {"AutoRunBatchFileHelp", [](TWindows &W) -> QWidget * { return W.Make<TFormMakeAutoExecBatchFile>(nullptr); },
     "ヘルプ(&H)", Qt::Key_H},
};

class KeyPressesButton : public TWindows, public ::testing::WithParamInterface<TKeyCase>
{};

TEST_P(KeyPressesButton, InTheActiveWindow)
{
    const TKeyCase &c = GetParam();
    QWidget *window = c.Make(*this);
    QAbstractButton *button = FindButton(*window, QString::fromUtf8(c.Button));
    ASSERT_NE(button, nullptr) << c.Button;
    // Without Runs, the button itself is the object whose signal is counted.
    const QObject *runs = button;
    if (c.Runs) {
        runs = window->findChild<QAction *>(QString::fromLatin1(c.Runs));
        ASSERT_NE(runs, nullptr) << c.Runs;
    }
    // The old-style SIGNAL macro picks triggered(bool) for an action and clicked(bool) for a
    // button; both signals carry a bool, so one spy serves either.
    QSignalSpy ran(runs, c.Runs ? SIGNAL(triggered(bool)) : SIGNAL(clicked(bool)));
    window->show();
    // The button is brought into view after the window is shown; only then is the window made
    // active.
    LayoutCheck::Reveal(button);
    // A button shortcut fires only in the active window, so the window must be active before the
    // key is sent.
    QApplication::setActiveWindow(window);
    // Asserted so that a window that never became active fails here instead of as a zero count
    // later.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A hidden or disabled button ignores its shortcut; this check names the button when that is
    // why nothing ran.
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << c.Button;

    // What the button opens is closed again: a dialog is cancelled, a menu shut.
    QTimer closer;
    // Every 10 ms the timer closes the active popup and rejects any modal dialog other than the
    // window under test. A menu or dialog opened by the pressed button cannot block the wait, and
    // the window under test stays open.
    QObject::connect(&closer, &QTimer::timeout, [window] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog != window)
            dialog->reject();
    });
    closer.start(10);
    // The key goes to the focus widget when there is one, else to the window, so it takes the same
    // shortcut route as a real key press.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(focus, c.Key, Qt::AltModifier);
    // The button answers its key by an animated click.
    QTest::qWait(300);
    // Exactly one: a key that both clicked the button and triggered the action some other way
    // would count more.
    EXPECT_EQ(ran.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Quillane, KeyPressesButton, ::testing::ValuesIn(kKeys),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
