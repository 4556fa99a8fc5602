/*
 * Gives each database test its own database file in a new temporary folder, built by the data
 * module from the schema scripts, plus helpers to query it. SetUp checks the folder, creates the
 * module, collects its warnings and then connects. Any warning fails the test before its body
 * runs. TearDown drops the module while the folder still exists. Scalar and Count open their own
 * query on the shared connection, so they leave the module's query alone.
 */
#pragma once
// A fresh database made with the real schema scripts in a temporary folder, per test.

#include "QtPrinters.h"
#include "pelmora/UnitDM.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class PelmoraDbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FDataModule = std::make_unique<UnitDM::TDataModule1>(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
        // The handler has to be set before Connect so that warnings raised while connecting are
        // collected.
        FDataModule->OnWarning = [this](const QString &message) { FWarnings.append(message); };
        FDataModule->Connect(DatabaseFile());
        ASSERT_TRUE(FWarnings.isEmpty()) << FWarnings.join(u'\n').toStdString();
    }
    void TearDown() override { FDataModule.reset(); }

    QString DatabaseFile() const { return FDir.filePath(QStringLiteral("PELMORA.DB")); }
    Db::TQuery &Query() { return FDataModule->FDQuery1; }
    Db::TConnection &Connection() { return FDataModule->FDConnection1; }

    // The single value of a statement's first row.
    QVariant Scalar(const QString &sql, const Db::TParams &params = {})
    {
        Db::TQuery query(Connection());
        query.SetSQL(sql);
        for (const auto &[name, value] : params)
            query.SetParam(name, value);
        query.Open();
        return query.Eof() ? QVariant() : query.Field(0);
    }
    int Count(const QString &table, const QString &where = QString())
    {
        return Scalar(QStringLiteral("select count(*) from ") + table +
                      (where.isEmpty() ? QString() : QStringLiteral(" where ") + where))
            .toInt();
    }

    QTemporaryDir FDir;
    std::unique_ptr<UnitDM::TDataModule1> FDataModule;
    QStringList FWarnings;
};
