// The device's files in the host folder of the device root (platform/files.cpp): paths found in
// any case, removable media, dispositions, handles, copy and move, wildcard listing, read-only
// files, names from data, Latin-1 names, atomic writes, folders and free space.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/trace.h"
#include "support/device_root.h"

namespace fs = std::filesystem;
using namespace plat;

namespace {

// A fresh device root in a temporary folder for each test.
class FilesTest : public ::testing::Test {
protected:
    // Host-side checks that bypass the stand-in, besides root_.read and root_.write.
    bool host_exists(const std::string& rel) { return fs::exists(root_.path() / rel); }
    // A directory iterator gives entries in no fixed order, so the names are sorted to compare
    // with a literal list. The sort goes by byte value, which puts capitals before small letters.
    // A missing folder makes the iterator throw.
    std::vector<std::string> host_list(const std::string& rel) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_.path() / rel)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Reads through the platform layer, so the path is a device path in whatever case the test
    // gives. A failed read is recorded with its path, and the test goes on to compare the string
    // as it stands.
    std::string dev_read(const std::string& path) {
        std::string s;
        EXPECT_TRUE(read_file(path, &s)) << path;
        return s;
    }

    test_support::DeviceRoot root_{"files"};
};

TEST_F(FilesTest, PathsResolveCaseInsensitivelyInsideTheRoot) {
    root_.write("Storage Card/VOC/KEYS.1", "keys");
    // The root is expected in canonical form, because the checks below build their host paths by
    // appending to device_root() as plain text.
    EXPECT_EQ(device_root(), fs::canonical(root_.path()).string());
    // The root maps to a path without a trailing slash, which is why the other expectations add
    // "/" themselves.
    EXPECT_EQ(host_path("\\"), device_root());
    EXPECT_EQ(host_path("\\storage card\\voc\\keys.1"), device_root() + "/Storage Card/VOC/KEYS.1");
    // Forward slashes separate components just as backslashes do.
    EXPECT_EQ(host_path("/STORAGE CARD/Voc/Keys.1"), device_root() + "/Storage Card/VOC/KEYS.1");
    // Missing components keep the caller's case; the existing ones take the host's.
    EXPECT_EQ(host_path("\\STORAGE CARD\\New\\File.TXT"), device_root() + "/Storage Card/New/File.TXT");
    // ".." never leaves the root.
    EXPECT_EQ(host_path("\\..\\..\\etc\\passwd"), device_root() + "/etc/passwd");
    // "." is dropped and ".." takes back the component before it, so VOC is entered, left and
    // entered again.
    EXPECT_EQ(host_path("\\Storage Card\\.\\VOC\\..\\VOC\\KEYS.1"), device_root() + "/Storage Card/VOC/KEYS.1");

    EXPECT_EQ(dev_read("\\STORAGE CARD\\voc\\keys.1"), "keys");
    // A file created through another case lands in the existing folder.
    ASSERT_TRUE(write_file_atomic("\\storage card\\VOC\\New.Txt", "n"));
    // root_.read is given the folder's own spelling here, so this shows the write went to "Storage
    // Card" and not to a new "storage card".
    EXPECT_EQ(root_.read("Storage Card/VOC/New.Txt"), "n");
    EXPECT_EQ(host_list("Storage Card/VOC"), (std::vector<std::string>{"KEYS.1", "New.Txt"}));
}

TEST_F(FilesTest, RemovableMediaArePresentWhenTheirFoldersExist) {
    // The same missing folder gives two errors: NotFound when it is the last component asked for,
    // PathNotFound when it is the parent of the file to be written.
    EXPECT_EQ(get_attributes("\\USB Storage"), kInvalidAttributes);
    EXPECT_EQ(file_last_error(), FileError::NotFound);
    EXPECT_FALSE(write_file_atomic("\\USB Storage\\x.mti", "x"));
    EXPECT_EQ(file_last_error(), FileError::PathNotFound);
    fs::create_directory(root_.path() / "USB Storage");
    // Nothing is told to the platform layer between the failing and the working calls; the
    // folder's appearance on the host is enough.
    EXPECT_EQ(get_attributes("\\usb storage"), kAttrDirectory);
    EXPECT_TRUE(write_file_atomic("\\USB Storage\\x.mti", "x"));
}

