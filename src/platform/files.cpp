// Files of the device root: device paths resolved case-insensitively to host paths (Latin-1 to
// UTF-8), file handles, copying, moving, folders, attributes with read-only enforced, atomic
// writes and the per-thread last error.
#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "trace.h"

namespace plat {
namespace {

// Never destroyed: a thread still at work when the process exits (a recording playing, a file
// being written) resolves its paths against it after the static destructors have run.
std::string& g_root = *new std::string(".");
// Each thread sees the result of its own calls. fail sets it and ok clears it at the end of a
// successful call.
thread_local FileError t_error = FileError::None;

// Sets the calling thread's last error and returns the given result, so that failure
// paths read "return fail(FileError::NotFound, false)".
template <typename T>
T fail(FileError e, T result) {
    // The result's type is free, so the same helper serves calls that return false, -1 or an empty
    // list.
    t_error = e;
    return result;
}

bool ok() {
    t_error = FileError::None;
    return true;
}

// Callers must pass errno before another system call can change it. Codes without a case, such as
// EXDEV or EINVAL, become Io.
FileError from_errno(int e) {
    switch (e) {
    case ENOENT: return FileError::NotFound;
    case ENOTDIR: return FileError::PathNotFound;
    case EEXIST: return FileError::Exists;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EBUSY: return FileError::AccessDenied;
    case ENAMETOOLONG: return FileError::InvalidName;
    case ENOSPC:
    case EDQUOT: return FileError::DiskFull;
    case ENOTEMPTY: return FileError::NotEmpty;
    case EBADF: return FileError::InvalidHandle;
    default: return FileError::Io;
    }
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

// ---- UTF-8 and case folding ----

// Decodes one UTF-8 sequence at s[i]; a byte that does not start a valid sequence is
// taken as a Latin-1 character. Advances i.
uint32_t decode_one(const std::string& s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
    // A sequence cut off by the end of the string counts as Latin-1: the two bytes E9 74 ask for
    // three, so E9 is returned as U+00E9 and 74 is decoded next.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return c;
    }
    for (int k = 1; k < len; ++k) {
        const unsigned char d = b(i + k);
        if ((d & 0xC0) != 0x80) {
            // Moves on by one byte although more were looked at, so that the byte that broke the
            // sequence is decoded on its own.
            ++i;
            return c;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    // Refuses overlong forms, values above U+10FFFF and surrogates. C0 80 would give 0, below the
    // minimum of 0x80, so C0 is taken as a character by itself.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return c;
    }
    i += len;
    return cp;
}

// Lower case of a Latin-1 letter; other characters unchanged.
uint32_t fold(uint32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    // Capitals from 0xC0 to 0xDE lie 32 below their small letters, as 0xC9 and 0xE9 do. 0xD7 is
    // the multiplication sign and has no other case.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
    return cp;
}

// Names are compared as code points, so a host name stored as raw Latin-1 bytes can match the same
// name in UTF-8.
std::vector<uint32_t> folded_code_points(const std::string& utf8) {
    std::vector<uint32_t> out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) out.push_back(fold(decode_one(utf8, i)));
    return out;
}

// ---- Resolution of device paths ----

// The components of a device path (Latin-1), with "." dropped and ".." stepping up one
// component but never above the root.
std::vector<std::string> split_device_path(const std::string& path) {
    // Runs of separators count as one, and both kinds may be mixed: "\a\.\b/../c" gives "a" and
    // "c".
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && is_sep(path[i])) ++i;
        size_t j = i;
        while (j < path.size() && !is_sep(path[j])) ++j;
        if (j > i) {
            std::string c = path.substr(i, j - i);
            if (c == "..") {
                // At the root there is nothing to drop, so "..\x" is the same as "x".
                if (!parts.empty()) parts.pop_back();
            } else if (c != ".") {
                parts.push_back(std::move(c));
            }
        }
        i = j;
    }
    return parts;
}

// The name comes in Latin-1. find_files allows wildcards in its last component; resolve refuses
// them in all components.
bool valid_component(const std::string& latin1, bool allow_wildcards) {
    if (latin1.empty()) return false;
    for (unsigned char c : latin1) {
        if (c < 32) return false;
        if (!allow_wildcards && (c == '*' || c == '?')) return false;
    }
    // The limit is measured in UTF-8 because host file systems commonly count bytes: 128 letters
    // of value 0xE9 take 256 bytes and are refused.
    return latin1_to_utf8(latin1).size() <= 255;
}

// Follows links, so a link to a file counts as that file and a dangling link as missing.
bool stat_entry(const std::string& host, struct stat* st) { return ::stat(host.c_str(), st) == 0; }

