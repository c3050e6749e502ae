// Files and text files: the file wrapper over a platform handle, and line reading and writing
// for 8-bit, UTF-16 (with its byte-order mark) and buffered 8-bit text files.
#include "ui/File.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <type_traits>

#include "frame/crt.h"
#include "platform/trace.h"

namespace ui {

namespace {

// In file order: the little-endian form of the character U+FEFF. Comparing and writing single
// bytes keeps the result independent of the host's byte order.
constexpr uint8_t kMark[2] = {0xFF, 0xFE};

// Reads two bytes without a length, so every caller first makes sure that at least two are there.
bool IsMark(const uint8_t* p) { return p[0] == kMark[0] && p[1] == kMark[1]; }

// The stored name as a Latin-1 device path; false for a character above 0xFF.
bool DevicePath(const std::u16string& name, std::string* path) {
    // On a false return *path holds the characters before the refused one, so it is of use only
    // after true.
    path->clear();
    for (char16_t c : name) {
        if (c > 0xFF) return false;
        path->push_back(static_cast<char>(c));
    }
    return true;
}

// Maps the stored creation value to the platform's own. Any other number gives false and leaves *d
// unset, which makes FileOpen fail before it reaches the file system.
bool Disposition(uint32_t creation, plat::Disposition* d) {
    switch (creation) {
    case CREATE_NEW: *d = plat::Disposition::CreateNew; return true;
    case CREATE_ALWAYS: *d = plat::Disposition::CreateAlways; return true;
    case OPEN_EXISTING: *d = plat::Disposition::OpenExisting; return true;
    case OPEN_ALWAYS: *d = plat::Disposition::OpenAlways; return true;
    case TRUNCATE_EXISTING: *d = plat::Disposition::TruncateExisting; return true;
    default: return false;
    }
}

// The next line of a whole text held in memory, from *cursor. Lines end at CR LF; the last line
// ends at the end of the text. Units are copied as UTF-16 characters. state: 1 while lines
// remain, 2 once the end is reached.
template <class Text>
int NextLine(const Text& text, size_t* cursor, int* state, char16_t* buffer, int length) {
    using Unit = typename Text::value_type;
    // The explicit count of 2 in the find below keeps the terminating zero out of the search,
    // since a NUL may be an ordinary character of the text.
    static const Unit kCrLf[] = {'\r', '\n', 0};
    // A text that ends with CR LF leaves the cursor at its size, so no extra empty line follows
    // the last one. For "ab\r\ncd" the cursor goes 0, 4, 6, and the third call returns -1.
    if (*cursor >= text.size()) {
        *state = 2;
        return -1;
    }
    const size_t end = text.find(kCrLf, *cursor, 2);
    const size_t line_end = end == Text::npos ? text.size() : end;
    // The length without its line end, zero for an empty line. A line of n characters needs n + 1
    // places for the terminating zero, so n equal to length is already too long; the return then
    // comes before the cursor moves, and a retry finds the same line.
    const size_t n = line_end - *cursor;
    // The whole text is at most kMaxTextBytes, so every length fits an int.
    if (n >= static_cast<size_t>(length)) return static_cast<int>(n);
    // Going through the unsigned type matters where char is signed: the byte 0xE9 would otherwise
    // widen to 0xFFE9 instead of 0x00E9.
    for (size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(text[*cursor + i]));
    buffer[n] = 0;
    *cursor = end == Text::npos ? text.size() : end + 2;
    return static_cast<int>(n);
}

// The line end a written text gets: none when it ends with CR LF already.
bool EndsWithCrLf(const char16_t* text, int length) {
    // The length test comes first, so a null text with length 0 is never read.
    return length >= 2 && text[length - 2] == u'\r' && text[length - 1] == u'\n';
}

}  // namespace

// ================================================================ File

// The sharing mode, security attributes, flags and template of the device's file call have no
// meaning on the host's files and are not kept.
File::File(const char16_t* name, uint32_t access, uint32_t /*share*/, const void* /*security*/, uint32_t creation,
           uint32_t /*flags*/, const void* /*hTemplate*/)
    : m_dwAccess(access), m_dwCreation(creation) {
    // A string must not be built from a null pointer, so a null name leaves the member empty.
    if (name) m_fileName = name;
}

File::~File() = default;

int File::FileOpen() {
    // The old handle goes and the failed flag is set before any check, so each early return below
    // leaves the object closed and marked as failed. The kept size belonged to the earlier handle
    // and is dropped too.
    m_hHandle.close();
    m_bFailed = 1;
    m_bSizeKnown = 0;
    if (!FRAME_CHECK(!m_fileName.empty())) return 1;
    std::string path;
    plat::Disposition disposition;
    if (!DevicePath(m_fileName, &path) || !Disposition(m_dwCreation, &disposition)) return 1;
    unsigned access = 0;
    if (m_dwAccess & GENERIC_READ) access |= plat::kFileRead;
    if (m_dwAccess & GENERIC_WRITE) access |= plat::kFileWrite;
    if (access == 0) access = plat::kFileRead;
    if (!m_hHandle.open(path, access, disposition)) return 1;
    m_bFailed = 0;
    return 0;
}

uint32_t File::FileGetSize() {
    if (!IsOpen()) return 0;
    if (!m_bSizeKnown) {
        const int64_t size = m_hHandle.size();
        // A failed query is not kept, so the next call asks again. A size beyond 32 bits is capped
        // rather than cut: 0x100000005 gives 0xFFFFFFFF, not 5.
        if (size < 0) return 0;
        m_dwSize = size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
        m_bSizeKnown = 1;
    }
    return m_dwSize;
}

int File::FileSeek(int32_t distance, int32_t* high, uint32_t method) {
    if (!IsOpen()) return 0;
    plat::SeekFrom from;
    switch (method) {
    case FILE_BEGIN: from = plat::SeekFrom::Begin; break;
    case FILE_CURRENT: from = plat::SeekFrom::Current; break;
    case FILE_END: from = plat::SeekFrom::End; break;
    default: return 0;
    }
    // With high, the low half is taken as unsigned before joining, or a negative distance would
    // spread its sign over the upper half. *high = 1 with distance 0 means 4 GiB forward; *high =
    // -1 with distance -1 means one byte back. Without high the plain int32_t keeps its sign when
    // widened.
    const int64_t offset = high ? static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(*high)) << 32 |
                                                       static_cast<uint32_t>(distance))
                                : distance;
    const int64_t position = m_hHandle.seek(offset, from);
    if (position < 0) return 0;
    // Only the upper half of the new position goes back to the caller; the return value tells
    // success alone, and *high stays as it was when the seek fails.
    if (high) *high = static_cast<int32_t>(static_cast<uint64_t>(position) >> 32);
    return 1;
}

