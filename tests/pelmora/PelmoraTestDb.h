#pragma once
// A fresh database with the real schema scripts in a temporary folder, per test. Creating one
// takes seconds, so the first test to need it builds a template database (named by the scripts'
// contents, shared by every test process of the build) and each test copies that file.

#include "tests/common/QtPrinters.h"
#include "pelmora/UnitDM.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace PelmoraTestDb {

// The template made from the schema scripts of `scriptFolder`; "" when it cannot be made.
inline QString TemplateDatabase(const QString &scriptFolder = QStringLiteral(PELMORA_DB_SCRIPT_DIR))
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QDir scripts(scriptFolder);
    for (const QString &name : scripts.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile script(scripts.filePath(name));
        if (!script.open(QIODevice::ReadOnly))
            return QString();
        hash.addData(name.toUtf8());
        hash.addData(script.readAll());
    }
    hash.addData(QByteArray::number(UnitDM::SCHEMA_VERSION));

    const QString folder = QStringLiteral(PELMORA_TEMPLATE_DIR);
    if (!QDir().mkpath(folder))
        return QString();
    const QString file = folder + u'/' + QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".fdb");
    QLockFile lock(file + QStringLiteral(".making"));
    lock.setStaleLockTime(0);
    if (!lock.lock())
        return QString();
    if (QFile::exists(file))
        return file;

    QTemporaryDir work(folder + QStringLiteral("/making-XXXXXX"));
    if (!work.isValid())
        return QString();
    const QString made = work.filePath(QStringLiteral("PELMORA.DB"));
    {
        UnitDM::TDataModule1 module(scriptFolder);
        module.OnWarning = [](const QString &message) { ADD_FAILURE() << message.toStdString(); };
        module.Connect(made);
    }
    return QFile::rename(made, file) ? file : QString();
}

} // namespace PelmoraTestDb

class PelmoraDbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        const QString made = PelmoraTestDb::TemplateDatabase();
        ASSERT_FALSE(made.isEmpty());
        ASSERT_TRUE(QFile::copy(made, DatabaseFile()));
        QFile::setPermissions(DatabaseFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Reconnect();
    }
    void TearDown() override { FDataModule.reset(); }

    // Lets go of the database file, so that another data module may open it.
    void Release() { FDataModule.reset(); }
    // A new fixture data module on the same file.
    void Reconnect()
    {
        FDataModule = std::make_unique<UnitDM::TDataModule1>(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
        FDataModule->OnWarning = [this](const QString &message) { FWarnings.append(message); };
        FDataModule->Connect(DatabaseFile());
        ASSERT_TRUE(FWarnings.isEmpty()) << FWarnings.join(u'\n').toStdString();
    }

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