// Finds the host name of an entry of the folder dir whose name equals want (UTF-8) apart
// from case. The exact name wins; otherwise the smallest matching host name, so that the
// choice is repeatable when several entries differ only in case.
bool find_in_folder(const std::string& dir, const std::string& want, std::string* found) {
    struct stat st;
    // Tried first, which also saves reading the folder when the caller's spelling is right.
    if (stat_entry(dir + "/" + want, &st)) {
        *found = want;
        return true;
    }
    DIR* d = opendir(dir.c_str());
    // A folder that cannot be read gives the same answer as one without the entry.
    if (!d) return false;
    const std::vector<uint32_t> key = folded_code_points(want);
    bool any = false;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (folded_code_points(name) != key) continue;
        // readdir returns entries in no promised order, so the smallest name is kept instead of
        // the first one met.
        if (!any || name < *found) *found = name;
        any = true;
    }
    closedir(d);
    return any;
}

// A picture of the host at the time of resolve. Other processes may change the files afterwards,
// so callers still check the result of the system call that follows.
struct Resolved {
    std::string host;            // host path of the whole device path
    std::string parent;          // host path of the folder that holds the last component
    // May differ in case from the end of host, which carries the spelling found on disk. move_file
    // needs both.
    std::string leaf;            // last component as given by the caller (UTF-8)
    bool valid = true;           // no control bytes, wildcards or over-long names
    bool root = false;           // the path is the device root itself
    bool parent_exists = false;  // every folder on the way exists
    bool exists = false;         // the last component exists
    struct stat st {};           // of the last component when it exists
};

// Walks down from the root and swaps each component for its spelling on the host. With a folder
// "foo" on disk, "\Foo\new.txt" gives host ROOT/foo/new.txt, parent_exists true and exists false,
// which is what a create needs. Sets no last error.
Resolved resolve(const std::string& device_path) {
    Resolved r;
    const std::vector<std::string> parts = split_device_path(device_path);
    std::string cur = g_root;
    bool found_so_far = true;
    if (parts.empty()) {
        r.host = cur;
        r.parent = cur;
        r.root = true;
        r.parent_exists = true;
        r.exists = stat_entry(cur, &r.st);
        return r;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        // The walk goes on after a bad component, so host is filled in all the same. Callers that
        // act on the file test valid first.
        if (!valid_component(parts[i], false)) r.valid = false;
        const std::string want = latin1_to_utf8(parts[i]);
        if (i + 1 == parts.size()) {
            // Taken before the last component is added to cur, so that parent names the folder and
            // not the entry.
            r.parent = cur;
            r.leaf = want;
            struct stat pst;
            r.parent_exists = found_so_far && stat_entry(cur, &pst) && S_ISDIR(pst.st_mode);
        }
        std::string name;
        if (found_so_far && find_in_folder(cur, want, &name)) {
            cur += "/" + name;
        } else {
            // Below a missing component nothing is looked up any more; the rest is added in the
            // caller's spelling.
            found_so_far = false;
            cur += "/" + want;
        }
    }
    r.host = cur;
    // Tests again because a name found by reading the folder may be a link whose target is gone.
    r.exists = found_so_far && stat_entry(cur, &r.st);
    return r;
}

// The owner's write bit stands for the device's read-only attribute. Folders do not count as
// read-only.
bool is_read_only(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0; }

// Checks a resolved path that must name an existing entry; sets the error otherwise.
bool need_existing(const Resolved& r) {
    // The order decides which error a caller sees: a bad name before a missing folder, and that
    // before a missing entry.
    if (!r.valid) return fail(FileError::InvalidName, false);
    if (!r.parent_exists) return fail(FileError::PathNotFound, false);
    if (!r.exists) return fail(FileError::NotFound, false);
    return true;
}

// ---- Temporary files and renames ----

void sync_folder(const std::string& dir) {
    // A rename changes the folder, so the folder has to reach the disk too. A failure is ignored,
    // since the new file is already in place by then.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    ::close(fd);
}

// A temporary file beside the file it will become, and a handle of its folder: a copy that
// fails is removed through the folder's handle when its path is gone (a medium pulled while
// the copy was written, then put back, would otherwise hold a hidden file as large as the copy).
struct TempFile {
    std::string path;   // host path
    std::string name;   // its name in the folder
    int folder = -1;
    TempFile() = default;
    // The object owns the folder's descriptor; a copy would close it twice.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        // Closes the handle but leaves the file: after a rename the file has become the target, so
        // removal is left to discard.
        if (folder >= 0) ::close(folder);
    }
    void discard() const {
        // Tries the path first. The folder's handle still reaches the file when the path no longer
        // leads there.
        if (::unlink(path.c_str()) != 0 && folder >= 0) (void)::unlinkat(folder, name.c_str(), 0);
    }
};

