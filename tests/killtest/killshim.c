// Preloaded into the program by tests/killtest/killtest.py: counts every step that changes a
// file under the device root (an open that creates or truncates, a write, a truncate, a rename,
// an unlink) and, at the step KILLTEST_AT names, kills the process with SIGKILL before the step
// is done; a write chosen so is first done for half its bytes, as a write cut short. With
// KILLTEST_LOG each step is appended to that file as "N OP PATH"; with KILLTEST_VERSIONS every
// file the run leaves complete (renamed into place, or closed after writing in place) is copied
// there as N.bin, logged "N version PATH" ("N gone PATH" for a file removed), so that the
// reference run gives every content a file may hold at a kill.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#define MAX_FD 4096

static char g_root[PATH_MAX];
static size_t g_root_len;
static long g_kill_at;
static int g_log_fd = -1;
static char g_versions[PATH_MAX / 2];
static atomic_long g_count;
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
// Descriptors open for writing on a regular file under the root, and their paths.
static char* g_paths[MAX_FD];
static int g_wrote[MAX_FD];

static int (*real_open)(const char*, int, ...);
static int (*real_openat)(int, const char*, int, ...);
static ssize_t (*real_write)(int, const void*, size_t);
static ssize_t (*real_pwrite)(int, const void*, size_t, off_t);
static int (*real_ftruncate)(int, off_t);
static int (*real_rename)(const char*, const char*);
static int (*real_renameat)(int, const char*, int, const char*);
static int (*real_renameat2)(int, const char*, int, const char*, unsigned);
static int (*real_unlink)(const char*);
static int (*real_unlinkat)(int, const char*, int);
static int (*real_close)(int);
static int (*real_mkostemp)(char*, int);
static FILE* (*real_fopen)(const char*, const char*);