TEST_F(FilesTest, DispositionsCreateOpenAndTruncateLikeTheDevice) {
    // Each disposition is tried on a missing and on an existing file. The existing one holds the
    // five bytes of "hello", so a size of 5 afterwards means untouched and 0 means emptied or
    // newly made.
    struct Case {
        Disposition disposition;
        bool exists;
        bool ok;
        FileError error;
        int64_t size_after;   // -1: the file is still missing
    };
    const Case cases[] = {
        {Disposition::CreateNew, false, true, FileError::None, 0},
        {Disposition::CreateNew, true, false, FileError::Exists, 5},
        {Disposition::CreateAlways, false, true, FileError::None, 0},
        {Disposition::CreateAlways, true, true, FileError::None, 0},
        {Disposition::OpenExisting, false, false, FileError::NotFound, -1},
        {Disposition::OpenExisting, true, true, FileError::None, 5},
        {Disposition::OpenAlways, false, true, FileError::None, 0},
        {Disposition::OpenAlways, true, true, FileError::None, 5},
        {Disposition::TruncateExisting, false, false, FileError::NotFound, -1},
        {Disposition::TruncateExisting, true, true, FileError::None, 0},
    };
    int n = 0;
    // Each row works on its own name, f0.dat, f1.dat and so on, so that a file made by one row
    // cannot change what the next one finds.
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::string name = "f" + std::to_string(n++) + ".dat";
        if (c.exists) root_.write(name, "hello");
        File f;
        EXPECT_EQ(f.open("\\" + name, kFileRead | kFileWrite, c.disposition), c.ok);
        // The error is read straight after the open, before another call can replace it. A success
        // must also clear it: row 1 leaves Exists, and row 2 then expects None.
        EXPECT_EQ(file_last_error(), c.error);
        EXPECT_EQ(f.is_open(), c.ok);
        // This also runs after a refused open, so closing a File that holds nothing has to be
        // harmless.
        f.close();
        if (c.size_after < 0) {
            EXPECT_FALSE(host_exists(name));
        } else {
            EXPECT_EQ(static_cast<int64_t>(fs::file_size(root_.path() / name)), c.size_after);
        }
    }
    // These opens fail because of the path and not the disposition: the parent is missing, the
    // name is a folder, or the name holds a wildcard.
    File f;
    EXPECT_FALSE(f.open("\\No Folder\\a.dat", kFileWrite, Disposition::CreateAlways));
    EXPECT_EQ(file_last_error(), FileError::PathNotFound);
    fs::create_directory(root_.path() / "Dir");
    EXPECT_FALSE(f.open("\\dir", kFileRead, Disposition::OpenExisting));
    EXPECT_EQ(file_last_error(), FileError::AccessDenied);
    EXPECT_FALSE(f.open("\\a*.dat", kFileWrite, Disposition::CreateAlways));
    EXPECT_EQ(file_last_error(), FileError::InvalidName);
}