// Creates a temporary file in dir with a name derived from leaf; returns its descriptor
// (-1 on failure, with the error set) and fills *tmp.
int make_temp(const std::string& dir, const std::string& leaf, TempFile* tmp) {
    std::string stem;
    for (size_t i = 0; i < leaf.size();) {
        size_t j = i;
        decode_one(leaf, j);
        // Adds whole characters up to 40 bytes, so that none is cut in half: a two-byte character
        // that starts at byte 39 would end at 41 and is left out.
        if (j > 40) break;
        stem.append(leaf, i, j - i);
        i = j;
    }
    // Lies in the target's own folder so that the later rename stays in one file system. The
    // pattern must stay in step with stale_temporary_name, which recognises leftovers by it.
    std::string templ = dir + "/.~" + stem + ".XXXXXX";
    // mkostemp writes the chosen name into its argument, so it needs a writable buffer with a NUL
    // at the end.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    const int fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) return fail(from_errno(errno), -1);
    tmp->path = buf.data();
    tmp->name = tmp->path.substr(dir.size() + 1);
    // May fail and stay -1; discard then has just the path to go by.
    tmp->folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

bool write_all(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        // One write may take fewer bytes than asked, for instance when the disk fills up, so the
        // rest is tried again until an error tells why.
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return fail(from_errno(errno), false);
        }
        // Counts as an error, because a write that makes no progress would keep the loop going for
        // ever.
        if (w == 0) return fail(FileError::Io, false);
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Renames without replacing an existing target (EEXIST then).
int rename_noreplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These codes say that the flag or the call is not supported. Others, such as EEXIST or EXDEV,
    // are real results and go to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    // The host file system cannot refuse replacing by itself: check first.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        // Set by hand so that callers see the same errno as from renameat2.
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

// Copies the file at src (already open) into a new temporary file beside target; on
// success the temporary file is complete and synced, with the given mode.
bool copy_to_temp(int src, const std::string& dir, const std::string& leaf, mode_t mode, TempFile* tmp) {
    const int out = make_temp(dir, leaf, tmp);
    // make_temp has set the error and left no file, so there is nothing to discard.
    if (out < 0) return false;
    std::vector<char> buf(64 * 1024);
    bool good = true;
    for (;;) {
        const ssize_t n = ::read(src, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            // Leaves the loop instead of returning, so that the descriptor is closed and the part
            // copy removed below.
            good = fail(from_errno(errno), false);
            break;
        }
        if (n == 0) break;
        if (!write_all(out, buf.data(), static_cast<size_t>(n))) {
            good = false;
            break;
        }
    }
    // The bytes must be on the disk before the rename; otherwise a power cut could leave the final
    // name on an incomplete file.
    if (good && fsync(out) != 0) good = fail(from_errno(errno), false);
    // mkostemp creates the file with mode 0600, so the wanted permissions have to be set
    // explicitly.
    if (good && fchmod(out, mode) != 0) good = fail(from_errno(errno), false);
    // The close comes first in the condition so that it runs after a failure too. Its own error
    // counts only when nothing failed earlier.
    if (::close(out) != 0 && good) good = fail(from_errno(errno), false);
    if (!good) tmp->discard();
    return good;
}

// Copies the source file into a temporary file beside the destination and renames that to
// the destination, over an existing entry only when `replace`; a failed rename removes the
// copy.
bool copy_into_place(const Resolved& src, const Resolved& dst, bool replace) {
    const int in = ::open(src.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(from_errno(errno), false);
    TempFile tmp;
    // Keeps the source's permission bits, so the copy of a read-only file is read-only as well.
    const bool copied = copy_to_temp(in, dst.parent, dst.leaf, src.st.st_mode & 0777, &tmp);
    ::close(in);
    if (!copied) return false;
    const int rc = replace ? ::rename(tmp.path.c_str(), dst.host.c_str()) : rename_noreplace(tmp.path, dst.host);
    if (rc != 0) {
        // Saved first, because the unlink in discard may overwrite errno.
        const int e = errno;
        tmp.discard();
        return fail(from_errno(e), false);
    }
    return true;
}

bool ends_with_sep(const std::string& s) { return !s.empty() && is_sep(s.back()); }

}  // namespace

// ---------------------------------------------------------------- text

std::string latin1_to_utf8(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size() + latin1.size() / 4);
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // Latin-1 values equal the code points up to U+00FF, so two bytes are enough: 0xE9
            // becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string utf8_to_latin1(const std::string& utf8, bool* lossless) {
    std::string out;
    out.reserve(utf8.size());
    bool all = true;
    for (size_t i = 0; i < utf8.size();) {
        const uint32_t cp = decode_one(utf8, i);
        // A character outside Latin-1 becomes "?" and clears the flag. A byte that is not valid
        // UTF-8 passes through as Latin-1 and does not count as a loss.
        if (cp > 0xFF) {
            out.push_back('?');
            all = false;
        } else {
            out.push_back(static_cast<char>(cp));
        }
    }
    if (lossless) *lossless = all;
    return out;
}

// An LF ends a line, so "a\n\nb\n" gives "a", "" and "b" without an empty line at the end. A CR
// before the LF stays in the line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

// ---------------------------------------------------------------- errors

FileError file_last_error() { return t_error; }

