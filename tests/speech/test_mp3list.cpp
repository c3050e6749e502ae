// The music player's data: the buffered file, the tag reader, the copying of sound files without
// their ID3v2 tag and the playlist with its ".m3u" files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/files.h"
#include "speech/mp3list.h"
#include "support/device_root.h"
#include "support/mp3_files.h"

using namespace speech;
using test_support::ReadFile;
using test_support::WriteFile;

namespace {

using TagBytes = std::vector<uint8_t>;

// The builders below stack up a file from the inside out: Text puts the encoding byte before the
// characters, Frame puts a header before that body, and Tag puts the "ID3" header before the
// frames and audio bytes after them. V1 builds the other kind, whose tag stands at the end. Append
// adds the characters of a string without a closing NUL, which would shift the fields that follow.
void Append(TagBytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// Puts 7 bits in each byte, highest first, so that no size byte has its top bit set. 201 becomes
// 0, 0, 1, 0x49, since 1 * 128 + 73 = 201. A value of 2^28 or more loses its upper bits.
TagBytes Synchsafe(uint32_t n) {
    return {static_cast<uint8_t>(n >> 21 & 0x7F), static_cast<uint8_t>(n >> 14 & 0x7F),
            static_cast<uint8_t>(n >> 7 & 0x7F), static_cast<uint8_t>(n & 0x7F)};
}
// Uses all 8 bits of each byte, so 201 becomes 0, 0, 0, 0xC9.
TagBytes Big32(uint32_t n) {
    return {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
            static_cast<uint8_t>(n)};
}

// One text frame of version 3 or 4.
TagBytes Frame(int version, const char* id, const TagBytes& body, uint8_t format = 0) {
    TagBytes f;
    Append(f, id);
    // Version 4 frames carry a synchsafe size, version 3 frames a plain one. The two forms are the
    // same below 128, so only a longer body shows whether a reader tells them apart.
    const TagBytes size = version == 4 ? Synchsafe(static_cast<uint32_t>(body.size()))
                                    : Big32(static_cast<uint32_t>(body.size()));
    f.insert(f.end(), size.begin(), size.end());
    // The two flag bytes complete the 10-byte frame header; format is the second one.
    f.push_back(0);
    f.push_back(format);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}
// The encoding byte counts as part of the frame's body, so 200 characters give a frame size of
// 201.
TagBytes Text(uint8_t encoding, const TagBytes& text) {
    TagBytes b{encoding};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}
// Copies by the string's length, so NUL bytes inside the text are kept.
TagBytes Latin(const std::string& s) { return TagBytes(s.begin(), s.end()); }

// An ID3v2 tag of frames (the size as given, or the frames' size), followed by audio bytes.
TagBytes Tag(int version, const TagBytes& frames, uint8_t flags = 0, int64_t size = -1) {
    TagBytes t = {'I', 'D', '3', static_cast<uint8_t>(version), 0, flags};
    // A negative size means the true length of the frames. A given size is written as it is, which
    // lets a case claim a longer tag than the file holds. The 10 header bytes are not counted in
    // either.
    const TagBytes s = Synchsafe(static_cast<uint32_t>(size < 0 ? frames.size() : static_cast<size_t>(size)));
    t.insert(t.end(), s.begin(), s.end());
    t.insert(t.end(), frames.begin(), frames.end());
    // Bytes behind the frames, so that a tag of the right size ends before the file does.
    TagBytes audio(200, 0x55);
    t.insert(t.end(), audio.begin(), audio.end());
    return t;
}

// Builds 300 filler bytes followed by the 128-byte ID3v1 block. Title, artist and album start at
// offsets 3, 33 and 63 of that block, 30 bytes each. A shorter text is padded with NULs, while one
// of 30 characters fills its field and has no NUL behind it.
TagBytes V1(const std::string& title, const std::string& artist, const std::string& album) {
    TagBytes f(300, 0x11);
    TagBytes t(128, 0);
    std::copy_n("TAG", 3, t.begin());
    std::copy(title.begin(), title.end(), t.begin() + 3);
    std::copy(artist.begin(), artist.end(), t.begin() + 33);
    std::copy(album.begin(), album.end(), t.begin() + 63);
    f.insert(f.end(), t.begin(), t.end());
    return f;
}

// Each test gets its own device root. Host gives the host's path of a file that the code under
// test names by its device path: Host("t.mp3") is "\t.mp3" on the device.
class Mp3ListTest : public ::testing::Test {
protected:
    test_support::DeviceRoot root{"mp3list"};
    std::string Host(const std::string& name) const { return (root.path() / name).string(); }
    // The playlist is a global object, so it is emptied here to keep one test's items and names
    // out of the next.
    void TearDown() override { g_Mp3Playlist.Clear(1); }
};

}  // namespace

// Runs Mp3Tags::Read over hand-made files. The expected texts are single bytes: characters such as
// 0xE9 are kept, and those without a place there, the Cyrillic letter 0x043A and the euro sign,
// come out as a question mark.
TEST_F(Mp3ListTest, TagsFromCraftedFiles) {
    const TagBytes utf16le = {0xFF, 0xFE, 'C', 0, 0xE9, 0, 'l', 0, 0x3A, 0x04, 0, 0};
    // Encoding 2 has no byte order mark and puts the high byte first, unlike the text above, whose
    // 0xFF 0xFE mark says that the low byte comes first.
    const TagBytes utf16be = {0, 'N', 0, 'o', 0, 0xEB, 0, 'l'};
    const TagBytes utf8 = {'S', 0xC3, 0xA9, 'n', 0xE2, 0x82, 0xAC};
    TagBytes v3 = Frame(3, "TIT2", Text(1, utf16le));
    // The blanks and the tab behind "Album" must be gone from the text that is read.
    for (const TagBytes& f : {Frame(3, "TPE1", Text(2, utf16be)), Frame(3, "TALB", Text(0, Latin("Album  \t")))})
        v3.insert(v3.end(), f.begin(), f.end());
    TagBytes v4 = Frame(4, "TIT2", Text(3, utf8));
    TagBytes big = Frame(4, "TPE1", Text(0, Latin(std::string(200, 'x'))));   // a synchsafe size of 201
    v4.insert(v4.end(), big.begin(), big.end());
    // 7 is no known encoding, so the album is expected to stay empty while the frames before it
    // still count.
    TagBytes unknown = Frame(4, "TALB", Text(7, Latin("junk")));
    v4.insert(v4.end(), unknown.begin(), unknown.end());
    // A frame that claims more than its tag holds ends the reading; the frames before it count.
    TagBytes past = Frame(3, "TIT2", Text(0, Latin("Kept")));
    TagBytes endless = Frame(3, "TPE1", Text(0, Latin("Lost")));
    // Byte 4 is the highest byte of the frame's size, which turns 5 into 0x7F000005.
    endless[4] = 0x7F;
    past.insert(past.end(), endless.begin(), endless.end());
    // Unsynchronised: the 0xFF 0x00 pairs stand for 0xFF.
    TagBytes unsync = Frame(3, "TIT2", Text(0, {'y', 0xFF, 0x00, 'z'}));
    // The body is stored in 5 bytes: the encoding, 'y', 0xFF, 0x00 and 'z'. Undoing the pair
    // leaves 4, and that is the size the frame must state. The tag's own size still counts the
    // stored bytes.
    unsync[7] = 4;   // the size after the pairs are undone
    // A full 30-byte ID3v1 title is cut to its 29 characters and the NUL.
    const std::string long_title(30, 'L');
    // Only the last 128 bytes of this file are used below: an ID3v1 block with no audio before it
    // is expected to count as no tag.
    const TagBytes v1 = V1("A", "B", "C");

    struct Case {
        const char* name;
        TagBytes file;
        bool found;
        std::string title, artist, album;
    } cases[] = {
        {"v2.3 UTF-16 and Latin-1", Tag(3, v3), true, "C\xE9l?", "No\xEBl", "Album"},
        {"v2.4 UTF-8, synchsafe sizes", Tag(4, v4), true, "S\xE9n?", std::string(29, 'x'), ""},
        {"frame past the tag", Tag(3, past), true, "Kept", "", ""},
        {"tag past the file", Tag(3, Frame(3, "TIT2", Text(0, Latin("Short"))), 0, 0x0FFFFFFF), true, "Short", "", ""},
        {"unsynchronised v2.3", Tag(3, unsync, 0x80), true, "y\xFFz", "", ""},
        {"ID3v1", V1("One  ", "Two", "Three"), true, "One", "Two", "Three"},
        {"ID3v1 long field", V1(long_title, "", ""), true, std::string(29, 'L'), "", ""},
        {"no tag", TagBytes(500, 0x22), false, "", "", ""},
        {"128 bytes only", TagBytes(v1.end() - 128, v1.end()), false, "", "", ""},
        {"header only", TagBytes{'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, true, "", "", ""},
    };
    // Every case overwrites the same file and reads it into a fresh Mp3Tags, so no text of an
    // earlier case can pass for a result. The texts are compared for untagged files as well, where
    // they must be empty.
    for (const Case& c : cases) {
        WriteFile(Host("t.mp3"), c.file);
        Mp3Tags tags;
        EXPECT_EQ(tags.Read("\\t.mp3"), c.found) << c.name;
        EXPECT_EQ(std::string(tags.title), c.title) << c.name;
        EXPECT_EQ(std::string(tags.artist), c.artist) << c.name;
        EXPECT_EQ(std::string(tags.album), c.album) << c.name;
    }
}

// Checks the reader against tags it did not get from the builders above. The test is skipped where
// the outside tools are not installed.
TEST_F(Mp3ListTest, TagsWrittenByTheTaggingTool) {
    if (!test_support::HaveMp3Tools()) GTEST_SKIP() << "sox, lame or id3v2 missing";
    struct Case {
        const char* version;
        bool tagged;
    } cases[] = {{"2", true}, {"1", true}, {"", true}, {nullptr, false}};
    // The tone file is made anew for each case; otherwise the tag of the case before would still
    // be in it. The last case is left untagged and must give a false result with empty texts.
    for (const Case& c : cases) {
        ASSERT_TRUE(test_support::MakeToneMp3(Host("s.mp3"), 0.2, 440));
        if (c.tagged) {
            ASSERT_TRUE(test_support::TagMp3(Host("s.mp3"), "Morning Song", "The Band", "Days", c.version));
        }
        Mp3Tags tags;
        EXPECT_EQ(tags.Read("\\s.mp3"), c.tagged) << (c.version ? c.version : "none");
        EXPECT_EQ(std::string(tags.title), c.tagged ? "Morning Song" : "");
        EXPECT_EQ(std::string(tags.artist), c.tagged ? "The Band" : "");
        EXPECT_EQ(std::string(tags.album), c.tagged ? "Days" : "");
    }
}

TEST_F(Mp3ListTest, CopyLeavesOutTheTagAndRefusesATagLongerThanTheFile) {
    // The synchsafe size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so with its 10-byte header the
    // tag ends at offset 267. A plain reading of the same bytes would give 513 and cut at the
    // wrong place.
    TagBytes tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 2, 1};
    tagged.resize(267, 0xAA);
    // Counting bytes make a cut that is off by even one byte show up in the comparison.
    for (int i = 0; i < 100; ++i) tagged.push_back(static_cast<uint8_t>(i));
    WriteFile(Host("a.mp3"), tagged);
    ASSERT_TRUE(CopyAudioFile("\\a.mp3", "\\b.mp3"));
    EXPECT_EQ(ReadFile(Host("b.mp3")), TagBytes(tagged.begin() + 267, tagged.end())) << "10 + 257 bytes left out";

    const TagBytes plain(1000, 0x42);
    WriteFile(Host("plain.wav"), plain);
    ASSERT_TRUE(CopyAudioFile("\\plain.wav", "\\b.mp3"));
    EXPECT_EQ(ReadFile(Host("b.mp3")), plain) << "a file without a tag is copied whole";

    // The size bytes 0x7F, 0x7F claim 127 * 128 + 127 = 16383 bytes, but the file has only 300.
    TagBytes liar = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x7F, 0x7F};
    liar.resize(300, 1);
    WriteFile(Host("liar.mp3"), liar);
    EXPECT_FALSE(CopyAudioFile("\\liar.mp3", "\\b.mp3"));
    // The target still holds the copy made just before, so a refused source must be found out
    // before the target is emptied.
    EXPECT_EQ(ReadFile(Host("b.mp3")), plain) << "the target is left as it was";
    EXPECT_FALSE(CopyAudioFile("\\missing.mp3", "\\c.mp3"));
    EXPECT_FALSE(plat::file_exists("\\c.mp3"));

    // A plain return instead of a skip, because the checks above need no tools and their result
    // should stand.
    if (!test_support::HaveMp3Tools()) return;
    ASSERT_TRUE(test_support::MakeToneMp3(Host("tone.mp3"), 0.3, 440));
    // The copy is taken before tagging, so that tone.mp3 keeps the untagged bytes that the result
    // is compared with.
    std::filesystem::copy_file(Host("tone.mp3"), Host("tagged.mp3"));
    ASSERT_TRUE(test_support::TagMp3(Host("tagged.mp3"), "T", "A", "B", "2"));
    ASSERT_TRUE(CopyAudioFile("\\tagged.mp3", "\\untagged.mp3"));
    EXPECT_EQ(ReadFile(Host("untagged.mp3")), ReadFile(Host("tone.mp3")));
}

TEST_F(Mp3ListTest, BufferedFileReadsStepsBackAndWrites) {
    // A file shorter than the buffer, one that fills it exactly and one that runs 3 bytes into a
    // second filling. The end of the file therefore falls inside a buffer and right on its edge.
    for (const size_t size : {size_t{5}, FILE_BUF_RW_SIZE, FILE_BUF_RW_SIZE + 3}) {
        TagBytes data(size);
        // The values repeat only after 256 bytes, because 13 is odd, so a skipped or doubled byte
        // is noticed.
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
        WriteFile(Host("b.bin"), data);
        plat::File f;
        ASSERT_TRUE(f.open("\\b.bin", plat::kFileRead, plat::Disposition::OpenExisting));
        // The second argument sets the direction: 0 reads, 1 writes. The checks below show that
        // either kind refuses the other's calls.
        BufferedFile r(&f, 0);
        uint8_t b = 0;
        for (size_t i = 0; i < size; ++i) ASSERT_TRUE(r.ReadByte(&b) && b == data[i]) << size << " at " << i;
        // A read at the end gives 0 and not an error, and the step back after it must still work.
        EXPECT_EQ(r.ReadByte(&b), 0) << size;
        r.UnreadByte();   // at the end, with an empty buffer: back to the last byte
        ASSERT_EQ(r.ReadByte(&b), 1) << size;
        EXPECT_EQ(b, data[size - 1]) << size;
        r.UnreadByte();   // inside the buffer
        ASSERT_EQ(r.ReadByte(&b), 1);
        EXPECT_EQ(b, data[size - 1]) << size;
        EXPECT_FALSE(r.WriteByte(1)) << "a read file takes no bytes";
    }
    plat::File out;
    ASSERT_TRUE(out.open("\\w.bin", plat::kFileWrite, plat::Disposition::CreateAlways));
    // Two full buffers and 7 bytes more, so the last part does not fill a buffer.
    TagBytes big(FILE_BUF_RW_SIZE * 2 + 7);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i >> 3);
    BufferedFile w(&out, 1);
    ASSERT_TRUE(w.WriteBytes(big.data(), big.size()));
    uint8_t b;
    EXPECT_EQ(w.ReadByte(&b), 0) << "a write file gives no bytes";
    // The contents are compared only after Close, since the last bytes may wait in the buffer
    // until then.
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(ReadFile(Host("w.bin")), big);
}