TEST_F(FilesTest, HandleReadsWritesSeeksAndKeepsItsAccess) {
    File f = open_file("\\data.bin", kFileRead | kFileWrite, Disposition::CreateAlways);
    ASSERT_TRUE(f.is_open());
    ASSERT_TRUE(f.write("0123456789", 10));
    EXPECT_EQ(f.size(), 10);
    // With ten bytes written, four back from the end is offset 6. The read that follows therefore
    // gets four bytes, although the buffer has room for sixteen.
    EXPECT_EQ(f.seek(-4, SeekFrom::End), 6);
    char buf[16] = {};
    EXPECT_EQ(f.read(buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(f.read(buf, sizeof buf), 0);   // end of file
    // A seek to before the start is refused with -1, and the handle can still be used afterwards.
    EXPECT_EQ(f.seek(-1, SeekFrom::Begin), -1);
    EXPECT_EQ(f.seek(3, SeekFrom::Begin), 3);
    // The file is cut at the current position. The seek to 3 just before leaves "012", which the
    // last check of this test finds on the host.
    ASSERT_TRUE(f.set_end());
    EXPECT_EQ(f.size(), 3);

    // Moving hands over the open file: the source counts as closed, while the new owner still
    // reaches the same three bytes.
    File moved = std::move(f);
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(moved.size(), 3);
    moved.close();
    // Reading a closed handle gives -1 and InvalidHandle, which callers can tell from the 0 that
    // means end of file.
    EXPECT_EQ(moved.read(buf, 1), -1);
    EXPECT_EQ(file_last_error(), FileError::InvalidHandle);

    File r = open_file("\\DATA.BIN", kFileRead, Disposition::OpenExisting);
    ASSERT_TRUE(r.is_open());
    // The access asked for at opening binds the handle, even though the file itself could be
    // written.
    EXPECT_FALSE(r.write("x", 1));
    EXPECT_EQ(file_last_error(), FileError::AccessDenied);
    EXPECT_EQ(root_.read("data.bin"), "012");
}

TEST_F(FilesTest, CopyOverwritesUnlessToldNotTo) {
    root_.write("a.txt", "new contents");
    root_.write("b.txt", "old");
    // The third argument tells the call to fail when the target exists; false lets it overwrite.
    ASSERT_TRUE(copy_file("\\a.txt", "\\b.txt", false));
    EXPECT_EQ(root_.read("b.txt"), "new contents");

    root_.write("c.txt", "keep me");
    EXPECT_FALSE(copy_file("\\a.txt", "\\c.txt", true));
    EXPECT_EQ(file_last_error(), FileError::Exists);
    EXPECT_EQ(root_.read("c.txt"), "keep me");

    // A target that exists in another case is replaced, not doubled.
    ASSERT_TRUE(copy_file("\\a.txt", "\\C.TXT", false));
    EXPECT_EQ(root_.read("c.txt"), "new contents");
    // With no d.txt in place, the flag that forbids overwriting does not stop the copy.
    ASSERT_TRUE(copy_file("\\a.txt", "\\d.txt", true));

    // The error tells which side is at fault: NotFound for a missing source, PathNotFound for a
    // missing target folder.
    EXPECT_FALSE(copy_file("\\missing.txt", "\\e.txt", false));
    EXPECT_EQ(file_last_error(), FileError::NotFound);
    EXPECT_FALSE(copy_file("\\a.txt", "\\No Folder\\e.txt", false));
    EXPECT_EQ(file_last_error(), FileError::PathNotFound);
    // No temporary files are left behind.
    EXPECT_EQ(host_list(""), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "d.txt"}));
}

TEST_F(FilesTest, MoveNeverReplacesATarget) {
    root_.write("a.txt", "A");
    root_.write("b.txt", "B");
    // There is no overwrite flag here. The target is looked up without regard to case, so b.txt
    // already blocks B.TXT, and both files keep their contents.
    EXPECT_FALSE(move_file("\\a.txt", "\\B.TXT"));
    EXPECT_EQ(file_last_error(), FileError::Exists);
    EXPECT_EQ(root_.read("a.txt"), "A");
    EXPECT_EQ(root_.read("b.txt"), "B");

    fs::create_directory(root_.path() / "Sub");
    // The target folder is found in another case, while the file takes its new name as given.
    ASSERT_TRUE(move_file("\\A.TXT", "\\sub\\moved.txt"));
    EXPECT_FALSE(host_exists("a.txt"));
    EXPECT_EQ(root_.read("Sub/moved.txt"), "A");

    // Changing only the case renames the entry itself.
    ASSERT_TRUE(move_file("\\b.txt", "\\B.txt"));
    EXPECT_EQ(host_list(""), (std::vector<std::string>{"B.txt", "Sub"}));

    EXPECT_FALSE(move_file("\\B.txt", "\\Nowhere\\b.txt"));
    EXPECT_EQ(file_last_error(), FileError::PathNotFound);
    EXPECT_FALSE(move_file("\\gone.txt", "\\b2.txt"));
    EXPECT_EQ(file_last_error(), FileError::NotFound);
    // Folders move too.
    ASSERT_TRUE(move_file("\\Sub", "\\Other"));
    // The file inside comes along, still under the name it was given by the earlier move.
    EXPECT_EQ(root_.read("Other/moved.txt"), "A");
}