const char* file_error_name(FileError e) {
    switch (e) {
    case FileError::None: return "none";
    case FileError::NotFound: return "file not found";
    case FileError::PathNotFound: return "path not found";
    case FileError::Exists: return "file exists";
    case FileError::AccessDenied: return "access denied";
    case FileError::InvalidName: return "invalid name";
    case FileError::NotEmpty: return "folder not empty";
    case FileError::DiskFull: return "disk full";
    case FileError::InvalidHandle: return "invalid handle";
    case FileError::Io: return "input/output error";
    }
    return "unknown";
}

// ---------------------------------------------------------------- root

void set_device_root(const std::string& host_dir) {
    std::string dir = host_dir.empty() ? std::string(".") : host_dir;
    // Gives an absolute path without links, so that a later change of the working folder does not
    // move the root. The buffer comes from malloc and is released with free.
    if (char* real = realpath(dir.c_str(), nullptr)) {
        dir = real;
        free(real);
    } else if (dir[0] != '/') {
        // realpath fails for a folder that does not exist yet; a relative path is then made
        // absolute by hand.
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) dir = std::string(cwd) + "/" + dir;
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // The root has no lock, so it must not be changed while another thread resolves paths or uses
    // the reference from device_root.
    g_root = dir;
}

const std::string& device_root() { return g_root; }

// Also gives a path for an entry that does not exist, and neither reports an invalid name nor
// changes the last error.
std::string host_path(const std::string& device_path) { return resolve(device_path).host; }

// ---------------------------------------------------------------- attributes

uint32_t get_attributes(const std::string& device_path) {
    const Resolved r = resolve(device_path);
    if (r.root && r.exists) {
        ok();
        return kAttrDirectory;
    }
    if (!need_existing(r)) return kInvalidAttributes;
    ok();
    if (S_ISDIR(r.st.st_mode)) return kAttrDirectory;
    // A file has one of two states here, read-only or normal.
    return is_read_only(r.st) ? kAttrReadOnly : kAttrNormal;
}

bool set_attributes(const std::string& device_path, uint32_t attributes) {
    const Resolved r = resolve(device_path);
    if (r.root && r.exists) return ok();
    if (!need_existing(r)) return false;
    // Folders accept the call without a change, since read-only is kept for regular files alone.
    if (!S_ISREG(r.st.st_mode)) return ok();
    mode_t mode = r.st.st_mode & 07777;
    if (attributes & kAttrReadOnly) {
        // Takes the write bits from owner, group and others, while clearing the attribute gives
        // back the owner's alone: 0664 becomes 0444 and then 0644.
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
        mode |= S_IWUSR;
    }
    if (::chmod(r.host.c_str(), mode) != 0) return fail(from_errno(errno), false);
    return ok();
}

// ---------------------------------------------------------------- file handles

File::~File() { close(); }

// The source is left closed, so that the descriptor has one owner and is closed once.
File::File(File&& other) noexcept : fd_(other.fd_), access_(other.access_) {
    other.fd_ = -1;
    other.access_ = 0;
}

File& File::operator=(File&& other) noexcept {
    // Moving a handle onto itself would otherwise close it and lose the descriptor.
    if (this != &other) {
        close();
        fd_ = other.fd_;
        access_ = other.access_;
        other.fd_ = -1;
        other.access_ = 0;
    }
    return *this;
}