__attribute__((constructor)) static void shim_init(void) {
    real_open = dlsym(RTLD_NEXT, "open");
    real_openat = dlsym(RTLD_NEXT, "openat");
    real_write = dlsym(RTLD_NEXT, "write");
    real_pwrite = dlsym(RTLD_NEXT, "pwrite");
    real_ftruncate = dlsym(RTLD_NEXT, "ftruncate");
    real_rename = dlsym(RTLD_NEXT, "rename");
    real_renameat = dlsym(RTLD_NEXT, "renameat");
    real_renameat2 = dlsym(RTLD_NEXT, "renameat2");
    real_unlink = dlsym(RTLD_NEXT, "unlink");
    real_unlinkat = dlsym(RTLD_NEXT, "unlinkat");
    real_close = dlsym(RTLD_NEXT, "close");
    real_mkostemp = dlsym(RTLD_NEXT, "mkostemp");
    real_fopen = dlsym(RTLD_NEXT, "fopen");
    const char* root = getenv("KILLTEST_ROOT");
    if (root && realpath(root, g_root)) g_root_len = strlen(g_root);
    const char* at = getenv("KILLTEST_AT");
    g_kill_at = at ? atol(at) : 0;
    const char* logp = getenv("KILLTEST_LOG");
    if (logp) g_log_fd = real_open(logp, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const char* versions = getenv("KILLTEST_VERSIONS");
    if (versions) snprintf(g_versions, sizeof g_versions, "%s", versions);
}

// The absolute path of PATH (relative to DIRFD), or "" when it is not under the root.
static void resolve(int dirfd, const char* path, char* out) {
    out[0] = '\0';
    if (!g_root_len || !path) return;
    char buf[2 * PATH_MAX + 2];
    if (path[0] == '/') {
        snprintf(buf, sizeof buf, "%s", path);
    } else {
        char base[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (!getcwd(base, sizeof base)) return;
        } else {
            char link[64];
            snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            const ssize_t n = readlink(link, base, sizeof base - 1);
            if (n < 0) return;
            base[n] = '\0';
        }
        snprintf(buf, sizeof buf, "%s/%s", base, path);
    }
    if (strlen(buf) >= PATH_MAX) return;
    if (strncmp(buf, g_root, g_root_len) != 0 || (buf[g_root_len] != '/' && buf[g_root_len] != '\0')) return;
    memcpy(out, buf, strlen(buf) + 1);
}

static void log_line(long n, const char* op, const char* path) {
    if (g_log_fd < 0) return;
    char line[PATH_MAX + 64];
    const int len = snprintf(line, sizeof line, "%ld %s %s\n", n, op, path + g_root_len + 1);
    if (len > 0) (void)real_write(g_log_fd, line, (size_t)len < sizeof line ? (size_t)len : sizeof line - 1);
}

// One step that changes a file: counted, logged, and the kill when its number is due.
// Returns the step's number; for a write the caller cuts it when the number is the kill's.
static long step(const char* op, const char* path) {
    const long n = atomic_fetch_add(&g_count, 1) + 1;
    log_line(n, op, path);
    if (g_kill_at && n == g_kill_at && strcmp(op, "write") != 0) kill(getpid(), SIGKILL);
    return n;
}

// With KILLTEST_VERSIONS: the file at PATH as it now is, kept as a version.
static void keep_version(const char* path) {
    if (!g_versions[0]) return;
    const long n = atomic_fetch_add(&g_count, 0);
    char copy[PATH_MAX];
    snprintf(copy, sizeof copy, "%s/%ld-%d.bin", g_versions, n, (int)gettid());
    const int in = real_open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        log_line(n, "gone", path);
        return;
    }
    const int out = real_open(copy, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char buf[65536];
    ssize_t r;
    while (out >= 0 && (r = read(in, buf, sizeof buf)) > 0) (void)real_write(out, buf, (size_t)r);
    real_close(in);
    if (out >= 0) real_close(out);
    if (g_log_fd >= 0) {
        char line[2 * PATH_MAX + 64];
        const int len = snprintf(line, sizeof line, "%ld version %s %s\n", n, copy, path + g_root_len + 1);
        if (len > 0) (void)real_write(g_log_fd, line, (size_t)len < sizeof line ? (size_t)len : sizeof line - 1);
    }
}

static int regular(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

static void track(int fd, const char* path) {
    if (fd < 0 || fd >= MAX_FD || !path[0] || !regular(fd)) return;
    pthread_mutex_lock(&g_lock);
    free(g_paths[fd]);
    g_paths[fd] = strdup(path);
    g_wrote[fd] = 0;
    pthread_mutex_unlock(&g_lock);
}

// The tracked path of FD copied into OUT ("" when FD is not tracked).
static void tracked(int fd, char* out, int wrote) {
    out[0] = '\0';
    if (fd < 0 || fd >= MAX_FD) return;
    pthread_mutex_lock(&g_lock);
    if (g_paths[fd]) {
        snprintf(out, PATH_MAX, "%s", g_paths[fd]);
        if (wrote) g_wrote[fd] = 1;
    }
    pthread_mutex_unlock(&g_lock);
}

static int opened(int dirfd, const char* path, int flags, mode_t mode, int at) {
    char abs[PATH_MAX];
    const int writes = (flags & O_ACCMODE) != O_RDONLY;
    if (writes) resolve(dirfd, path, abs);
    else abs[0] = '\0';
    if (abs[0] && (flags & (O_CREAT | O_TRUNC))) step(flags & O_TRUNC ? "truncate-open" : "create-open", abs);
    const int fd = at ? real_openat(dirfd, path, flags, mode) : real_open(path, flags, mode);
    if (fd >= 0 && abs[0]) track(fd, abs);
    return fd;
}

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return opened(AT_FDCWD, path, flags, mode, 0);
}
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return opened(dirfd, path, flags, mode, 1);
}
int openat64(int dirfd, const char* path, int flags, ...) __attribute__((alias("openat")));

int __open_2(const char* path, int flags) { return opened(AT_FDCWD, path, flags, 0, 0); }
int __open64_2(const char* path, int flags) { return opened(AT_FDCWD, path, flags, 0, 0); }

int mkostemp(char* templ, int flags) {
    char abs[PATH_MAX];
    resolve(AT_FDCWD, templ, abs);
    if (abs[0]) step("create-temp", abs);
    const int fd = real_mkostemp(templ, flags);
    if (fd >= 0) {
        resolve(AT_FDCWD, templ, abs);
        track(fd, abs);
    }
    return fd;
}

