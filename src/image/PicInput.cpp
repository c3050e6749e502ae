// Data sources: reading bytes and little- and big-endian words with bounds checks, memory
// sources, built-in resources and files mapped from the device's file system.
#include "image/PicInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "image/PicTrace.h"

namespace {

// Thrown for a request past the end; Peek, Read and Seek call it before they change the position.
[[noreturn]] void ThrowEndOfData() { throw PicTextException(PIC_ERR_END_OF_DATA, "End of file reached while decoding.\n"); }

// Looks only at the direct parent: for "/a/b.png" it tests "/a". A name without a slash, or
// directly under the root, counts as having its folder.
bool ParentFolderMissing(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return false;
    struct stat st;
    return ::stat(path.substr(0, slash).c_str(), &st) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PicInput

PicInput::~PicInput() = default;

// Sets name, size and position but not the data pointer, so the sources here call SetData after
// it.
void PicInput::Open(const char* name, uint32_t size) {
    m_name = name ? name : "";
    m_wideName.clear();
    m_isWide = false;
    m_size = size;
    m_bytesRead = 0;
}

void PicInput::OpenW(const char16_t* name, uint32_t size) {
    m_name = "Wide";
    m_wideName = name ? name : u"";
    m_isWide = true;
    m_size = size;
    m_bytesRead = 0;
}

// A notifier hears 1.0 on every close, even if the data was not read to its end. With the size set
// to 0, a later Read of one byte or more throws instead of using the cleared pointer.
void PicInput::Close() {
    if (m_pProgress) m_pProgress->OnProgress(1.0);
    m_name.clear();
    m_wideName.clear();
    m_size = 0;
    m_bytesRead = 0;
    m_pStart = nullptr;
}

const uint8_t* PicInput::Peek(uint32_t count) {
    // Added in 64 bits, so a huge count cannot wrap round and pass the test.
    if (m_bytesRead + static_cast<int64_t>(count) > static_cast<int64_t>(m_size)) ThrowEndOfData();
    return m_pStart + m_bytesRead;
}

// Returns a pointer into the source's data and moves on by count; when it throws, the position is
// unchanged. Progress is reported only when a 1024-byte boundary is crossed: going from 1000 to
// 1100 reports, going on to 1500 does not.
const uint8_t* PicInput::Read(uint32_t count) {
    const int64_t old = m_bytesRead;
    const int64_t now = old + static_cast<int64_t>(count);
    if (now > static_cast<int64_t>(m_size)) ThrowEndOfData();
    m_bytesRead = now;
    if (m_pProgress && now / 1024 > old / 1024 && m_size)
        m_pProgress->OnProgress(static_cast<double>(now) / static_cast<double>(m_size));
    return m_pStart + old;
}

// Checks nothing: at the end of the data the pointer is one past the last byte, so the caller must
// know how many bytes are left.
const uint8_t* PicInput::GetCurrentPointer() { return m_pStart + m_bytesRead; }

void PicInput::Seek(uint32_t position) {
    // A position equal to the size is allowed and stands at the end, where the next byte read
    // throws.
    if (position > m_size) ThrowEndOfData();
    m_bytesRead = position;
}

uint16_t PicInput::ReadLE16() {
    const uint8_t* p = Read(2);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Built from single bytes, so neither alignment nor the host's byte order matters. The casts come
// before the shifts because a byte of 0x80 or more shifted by 24 would not fit an int.
uint32_t PicInput::ReadLE32() {
    const uint8_t* p = Read(4);
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t PicInput::ReadBE16() {
    const uint8_t* p = Read(2);
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t PicInput::ReadBE32() {
    const uint8_t* p = Read(4);
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// ---------------------------------------------------------------------------------------------
// PicMemInput

int PicMemInput::Open(const void* data, uint32_t size) {
    PicInput::Open("Mem", size);
    SetData(static_cast<const uint8_t*>(data));
    return 0;
}

void PicMemInput::Close() { PicInput::Close(); }

// ---------------------------------------------------------------------------------------------
// Resources

void PicResourceModule::Add(int id, std::string_view type, std::vector<uint8_t> data) {
    // Adding the same type and number again replaces the earlier data.
    m_resources[{std::string(type), id}] = std::move(data);
}

const std::vector<uint8_t>* PicResourceModule::Find(int id, std::string_view type) const {
    auto it = m_resources.find({std::string(type), id});
    return it == m_resources.end() ? nullptr : &it->second;
}

// Built at the first call and shared by the whole program; PicResourceInput falls back on it when
// given no module.
PicResourceModule& PicResourceModule::Default() {
    static PicResourceModule module;
    return module;
}

int PicResourceInput::Open(const PicResourceModule* module, int resourceId, const char* type) {
    if (!module) module = &PicResourceModule::Default();
    const std::vector<uint8_t>* data = module->Find(resourceId, type ? type : PIC_RT_RCDATA);
    if (!data) {
        PicTraceF(0, "FindResource Failed (Code %i).\n", 1813);
        return PIC_ERR_OPEN;
    }
    // Sizes stop at 2^31 - 1, so the narrowing cast below loses nothing.
    if (data->size() > 0x7FFFFFFF) {
        PicTraceF(0, "LoadResource Failed (Code %i).\n", 8);
        return PIC_ERR_OPEN;
    }
    char name[40];
    std::snprintf(name, sizeof name, "Resource: %i", resourceId);
    PicInput::Open(name, static_cast<uint32_t>(data->size()));
    SetData(data->data());
    return 0;
}

void PicResourceInput::Close() { PicInput::Close(); }

// ---------------------------------------------------------------------------------------------
// Files

std::string PicWideToNarrow(const char16_t* text) {
    std::string out;
    if (!text) return out;
    for (const char16_t* p = text; *p; ++p) {
        uint32_t c = *p;
        // A surrogate pair is joined into one character: D83D DE00 gives 0x1F600. Looking at p[1]
        // stays inside the text, as at worst it is the closing zero.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(p[1]) - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Half a pair on its own has no UTF-8 form and becomes the replacement character.
            c = 0xFFFD;
        }
        // The value decides the length, from one to four bytes; 0xE9 becomes C3 A9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string PicShownPath(const char* path, const char16_t* widePath) {
    if (!widePath) return path ? path : "";
    std::string shown = PicWideToNarrow(widePath);
    // Wide names of 899 bytes or more after conversion are replaced for messages only; files are
    // opened by their full name.
    if (shown.size() + 1 >= 900) shown = "{{Filename too long}}";
    return shown;
}

// Reads a whole regular file into memory. data and size are set only on success, so after an error
// code the caller's values are unchanged.
int PicReadHostFile(const std::string& path, std::unique_ptr<uint8_t[]>& data, uint32_t& size) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because the stat call in ParentFolderMissing can overwrite errno.
        int err = errno;
        return PicErrorFromErrno(err, err == ENOENT && ParentFolderMissing(path));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return PIC_ERR_OPEN;
    }
    if (st.st_size > 0x7FFFFFFF) {
        ::close(fd);
        return PIC_ERR_ACCESS;
    }
    const size_t total = static_cast<size_t>(st.st_size);
    // An empty file still gets one byte, so its pointer is not null and it loads with size 0. The
    // nothrow form turns a lack of memory into an error code.
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[total ? total : 1]);
    if (!buf) {
        ::close(fd);
        return PIC_ERR_ACCESS;
    }
    size_t done = 0;
    // read may deliver less than asked, so it is repeated until all is there; an interrupted call
    // is tried again. If the file has shrunk since fstat, the loop ends early and the check below
    // fails.
    while (done < total) {
        ssize_t n = ::read(fd, buf.get() + done, total - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done != total) return PIC_ERR_OPEN;
    data = std::move(buf);
    size = static_cast<uint32_t>(total);
    return 0;
}

PicMappedFileInput::~PicMappedFileInput() { m_data.reset(); }

// Reads into local variables first, so a failed load leaves the present data in place. m_data must
// own the buffer before SetData is given its address.
int PicMappedFileInput::Load(const std::string& path) {
    std::unique_ptr<uint8_t[]> data;
    uint32_t size = 0;
    int r = PicReadHostFile(path, data, size);
    if (r != 0) return r;
    m_data = std::move(data);
    PicInput::Open(path.c_str(), size);
    SetData(m_data.get());
    return 0;
}

int PicMappedFileInput::OpenFile(const char* path) { return Load(path ? path : ""); }

int PicMappedFileInput::OpenFileW(const char16_t* path) {
    int r = Load(PicWideToNarrow(path));
    if (r == 0) {
        uint32_t size = GetSize();
        // Load has entered the narrow name; this puts the wide one in its place. OpenW leaves the
        // data pointer alone, so the loaded bytes stay in use.
        PicInput::OpenW(path, size);
    }
    return r;
}

// The base class drops its pointer before the buffer is freed. Pointers obtained from Read or Peek
// end here too.
void PicMappedFileInput::Close() {
    PicInput::Close();
    m_data.reset();
}