// Closes the old file first, so a failed open leaves the handle closed and not on the earlier
// file. What the disposition allows is decided from the resolved state before the host's open is
// called.
bool File::open(const std::string& device_path, unsigned access, Disposition disposition) {
    close();
    const Resolved r = resolve(device_path);
    if (!r.valid) return fail(FileError::InvalidName, false);
    if (r.root) return fail(FileError::AccessDenied, false);
    if (!r.parent_exists) return fail(FileError::PathNotFound, false);
    const bool truncates = disposition == Disposition::CreateAlways || disposition == Disposition::TruncateExisting;
    if (r.exists) {
        if (S_ISDIR(r.st.st_mode)) return fail(FileError::AccessDenied, false);
        if (disposition == Disposition::CreateNew) return fail(FileError::Exists, false);
        // Checked here because the host's own check does not stop a process with root rights.
        // Truncating counts as writing even when read access alone was asked for.
        if (is_read_only(r.st) && ((access & kFileWrite) || truncates)) return fail(FileError::AccessDenied, false);
    } else if (disposition == Disposition::OpenExisting || disposition == Disposition::TruncateExisting) {
        return fail(FileError::NotFound, false);
    }

    const bool creates = !r.exists;
    int flags = O_CLOEXEC;
    // Truncating and creating open for writing whatever the caller asked for; access_ still holds
    // the caller's rights, and read and write test those.
    flags |= ((access & kFileWrite) || truncates || creates) ? O_RDWR : O_RDONLY;
    // If another process creates the file after resolve, the open fails with Exists instead of
    // taking over that file.
    if (creates) flags |= O_CREAT | O_EXCL;
    if (truncates && r.exists) flags |= O_TRUNC;
    int fd;
    do {
        fd = ::open(r.host.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return fail(from_errno(errno), false);
    fd_ = fd;
    access_ = access;
    return ok();
}

void File::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    access_ = 0;
}

// Reads on until n bytes or the end of the file, so a count below n means that the end was
// reached, and 0 that nothing was left. An error gives -1 even when part of the buffer was filled,
// and the position has then moved.
int64_t File::read(void* buffer, size_t n) {
    if (fd_ < 0) return fail(FileError::InvalidHandle, int64_t{-1});
    if (!(access_ & kFileRead)) return fail(FileError::AccessDenied, int64_t{-1});
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd_, p + done, n - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(from_errno(errno), int64_t{-1});
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    ok();
    return static_cast<int64_t>(done);
}

bool File::write(const void* data, size_t n) {
    if (fd_ < 0) return fail(FileError::InvalidHandle, false);
    if (!(access_ & kFileWrite)) return fail(FileError::AccessDenied, false);
    if (!write_all(fd_, data, n)) return false;
    return ok();
}

int64_t File::seek(int64_t offset, SeekFrom from) {
    if (fd_ < 0) return fail(FileError::InvalidHandle, int64_t{-1});
    const int whence = from == SeekFrom::Begin ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
    // A position before the start is refused by lseek and ends as Io. A position past the end is
    // allowed and does not change the size by itself.
    if (pos < 0) return fail(from_errno(errno), int64_t{-1});
    ok();
    return static_cast<int64_t>(pos);
}

int64_t File::size() const {
    if (fd_ < 0) return fail(FileError::InvalidHandle, int64_t{-1});
    struct stat st;
    // Asks the descriptor and not the path, so the answer stays right when the file has been
    // renamed meanwhile.
    if (fstat(fd_, &st) != 0) return fail(from_errno(errno), int64_t{-1});
    ok();
    return static_cast<int64_t>(st.st_size);
}

// Makes the file end at the current position: a seek to 100 and this call cut a longer file to 100
// bytes and fill a shorter one with zeros up to there.
bool File::set_end() {
    if (fd_ < 0) return fail(FileError::InvalidHandle, false);
    if (!(access_ & kFileWrite)) return fail(FileError::AccessDenied, false);
    const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(fd_, pos) != 0) return fail(from_errno(errno), false);
    return ok();
}

// A failed open comes back as a closed handle, with the reason in file_last_error().
File open_file(const std::string& device_path, unsigned access, Disposition disposition) {
    File f;
    f.open(device_path, access, disposition);
    return f;
}

// ---------------------------------------------------------------- whole files

bool file_exists(const std::string& device_path) {
    const Resolved r = resolve(device_path);
    if (!need_existing(r)) return false;
    // A folder of that name answers false too, but with AccessDenied, so a caller can tell it from
    // a missing entry.
    if (!S_ISREG(r.st.st_mode)) return fail(FileError::AccessDenied, false);
    return ok();
}

bool delete_file(const std::string& device_path) {
    const Resolved r = resolve(device_path);
    if (r.root) return fail(FileError::AccessDenied, false);
    if (!need_existing(r)) return false;
    // The host's unlink looks at the folder's permissions and not the file's, so a read-only file
    // has to be refused here.
    if (S_ISDIR(r.st.st_mode) || is_read_only(r.st)) return fail(FileError::AccessDenied, false);
    if (::unlink(r.host.c_str()) != 0) return fail(from_errno(errno), false);
    return ok();
}

bool copy_file(const std::string& from, const std::string& to, bool fail_if_exists) {
    const Resolved src = resolve(from);
    if (src.root) return fail(FileError::AccessDenied, false);
    if (!need_existing(src)) return false;
    if (!S_ISREG(src.st.st_mode)) return fail(FileError::AccessDenied, false);
    const Resolved dst = resolve(to);
    if (!dst.valid) return fail(FileError::InvalidName, false);
    if (dst.root) return fail(FileError::AccessDenied, false);
    if (!dst.parent_exists) return fail(FileError::PathNotFound, false);
    if (dst.exists) {
        if (S_ISDIR(dst.st.st_mode)) return fail(FileError::AccessDenied, false);
        if (fail_if_exists) return fail(FileError::Exists, false);
        if (is_read_only(dst.st)) return fail(FileError::AccessDenied, false);
    }

    // With fail_if_exists the final rename refuses to replace, so a file that appeared during the
    // copy is kept.
    if (!copy_into_place(src, dst, !fail_if_exists)) return false;
    sync_folder(dst.parent);
    return ok();
}

