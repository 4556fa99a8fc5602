#include "shared/widgets/ProgramSetup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList GMessages;

void Record(QtMsgType, const QMessageLogContext &, const QString &Message)
{
    GMessages << Message;
}

TEST(ProgramSetup, OnlyTheOffscreenPlatformsNotesAreDropped)
{
    const QtMessageHandler before = qInstallMessageHandler(Record);
    GMessages.clear();
    Ports::SilenceOffscreenSizeHintNotes();
    qWarning("This plugin does not support propagateSizeHints()");
    qWarning("This plugin does not support raise()");
    qWarning("This plugin does not support propagateSizeHints() either");
    qInfo("This plugin does not support propagateSizeHints()");
    qInstallMessageHandler(before);
    EXPECT_EQ(GMessages, (QStringList{QStringLiteral("This plugin does not support propagateSizeHints() either"),
                                      QStringLiteral("This plugin does not support propagateSizeHints()")}));
}

TEST(ProgramSetup, BundledIconStandsInForAMissingThemeIcon)
{
    const QIcon icon = Ports::ThemeIcon(QStringLiteral("no-such-theme-icon-name"), QStringLiteral(":/no/such/file.svg"));
    EXPECT_TRUE(icon.isNull());
    const QIcon themed = Ports::ThemeIcon(QStringLiteral("no-such-theme-icon-name"), QStringLiteral(RONDEL_SOURCE_DIR "/quillane/resources/quillane.svg"));
    EXPECT_FALSE(themed.pixmap(16, 16).isNull());
}

} // namespace