// A plain list has no titles, so they come from the files' own tags. In the extended form the
// #EXTINF text wins over the tag: one.mp3 is "Given Title" there although its tag says "First".
TEST_F(Mp3ListTest, LoadsBothFormsOfM3u) {
    root.add_folder("USB Storage/music");
    WriteFile(Host("USB Storage/music/one.mp3"), V1("First", "", ""));
    WriteFile(Host("USB Storage/music/two.mp3"), V1("Second", "", ""));
    // 300 characters are more than the 260 a path may have. The line is skipped, as the empty one
    // is, and the lines after it still load.
    const std::string long_path(300, 'p');
    WriteFile(Host("USB Storage/music/plain.m3u"),
              Latin("one.mp3\r\n\r\n" + long_path + "\r\n\\USB Storage\\music\\two.mp3\r\n"));
    // The title of 150 characters is expected back cut to 100.
    WriteFile(Host("USB Storage/music/ext.m3u"),
              Latin("#EXTMP3\r\n#EXTINF:-1,Given Title\r\none.mp3\r\n#EXTINF:-1," + std::string(150, 't') +
                    "\r\n\\USB Storage\\music\\two.mp3\r\n"));
    WriteFile(Host("USB Storage/music/odd.m3u"), TagBytes{'o', 'n', 'e', '.', 'm', 'p', '3', '\r', 'x', 0, 'y', '\n',
                                                       't', 'w', 'o', '.', 'm', 'p', '3'});
    struct Case {
        const char* file;
        std::vector<std::pair<std::string, std::string>> items;
    } cases[] = {
        {"\\USB Storage\\music\\plain.m3u", {{"one.mp3", "First"}, {"\\USB Storage\\music\\two.mp3", "Second"}}},
        {"\\USB Storage\\music\\ext.m3u",
         {{"one.mp3", "Given Title"}, {"\\USB Storage\\music\\two.mp3", std::string(100, 't')}}},
        // CR bytes are dropped, a line holding a NUL is skipped, the last line needs no LF.
        {"\\USB Storage\\music\\odd.m3u", {{"two.mp3", "Second"}}},
    };
    for (const Case& c : cases) {
        // Load replaces what the list held, so each count is that of one file alone.
        ASSERT_TRUE(g_Mp3Playlist.Load(c.file)) << c.file;
        ASSERT_EQ(g_Mp3Playlist.Count(), static_cast<int>(c.items.size())) << c.file;
        for (int i = 0; i < g_Mp3Playlist.Count(); ++i) {
            Mp3Item it;
            ASSERT_TRUE(g_Mp3Playlist.Item(i, &it));
            EXPECT_EQ(it.path, c.items[static_cast<size_t>(i)].first) << c.file;
            EXPECT_EQ(it.title, c.items[static_cast<size_t>(i)].second) << c.file;
        }
        // Loading is not a change. If it set the flag, a later Save would rewrite a file nobody
        // edited.
        EXPECT_FALSE(g_Mp3Playlist.Modified());
        EXPECT_EQ(g_Mp3Playlist.Folder(), "\\USB Storage\\music");
    }
    // The list loaded last holds just "two.mp3", a relative path, which ItemFile joins to the
    // folder of the playlist.
    Mp3Item it;
    g_Mp3Playlist.Item(0, &it);
    EXPECT_EQ(g_Mp3Playlist.ItemFile(it), "\\USB Storage\\music\\two.mp3");

    // A mistyped name: nothing loaded, nothing created.
    EXPECT_FALSE(g_Mp3Playlist.Load("\\USB Storage\\music\\mistyped.m3u"));
    EXPECT_FALSE(plat::file_exists("\\USB Storage\\music\\mistyped.m3u"));
}