bool move_file(const std::string& from, const std::string& to) {
    const Resolved src = resolve(from);
    if (src.root) return fail(FileError::AccessDenied, false);
    if (!need_existing(src)) return false;
    const Resolved dst = resolve(to);
    if (!dst.valid) return fail(FileError::InvalidName, false);
    if (dst.root) return fail(FileError::AccessDenied, false);
    if (!dst.parent_exists) return fail(FileError::PathNotFound, false);

    std::string target = dst.host;
    if (dst.exists) {
        // The same device and inode mean that both paths lead to one file, as when the new name
        // differs only in case.
        const bool same = dst.st.st_dev == src.st.st_dev && dst.st.st_ino == src.st.st_ino;
        if (!same) return fail(FileError::Exists, false);
        // Only the case differs: rename the entry itself to the caller's spelling.
        target = dst.parent + "/" + dst.leaf;
        // The entry already has the wanted spelling, so the move is done.
        if (target == src.host) return ok();
        // For a move of "readme.txt" to "README.TXT", dst.host names the old entry, so the new
        // name is built from the caller's leaf.
        if (::rename(src.host.c_str(), target.c_str()) != 0) return fail(from_errno(errno), false);
        return ok();
    }

    if (rename_noreplace(src.host, target) == 0) return ok();
    // Between volumes only regular files are copied; moving a folder there fails with Io.
    if (errno != EXDEV || !S_ISREG(src.st.st_mode)) return fail(from_errno(errno), false);
    // Another host volume (a medium mounted on its folder): copy, then delete the source.
    if (!copy_into_place(src, dst, false)) return false;
    ::unlink(src.host.c_str());
    return ok();
}

bool create_directory(const std::string& device_path) {
    const Resolved r = resolve(device_path);
    if (!r.valid) return fail(FileError::InvalidName, false);
    // The root counts as an existing folder, whatever is on the host.
    if (r.root || r.exists) return fail(FileError::Exists, false);
    if (!r.parent_exists) return fail(FileError::PathNotFound, false);
    if (::mkdir(r.host.c_str(), 0755) != 0) return fail(from_errno(errno), false);
    return ok();
}

bool remove_directory(const std::string& device_path) {
    const Resolved r = resolve(device_path);
    if (r.root) return fail(FileError::AccessDenied, false);
    if (!need_existing(r)) return false;
    if (!S_ISDIR(r.st.st_mode)) return fail(FileError::AccessDenied, false);
    if (::rmdir(r.host.c_str()) != 0) {
        const int e = errno;
        // Systems may report a folder with entries as EEXIST or as ENOTEMPTY. from_errno would
        // turn the first into Exists, which is wrong for a removal.
        return fail(e == EEXIST ? FileError::NotEmpty : from_errno(e), false);
    }
    return ok();
}

namespace {

// Writes through a temporary file renamed into place; durable waits for the disk before the
// rename and for the folder after it.
bool write_file_renamed(const std::string& device_path, const void* data, size_t n, bool durable) {
    // The existing file stays untouched until the rename, so a failure at an earlier step leaves
    // the old contents whole.
    const Resolved r = resolve(device_path);
    if (!r.valid) return fail(FileError::InvalidName, false);
    if (r.root) return fail(FileError::AccessDenied, false);
    if (!r.parent_exists) return fail(FileError::PathNotFound, false);
    mode_t mode = 0644;
    if (r.exists) {
        if (!S_ISREG(r.st.st_mode) || is_read_only(r.st)) return fail(FileError::AccessDenied, false);
        // The rename brings in a new file, so the old one's permissions have to be carried over.
        mode = r.st.st_mode & 0777;
    }
    TempFile tmp;
    const int fd = make_temp(r.parent, r.leaf, &tmp);
    if (fd < 0) return false;
    // From here each step runs only while good holds, and the first error stays the one reported.
    // The close runs in either case.
    bool good = write_all(fd, data, n);
    if (good && durable && fsync(fd) != 0) good = fail(from_errno(errno), false);
    if (good && fchmod(fd, mode) != 0) good = fail(from_errno(errno), false);
    if (::close(fd) != 0 && good) good = fail(from_errno(errno), false);
    // Swaps the name in one step: a reader that opens the path gets either the old contents or the
    // new, not a mixture.
    if (good && ::rename(tmp.path.c_str(), r.host.c_str()) != 0) good = fail(from_errno(errno), false);
    if (!good) {
        tmp.discard();
        return false;
    }
    if (durable) sync_folder(r.parent);
    return ok();
}

}  // namespace

// ---------------------------------------------------------------- leftovers of cut saves