TEST(Wildcards, MatchLikeTheDevice) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A pattern has to cover the whole name, so "A*B*C" fails on a trailing "x". A final ".*" also
    // accepts a name with no dot: "KEYS.*" takes KEYS but not KEYSX. The literal "\xFC" "bung.txt"
    // is split because a hex escape swallows all hex digits after it, and "b" is one.
    const Case cases[] = {
        {"*.*", "KEYS.1", true},
        {"*.*", "README", true},          // "*.*" also matches names without a dot
        {"*.*", "a.b.c", true},
        {"*", "KEYS.1", true},
        {"KEYS.?", "KEYS.1", true},
        {"KEYS.?", "keys.7", true},       // case-insensitive
        {"KEYS.?", "KEYS.12", false},     // '?' is exactly one character
        {"KEYS.?", "KEYS.", false},
        {"KEYS.*", "KEYS", true},
        {"KEYS.*", "KEYSX", false},
        {"*.mti", "Vocab.MTI", true},
        {"*.mti", "Vocab.mti.bak", false},
        {"*.mti", "mti", false},
        {"A*B*C", "AxxBxxC", true},
        {"A*B*C", "AxxBxxCx", false},
        {"\xDC*", "\xFC" "bung.txt", true},   // Latin-1 letters fold too
        {"?", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
    }
}

TEST_F(FilesTest, FindFilesListsMatchingEntriesWithAttributes) {
    root_.write("Storage Card/VOC/KEYS.1", "12345");
    root_.write("Storage Card/VOC/keys.2", "");
    root_.write("Storage Card/VOC/KEYS.10", "");
    root_.write("Storage Card/VOC/README", "r");
    root_.write("Storage Card/VOC/Page.mti", "");
    fs::create_directory(root_.path() / "Storage Card/VOC/Sub.d");

    // The names are compared in the order find_files returns them, which ignores case: keys.2
    // comes before Page.mti, where a byte-wise sort would put it last.
    std::vector<FindEntry> all = find_files("\\storage card\\voc\\*.*");
    std::vector<std::string> names;
    for (const FindEntry& e : all) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"KEYS.1", "KEYS.10", "keys.2", "Page.mti", "README", "Sub.d"}));
    // The fixed positions rest on the order just checked: entry 0 is KEYS.1 with its five bytes,
    // and entry 5 is the folder Sub.d.
    EXPECT_EQ(all[0].size, 5u);
    EXPECT_EQ(all[0].attributes, kAttrNormal);
    EXPECT_TRUE(all[5].is_directory());

    names.clear();
    for (const FindEntry& e : find_files("\\Storage Card\\VOC\\KEYS.?")) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"KEYS.1", "keys.2"}));

    // An empty list comes with an error that tells the two reasons apart: NotFound when the folder
    // exists but nothing matches, PathNotFound when the folder is missing.
    EXPECT_TRUE(find_files("\\Storage Card\\VOC\\*.wav").empty());
    EXPECT_EQ(file_last_error(), FileError::NotFound);
    EXPECT_TRUE(find_files("\\Storage Card\\Missing\\*.*").empty());
    EXPECT_EQ(file_last_error(), FileError::PathNotFound);
    // A pattern without a folder lists the root.
    ASSERT_EQ(find_files("*.*").size(), 1u);
    EXPECT_EQ(find_files("*.*")[0].name, "Storage Card");
}