uint32_t File::FileRead(void* buffer, uint32_t bufferSize, uint32_t dwBytesToRead) {
    if (!IsOpen()) return 0;
    if (!FRAME_CHECK(buffer && dwBytesToRead <= bufferSize)) return 0;
    m_bRead = 1;
    uint32_t dwBytesRead = 0;
    // A single read may deliver less than asked, so the loop goes on until the count is met or a
    // read returns nothing or an error. The bytes gathered before an error are still counted.
    while (dwBytesRead < dwBytesToRead) {
        const int64_t n = m_hHandle.read(static_cast<uint8_t*>(buffer) + dwBytesRead, dwBytesToRead - dwBytesRead);
        if (n <= 0) break;
        dwBytesRead += static_cast<uint32_t>(n);
    }
    FRAME_CHECK(dwBytesRead <= dwBytesToRead);
    return dwBytesRead;
}

uint32_t File::FileRead(void* buffer, uint32_t size) { return FileRead(buffer, size, size); }

uint32_t File::FileWrite(const void* buffer, uint32_t count) {
    if (!FRAME_CHECK(buffer)) return 0;
    if (!IsOpen()) return 0;
    // Set before the write is tried, so WasWritten also holds after a failed attempt. The kept
    // size is dropped here as well, because the write may lengthen the file.
    m_bWritten = 1;
    m_bSizeKnown = 0;
    // The platform's write answers only yes or no, so the result is the full count or 0, never a
    // part.
    const uint32_t written = m_hHandle.write(buffer, count) ? count : 0;
    const uint32_t bufferSize = count, dwBytesWritten = written;
    const plat::FileError error = plat::file_last_error();
    if (written != count && (error == plat::FileError::DiskFull || error == plat::FileError::Io)) {
        // A full or failing card is no broken rule of the program: the caller sees the count.
        plat::trace("file", "write failed (%s)", plat::file_error_name(error));
        return written;
    }
    // A failure that is neither a full disk nor an I/O error reaches this check and is reported as
    // a broken rule.
    FRAME_CHECK(bufferSize == dwBytesWritten);
    return written;
}

// Seeking by zero from the current place yields the position without moving it.
int64_t File::Position() { return IsOpen() ? m_hHandle.seek(0, plat::SeekFrom::Current) : -1; }

