// Files and text files. `File` wraps one platform file handle together with the parameters it
// was made with; the text-file classes read and write text line by line in one of three
// encodings:
// - `AnsiTextFile`: 8-bit text (Latin-1), the whole file read at the first line;
// - `UnicodeTextFile`: UTF-16 little-endian with the byte-order mark FF FE, the whole file read
//   at the first line;
// - `BufferedTextFile`: 8-bit text read through a fixed buffer, for lists of any size.
// `OpenTextFile` picks the kind of an existing file from its first two bytes; a new text file is
// always UTF-16 with the mark.
//
// Lines cross these interfaces as UTF-16 (char16_t); buffer and text lengths count UTF-16
// characters. The line end is CR LF: a lone CR or a lone LF is a character of its line (the
// buffered reader, which ends a line at any CR, is the exception, see there).
//
// Results of ReadTextLine and Rewind, the same for all three kinds:
// - the length of the line (0 for an empty line), copied into the caller's buffer with a
//   terminating zero; a line may hold NUL characters, the length counts them;
// - -1 at the end of the text, for a file that is not open or cannot be read, and for a refused
//   call (a missing buffer, a buffer too small to hold anything).
// Nothing is ever written past `length` characters of the caller's buffer.
//
// Names are UTF-16 device paths ("\Storage Card\Voc\phBook.ini"), resolved by the platform on
// the device root; a name with a character above 0xFF cannot be opened.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"

namespace ui {

// Desired access, share modes, creation dispositions, attributes and seek methods of `File`, in
// the values of the device's file interface.
inline constexpr uint32_t GENERIC_READ = 0x80000000u;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000u;
inline constexpr uint32_t FILE_SHARE_READ = 1;
inline constexpr uint32_t FILE_SHARE_WRITE = 2;
inline constexpr uint32_t CREATE_NEW = 1;
inline constexpr uint32_t CREATE_ALWAYS = 2;
inline constexpr uint32_t OPEN_EXISTING = 3;
inline constexpr uint32_t OPEN_ALWAYS = 4;
inline constexpr uint32_t TRUNCATE_EXISTING = 5;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr uint32_t FILE_BEGIN = 0;
inline constexpr uint32_t FILE_CURRENT = 1;
inline constexpr uint32_t FILE_END = 2;

// One file handle and the parameters it is opened with. The constructor only stores them; the
// file opens at FileOpen and closes when the object goes.
class File {
public:
    // name: copied (null is kept as an empty name, which FileOpen refuses). access: GENERIC_READ and/or
    // GENERIC_WRITE (0 opens for reading). share, security, flags and template are kept as given;
    // the platform has no use for them. creation: CREATE_NEW ... TRUNCATE_EXISTING.
    File(const char16_t* name, uint32_t access, uint32_t share, const void* security, uint32_t creation,
         uint32_t flags, const void* hTemplate);
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens the file with the stored parameters: 0 on success, 1 on failure (the reason is in
    // plat::file_last_error()). Opening again closes the handle held before.
    int FileOpen();
    // The file's size, asked of the system once and then kept until the next write; 0 when the
    // file is not open; 0xFFFFFFFF for a file of 4 GiB or more.
    uint32_t FileGetSize();
    // Moves the file position. Without `high` the distance is a signed 32-bit value; with it,
    // *high holds the upper 32 bits of a 64-bit distance and receives those of the new position.
    // method: FILE_BEGIN, FILE_CURRENT or FILE_END. 1 on success; 0 when the file is not open,
    // for another method, and for a position before the start.
    int FileSeek(int32_t distance, int32_t* high, uint32_t method);
    // Reads dwBytesToRead bytes (fewer at the end of the file) into a buffer of bufferSize
    // bytes; the bytes read. 0 when the file is not open; a missing buffer or a count above
    // bufferSize is reported and reads nothing.
    uint32_t FileRead(void* buffer, uint32_t bufferSize, uint32_t dwBytesToRead);
    uint32_t FileRead(void* buffer, uint32_t size);
    // Writes count bytes: count, or 0 when the write failed (reported) or the file is not open.
    uint32_t FileWrite(const void* buffer, uint32_t count);

    bool IsOpen() const { return m_hHandle.is_open(); }
    // 1 until an open succeeds, and again after a failed one.
    int32_t Failed() const { return m_bFailed; }
    const std::u16string& Name() const { return m_fileName; }
    bool WasRead() const { return m_bRead != 0; }
    bool WasWritten() const { return m_bWritten != 0; }

protected:
    // The current position, -1 when the file is not open.
    int64_t Position();
    // Clears the read and write flags and the kept size (a rewound file starts afresh).
    void ResetUse();
    // The whole file from its start into *bytes; false (nothing read) when the file is not open,
    // larger than kMaxTextBytes, cannot be held in memory, or cannot be read whole.
    bool ReadWhole(std::string* bytes);

private:
    plat::File m_hHandle;
    int32_t m_bFailed = 1;
    std::u16string m_fileName;
    uint32_t m_dwAccess;
    uint32_t m_dwCreation;
    uint8_t m_bRead = 0;
    uint8_t m_bWritten = 0;
    uint32_t m_dwSize = 0;
    int32_t m_bSizeKnown = 0;
};

// The largest file the whole-file readers take (line lengths must fit an int).
inline constexpr int64_t kMaxTextBytes = 0x3FFFFFFF;

// A text file of one of the three kinds. Objects come from OpenTextFile or the constructors
// below; the caller opens them with FileOpen and deletes them when done.
class TextFile : public File {
public:
    ~TextFile() override;