TEST_F(FilesTest, ReadOnlyFilesRefuseEveryChange) {
    root_.write("ro.txt", "original");
    root_.write("other.txt", "other");
    ASSERT_TRUE(set_attributes("\\RO.TXT", kAttrReadOnly));
    EXPECT_EQ(get_attributes("\\ro.txt"), kAttrReadOnly);
    // The mark is kept on the host as a missing owner write permission, so it can be checked there
    // without the platform layer.
    EXPECT_EQ(fs::status(root_.path() / "ro.txt").permissions() & fs::perms::owner_write, fs::perms::none);

    File f;
    EXPECT_TRUE(f.open("\\ro.txt", kFileRead, Disposition::OpenExisting));
    f.close();
    struct Attempt {
        const char* what;
        bool result;
    };
    // The calls run in order while this array is filled, and the results are checked afterwards.
    // Two of the opens ask for read access only; they must still fail, because their dispositions
    // would empty the file.
    const Attempt attempts[] = {
        {"open for write", f.open("\\ro.txt", kFileWrite, Disposition::OpenExisting)},
        {"create always", f.open("\\ro.txt", kFileRead, Disposition::CreateAlways)},
        {"truncate", f.open("\\ro.txt", kFileRead, Disposition::TruncateExisting)},
        {"delete", delete_file("\\ro.txt")},
        {"copy onto", copy_file("\\other.txt", "\\ro.txt", false)},
        {"atomic write", write_file_atomic("\\ro.txt", "x")},
    };
    for (const Attempt& a : attempts) EXPECT_FALSE(a.result) << a.what;
    // Moving onto the file reports Exists and not AccessDenied, since a move refuses an existing
    // target whether or not it is read-only.
    EXPECT_FALSE(move_file("\\other.txt", "\\ro.txt"));
    EXPECT_EQ(file_last_error(), FileError::Exists);
    EXPECT_FALSE(delete_file("\\ro.txt"));
    EXPECT_EQ(file_last_error(), FileError::AccessDenied);
    // Refusal alone is not enough: after all these attempts the contents must be unchanged too.
    EXPECT_EQ(root_.read("ro.txt"), "original");

    // A copy keeps the read-only mark; clearing it allows changes again.
    ASSERT_TRUE(copy_file("\\ro.txt", "\\copy.txt", false));
    EXPECT_EQ(get_attributes("\\copy.txt"), kAttrReadOnly);
    // Setting the normal attributes takes the mark away, and the delete that was refused above
    // then works.
    ASSERT_TRUE(set_attributes("\\ro.txt", kAttrNormal));
    EXPECT_EQ(get_attributes("\\ro.txt"), kAttrNormal);
    EXPECT_TRUE(delete_file("\\ro.txt"));
}

TEST(DataNames, AreCheckedBeforeUse) {
    struct Case {
        std::string name;
        bool ok;
    };
    // 255 characters pass and 256 do not. Two dots in a row are refused even inside a name, as in
    // "a..b", and so are both kinds of slash and control characters. The name with a NUL gives its
    // length, 5, because the string would otherwise end at the NUL and look valid.
    const Case cases[] = {
        {"KEYS.1", true},
        {"My Vocabulary.mti", true},
        {"\xDC" "bung", true},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {"", false},
        {"..", false},
        {"a..b", false},
        {"..\\x", false},
        {"dir\\file", false},
        {"dir/file", false},
        {"tab\tname", false},
        {std::string("nul\0x", 5), false},
        {"\x1f", false},
    };
    for (const Case& c : cases) EXPECT_EQ(valid_data_name(c.name), c.ok) << c.name;
}

// Line numbers in messages about text files count these lines.
TEST(SplitLines, EndsLinesAtNewlinesWithoutAnEmptyLastOne) {
    using Lines = std::vector<std::string>;
    // An empty text has no lines at all, while a lone newline ends one empty line.
    EXPECT_EQ(split_lines(""), Lines{});
    EXPECT_EQ(split_lines("\n"), Lines{""});
    // Only the newline is removed, so a carriage return before it stays on the line as "b\r", and
    // the empty line in the middle is kept.
    EXPECT_EQ(split_lines("a\n\nb\r\n"), (Lines{"a", "", "b\r"}));
    EXPECT_EQ(split_lines("a\nlast"), (Lines{"a", "last"}));
}