void File::ResetUse() {
    // Clearing the written flag also matters to WriteWithMark, which puts the mark only in front
    // of a first write.
    m_bRead = 0;
    m_bWritten = 0;
    m_bSizeKnown = 0;
}

bool File::ReadWhole(std::string* bytes) {
    bytes->clear();
    if (!IsOpen()) return false;
    const int64_t size = m_hHandle.size();
    // The limit is tested before the size is narrowed to 32 bits below, and the seek makes the
    // result independent of earlier reads or writes.
    if (size < 0 || size > kMaxTextBytes || m_hHandle.seek(0, plat::SeekFrom::Begin) != 0) return false;
    try {
        bytes->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        frame::AssertFailed("m_pReadBuf", __FILE__, __LINE__);
        return false;
    }
    const uint32_t dwSizeToRead = static_cast<uint32_t>(size);
    // An empty file is a success with no bytes, and since FileRead is skipped, WasRead stays
    // unchanged. For other files a short read counts as failure, so callers never see half a text.
    const uint32_t dwSizeRead = size == 0 ? 0 : FileRead(bytes->data(), dwSizeToRead);
    if (size > 0 && !FRAME_CHECK(dwSizeRead > 0 && dwSizeRead == dwSizeToRead)) {
        bytes->clear();
        return false;
    }
    return true;
}

// ================================================================ TextFile

TextFile::TextFile(const char16_t* name, uint32_t access, uint32_t share, const void* security, uint32_t creation,
                   uint32_t flags, const void* hTemplate, int32_t unicode)
    : File(name, access, share, security, creation, flags, hTemplate), m_bUnicode(unicode) {}

TextFile::~TextFile() = default;

int TextFile::Rewind(char16_t* buffer, int length) {
    // Release and ReadTextLine are virtual, so each kind drops its own read state here. Release
    // has to come before the read: without it the whole-file readers would go on from their old
    // cursor instead of loading the file again.
    ResetUse();
    FileSeek(0, nullptr, FILE_BEGIN);
    Release();
    return ReadTextLine(buffer, length);
}

int64_t TextFile::WriteWithMark(const void* bytes, size_t count) {
    // Leaves room for the two mark bytes, so the total still fits the 32-bit count of FileWrite.
    if (!IsOpen() || count > UINT32_MAX - 2) return -1;
    std::string out;
    // Mark and text go out in one FileWrite. Both conditions are needed: a file opened at its
    // start but already written through this object gets no second mark, nor does a write further
    // into the file.
    if (!WasWritten() && Position() == 0) out.assign(reinterpret_cast<const char*>(kMark), 2);
    out.append(static_cast<const char*>(bytes), count);
    if (out.empty()) return 0;
    const uint32_t n = static_cast<uint32_t>(out.size());
    return FileWrite(out.data(), n) == n ? static_cast<int64_t>(n) : -1;
}

int TextFile::WriteWideLine(const char16_t* text, int length) {
    // Two bytes per character keep the text within kMaxTextBytes, so the byte count with line end
    // and mark also fits an int.
    if (!FRAME_CHECK(length >= 0 && (text || length == 0)) || length > kMaxTextBytes / 2) return -1;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(length) * 2 + 4);
    auto put = [&bytes](char16_t c) {
        // Low byte first, whatever the host's order: u'A' becomes 41 00.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    };
    for (int i = 0; i < length; ++i) put(text[i]);
    if (!EndsWithCrLf(text, length)) {
        put(u'\r');
        put(u'\n');
    }
    const int64_t written = WriteWithMark(bytes.data(), bytes.size());
    // Bytes back to characters. Writing "ab" as the first line gives 2 + 4 + 4 = 10 bytes and
    // returns 5; the same line later gives 8 bytes and returns 4.
    return written < 0 ? -1 : static_cast<int>(written / 2);
}

// ================================================================ AnsiTextFile

AnsiTextFile::AnsiTextFile(const char16_t* name, uint32_t access, uint32_t share, const void* security,
                           uint32_t creation, uint32_t flags, const void* hTemplate)
    : TextFile(name, access, share, security, creation, flags, hTemplate, 0) {}

void AnsiTextFile::Release() {
    m_pReadBuf = std::string();
    m_cursor = 0;
    // State 0 makes the next ReadTextLine load the file again; a cleared cursor alone would not.
    m_state = 0;
}