static ssize_t written(int fd, const void* data, size_t n, off_t offset, int positioned) {
    char abs[PATH_MAX];
    tracked(fd, abs, 1);
    if (abs[0] && n > 0) {
        const long k = step("write", abs);
        if (g_kill_at && k == g_kill_at) {
            const size_t half = n / 2;
            if (half) {
                if (positioned) (void)real_pwrite(fd, data, half, offset);
                else (void)real_write(fd, data, half);
            }
            kill(getpid(), SIGKILL);
        }
    }
    return positioned ? real_pwrite(fd, data, n, offset) : real_write(fd, data, n);
}

ssize_t write(int fd, const void* data, size_t n) { return written(fd, data, n, 0, 0); }
ssize_t pwrite(int fd, const void* data, size_t n, off_t offset) { return written(fd, data, n, offset, 1); }
ssize_t pwrite64(int fd, const void* data, size_t n, off_t offset) __attribute__((alias("pwrite")));

int ftruncate(int fd, off_t length) {
    char abs[PATH_MAX];
    tracked(fd, abs, 1);
    if (abs[0]) step("ftruncate", abs);
    return real_ftruncate(fd, length);
}
int ftruncate64(int fd, off_t length) __attribute__((alias("ftruncate")));

int close(int fd) {
    char abs[PATH_MAX];
    abs[0] = '\0';
    int wrote = 0;
    if (fd >= 0 && fd < MAX_FD) {
        pthread_mutex_lock(&g_lock);
        if (g_paths[fd]) {
            snprintf(abs, sizeof abs, "%s", g_paths[fd]);
            wrote = g_wrote[fd];
            free(g_paths[fd]);
            g_paths[fd] = NULL;
        }
        pthread_mutex_unlock(&g_lock);
    }
    const int rc = real_close(fd);
    // A file written in place is complete once closed (a temporary file only once renamed).
    if (abs[0] && wrote && !strstr(abs, "/.~")) keep_version(abs);
    return rc;
}

static int renamed(int fd1, const char* from, int fd2, const char* to, unsigned flags, int which) {
    char a[PATH_MAX], b[PATH_MAX];
    resolve(fd1, from, a);
    resolve(fd2, to, b);
    if (a[0] || b[0]) step("rename", b[0] ? b : a);
    int rc;
    if (which == 0) rc = real_rename(from, to);
    else if (which == 1) rc = real_renameat(fd1, from, fd2, to);
    else rc = real_renameat2(fd1, from, fd2, to, flags);
    if (rc == 0 && b[0]) keep_version(b);
    if (rc == 0 && a[0]) keep_version(a);
    return rc;
}

int rename(const char* from, const char* to) { return renamed(AT_FDCWD, from, AT_FDCWD, to, 0, 0); }
int renameat(int fd1, const char* from, int fd2, const char* to) { return renamed(fd1, from, fd2, to, 0, 1); }
int renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) {
    return renamed(fd1, from, fd2, to, flags, 2);
}

int unlink(const char* path) {
    char abs[PATH_MAX];
    resolve(AT_FDCWD, path, abs);
    if (abs[0]) step("unlink", abs);
    const int rc = real_unlink(path);
    if (rc == 0 && abs[0] && !strstr(abs, "/.~")) keep_version(abs);
    return rc;
}

int unlinkat(int dirfd, const char* path, int flags) {
    char abs[PATH_MAX];
    resolve(dirfd, path, abs);
    if (abs[0] && !(flags & AT_REMOVEDIR)) step("unlink", abs);
    const int rc = real_unlinkat(dirfd, path, flags);
    if (rc == 0 && abs[0] && !(flags & AT_REMOVEDIR) && !strstr(abs, "/.~")) keep_version(abs);
    return rc;
}

// stdio writers (the flash image, sound files, screenshots): the open is the step.
FILE* fopen(const char* path, const char* mode) {
    char abs[PATH_MAX];
    abs[0] = '\0';
    if (mode && (strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'))) resolve(AT_FDCWD, path, abs);
    if (abs[0]) step("fopen", abs);
    return real_fopen(path, mode);
}
FILE* fopen64(const char* path, const char* mode) __attribute__((alias("fopen")));