TEST_F(FilesTest, Latin1NamesBecomeUtf8OnTheHost) {
    // One Latin-1 byte, 0xDC, becomes the two UTF-8 bytes 0xC3 0x9C. The literals are split so
    // that the "b" is not read as part of the hex escape.
    EXPECT_EQ(latin1_to_utf8("\xDC" "bung"), "\xC3\x9C" "bung");
    bool lossless = false;
    EXPECT_EQ(utf8_to_latin1("\xC3\x9C" "bung", &lossless), "\xDC" "bung");
    EXPECT_TRUE(lossless);
    // The three bytes of one character outside Latin-1 become a single "?", and the flag, true
    // after the call before, has to be set back to false.
    EXPECT_EQ(utf8_to_latin1("\xE2\x82\xAC", &lossless), "?");   // the euro sign
    EXPECT_FALSE(lossless);
    EXPECT_EQ(utf8_to_latin1("a\xFF" "b"), "a\xFF" "b");          // a stray byte stays Latin-1

    fs::create_directory(root_.path() / "Storage Card");
    ASSERT_TRUE(write_file_atomic("\\Storage Card\\\xDC" "bung.txt", "u"));
    EXPECT_EQ(root_.read("Storage Card/\xC3\x9C" "bung.txt"), "u");
    // Lower-case u-umlaut finds the upper-case file.
    EXPECT_TRUE(file_exists("\\storage card\\\xFC" "BUNG.TXT"));
    const std::vector<FindEntry> found = find_files("\\Storage Card\\*.txt");
    ASSERT_EQ(found.size(), 1u);
    // Listing turns the host's UTF-8 name back into Latin-1, so a name from find_files can be used
    // in a device path again.
    EXPECT_EQ(found[0].name, "\xDC" "bung.txt");
}

TEST_F(FilesTest, AtomicWriteKeepsTheOldFileWhenTheWriteFails) {
    root_.write("settings.dat", "old settings");
    ASSERT_TRUE(write_file_atomic("\\settings.dat", "new settings"));
    EXPECT_EQ(root_.read("settings.dat"), "new settings");

    // The write runs out of room half-way (a file size limit stands in for a full card).
    rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // By default the signal for passing the file size limit ends the process. Ignored, it lets the
    // write return an error instead, which is the failure this test needs.
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    // Only the soft limit is lowered, so the process may raise it again afterwards. At 4096 bytes,
    // the 100000-byte save is sure to hit it.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = write_file_atomic("\\settings.dat", std::string(100000, 'x'));
    // The result and the error are stored first and checked only after the limit and the handler
    // are restored, so the checks themselves do not run under the small limit.
    const FileError error = file_last_error();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written);
    EXPECT_NE(error, FileError::None);
    EXPECT_EQ(root_.read("settings.dat"), "new settings");
    // A single entry in the root shows that the failed save also removed its temporary file.
    EXPECT_EQ(host_list(""), std::vector<std::string>{"settings.dat"});

    EXPECT_FALSE(write_file_atomic("\\Missing Folder\\settings.dat", "x"));
    EXPECT_EQ(file_last_error(), FileError::PathNotFound);
    // A failed save must not create the missing folder along the way.
    EXPECT_FALSE(host_exists("Missing Folder"));
}

// The medium's folder and where it goes when the medium is pulled, for the signal handler below.
char g_medium[4096];
char g_pulled[4096];
// A signal handler cannot capture anything, so both paths come from global buffers filled before
// the signal can arrive. rename is among the calls POSIX allows in a handler. A file already open
// stays open when its folder is renamed, but its old path no longer leads to it.
void PullMedium(int) { (void)::rename(g_medium, g_pulled); }

// A medium pulled while a copy or a save is written to it (here when the file reaches the
// process's size limit, whose signal moves the medium's folder away) fails the call and leaves
// no temporary file on the medium once it is back.
TEST_F(FilesTest, AMediumPulledDuringACopyOrASaveKeepsNoTemporaryFile) {
    // Written before the limit is lowered, and three times as long as the limit of 100000 bytes,
    // so that the copy reaches it part way.
    root_.write("Storage Card/big.bin", std::string(300000, 'b'));
    snprintf(g_medium, sizeof g_medium, "%s", (root_.path() / "USB Storage").c_str());
    snprintf(g_pulled, sizeof g_pulled, "%s", (root_.path() / "pulled").c_str());
    const std::function<bool()> writes[] = {
        [] { return copy_file("\\Storage Card\\big.bin", "\\USB Storage\\big.bin", false); },
        [] { return write_file_atomic("\\USB Storage\\big.bin", std::string(300000, 'w')); },
    };
    for (const auto& write : writes) {
        // Clears what the round before moved away, so each round starts with an empty medium in
        // place and no "pulled" folder.
        fs::remove_all(root_.path() / "pulled");
        fs::create_directory(root_.path() / "USB Storage");
        rlimit old_limit;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        const auto old_handler = signal(SIGXFSZ, PullMedium);
        rlimit small = old_limit;
        small.rlim_cur = 100000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = write();
        // Limit and handler go back before the checks, since a failing ASSERT leaves the test at
        // once and would carry them into later tests.
        setrlimit(RLIMIT_FSIZE, &old_limit);
        signal(SIGXFSZ, old_handler);
        EXPECT_FALSE(written);
        // Without this, a run in which the signal never came could not be told from a real pull,
        // and there would be no "pulled" folder to list.
        ASSERT_FALSE(host_exists("USB Storage")) << "the medium was not pulled";
        EXPECT_EQ(host_list("pulled"), std::vector<std::string>{}) << "left on the medium";
    }
}