int AnsiTextFile::ReadTextLine(char16_t* buffer, int length) {
    if (!FRAME_CHECK(buffer && length > 0)) return -1;
    if (m_state == 0) {
        if (!ReadWhole(&m_pReadBuf)) {
            // A failed load is remembered as the end of the text, so later calls return -1 without
            // trying again until Release resets the state.
            m_state = 2;
            return -1;
        }
        m_cursor = 0;
        m_state = 1;
    }
    if (m_state == 2) return -1;
    return NextLine(m_pReadBuf, &m_cursor, &m_state, buffer, length);
}

int AnsiTextFile::WriteTextLine(const char16_t* text, int length) {
    if (!FRAME_CHECK(length >= 0 && (text || length == 0)) || length > kMaxTextBytes) return -1;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(length) + 2);
    // Characters outside 8 bits become '?', never a byte that happens to be their low half (a
    // CR or LF among them would break the line).
    for (int i = 0; i < length; ++i) bytes.push_back(text[i] > 0xFF ? '?' : static_cast<char>(text[i]));
    if (!EndsWithCrLf(text, length)) bytes += "\r\n";
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    return FileWrite(bytes.data(), n) == n ? static_cast<int>(n) : -1;
}

// ================================================================ UnicodeTextFile

UnicodeTextFile::UnicodeTextFile(const char16_t* name, uint32_t access, uint32_t share, const void* security,
                                 uint32_t creation, uint32_t flags, const void* hTemplate)
    : TextFile(name, access, share, security, creation, flags, hTemplate, 1) {}

void UnicodeTextFile::Release() {
    m_pReadBuf = std::u16string();
    m_cursor = 0;
    m_state = 0;
}

int UnicodeTextFile::ReadTextLine(char16_t* buffer, int length) {
    if (!FRAME_CHECK(buffer && length > 0)) return -1;
    if (m_state == 0) {
        std::string bytes;
        if (!ReadWhole(&bytes)) {
            m_state = 2;
            return -1;
        }
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
        // The size test guards IsMark against files shorter than two bytes. A file without the
        // mark is read from its first byte.
        const size_t skip = bytes.size() >= 2 && IsMark(b) ? 2 : 0;
        try {
            // The division drops a last odd byte: 7 bytes with a mark give (7 - 2) / 2 = 2
            // characters. It also keeps the higher index of the loop below within bytes.
            m_pReadBuf.resize((bytes.size() - skip) / 2);
        } catch (const std::bad_alloc&) {
            frame::AssertFailed("m_pReadBuf", __FILE__, __LINE__);
            m_state = 2;
            return -1;
        }
        for (size_t i = 0; i < m_pReadBuf.size(); ++i)
            m_pReadBuf[i] = static_cast<char16_t>(b[skip + 2 * i] | b[skip + 2 * i + 1] << 8);
        m_cursor = 0;
        m_state = 1;
    }
    if (m_state == 2) return -1;
    return NextLine(m_pReadBuf, &m_cursor, &m_state, buffer, length);
}

int UnicodeTextFile::WriteTextLine(const char16_t* text, int length) { return WriteWideLine(text, length); }

int UnicodeTextFile::UnicodeTextFileWrite(const void* bytes, uint32_t count) {
    if (!FRAME_CHECK(bytes || count == 0) || count > static_cast<uint32_t>(INT_MAX)) return -1;
    // WriteWithMark may report count + 2 when it adds the mark; the caller gets only the count of
    // its own bytes.
    return WriteWithMark(bytes, count) < 0 ? -1 : static_cast<int>(count);
}

// ================================================================ BufferedTextFile

BufferedTextFile::BufferedTextFile(const char16_t* name, uint32_t access, uint32_t share, const void* security,
                                   uint32_t creation, uint32_t flags, const void* hTemplate, uint32_t bufferSize)
    : TextFile(name, access, share, security, creation, flags, hTemplate, 0),
      // Two bytes at least, so that the first fill shows a byte-order mark whole.
      m_dwBufSize(std::max<uint32_t>(bufferSize, 2)),
      m_pBuf(new (std::nothrow) uint8_t[m_dwBufSize]) {}

BufferedTextFile::~BufferedTextFile() = default;

void BufferedTextFile::Release() {
    // The buffer is the object's for its whole life: emptying it drops what was read ahead, so
    // reading starts again at the start of the file.
    FileSeek(0, nullptr, FILE_BEGIN);
    // Equal offsets mean an empty buffer, so the next read has to fill it from the position just
    // set.
    m_pCur = m_pEnd = 0;
    m_bStarted = m_bEnded = m_bInLine = false;
}