    // Frees the read buffer (what was read ahead); the next read starts again at the first line.
    virtual void Release() = 0;
    // Starts the file afresh (read and write flags and the kept size cleared, position at the
    // start) and returns its first line as ReadTextLine does.
    virtual int Rewind(char16_t* buffer, int length);
    // The next line into buffer (length characters); see the results at the top of this file.
    virtual int ReadTextLine(char16_t* buffer, int length) = 0;
    // Writes length characters of text as one line: CR LF follows unless the text ends with
    // CR LF itself. The characters written (see each kind), -1 when the write failed.
    virtual int WriteTextLine(const char16_t* text, int length) = 0;

    // 1 when the text is UTF-16.
    int32_t IsUnicode() const { return m_bUnicode; }

protected:
    TextFile(const char16_t* name, uint32_t access, uint32_t share, const void* security, uint32_t creation,
             uint32_t flags, const void* hTemplate, int32_t unicode);
    // Writes UTF-16 bytes, the byte-order mark first when nothing was written through this
    // object yet and the position is the start of the file. The bytes written (mark included),
    // -1 when a write failed.
    int64_t WriteWithMark(const void* bytes, size_t count);
    // A UTF-16 line as UnicodeTextFile writes it: the characters written (the mark counts as
    // one), -1 on failure.
    int WriteWideLine(const char16_t* text, int length);

    int32_t m_bUnicode;
};

// Reads the whole file at the first line and hands it out line by line; each object keeps its
// own place. Lines end at CR LF; the last line is given whether or not CR LF ends it. A line
// of `length` characters or more is not copied and not passed: its length is returned, and a
// read with a larger buffer gets it.
class AnsiTextFile final : public TextFile {
public:
    AnsiTextFile(const char16_t* name, uint32_t access, uint32_t share, const void* security, uint32_t creation,
                 uint32_t flags, const void* hTemplate);
    void Release() override;
    int ReadTextLine(char16_t* buffer, int length) override;
    // The text as 8-bit characters (those above 0xFF become '?'), then CR LF: the bytes written.
    int WriteTextLine(const char16_t* text, int length) override;

private:
    std::string m_pReadBuf;   // the whole file
    size_t m_cursor = 0;
    int m_state = 0;          // 0 nothing read yet, 1 reading, 2 at the end
};

// As AnsiTextFile, with UTF-16 little-endian data: a leading byte-order mark is skipped and a
// last odd byte (half a character) is not read.
class UnicodeTextFile final : public TextFile {
public:
    UnicodeTextFile(const char16_t* name, uint32_t access, uint32_t share, const void* security,
                    uint32_t creation, uint32_t flags, const void* hTemplate);
    void Release() override;
    int ReadTextLine(char16_t* buffer, int length) override;
    // The byte-order mark before the first write at the start of the file, the text, then CR
    // LF: the characters written, the mark counting as one.
    int WriteTextLine(const char16_t* text, int length) override;
    // Raw bytes, the mark first as for WriteTextLine: count, or -1 on failure.
    int UnicodeTextFileWrite(const void* bytes, uint32_t count);

private:
    std::u16string m_pReadBuf;   // the whole file after the mark
    size_t m_cursor = 0;
    int m_state = 0;
};

// 8-bit text read bufferSize bytes at a time (at least 2). A line ends at a CR, and every CR and
// LF after it belongs to that line end, so empty lines are never returned; CR and LF bytes at
// the start of the file are skipped too. A line longer than length - 1 characters comes in
// pieces of length - 1 characters (nothing is lost or skipped). length must be at least 2.
// A file that begins with the byte-order mark FF FE is UTF-16, which this class does not
// decode: the first read sets the mark flags and returns 0, every later read -1.
class BufferedTextFile final : public TextFile {
public:
    BufferedTextFile(const char16_t* name, uint32_t access, uint32_t share, const void* security,
                     uint32_t creation, uint32_t flags, const void* hTemplate, uint32_t bufferSize);
    ~BufferedTextFile() override;
    void Release() override;
    int ReadTextLine(char16_t* buffer, int length) override;
    // As UnicodeTextFile.
    int WriteTextLine(const char16_t* text, int length) override;

    bool BomSeen() const { return m_bBomSeen != 0; }

private:
    // Reads the next m_dwBufSize bytes into the buffer; the number read.
    uint32_t BufferedFill();
    // Passes CR and LF bytes, refilling as needed (an LF before the first CR stays when
    // lf_is_text); false at the end of the data.
    bool SkipLineEnds(bool lf_is_text);

    uint8_t m_bBomSeen = 0;
    uint32_t m_dwBufSize;
    std::unique_ptr<uint8_t[]> m_pBuf;
    size_t m_pCur = 0;   // offsets into m_pBuf
    size_t m_pEnd = 0;
    bool m_bStarted = false;
    bool m_bEnded = false;
    bool m_bInLine = false;   // the last read filled the caller's buffer within a line
};

// A new text-file object for the name, not yet opened. For OPEN_EXISTING and OPEN_ALWAYS the
// file is looked at first (opened for reading with OPEN_ALWAYS, so a missing file exists,
// empty, afterwards): one of 2 bytes or more that does not begin with FF FE gets an
// AnsiTextFile; every other case (the mark, a shorter file, a file that cannot be opened, any
// other creation) gets a UnicodeTextFile. Null when the object cannot be allocated.
std::unique_ptr<TextFile> OpenTextFile(const char16_t* name, uint32_t access, uint32_t share,
                                       const void* security, uint32_t creation, uint32_t flags,
                                       const void* hTemplate);

}  // namespace ui
