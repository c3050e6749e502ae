// Files of the platform stand-in. The device's whole file system is one host folder, the
// device root: the device path "\" is that folder, "\Storage Card\VOC\KEYS.1" is
// ROOT/Storage Card/VOC/KEYS.1, and "\USB Storage" and "\SD Card" are removable media that
// are present when their folders exist.
//
// Device paths use backslashes (forward slashes are accepted too) and are 8-bit Latin-1
// text, like every name inside the program; host names are UTF-8, and the conversion
// happens here. Lookup is case-insensitive per path component, as on the device's card:
// an existing component is found whatever case the caller uses, and a component that does
// not exist keeps the caller's case when it is created. "." components are ignored and
// ".." steps up one folder but never above the root, so no device path leaves the root.
//
// The operations keep the device's semantics that the program relies on: create-always
// truncates, copy overwrites when allowed (through a temporary file, so nothing is left
// half-written), move never replaces an existing target, "*.*" lists every name, and the
// read-only attribute is enforced here (the program may run as root, for whom the host's
// permission bits stop nothing): a file whose owner-write bit is clear is read-only, and
// opening it for writing, truncating, deleting or overwriting it fails with AccessDenied.
//
// Operations report failure through their result (false, -1 or an empty handle) and leave
// the reason in a per-thread last error (file_last_error()).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "clock.h"

namespace plat {

// ---- Text at the host boundary ----

// Latin-1 text to UTF-8.
std::string latin1_to_utf8(const std::string& latin1);
// UTF-8 text to Latin-1; characters outside Latin-1 become '?'. A byte that is not part
// of a valid UTF-8 sequence is taken as a Latin-1 character. *lossless (when given) is
// false when any character had to be replaced.
std::string utf8_to_latin1(const std::string& utf8, bool* lossless = nullptr);
// The lines of a text, split at '\n' (kept out of the lines; a '\n' at the very end starts no
// further line).
std::vector<std::string> split_lines(const std::string& text);

// ---- Errors ----

enum class FileError {
    None = 0,
    NotFound,       // the file does not exist
    PathNotFound,   // a folder on the way does not exist
    Exists,         // the target exists (create-new, copy without overwrite, move)
    AccessDenied,   // read-only file, a folder where a file is expected, or wrong access
    InvalidName,    // empty name, wildcard or control byte in a path, over-long name
    NotEmpty,       // a folder to remove still holds entries
    DiskFull,
    InvalidHandle,  // an operation on a closed file handle
    Io,             // any other host failure
};

// The reason of the calling thread's last failed file operation. Every file operation
// below sets it, to None when it succeeds (the text and name helpers leave it alone).
FileError file_last_error();
const char* file_error_name(FileError e);

// ---- The device root ----

// Sets the host folder that is the device's "\" (kept as an absolute path without a
// trailing separator). Called at start, before program threads run.
void set_device_root(const std::string& host_dir);
const std::string& device_root();
// The host path a device path resolves to (existing components in their host case, the
// rest as given, converted to UTF-8). Does not check that the path exists.
std::string host_path(const std::string& device_path);

// ---- Attributes ----

constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrNormal = 0x80;   // a file without other attributes
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// kInvalidAttributes when the path does not exist.
uint32_t get_attributes(const std::string& device_path);
// Only kAttrReadOnly has an effect (on files; folders accept and ignore it).
bool set_attributes(const std::string& device_path, uint32_t attributes);

// ---- File handles ----

enum class Disposition {
    CreateNew,         // fails with Exists when the file exists
    CreateAlways,      // creates or truncates
    OpenExisting,      // fails with NotFound when missing
    OpenAlways,        // opens or creates
    TruncateExisting,  // opens and truncates; fails with NotFound when missing
};

constexpr unsigned kFileRead = 1;
constexpr unsigned kFileWrite = 2;

enum class SeekFrom { Begin, Current, End };

class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // access: kFileRead and/or kFileWrite. Opening a read-only file for writing, or with
    // a disposition that truncates it, fails with AccessDenied; so does a folder.
    bool open(const std::string& device_path, unsigned access, Disposition disposition);
    bool is_open() const { return fd_ >= 0; }
    void close();

    // Reads up to n bytes; the number read (0 at the end of the file), -1 on failure.
    int64_t read(void* buffer, size_t n);
    // Writes all n bytes; false on failure (DiskFull when the volume is full).
    bool write(const void* data, size_t n);
    // Moves the file position; the new position, -1 on failure (before the start).
    int64_t seek(int64_t offset, SeekFrom from);
    // The file's size in bytes, -1 on failure.
    int64_t size() const;
    // Cuts or extends the file at the current position.
    bool set_end();

private:
    int fd_ = -1;
    unsigned access_ = 0;
};