// The 10000 short lines and the last one give 10001 items. The line of three million characters
// between them must be dropped without ending the load.
TEST_F(Mp3ListTest, ManyItemsAndEndlessLines) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "\\s" + std::to_string(i) + ".mp3\n";
    text += std::string(3'000'000, 'x') + "\n\\last.mp3";
    WriteFile(Host("big.m3u"), Latin(text));
    ASSERT_TRUE(g_Mp3Playlist.Load("\\big.m3u"));
    EXPECT_EQ(g_Mp3Playlist.Count(), 10001);
    g_Mp3Playlist.Shuffle();
    std::set<int> seen;
    // The index is taken before each step, or the first item of the shuffled order would be
    // missed. The set drops repeats, so 10001 different indices mean that every item had its turn.
    do seen.insert(g_Mp3Playlist.PlayIndex());
    while (g_Mp3Playlist.Next(1));
    EXPECT_EQ(seen.size(), 10001u) << "the shuffle order holds every item once";
}

TEST_F(Mp3ListTest, SaveWritesTheExtendedFormThroughATemporaryFile) {
    WriteFile(Host("list.m3u"), Latin("#EXTMP3\r\n#EXTINF:-1,Old\r\nold.mp3\r\n"));
    ASSERT_TRUE(g_Mp3Playlist.Load("\\list.m3u"));
    // Save on an unmodified list counts as a success, so callers need not ask Modified first.
    EXPECT_TRUE(g_Mp3Playlist.Save()) << "nothing changed: nothing written";
    g_Mp3Playlist.AddAtEnd("new.mp3", "New");
    g_Mp3Playlist.AddAtEnd("\\abs\\x.mp3", "X");
    // A read-only file on the card is kept as it was and the list stays modified.
    plat::set_attributes("\\list.m3u", plat::kAttrReadOnly);
    EXPECT_FALSE(g_Mp3Playlist.Save());
    EXPECT_EQ(ReadFile(Host("list.m3u")), Latin("#EXTMP3\r\n#EXTINF:-1,Old\r\nold.mp3\r\n"));
    EXPECT_TRUE(g_Mp3Playlist.Modified());
    // Once the file can be written again, the same Save goes through without another edit, because
    // the failed one left the list modified.
    plat::set_attributes("\\list.m3u", 0);
    ASSERT_TRUE(g_Mp3Playlist.Save());
    EXPECT_FALSE(g_Mp3Playlist.Modified());
    EXPECT_EQ(ReadFile(Host("list.m3u")),
              Latin("#EXTMP3\r\n#EXTINF:-1,Old\r\nold.mp3\r\n#EXTINF:-1,New\r\nnew.mp3\r\n#EXTINF:-1,X\r\n\\abs\\x.mp3\r\n"));
    // A temporary list is never written.
    g_Mp3Playlist.SetNames("\\tmp", "\\tmp\\Drive.m3u", true);
    // The added item gives the list a change, so it is the temporary flag alone that keeps Save
    // from writing. The call still reports success.
    g_Mp3Playlist.AddAtEnd("y.mp3", "Y");
    EXPECT_TRUE(g_Mp3Playlist.Save());
    EXPECT_FALSE(plat::file_exists("\\tmp\\Drive.m3u"));
}

