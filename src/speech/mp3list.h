// The music player's data: the buffered file all playlist and sound-file copying goes through,
// the tag reader that gives songs their titles, and the one playlist the player plays.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sync.h"

namespace speech {

constexpr size_t FILE_BUF_RW_SIZE = 262144;
constexpr size_t MP3_PATH_LEN = 261;     // a path with its NUL
constexpr size_t MP3_TITLE_LEN = 101;    // a title with its NUL
constexpr size_t MP3_TAG_FIELD = 30;     // a tag field with its NUL
constexpr int MP3_PAGE_ITEMS = 26;       // playlist items on one page of the editor

// A file read or written one byte at a time through a 256 KB buffer. type 0 reads, 1 writes.
class BufferedFile {
public:
    BufferedFile(plat::File* file, int type);
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;
    ~BufferedFile();
    bool ok() const { return file_ != nullptr; }
    // 1 with the next byte, 0 at the end (or for a write file).
    int ReadByte(uint8_t* out);
    // Steps back one byte, so that the next ReadByte gives it again.
    void UnreadByte();
    // False when the file could not take the byte (or is a read file).
    bool WriteByte(uint8_t b);
    bool WriteBytes(const void* p, size_t n);
    // Writes out what a write file holds, then closes the file; false when a write failed.
    bool Close();

private:
    bool Flush();
    plat::File* file_ = nullptr;
    int type_ = 0;
    std::vector<uint8_t> m_bRxBuf;
    size_t m_iRxCount = 0;   // bytes in the buffer
    size_t m_iRxOut = 0;     // the next byte to read, or the bytes written so far
    bool failed_ = false;
};

// The title, artist and album of a sound file: ID3v2 (versions 3 and 4) first, else ID3v1.
class Mp3Tags {
public:
    // Reads the tags of a device path; true when a tag was found.
    bool Read(const std::string& path);
    // The same from the file's bytes (the whole file, or its start when size says more).
    bool ReadBytes(const uint8_t* head, size_t n, const uint8_t* tail128, uint64_t size);
    char title[MP3_TAG_FIELD] = {};
    char artist[MP3_TAG_FIELD] = {};
    char album[MP3_TAG_FIELD] = {};
    bool found = false;

private:
    bool ReadV2(const uint8_t* p, size_t n, uint64_t size);
    void ReadV1(const uint8_t* t);
};

// Copies a sound file, leaving out a leading ID3v2 tag. Refused (false, nothing written) when
// the file cannot be read or its tag claims more bytes than the file has.
bool CopyAudioFile(const std::string& from, const std::string& to);

struct Mp3Item {
    std::string path;    // absolute when it begins with '\', else relative to the playlist's folder
    std::string title;
};

// The playlist the music player plays. Every member takes the list's own lock, so the player
// thread and the logic thread can use it at once.
class Mp3Playlist {
public:
    bool AddAfterCurrent(const std::string& path, const std::string& title);
    bool AddAtEnd(const std::string& path, const std::string& title);
    void RemoveCurrent();
    void Clear(int full);
    // Moves the current item (cursor 0) or the play cursor (cursor 1); false at either end.
    bool Next(int cursor);
    bool Prev(int cursor);
    void Shuffle();
    void Unshuffle();
    bool MoveUp();
    bool MoveDown();
    // The index of the first item of the page holding the current item, and the current
    // item's index within that page.
    void PageOf(int* first, int* index) const;
    void SetNames(const std::string& folder, const std::string& file, bool temporary);
    // Reads a ".m3u" file; false (nothing created or changed on the card) when it is missing.
    bool Load(const std::string& file);
    // Writes the list as an extended ".m3u" when it was changed and is not temporary; false
    // when the write failed (the file on the card is then as it was).
    bool Save();
    // Writes the list as an extended ".m3u" under a new name, changed or not; the list is no
    // longer temporary. Moving to another folder makes relative item paths absolute, so that
    // they still name the same files. False when the write failed: names, paths and flags are
    // then as they were.
    bool SaveAs(const std::string& folder, const std::string& file);

    int Count() const;
    int Current() const;
    int PlayIndex() const;
    void SetCurrent(int index);
    bool Item(int index, Mp3Item* out) const;
    bool PlayItem(Mp3Item* out) const;
    // The file path of an item (the folder joined in front of a relative path); empty when the
    // joined path would not fit the device's 260 characters.
    std::string ItemFile(const Mp3Item& item) const;
    std::string FileName() const;
    std::string Folder() const;
    bool Modified() const;
    bool Temporary() const;
    bool Shuffled() const;
    // The play cursor back to the first item (in shuffle order when shuffled).
    void RestartPlay();
    // The playlist's name for the screen: the file name without its folder, or empty for a
    // temporary or empty list (the screen shows its own words for those).
    std::string BareName() const;

private:
    bool InsertLocked(size_t at, const std::string& path, const std::string& title);
    mutable plat::RecursiveLock lock_;
    std::vector<Mp3Item> items_;
    int current_ = -1;
    int play_ = -1;
    std::vector<int> order_;   // shuffle order: item indexes
    int order_pos_ = 0;
    bool shuffled_ = false;
    bool modified_ = false;
    bool temporary_ = false;
    std::string file_, folder_;
};

extern Mp3Playlist g_Mp3Playlist;

// A title for a file: its tag title, else its file name without folder and extension.
std::string Mp3TitleOf(const std::string& path);

}  // namespace speech