bool stale_temporary_name(const std::string& host_name) {
    // ".~" + 1 to 40 bytes + "." + six letters or digits, as make_temp and mkostemp make them.
    constexpr size_t kSuffix = 7;
    // Allows 10 to 49 bytes: two for ".~", 1 to 40 for the stem and seven for the dot and its six
    // characters.
    if (host_name.size() < 2 + 1 + kSuffix || host_name.size() > 2 + 40 + kSuffix) return false;
    // In ".~notes.txt.a1B2c3", 18 bytes long, the dot must be at index 11; the dot inside
    // "notes.txt" does not matter.
    if (host_name.compare(0, 2, ".~") != 0 || host_name[host_name.size() - kSuffix] != '.') return false;
    for (size_t i = host_name.size() - kSuffix + 1; i < host_name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(host_name[i]);
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    for (size_t i = 2; i < host_name.size() - kSuffix; ++i) {
        const unsigned char c = static_cast<unsigned char>(host_name[i]);
        if (c < 32 || c == '/') return false;
    }
    return true;
}

namespace {
// The temporaries in one host folder and the folders below it (links are not followed).
int remove_temporaries_in(const std::string& dir, const std::string& device_dir, int depth) {
    // Bounds the recursion for very deep trees; folders further down are left alone.
    if (depth > 32) return 0;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    // Names are collected first and the folder closed before the removals and the descent, so
    // deleting does not disturb readdir and one folder at a time is open.
    std::vector<std::pair<std::string, bool>> entries;   // name, is a folder
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        // Looks at the entry itself, so a link to a folder is neither entered nor removed.
        if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) entries.emplace_back(name, true);
        else if (S_ISREG(st.st_mode) && stale_temporary_name(name)) entries.emplace_back(name, false);
    }
    ::closedir(d);
    int removed = 0;
    for (const auto& [name, folder] : entries) {
        // Used for the trace lines alone. The host path is built from the unchanged name, since
        // characters may be lost in Latin-1.
        const std::string device = device_dir + "\\" + utf8_to_latin1(name);
        if (folder) {
            removed += remove_temporaries_in(dir + "/" + name, device, depth + 1);
        } else if (::unlink((dir + "/" + name).c_str()) == 0) {
            trace("files", "removed %s", device.c_str());
            ++removed;
        } else {
            // A file that cannot be removed is traced and left out of the count, and the rest is
            // still done.
            trace("files", "cannot remove %s: %s", device.c_str(), strerror(errno));
        }
    }
    return removed;
}
}  // namespace

// A temporary file still being written has the same kind of name, so this must run while nothing
// is being saved.
int remove_stale_temporaries() { return remove_temporaries_in(g_root, "", 0); }

bool write_file_atomic(const std::string& device_path, const void* data, size_t n) {
    return write_file_renamed(device_path, data, n, true);
}