// A title with line breaks (a tag may hold them) must not split its item in the saved file, and
// a path that holds one is refused: the saved list reads back item for item.
TEST_F(Mp3ListTest, SavedListReadsBackDespiteLineBreaksInTexts) {
    g_Mp3Playlist.Clear(1);
    g_Mp3Playlist.SetNames("", "\\breaks.m3u", false);
    // The length of 12 is given because the NUL would otherwise end the text after "Lines". CR, LF
    // and NUL each become one blank, so "Two" and "Lines" end up two blanks apart.
    EXPECT_TRUE(g_Mp3Playlist.AddAtEnd("a.mp3", std::string("Two\r\nLines\0x", 12)));
    EXPECT_FALSE(g_Mp3Playlist.AddAtEnd("b\n.mp3", "B"));
    EXPECT_TRUE(g_Mp3Playlist.AddAtEnd("c.mp3", "C"));
    ASSERT_TRUE(g_Mp3Playlist.Save());
    ASSERT_TRUE(g_Mp3Playlist.Load("\\breaks.m3u"));
    ASSERT_EQ(g_Mp3Playlist.Count(), 2);
    Mp3Item it;
    g_Mp3Playlist.Item(0, &it);
    EXPECT_EQ(it.path, "a.mp3");
    EXPECT_EQ(it.title, "Two  Lines x");
    g_Mp3Playlist.Item(1, &it);
    EXPECT_EQ(it.path, "c.mp3");
    EXPECT_EQ(it.title, "C");
}

