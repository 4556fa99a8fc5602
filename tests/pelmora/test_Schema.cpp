#include "PelmoraTestDb.h"

#include "pelmora/Model.h"

#include <QFileInfo>

namespace {

using SchemaTest = PelmoraDbTest;

TEST_F(SchemaTest, ValueScriptLeavesSettingsGenresAndTemplate)
{
    EXPECT_EQ(FDataModule->ReadSchemaVersion(), UnitDM::SCHEMA_VERSION);
    EXPECT_EQ(Count(QStringLiteral("SYSTEM")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select NAME from KEYWORD_SEARCH_GENRES where ID=0")).toString(),
              QStringLiteral("すべてのジャンル"));
    EXPECT_GT(Count(QStringLiteral("KEYWORD_SEARCH_GENRES")), 1);
    EXPECT_EQ(Count(QStringLiteral("ITEM_TEMPLATES")), 1);
}
}