// Takes a host path and does not resolve it, and leaves the thread's last error alone. Two writers
// of one path would share the same ".tmp" file, so they must not run together.
bool write_host_file_atomic(const std::string& host_path, const void* data, size_t n) {
    const std::string tmp = host_path + ".tmp";
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
    f.close();
    std::error_code ec;
    // Stream errors stick, so one test after close covers the open, the write and the flush. The
    // rename runs only when the stream is good, and ec then decides.
    if (f.fail() || (std::filesystem::rename(tmp, host_path, ec), ec)) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

bool write_file_replaceable(const std::string& device_path, const void* data, size_t n) {
    // Readers still see old or new contents, but without the waits for the disk a power cut may
    // lose the new ones.
    return write_file_renamed(device_path, data, n, false);
}

bool write_file_atomic(const std::string& device_path, const std::string& bytes) {
    return write_file_atomic(device_path, bytes.data(), bytes.size());
}

bool read_file(const std::string& device_path, std::string* bytes) {
    File f;
    if (!f.open(device_path, kFileRead, Disposition::OpenExisting)) return false;
    // Cleared after the open succeeded, so a missing file leaves the caller's string as it was. A
    // read error later leaves the part read so far.
    bytes->clear();
    char buf[64 * 1024];
    for (;;) {
        const int64_t n = f.read(buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) break;
        bytes->append(buf, static_cast<size_t>(n));
    }
    return ok();
}

int64_t free_space(const std::string& device_path) {
    const Resolved r = resolve(device_path);
    if (!r.root && !need_existing(r)) return -1;
    struct statvfs vfs;
    if (statvfs(r.host.c_str(), &vfs) != 0) return fail(from_errno(errno), int64_t{-1});
    ok();
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000.
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

// ---------------------------------------------------------------- listing

bool wildcard_match(const std::string& pattern, const std::string& name) {
    const auto fl = [](char c) { return static_cast<char>(fold(static_cast<unsigned char>(c))); };
    // Iterative match with one backtrack point for the last '*'.
    const auto match = [&](const std::string& p, const std::string& s) {
        // star is the place of the last "*" in the pattern, and mark the place in the name up to
        // which that "*" has matched.
        size_t pi = 0, si = 0, star = std::string::npos, mark = 0;
        while (si < s.size()) {
            if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && fl(p[pi]) == fl(s[si])))) {
                ++pi;
                ++si;
            } else if (pi < p.size() && p[pi] == '*') {
                star = pi++;
                mark = si;
            } else if (star != std::string::npos) {
                // On a mismatch the last "*" takes one more character and matching resumes behind
                // it. For "*ab" and "aab" the first try fails at the second "a"; with mark at 1
                // the rest matches.
                pi = star + 1;
                si = ++mark;
            } else {
                return false;
            }
        }
        while (pi < p.size() && p[pi] == '*') ++pi;
        return pi == p.size();
    };
    if (match(pattern, name)) return true;
    // "NAME.*" also matches "NAME" without an extension.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos) {
        // So "*.*" finds "README" too: it fails as it stands, and what is left without the ending,
        // "*", matches.
        return match(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

std::vector<FindEntry> find_files(const std::string& pattern) {
    std::vector<FindEntry> out;
    // A pattern that is empty or ends in a separator has no name part to match.
    if (ends_with_sep(pattern) || pattern.empty()) return fail(FileError::NotFound, out);
    size_t cut = pattern.size();
    while (cut > 0 && !is_sep(pattern[cut - 1])) --cut;
    const std::string leaf = pattern.substr(cut);
    // Empty when the pattern has no separator, which resolve takes as the root.
    const std::string folder = pattern.substr(0, cut);
    if (!valid_component(leaf, true)) return fail(FileError::InvalidName, out);
    const Resolved dir = resolve(folder);
    if (!dir.valid) return fail(FileError::InvalidName, out);
    if (!dir.exists || !S_ISDIR(dir.st.st_mode)) return fail(FileError::PathNotFound, out);

    DIR* d = opendir(dir.host.c_str());
    if (!d) return fail(from_errno(errno), out);
    while (const dirent* e = readdir(d)) {
        const std::string host_name = e->d_name;
        if (host_name == "." || host_name == "..") continue;
        FindEntry fe;
        // Names are matched and returned in Latin-1. exact_name turns false when a character had
        // to become "?", as such a name may not lead back to the file.
        fe.name = utf8_to_latin1(host_name, &fe.exact_name);
        if (!wildcard_match(leaf, fe.name)) continue;
        struct stat st;
        if (!stat_entry(dir.host + "/" + host_name, &st)) continue;   // dangling link
        if (S_ISDIR(st.st_mode)) {
            fe.attributes = kAttrDirectory;
        } else {
            fe.attributes = is_read_only(st) ? kAttrReadOnly : kAttrNormal;
            fe.size = static_cast<uint64_t>(st.st_size);
        }
        struct tm tmv {};
        const time_t written = st.st_mtime;
        if (localtime_r(&written, &tmv))
            fe.write_time = LocalTime{tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min,
                                      tmv.tm_sec, tmv.tm_wday};
        out.push_back(std::move(fe));
    }
    closedir(d);
    const auto folded = [](const std::string& latin1) {
        std::string f(latin1);
        for (char& c : f) c = static_cast<char>(fold(static_cast<unsigned char>(c)));
        return f;
    };
    // Sorts without regard to case and settles ties by the exact bytes, so the order does not hang
    // on readdir.
    std::sort(out.begin(), out.end(), [&](const FindEntry& a, const FindEntry& b) {
        const std::string fa = folded(a.name), fb = folded(b.name);
        return fa != fb ? fa < fb : a.name < b.name;
    });
    // No match is reported as an error, so an empty list comes with a reason in the last error.
    if (out.empty()) return fail(FileError::NotFound, out);
    ok();
    return out;
}

// ---------------------------------------------------------------- names from data

bool valid_data_name(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    // Refuses two dots in a row anywhere, so "a..b" fails as well as "..", while "a.b" passes.
    if (name.find("..") != std::string::npos) return false;
    for (unsigned char c : name) {
        // A separator would turn the name into a path, so a name from data must be a single
        // component.
        if (c < 32 || c == '\\' || c == '/') return false;
    }
    return true;
}

// ---------------------------------------------------------------- read-only mappings

FileMapping::~FileMapping() { close(); }

// Leaves the source empty, so that the view is unmapped once.
FileMapping::FileMapping(FileMapping&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
    if (this != &other) {
        close();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

// Drops the old view first, so pointers into it end here even when the new open fails.
bool FileMapping::open(const std::string& device_path) {
    close();
    const Resolved r = resolve(device_path);
    if (!r.valid) return fail(FileError::InvalidName, false);
    if (!r.exists) return fail(r.parent_exists ? FileError::NotFound : FileError::PathNotFound, false);
    if (S_ISDIR(r.st.st_mode)) return fail(FileError::AccessDenied, false);
    const int fd = ::open(r.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(from_errno(errno), false);
    struct stat st {};
    // Asks the opened file again, because the entry may have been replaced since resolve and the
    // size must be that of the file being mapped.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(FileError::AccessDenied, false);
    }
    // mmap refuses a length of 0, so an empty file is reported as Io and not as an empty view.
    if (st.st_size <= 0) {
        ::close(fd);
        return fail(FileError::Io, false);
    }
    void* view = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The view keeps the file's pages; the descriptor is not needed any more.
    ::close(fd);
    if (view == MAP_FAILED) return fail(from_errno(errno), false);
    data_ = static_cast<const uint8_t*>(view);
    // munmap needs the same length again, so it is kept from the fstat above.
    size_ = static_cast<size_t>(st.st_size);
    return ok();
}

void FileMapping::close() {
    // A null data_ means that nothing is mapped, which makes a second close harmless. Pointers
    // taken from the view end here.
    if (data_) munmap(const_cast<uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace plat