// Follows the current item through adding, moving and removing. Each added item becomes the
// current one, so the loop leaves index 29 current.
TEST_F(Mp3ListTest, EditingMovesTheCurrentItem) {
    g_Mp3Playlist.Clear(1);
    for (int i = 0; i < 30; ++i) g_Mp3Playlist.AddAtEnd("s" + std::to_string(i) + ".mp3", "T" + std::to_string(i));
    auto title = [](int i) {
        Mp3Item it;
        g_Mp3Playlist.Item(i, &it);
        return it.title;
    };
    int first = -1, index = -1;
    // A page holds 26 items: index 29 is place 3 on the page that starts at 26, and index 25 is
    // the last place of the first page.
    g_Mp3Playlist.PageOf(&first, &index);
    EXPECT_EQ(first, 26);
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(g_Mp3Playlist.Next(0)) << "no move past the end";
    // Four moves take T29 from index 29 to 25 and push T25 to T28 down by one each.
    ASSERT_TRUE(g_Mp3Playlist.MoveUp());
    ASSERT_TRUE(g_Mp3Playlist.MoveUp());
    ASSERT_TRUE(g_Mp3Playlist.MoveUp());
    ASSERT_TRUE(g_Mp3Playlist.MoveUp());
    EXPECT_EQ(g_Mp3Playlist.Current(), 25);
    EXPECT_EQ(title(25), "T29") << "the moved item stays current";
    g_Mp3Playlist.PageOf(&first, &index);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(index, 25);
    // Removing index 25 brings T25 up from 26 into the gap, so the current index stays the same
    // and names another item.
    g_Mp3Playlist.RemoveCurrent();
    EXPECT_EQ(g_Mp3Playlist.Count(), 29);
    EXPECT_EQ(title(g_Mp3Playlist.Current()), "T25") << "its neighbour becomes current";
    // At the first item neither the item nor the current position can go further up.
    g_Mp3Playlist.SetCurrent(0);
    EXPECT_FALSE(g_Mp3Playlist.MoveUp());
    EXPECT_FALSE(g_Mp3Playlist.Prev(0));
    g_Mp3Playlist.AddAfterCurrent("z.mp3", "Z");
    EXPECT_EQ(title(1), "Z");
    EXPECT_EQ(g_Mp3Playlist.Current(), 1);
    EXPECT_FALSE(g_Mp3Playlist.AddAtEnd(std::string(261, 'a'), "too long")) << "a path of 261 characters";

    g_Mp3Playlist.Clear(1);
    g_Mp3Playlist.AddAtEnd("only.mp3", "Only");
    // With a single item the shuffled order has nowhere to go: index 0 plays and Next must end.
    g_Mp3Playlist.Shuffle();
    EXPECT_EQ(g_Mp3Playlist.PlayIndex(), 0) << "shuffling one item plays it";
    EXPECT_FALSE(g_Mp3Playlist.Next(1));
    g_Mp3Playlist.SetNames("\\m", "\\m\\l.m3u", false);
    // The path alone has 259 characters and would pass. With "\m\" before it the joined path has
    // 262, over the limit of 260, and an empty string reports that.
    Mp3Item it{std::string(255, 'q') + ".mp3", ""};
    EXPECT_EQ(g_Mp3Playlist.ItemFile(it), "") << "a joined path longer than 260 characters is refused";
}