// Opens a file (see File::open); the handle is closed when the open failed.
File open_file(const std::string& device_path, unsigned access, Disposition disposition);

// ---- Whole files and folders ----

// True when the path names an existing file (the device's access(path, 0), which opens the
// file for reading: folders do not count).
bool file_exists(const std::string& device_path);
// Deletes a file (not a folder); fails with AccessDenied for a read-only file.
bool delete_file(const std::string& device_path);
// Copies a file. An existing target is replaced unless fail_if_exists is set (then
// Exists); a read-only target is never replaced (AccessDenied). The copy is written to a
// temporary file beside the target and renamed into place, so a failed copy leaves the old
// target as it was. The copy keeps the source's read-only attribute, as on the device.
bool copy_file(const std::string& from, const std::string& to, bool fail_if_exists);
// Moves or renames a file or folder. An existing target is never replaced (Exists); a
// change of case only ("\a.txt" to "\A.TXT") renames the entry itself.
bool move_file(const std::string& from, const std::string& to);
// Creates one folder; its parent must exist (PathNotFound), the folder must not (Exists).
bool create_directory(const std::string& device_path);
// Removes an empty folder (NotEmpty otherwise).
bool remove_directory(const std::string& device_path);

// Writes the whole file through a temporary file in the same folder that is renamed into
// place: either the new contents are there afterwards or the old file is untouched. Fails
// with AccessDenied for a read-only target and PathNotFound when the folder is missing.
bool write_file_atomic(const std::string& device_path, const void* data, size_t n);
bool write_file_atomic(const std::string& device_path, const std::string& bytes);
// The same for a file named by its host path (the tools' outputs), through "PATH.tmp".
bool write_host_file_atomic(const std::string& host_path, const void* data, size_t n);
// The same for a file the program can make again from others (a thumbnail), without waiting
// for the disk: after a power loss it may be missing or empty, but it is never a mix of the
// old and the new contents.
bool write_file_replaceable(const std::string& device_path, const void* data, size_t n);
// Removes the temporaries a power loss left behind: a save or a copy writes ".~NAME.XXXXXX"
// beside its target (NAME the target's name, cut to 40 bytes; six letters or digits after it)
// and renames it into place, and a stop between the two leaves it for good. Every regular file
// under the device root whose whole name has that form is deleted and traced ("files removed
// PATH"); folders, links and every other name are left alone. For the start, once the process
// holds the device and before anything is saved. The number removed.
int remove_stale_temporaries();
// True when a file name has the form of those temporaries.
bool stale_temporary_name(const std::string& host_name);
// Reads a whole file (regular files only). False on failure.
bool read_file(const std::string& device_path, std::string* bytes);

// Free bytes for the caller on the volume that holds the path (which must exist); -1 on
// failure.
int64_t free_space(const std::string& device_path);

// ---- Listing ----

struct FindEntry {
    std::string name;        // Latin-1
    uint32_t attributes = 0; // kAttrDirectory, kAttrReadOnly, or kAttrNormal
    uint64_t size = 0;       // bytes (0 for folders)
    LocalTime write_time{};  // the last write, in the host's local time
    bool exact_name = true;  // false when the host name had characters outside Latin-1 (the
                             // name then holds '?' in their place and names no entry)
    bool is_directory() const { return (attributes & kAttrDirectory) != 0; }
    bool is_read_only() const { return (attributes & kAttrReadOnly) != 0; }
};

// True when a name matches a wildcard pattern: '*' any run of characters, '?' exactly one,
// case-insensitive (Latin-1). A pattern ending in ".*" also matches the name without an
// extension ("*.*" matches every name, "KEYS.*" matches "KEYS").
bool wildcard_match(const std::string& pattern, const std::string& name);

// Lists the entries of a folder that match the last component of the pattern, e.g.
// "\Storage Card\VOC\*.*", "\Storage Card\VOC\KEYS.?"; a pattern without a folder lists
// the root. Folders and files both, without "." and "..", sorted by name. An empty result
// with file_last_error() NotFound means nothing matched; PathNotFound that the folder is
// missing.
std::vector<FindEntry> find_files(const std::string& pattern);

// ---- Names from data files ----

// True when a name taken from a data file may be used as a file name: not empty, at most
// 255 bytes, no "..", no '\\' or '/', no control bytes (below 32).
bool valid_data_name(const std::string& name);

// ---- Read-only file mappings ----

// A whole file mapped read-only into memory (the view stays valid and unchanged while the
// object lives, whatever happens to the file's name). An empty file cannot be mapped.
class FileMapping {
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Maps an existing file; false (and the reason in file_last_error()) when it does not
    // exist, is a folder, is empty or cannot be mapped.
    bool open(const std::string& device_path);
    bool is_open() const { return data_ != nullptr; }
    void close();
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace plat
