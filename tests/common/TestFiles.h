#pragma once
// Reading and writing whole files in tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace TestFiles {

// The file's bytes; "<missing>" when it cannot be read, so that a comparison shows it.
inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes the bytes as the whole file, making its folder first; fails the test when it cannot.
inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Sets an environment variable for the guard's lifetime, then restores (or unsets) it.
class TScopedEnv
{
public:
    TScopedEnv(const char *name, const QString &value) : Name(name), WasSet(qEnvironmentVariableIsSet(name)), Old(qgetenv(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~TScopedEnv()
    {
        if (WasSet)
            qputenv(Name, Old);
        else
            qunsetenv(Name);
    }
    TScopedEnv(const TScopedEnv &) = delete;
    TScopedEnv &operator=(const TScopedEnv &) = delete;

private:
    const char *Name;
    bool WasSet;
    QByteArray Old;
};

} // namespace TestFiles
