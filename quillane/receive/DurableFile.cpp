/*
 * Writes a mail file so that its bytes reach the disk before anything relies on them, and moves a
 * file into place without ever replacing one already there. WriteSynced truncates or creates the
 * file, writes, flushes Qt's buffer, calls fsync on the descriptor and then checks the close; if
 * any step fails, the partial file is removed. RenameNoReplace first tries an atomic renameat2
 * with RENAME_NOREPLACE. Where the file system lacks that flag it falls back to a hard link, and
 * across file systems it falls back to a copy.
 */
#include "quillane/receive/DurableFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace MailReceiver::Durable {

namespace {

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool WriteSynced(const QString &Path, const QByteArray &Bytes, QString &Error)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Error = file.errorString();
        return false;
    }
    // The flush must come before fsync, because fsync only reaches bytes already handed to the
    // kernel, not ones still held in QFile's buffer.
    bool ok = file.write(Bytes) == Bytes.size() && file.flush();
    if (ok && ::fsync(file.handle()) != 0) {
        Error = SystemError(errno);
        ok = false;
    } else if (!ok) {
        Error = file.errorString();
    }
    file.close();
    // Closing can still report a write error, so the error state is checked after close and not
    // only before it.
    if (ok && file.error() != QFileDevice::NoError) {
        Error = file.errorString();
        ok = false;
    }
    if (!ok)
        QFile::remove(Path);
    return ok;
}

bool RenameNoReplace(const QString &Source, const QString &Target, bool &TargetExists, QString &Error)
{
    TargetExists = false;
    const QByteArray source = QFile::encodeName(Source);
    const QByteArray target = QFile::encodeName(Target);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        // A file system without the flag: a hard link also refuses an existing target.
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return true;
        }
        error = errno;
    }
    // EEXIST from either renameat2 or link means the target is there; Error is left untouched in
    // that case.
    if (error == EEXIST) {
        TargetExists = true;
        return false;
    }
    if (error == EXDEV) {
        // Another file system: copy, which QFile refuses to do over an existing file.
        if (QFile::exists(Target)) {
            TargetExists = true;
            return false;
        }
        if (QFile::copy(Source, Target) && QFile::remove(Source))
            return true;
        Error = QStringLiteral("%1 を %2 へ移動できません。").arg(Source, Target);
        return false;
    }
    Error = SystemError(error);
    return false;
}

} // namespace MailReceiver::Durable
