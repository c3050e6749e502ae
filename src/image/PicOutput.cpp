// Data sinks: bounded writes into memory, and the output file that is committed into place
// once the encoder finished.
#include "image/PicOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "image/PicInput.h"

// ---------------------------------------------------------------------------------------------
// PicOutput

PicOutput::~PicOutput() {
    // The qualified name states which Close runs: during this destructor the derived part no
    // longer exists.
    if (IsOpen()) PicOutput::Close();
}

// The memory is borrowed and must outlive the sink's use. Null data leaves the sink closed, and
// Write then throws.
void PicOutput::Open(const char* name, uint8_t* data, uint32_t capacity) {
    m_name = name ? name : "";
    m_wideName.clear();
    m_isWide = false;
    m_pData = data;
    m_capacity = capacity;
    m_bytesWritten = 0;
}

void PicOutput::OpenW(const char16_t* name, uint8_t* data, uint32_t capacity) {
    // The 8-bit name is a fixed marker here; the real name is kept in m_wideName.
    m_name = "Wide";
    m_wideName = name ? name : u"";
    m_isWide = true;
    m_pData = data;
    m_capacity = capacity;
    m_bytesWritten = 0;
}

void PicOutput::Close() {
    m_name.clear();
    m_wideName.clear();
    m_isWide = false;
    m_pData = nullptr;
    m_capacity = 0;
    m_bytesWritten = 0;
}

uint32_t PicOutput::Write(uint32_t count, const void* bytes) {
    // The sum is formed in 64 bits, because in 32 bits 4294967290 + 10 would wrap to 4 and pass
    // the test. A write that does not fit copies nothing.
    if (!m_pData || static_cast<uint64_t>(m_bytesWritten) + count > m_capacity)
        throw PicTextException(PIC_ERR_END_OF_DATA, "Buffer overflow while encoding.\n");
    // Skipping memcpy for a count of 0 lets the caller pass a null pointer with it.
    if (count) std::memcpy(m_pData + m_bytesWritten, bytes, count);
    m_bytesWritten += count;
    return count;
}

void PicOutput::WriteByte(uint8_t byte) { Write(1, &byte); }

// ---------------------------------------------------------------------------------------------
// PicMappedFileOutput

void PicMappedFileOutput::FreeDeleter::operator()(uint8_t* p) const { std::free(p); }

PicMappedFileOutput::~PicMappedFileOutput() {
    // After Commit the descriptor is gone but the buffer is still open, so both are tested.
    if (m_fd >= 0 || IsOpen()) PicMappedFileOutput::Close();
}

// Creates the temporary file and the buffer, and sets the members once both exist. A failure
// therefore leaves the sink closed.
int PicMappedFileOutput::OpenPath(const std::string& path, uint32_t capacity) {
    if (m_fd >= 0 || IsOpen()) Close();
    // A temporary file beside the target keeps the later rename within one folder. mkstemp
    // replaces the six X characters in place, so temp then holds the real name.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        // errno is saved first because stat may change it.
        int err = errno;
        struct stat st;
        size_t slash = path.find_last_of('/');
        // Tells a missing folder from other causes: for "out/a.jpg" the folder "out" is looked up.
        // A path without a slash, or directly under the root, has no folder to test.
        bool folderMissing =
            err == ENOENT && slash != std::string::npos && slash > 0 && ::stat(path.substr(0, slash).c_str(), &st) != 0;
        return PicErrorFromErrno(err, folderMissing);
    }
    ::fchmod(fd, 0644);
    // The buffer is only touched as it is written, so a generous capacity costs nothing.
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(capacity ? capacity : 1));
    if (!buffer) {
        ::close(fd);
        ::unlink(temp.c_str());
        return PIC_ERR_ACCESS;
    }
    m_buffer.reset(buffer);
    m_fd = fd;
    m_path = path;
    m_tempPath = temp;
    PicOutput::Open(path.c_str(), buffer, capacity);
    return 0;
}

int PicMappedFileOutput::OpenFile(const char* path, uint32_t capacity) { return OpenPath(path ? path : "", capacity); }

int PicMappedFileOutput::OpenFileW(const char16_t* path, uint32_t capacity) {
    int r = OpenPath(PicWideToNarrow(path), capacity);
    // Opens the same buffer again under its wide name; nothing has been written yet, so resetting
    // the count loses nothing.
    if (r == 0) PicOutput::OpenW(path, m_buffer.get(), capacity);
    return r;
}

// Writes, flushes, closes and then renames, keeping the first error. The target is replaced in the
// last step, so an earlier failure leaves it untouched.
void PicMappedFileOutput::Commit() {
    if (m_fd < 0) throw PicTextException(PIC_ERR_OPEN, "No file open for encoding.");
    const uint8_t* p = GetData();
    size_t left = GetBytesWritten();
    int err = 0;
    while (left > 0) {
        // write may take part of the data, so the loop advances by what was accepted and repeats a
        // call interrupted by a signal.
        ssize_t n = ::write(m_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that accepts nothing sets no errno, so it is reported as a full disk.
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Flushing before the rename keeps the final name from pointing to data that has not reached
    // the disk.
    if (!err && ::fsync(m_fd) != 0) err = errno;
    if (::close(m_fd) != 0 && !err) err = errno;
    // Cleared even when close failed, so that Close does not close the same number again.
    m_fd = -1;
    if (!err && ::rename(m_tempPath.c_str(), m_path.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(m_tempPath.c_str());
        // Close clears m_path, so the name is copied for the message.
        std::string path = m_path;
        m_tempPath.clear();
        Close();
        int32_t code = PicErrorFromErrno(err, false);
        PicThrowDecoderErrorF(code, "Writing %s failed", path.c_str());
    }
    // The temporary name no longer exists after the rename. Clearing it stops Close from trying to
    // remove it; the buffer stays readable until then.
    m_tempPath.clear();
}

void PicMappedFileOutput::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // A name still present here means the file was not committed.
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    m_path.clear();
    // The base class drops its pointer before the buffer behind it is freed.
    PicOutput::Close();
    m_buffer.reset();
}