uint32_t BufferedTextFile::BufferedFill() {
    // Overwrites the buffer, so it is called only when m_pCur has reached m_pEnd. At the end of
    // the file both become 0, which again reads as empty.
    m_pCur = 0;
    m_pEnd = FileRead(m_pBuf.get(), m_dwBufSize, m_dwBufSize);
    return static_cast<uint32_t>(m_pEnd);
}

bool BufferedTextFile::SkipLineEnds(bool lf_is_text) {
    for (;;) {
        if (m_pCur == m_pEnd && BufferedFill() == 0) return false;
        const uint8_t c = m_pBuf[m_pCur];
        // A CR settles that the line is over, so from there on LF bytes are skipped as well. With
        // lf_is_text set, "\nab" stops at once and keeps its LF, while "\r\nab" stops at 'a'.
        if (c == '\r') lf_is_text = false;
        else if (c != '\n' || lf_is_text) return true;
        ++m_pCur;
    }
}

int BufferedTextFile::ReadTextLine(char16_t* buffer, int length) {
    if (!FRAME_CHECK(buffer && length > 1)) return -1;
    // The buffer is null when its allocation failed in the constructor; each read then ends here.
    if (!m_pBuf || m_bEnded) return -1;
    if (!m_bStarted) {
        m_bStarted = true;
        // The mark can only stand at the start of the file, so it is looked for once, on the first
        // fill. Setting m_bEnded on a match makes later reads return -1 until Release clears it.
        if (m_pCur == m_pEnd) BufferedFill();
        if (m_pEnd - m_pCur >= 2 && IsMark(m_pBuf.get() + m_pCur)) {
            m_bBomSeen = 1;
            m_bUnicode = 1;
            m_bEnded = true;
            buffer[0] = 0;
            return 0;
        }
    }
    // A line handed out in pieces goes on with an LF that follows: only a CR ends it.
    if (!SkipLineEnds(m_bInLine)) {
        m_bEnded = true;
        return -1;
    }
    // One place is kept for the terminating zero. With length 4, "abcdef\r\n" comes as "abc", then
    // "def", then -1.
    const size_t room = static_cast<size_t>(length) - 1;
    size_t n = 0;
    while (n < room) {
        // No more data within a line ends it, so a last line without a CR is still returned. At
        // least one character is there by now, since SkipLineEnds stopped on one.
        if (m_pCur == m_pEnd && BufferedFill() == 0) break;
        const uint8_t* from = m_pBuf.get() + m_pCur;
        // Bounded by both the bytes left in the buffer and the room left for the caller, so a line
        // may span several fills and the copy never overruns either side.
        const size_t take = std::min(m_pEnd - m_pCur, room - n);
        const auto* cr = static_cast<const uint8_t*>(memchr(from, '\r', take));
        const size_t count = cr ? static_cast<size_t>(cr - from) : take;
        for (size_t i = 0; i < count; ++i) buffer[n + i] = from[i];
        n += count;
        m_pCur += count;
        if (cr) break;   // the line end stays for the next read to pass
    }
    // Also true when the line has exactly room characters; the CR found by the next SkipLineEnds
    // then ends it, and no empty piece is returned.
    m_bInLine = n == room;
    buffer[n] = 0;
    return static_cast<int>(n);
}

int BufferedTextFile::WriteTextLine(const char16_t* text, int length) { return WriteWideLine(text, length); }

// ================================================================ OpenTextFile

std::unique_ptr<TextFile> OpenTextFile(const char16_t* name, uint32_t access, uint32_t share,
                                       const void* security, uint32_t creation, uint32_t flags,
                                       const void* hTemplate) {
    bool unicode = true;
    // The other creations start from an empty file or fail, so there is no earlier text whose
    // encoding must be matched.
    if (creation == OPEN_EXISTING || creation == OPEN_ALWAYS) {
        File probe(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        uint8_t head[2];
        // The tests run left to right and stop at the first failure, so head is looked at only
        // once both bytes are read. The probe closes at the end of this block, before the
        // text-file object is made.
        if (name && probe.FileOpen() == 0 && probe.FileGetSize() >= 2 && probe.FileRead(head, 2) == 2)
            unicode = IsMark(head);
    }
    TextFile* file;
    if (unicode)
        file = new (std::nothrow) UnicodeTextFile(name, access, share, security, creation, flags, hTemplate);
    else
        file = new (std::nothrow) AnsiTextFile(name, access, share, security, creation, flags, hTemplate);
    // A failed allocation passes through as a null pointer. Deleting through TextFile is sound
    // because the destructor is virtual.
    return std::unique_ptr<TextFile>(file);
}

}  // namespace ui
