#pragma once
// Mail files as other file systems and failures show them: a file system without birth times, a
// look at a file that fails, a folder that cannot be searched.

#include "quillane/project/MailFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace MailFile {
inline void PrintTo(TStanding standing, std::ostream *os)
{
    switch (standing) {
    case TStanding::Same: *os << "Same"; return;
    case TStanding::Gone: *os << "Gone"; return;
    case TStanding::Unknown: *os << "Unknown"; return;
    }
    *os << "?";
}
} // namespace MailFile

namespace MailFileTest {

// How the file system in a test tells files apart.
enum class TTimes { Birth, ModificationAndSize };

inline const char *NameOf(TTimes times)
{
    return times == TTimes::Birth ? "BirthTime" : "WithoutBirthTime";
}

inline void PrintTo(TTimes times, std::ostream *os) { *os << NameOf(times); }

// While it lives, the mail files are looked at through the system's statx, with its birth time
// cleared (ModificationAndSize), and failing as Fail says.
class TLookSeam
{
public:
    explicit TLookSeam(TTimes Times) : FState(std::make_shared<TState>())
    {
        FState->WithoutBirthTime = Times == TTimes::ModificationAndSize;
        MailFile::Testing::SetStatx([state = FState](const char *path, unsigned int mask, struct statx *info) {
            {
                const std::lock_guard<std::mutex> lock(state->Mutex);
                const QByteArray name(path);
                if (state->Error != 0 && (name == state->Failing || name.startsWith(state->Failing + '/'))) {
                    errno = state->Error;
                    return -1;
                }
            }
            const int result = ::statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, mask, info);
            if (result == 0 && state->WithoutBirthTime) {
                info->stx_mask &= ~unsigned(STATX_BTIME);
                info->stx_btime = {};
            }
            return result;
        });
    }
    ~TLookSeam() { MailFile::Testing::SetStatx({}); }
    TLookSeam(const TLookSeam &) = delete;
    TLookSeam &operator=(const TLookSeam &) = delete;

    // Looks at Path, or at anything under it, fail with Error from now on; 0 ends the failure.
    void Fail(const QString &Path, int Error)
    {
        const std::lock_guard<std::mutex> lock(FState->Mutex);
        FState->Failing = QFile::encodeName(Path);
        FState->Error = Error;
    }

private:
    struct TState
    {
        std::mutex Mutex;
        bool WithoutBirthTime = false;
        QByteArray Failing;
        int Error = 0;
    };
    std::shared_ptr<TState> FState;
};

// While it lives, the folder cannot be searched by the calling thread, as by a user other than its
// owner: its mode is 0, and a thread of root lays down the rights that pass over modes.
class TUnsearchableFolder
{
public:
    explicit TUnsearchableFolder(const QString &Folder) : FFolder(QFile::encodeName(Folder))
    {
        struct stat info
        {};
        EXPECT_EQ(::stat(FFolder.constData(), &info), 0) << std::strerror(errno);
        FMode = info.st_mode & 07777;
        EXPECT_EQ(::chmod(FFolder.constData(), 0), 0) << std::strerror(errno);
        if (::geteuid() != 0)
            return;
        EXPECT_EQ(::syscall(SYS_capget, &FHeader, FSaved), 0) << std::strerror(errno);
        __user_cap_data_struct lowered[2] = {FSaved[0], FSaved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        FLowered = ::syscall(SYS_capset, &FHeader, lowered) == 0;
        EXPECT_TRUE(FLowered) << std::strerror(errno);
    }
    ~TUnsearchableFolder()
    {
        if (FLowered) {
            EXPECT_EQ(::syscall(SYS_capset, &FHeader, FSaved), 0) << std::strerror(errno);
        }
        EXPECT_EQ(::chmod(FFolder.constData(), FMode), 0) << std::strerror(errno);
    }
    TUnsearchableFolder(const TUnsearchableFolder &) = delete;
    TUnsearchableFolder &operator=(const TUnsearchableFolder &) = delete;

private:
    QByteArray FFolder;
    mode_t FMode = 0700;
    __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct FSaved[2]{};
    bool FLowered = false;
};

} // namespace MailFileTest
