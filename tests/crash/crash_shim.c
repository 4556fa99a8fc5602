/* Preloaded into a program under test: before the Nth file operation (unlink, rename, fsync and
 * their relatives) on a path under a prefix, the process is killed with SIGKILL, or the operation
 * fails with EROFS. Every such operation is appended to a log file.
 *
 *   CRASH_SHIM_PREFIX  paths that count (required; nothing counts without it)
 *   CRASH_SHIM_CONTAINS  only paths under the prefix that also hold this text count; unset: all
 *   CRASH_SHIM_EXACT   "1": only the prefix itself counts, not the paths under it
 *   CRASH_SHIM_AT      the 1-based number of the operation to act on; 0 or unset: none
 *   CRASH_SHIM_MODE    "kill" (default) or "fail" (this and every later one fails with EROFS)
 *   CRASH_SHIM_OPS     the operations that count, comma-separated (e.g. "fsync,fdatasync"); unset: all
 *   CRASH_SHIM_AFTER   an operation (e.g. "unlink"): only operations after the first of that kind on a
 *                      path that counts are counted; unset: from the start
 *   CRASH_SHIM_ERRNO   the error number of a failing operation instead of EROFS (e.g. 5 for EIO)
 *   CRASH_SHIM_LOG     a file that gets one line per counted operation: "<n> <op> <path>"
 *   CRASH_SHIM_QUIT    "1": a POP3 QUIT about to be sent counts too ("quit", the prefix as path)
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static long counted;
static int started;

static int Matches(const char *path)
{
    const char *prefix = getenv("CRASH_SHIM_PREFIX");
    const char *part = getenv("CRASH_SHIM_CONTAINS");
    const char *exact = getenv("CRASH_SHIM_EXACT");
    if (exact && strcmp(exact, "1") == 0)
        return path && prefix && *prefix && strcmp(path, prefix) == 0;
    return path && prefix && *prefix && strncmp(path, prefix, strlen(prefix)) == 0 &&
           (!part || !*part || strstr(path, part));
}

static void Absolute(int dirfd, const char *path, char *out, size_t size)
{
    out[0] = '\0';
    if (!path)
        return;
    if (path[0] == '/') {
        snprintf(out, size, "%s", path);
        return;
    }
    char base[PATH_MAX];
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return;
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t n = readlink(link, base, sizeof base - 1);
        if (n < 0)
            return;
        base[n] = '\0';
    }
    snprintf(out, size, "%s/%s", base, path);
}

static void PathOfFd(int fd, char *out, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, out, size - 1);
    out[n < 0 ? 0 : n] = '\0';
}

static int Counts(const char *op)
{
    const char *ops = getenv("CRASH_SHIM_OPS");
    if (!ops || !*ops)
        return 1;
    const size_t length = strlen(op);
    for (const char *at = ops; *at;) {
        const char *end = strchr(at, ',');
        const size_t size = end ? (size_t)(end - at) : strlen(at);
        if (size == length && strncmp(at, op, length) == 0)
            return 1;
        if (!end)
            break;
        at = end + 1;
    }
    return 0;
}

/* Counts an operation on the path; returns -1 (errno set) when it is to fail. */
static int Before(const char *op, const char *path)
{
    if (!Matches(path))
        return 0;
    const char *after = getenv("CRASH_SHIM_AFTER");
    if (after && *after) {
        pthread_mutex_lock(&lock);
        const int before = !started;
        if (before && strcmp(op, after) == 0)
            started = 1;
        pthread_mutex_unlock(&lock);
        if (before)
            return 0;
    }
    if (!Counts(op))
        return 0;
    pthread_mutex_lock(&lock);
    const long n = ++counted;
    const char *logName = getenv("CRASH_SHIM_LOG");
    if (logName && *logName) {
        const int log = open(logName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (log >= 0) {
            char line[PATH_MAX + 64];
            const int len = snprintf(line, sizeof line, "%ld %s %s\n", n, op, path);
            if (len > 0 && write(log, line, (size_t)len) < 0) {
            }
            close(log);
        }
    }
    pthread_mutex_unlock(&lock);
    const char *at = getenv("CRASH_SHIM_AT");
    const long target = at ? atol(at) : 0;
    if (target <= 0 || n < target)
        return 0;
    const char *mode = getenv("CRASH_SHIM_MODE");
    if (mode && strcmp(mode, "fail") == 0) {
        const char *error = getenv("CRASH_SHIM_ERRNO");
        errno = error && atoi(error) > 0 ? atoi(error) : EROFS;
        return -1;
    }
    if (n == target)
        raise(SIGKILL);
    return 0;
}

#define REAL(name) ((name##_t)dlsym(RTLD_NEXT, #name))

typedef int (*unlink_t)(const char *);
int unlink(const char *path)
{
    char full[PATH_MAX];
    Absolute(AT_FDCWD, path, full, sizeof full);
    if (Before("unlink", full) < 0)
        return -1;
    return REAL(unlink)(path);
}

typedef int (*unlinkat_t)(int, const char *, int);
int unlinkat(int dirfd, const char *path, int flags)
{
    char full[PATH_MAX];
    Absolute(dirfd, path, full, sizeof full);
    if (Before("unlinkat", full) < 0)
        return -1;
    return REAL(unlinkat)(dirfd, path, flags);
}

typedef int (*rename_t)(const char *, const char *);
int rename(const char *from, const char *to)
{
    char full[PATH_MAX];
    Absolute(AT_FDCWD, to, full, sizeof full);
    if (Before("rename", full) < 0)
        return -1;
    return REAL(rename)(from, to);
}

typedef int (*renameat_t)(int, const char *, int, const char *);
int renameat(int fromfd, const char *from, int tofd, const char *to)
{
    char full[PATH_MAX];
    Absolute(tofd, to, full, sizeof full);
    if (Before("renameat", full) < 0)
        return -1;
    return REAL(renameat)(fromfd, from, tofd, to);
}

typedef int (*renameat2_t)(int, const char *, int, const char *, unsigned int);
int renameat2(int fromfd, const char *from, int tofd, const char *to, unsigned int flags)
{
    char full[PATH_MAX];
    Absolute(tofd, to, full, sizeof full);
    if (Before("renameat2", full) < 0)
        return -1;
    return REAL(renameat2)(fromfd, from, tofd, to, flags);
}

typedef int (*fsync_t)(int);
int fsync(int fd)
{
    char full[PATH_MAX];
    PathOfFd(fd, full, sizeof full);
    if (Before("fsync", full) < 0)
        return -1;
    return REAL(fsync)(fd);
}

typedef int (*fdatasync_t)(int);
int fdatasync(int fd)
{
    char full[PATH_MAX];
    PathOfFd(fd, full, sizeof full);
    if (Before("fdatasync", full) < 0)
        return -1;
    return REAL(fdatasync)(fd);
}

/* The command that commits the deletions of a POP3 session (libcurl sends with send()). */
typedef ssize_t (*send_t)(int, const void *, size_t, int);
ssize_t send(int fd, const void *buf, size_t len, int flags)
{
    const char *quit = getenv("CRASH_SHIM_QUIT");
    if (quit && strcmp(quit, "1") == 0 && len >= 6 && memcmp(buf, "QUIT\r\n", 6) == 0 &&
        Before("quit", getenv("CRASH_SHIM_PREFIX")) < 0)
        return -1;
    return REAL(send)(fd, buf, len, flags);
}