TEST_F(FilesTest, FoldersExistenceAndFreeSpace) {
    EXPECT_TRUE(create_directory("\\Storage Card"));
    // The name is compared without regard to case, so a second folder differing only in case is
    // refused.
    EXPECT_FALSE(create_directory("\\STORAGE CARD"));
    EXPECT_EQ(file_last_error(), FileError::Exists);
    // Only the last component is created; "a" does not exist, so "a\\b" is refused.
    EXPECT_FALSE(create_directory("\\a\\b"));
    EXPECT_EQ(file_last_error(), FileError::PathNotFound);
    ASSERT_TRUE(write_file_atomic("\\storage card\\f.txt", "f"));

    EXPECT_TRUE(file_exists("\\Storage Card\\F.TXT"));
    EXPECT_FALSE(file_exists("\\Storage Card"));   // a folder is not a file
    EXPECT_FALSE(file_exists("\\Storage Card\\g.txt"));
    EXPECT_FALSE(delete_file("\\Storage Card"));
    EXPECT_EQ(file_last_error(), FileError::AccessDenied);

    // A folder must be emptied first: the removal fails while f.txt is inside and works once that
    // is deleted.
    EXPECT_FALSE(remove_directory("\\Storage Card"));
    EXPECT_EQ(file_last_error(), FileError::NotEmpty);
    EXPECT_TRUE(delete_file("\\Storage Card\\f.txt"));
    EXPECT_TRUE(remove_directory("\\storage card"));
    EXPECT_FALSE(host_exists("Storage Card"));

    EXPECT_GT(free_space("\\"), 0);
    // A path that does not exist gives -1, which cannot be mistaken for a full medium with 0 bytes
    // free.
    EXPECT_EQ(free_space("\\Nothing Here"), -1);
}