// SaveAs has to rewrite relative paths when the folder changes, because they are read against the
// folder of the playlist file. "song.mp3" from "\a" becomes "\a\song.mp3" in "\b", while
// "\c\x.mp3" means the same everywhere and is left alone.
TEST_F(Mp3ListTest, SaveAsWritesUnderTheNewNameWithPathsThatStillNameTheSameFiles) {
    std::filesystem::create_directories(root.path() / "a");
    std::filesystem::create_directories(root.path() / "b");
    WriteFile(Host("a/list.m3u"), Latin("#EXTMP3\r\n#EXTINF:-1,Rel\r\nsong.mp3\r\n#EXTINF:-1,Abs\r\n\\c\\x.mp3\r\n"));
    ASSERT_TRUE(g_Mp3Playlist.Load("\\a\\list.m3u"));
    // Unchanged, into the same folder under another name: written all the same, paths as they were.
    ASSERT_TRUE(g_Mp3Playlist.SaveAs("\\a", "\\a\\copy.m3u"));
    EXPECT_EQ(ReadFile(Host("a/copy.m3u")),
              Latin("#EXTMP3\r\n#EXTINF:-1,Rel\r\nsong.mp3\r\n#EXTINF:-1,Abs\r\n\\c\\x.mp3\r\n"));
    // After a successful save the list goes on under the new name, so the next SaveAs starts from
    // copy.m3u and its folder.
    EXPECT_EQ(g_Mp3Playlist.FileName(), "\\a\\copy.m3u");
    EXPECT_FALSE(g_Mp3Playlist.Modified());
    // Into another folder: the relative path now carries its old folder.
    ASSERT_TRUE(g_Mp3Playlist.SaveAs("\\b", "\\b\\moved.m3u"));
    EXPECT_EQ(ReadFile(Host("b/moved.m3u")),
              Latin("#EXTMP3\r\n#EXTINF:-1,Rel\r\n\\a\\song.mp3\r\n#EXTINF:-1,Abs\r\n\\c\\x.mp3\r\n"));
    // A temporary list saved under a name becomes an ordinary one.
    g_Mp3Playlist.SetNames("\\tmp", "\\tmp\\Drive.m3u", true);
    ASSERT_TRUE(g_Mp3Playlist.SaveAs("\\b", "\\b\\drive.m3u"));
    EXPECT_FALSE(g_Mp3Playlist.Temporary());
    EXPECT_TRUE(plat::file_exists("\\b\\drive.m3u"));

    // A write that fails keeps the names, the paths and the flags.
    WriteFile(Host("b/locked.m3u"), Latin("keep\r\n"));
    plat::set_attributes("\\b\\locked.m3u", plat::kAttrReadOnly);
    g_Mp3Playlist.Load("\\a\\list.m3u");
    // The edit sets the modified flag, which the failed save below must not clear.
    g_Mp3Playlist.AddAtEnd("more.mp3", "More");
    EXPECT_FALSE(g_Mp3Playlist.SaveAs("\\b", "\\b\\locked.m3u"));
    plat::set_attributes("\\b\\locked.m3u", 0);
    EXPECT_EQ(ReadFile(Host("b/locked.m3u")), Latin("keep\r\n"));
    EXPECT_EQ(g_Mp3Playlist.FileName(), "\\a\\list.m3u");
    EXPECT_EQ(g_Mp3Playlist.Folder(), "\\a");
    EXPECT_TRUE(g_Mp3Playlist.Modified());
    Mp3Item it;
    ASSERT_TRUE(g_Mp3Playlist.Item(0, &it));
    // The path must still be relative here. The list keeps its old folder after a failure, so its
    // items must keep the form that belongs to it.
    EXPECT_EQ(it.path, "song.mp3");
    EXPECT_FALSE(g_Mp3Playlist.SaveAs("\\b", "\\b\\" + std::string(300, 'n') + ".m3u")) << "longer than 260";
}
