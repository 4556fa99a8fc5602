/*
 * Tests the start-up helpers of the shared widgets. SilenceOffscreenSizeHintNotes drops only
 * certain exact warnings and passes all other messages on to the handler that was installed before
 * it. EnsureRuntimeDir sets XDG_RUNTIME_DIR to a private folder under the temporary folder only
 * when the variable is unset. ThemeIcon falls back to a bundled file, and icons from ActionIcon
 * and ThemeIcon give images of exactly the size asked for. Record collects every message that
 * reaches it into GMessages.
 */
#include "shared/widgets/ProgramSetup.h"

#include "tests/common/IconTheme.h"
#include "tests/common/TestFiles.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Global because a Qt message handler is a plain function and cannot capture state.
QStringList GMessages;

void Record(QtMsgType, const QMessageLogContext &, const QString &Message)
{
    GMessages << Message;
}

TEST(ProgramSetup, OnlyTheOffscreenPlatformsNotesAreDropped)
{
    // The previous handler is kept and put back at the end, so later tests log as before.
    const QtMessageHandler before = qInstallMessageHandler(Record);
    GMessages.clear();
    // Installed after Record; the messages it lets through end up in Record.
    Ports::SilenceOffscreenSizeHintNotes();
    qWarning("This plugin does not support propagateSizeHints()");
    qWarning("This plugin does not support raise()");
    qWarning("This plugin does not support propagateSizeHints() either");
    qInfo("This plugin does not support propagateSizeHints()");
    qInstallMessageHandler(before);
    // The exact propagateSizeHints() and raise() warnings are dropped. A longer text and the same
    // text at info level are kept, in the order they were emitted.
    EXPECT_EQ(GMessages, (QStringList{QStringLiteral("This plugin does not support propagateSizeHints() either"),
                                      QStringLiteral("This plugin does not support propagateSizeHints()")}));
}

// Without XDG_RUNTIME_DIR a private folder in the temporary folder becomes it; a set one stays.
TEST(ProgramSetup, RuntimeFolderIsMadePrivateOnlyWhenNoneIsSet)
{
    QTemporaryDir temp;
    const TestFiles::TScopedEnv tmpdir("TMPDIR", temp.path());
    // The folder expected when none is set: runtime-<uid> inside TMPDIR.
    const QString expected = QDir(temp.path()).filePath(QStringLiteral("runtime-%1").arg(::getuid()));
    {
        const TestFiles::TScopedEnv runtime("XDG_RUNTIME_DIR", QStringLiteral("/given/by/the/session"));
        Ports::EnsureRuntimeDir();
        EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), "/given/by/the/session");
        // With the variable already set, nothing is created in the temporary folder.
        EXPECT_FALSE(QFileInfo::exists(expected));
    }
    {
        const TestFiles::TScopedEnv runtime("XDG_RUNTIME_DIR", QString());
        ASSERT_TRUE(QDir().mkpath(expected));
        ASSERT_EQ(::chmod(QFile::encodeName(expected).constData(), 0755), 0); // a loose folder is tightened
        Ports::EnsureRuntimeDir();
        EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), expected);
        struct stat info
        {};
        ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &info), 0);
        // Only the owner may read, write or enter the folder.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    {
        // A file in the way is not taken.
        ASSERT_TRUE(QDir(expected).removeRecursively());
        QFile blocker(expected);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const TestFiles::TScopedEnv runtime("XDG_RUNTIME_DIR", QString());
        Ports::EnsureRuntimeDir();
        // When a file has the expected name, the variable is left unset rather than pointed at it.
        EXPECT_TRUE(qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"));
    }
}

TEST(ProgramSetup, BundledIconStandsInForAMissingThemeIcon)
{
    const QIcon icon = Ports::ThemeIcon(QStringLiteral("no-such-theme-icon-name"), QStringLiteral(":/no/such/file.svg"));
    // Neither the theme nor the fallback path has an image, so the icon is null.
    EXPECT_TRUE(icon.isNull());
    const QIcon themed = Ports::ThemeIcon(QStringLiteral("no-such-theme-icon-name"), QStringLiteral(RONDEL_SOURCE_DIR "/quillane/resources/quillane.svg"));
    // The theme name is missing, so the image must come from the bundled SVG.
    EXPECT_FALSE(themed.pixmap(16, 16).isNull());
}

// A theme that has some images only at 24 and 48 pixels (Adwaita's list-add and preferences-desktop)
// still gives each place an image of its own size: its larger one scaled down, never its smaller one,
// and our own drawing where it has no larger one.
TEST(ProgramSetup, ThemeImagesAreDrawnAtTheSizeOfTheirPlace)
{
    // Stops the test when the theme it depends on is not installed.
    ASSERT_TRUE(TestIcons::TScopedIconTheme::Installed(QStringLiteral("Adwaita")))
        << "the Adwaita icon theme is not installed (scripts/install-deps installs it)";
    const TestIcons::TScopedIconTheme theme(QStringLiteral("Adwaita"));
    Ports::TProgramIdentity program;
    // Pelmora's own drawings; the ones both programs use come from the shared resources.
    program.Resources = QStringLiteral(RONDEL_SOURCE_DIR "/pelmora/resources");
    std::vector<std::pair<std::string, QIcon>> icons;
    for (const char *name : {"list-add", "preferences-desktop", "text-html", "document-save", "document-send"})
        icons.emplace_back(name, Ports::ActionIcon(program, QString::fromLatin1(name)));
    icons.emplace_back("no-such-theme-icon-name",
                       Ports::ThemeIcon(QStringLiteral("no-such-theme-icon-name"),
                                        QStringLiteral(RONDEL_SOURCE_DIR "/quillane/resources/quillane.svg")));
    for (const auto &[name, icon] : icons) {
        // Sizes below, at and above the theme's 24 and 48 px images; each must come back at
        // exactly that size.
        for (const int size : {16, 22, 24, 32, 48, 64}) {
            SCOPED_TRACE(name + " at " + std::to_string(size) + " px");
            EXPECT_EQ(icon.actualSize(QSize(size, size)), QSize(size, size));
            EXPECT_EQ(icon.pixmap(size, size).size(), QSize(size, size));
            // The disabled image, drawn from the same source, must also have the requested size.
            EXPECT_EQ(icon.pixmap(QSize(size, size), QIcon::Disabled).size(), QSize(size, size));
        }
    }
}

} // namespace