// A save cut by a power loss (a child process killed when its write reaches the size limit)
// leaves its whole temporary file beside the target; the clean-up at start removes exactly
// such files, anywhere under the root, and leaves every other name, a folder and a link alone.
TEST_F(FilesTest, TheCleanUpAtStartRemovesOnlyTheTemporariesOfCutSaves) {
    root_.write("Storage Card/VOC/SETTINGS.1", "old settings");
    root_.write("Storage Card/big.bin", std::string(300000, 'b'));
    root_.write("Storage Card/Notebooks/1/DIARY.txt", "dear diary");
    const std::function<bool()> cut[] = {
        [] { return write_file_atomic("\\Storage Card\\VOC\\SETTINGS.1", std::string(100000, 's')); },
        [] { return copy_file("\\Storage Card\\big.bin", "\\Storage Card\\Notebooks\\1\\DIARY.txt", false); },
    };
    for (const auto& save : cut) {
        // The save runs in a child process, so that the limits and the fatal signal strike there
        // and the test itself goes on.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit none{0, 0}, small{4096, 4096};
            // The child is meant to die from a signal that normally writes a core dump; a core
            // limit of zero prevents that.
            setrlimit(RLIMIT_CORE, &none);
            // Restores the fatal default, since an inherited "ignore" would let the save fail in
            // an orderly way and clean up after itself.
            signal(SIGXFSZ, SIG_DFL);
            setrlimit(RLIMIT_FSIZE, &small);
            save();
            // Reached only if the save was not cut. The child leaves without running the exit
            // handlers it shares with the test program, and the WIFSIGNALED check below then
            // fails.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not cut";
    }
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(root_.path()))
        if (e.path().filename().string().starts_with(".~")) left.push_back(e.path().filename());
    ASSERT_EQ(left.size(), 2u) << "the cut saves left no temporary files";
    // Ties the name check to names the save and the copy really produce, not just to the examples
    // written out below.
    for (const std::string& name : left) EXPECT_TRUE(stale_temporary_name(name)) << name;

    // Names a person or another program may give, and entries that are no regular file.
    const char* kept[] = {
        ".~SETTINGS.1",            // no six-character suffix
        ".~SETTINGS.1.abc12",      // five
        ".~SETTINGS.1.abc1234",    // seven
        ".~SETTINGS.1.abc-12",     // not letters and digits
        "~SETTINGS.1.abc123",      // no leading "."
        ".SETTINGS.1.abc123",      // no "~"
        ".~.abc123",               // no name
        "notes .~a.abc123",
    };
    for (const char* name : kept) root_.write(std::string("Storage Card/VOC/") + name, "mine");
    // One character more than the longest name part the program makes, 40, so this file has to
    // stay although the rest of its name fits.
    const std::string long_name = ".~" + std::string(41, 'N') + ".abc123";
    root_.write("Storage Card/VOC/" + long_name, "mine");
    // The names of this folder and of the link below fit the pattern in full; only their being no
    // regular files saves them.
    fs::create_directories(root_.path() / "Storage Card/VOC/.~FOLDER.abc123");
    fs::create_symlink("SETTINGS.1", root_.path() / "Storage Card/VOC/.~LINK.abc123");
    // Made by the program: the longest name it makes, deep below and on a medium.
    const std::vector<std::string> made = {
        "Storage Card/VOC/.~" + std::string(40, 'K') + ".Zz09aB",
        "Storage Card/Notebooks/1/Info/.~DIARY.nif.q7Rt2a",
        "USB Storage/.~EXPORT.MTI.000000",
    };
    for (const std::string& rel : made) root_.write(rel, "half");

    // The trace goes beside the root and not into it, so neither the clean-up nor the walks over
    // the root meet it.
    const std::string trace = root_.path().string() + ".trace";
    ASSERT_TRUE(trace_open(trace));
    // Five are the two files left by the cut saves and the three written just above.
    EXPECT_EQ(remove_stale_temporaries(), 5);
    trace_close();
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(trace);
    EXPECT_EQ(lines.size(), 5u);
    for (const std::string& rel : made) {
        EXPECT_FALSE(host_exists(rel)) << rel;
        // The trace names files by device path, so the host's relative path gets a leading
        // backslash and its slashes are turned round.
        std::string device = "\\" + rel;
        std::replace(device.begin(), device.end(), '/', '\\');
        EXPECT_NE(std::find(lines.begin(), lines.end(), "files removed " + device), lines.end()) << device;
    }
    std::vector<std::string> still;
    // Folders and links are left out here because their survival is checked separately below.
    for (const auto& e : fs::recursive_directory_iterator(root_.path()))
        if (e.path().filename().string().starts_with(".~") && !e.is_directory() && !e.is_symlink())
            still.push_back(e.path().filename());
    std::sort(still.begin(), still.end());
    std::vector<std::string> want(std::begin(kept), std::end(kept));
    want.push_back(long_name);
    // The walk above collects only names starting with ".~", so the three kept names that do not
    // are dropped from the expected list. Five of them and the long name remain; the contents
    // check below covers the dropped ones.
    std::erase_if(want, [](const std::string& n) { return !n.starts_with(".~"); });
    std::sort(want.begin(), want.end());
    EXPECT_EQ(still, want);
    for (const char* name : kept) EXPECT_EQ(root_.read(std::string("Storage Card/VOC/") + name), "mine") << name;
    EXPECT_TRUE(fs::is_directory(root_.path() / "Storage Card/VOC/.~FOLDER.abc123"));
    EXPECT_TRUE(fs::is_symlink(root_.path() / "Storage Card/VOC/.~LINK.abc123"));
    // The cut saves must not have touched their targets, and the clean-up must not have either:
    // both still hold their first contents.
    EXPECT_EQ(root_.read("Storage Card/VOC/SETTINGS.1"), "old settings");
    EXPECT_EQ(root_.read("Storage Card/Notebooks/1/DIARY.txt"), "dear diary");
    EXPECT_EQ(remove_stale_temporaries(), 0) << "a second run finds nothing";
}

}  // namespace
