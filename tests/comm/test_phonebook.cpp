// The phone book: its file, its entries, look-ups and the filtered list.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "comm/phonebook.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "support/device_root.h"
#include "support/run_tool.h"

namespace {

// UTF-16 little-endian with the byte-order mark.
std::string Utf16File(const std::u16string& text) {
    // The mark U+FEFF goes out low byte first, so an empty text still gives a file of two bytes.
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        // Low byte, then high byte: U+0416 becomes 16 04. A character beyond the basic plane is
        // already two units in a u16string, and each half is written the same way.
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// UTF-16 big-endian, with the byte-order mark FE FF or without a mark.
std::string Utf16BigEndian(const std::u16string& text, bool mark = true) {
    // With mark set to false the result starts at the first character, which gives the tests a
    // big-endian file that does not announce its byte order.
    std::string out = mark ? "\xFE\xFF" : "";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

// Joins each entry as name=number in the book's own order, so one comparison of vectors checks
// names, numbers, order and count together.
std::vector<std::u16string> Lines(const comm::PhoneBook& book) {
    std::vector<std::u16string> out;
    for (const comm::PhoneBookEntry& e : book.entries) out.push_back(e.name + u"=" + e.number);
    return out;
}

// Each test runs on a device root of its own. The program's book is a global that outlives a test,
// so it is emptied both before and after; otherwise entries of one test would turn up in the next.
class PhoneBookFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The phone book file lies in this folder, and a save into a folder that does not exist
        // fails, so it has to be there before a test writes or saves.
        root_.add_folder("Storage Card/Voc");
        comm::PhoneBookEmpty(comm::g_PhoneBook);
    }
    void TearDown() override { comm::PhoneBookEmpty(comm::g_PhoneBook); }
    // As a member it is built before SetUp runs and destroyed after TearDown, so the root is there
    // for the whole test.
    test_support::DeviceRoot root_{"phonebook"};
};

// The cases share the global book, with no clearing between them. Init therefore has to replace
// what the previous case loaded: the empty file near the end must leave no entry of the Latin-1
// case before it.
TEST_F(PhoneBookFile, LinesLoad) {
    const struct {
        std::string bytes;
        std::vector<std::u16string> entries;
    } cases[] = {
        {Utf16File(u"Mom=5551234\r\nDad=5559876\r\n"), {u"Mom=5551234", u"Dad=5559876"}},
        // A blank line or a line without '=' skips nothing after it.
        {Utf16File(u"A=1\r\nB=2\r\n\r\nC=3\r\nnote\r\nD=4"), {u"A=1", u"B=2", u"C=3", u"D=4"}},
        // The number is everything after the first '='.
        {Utf16File(u"Desk=12=34\r\n"), {u"Desk=12=34"}},
        {Utf16File(u"=5\r\nNo number=\r\n"), {u"=5", u"No number="}},
        {Utf16File(u"J\u00F6rg \u0416=+49 30 1\nLF only=2\n"), {u"J\u00F6rg \u0416=+49 30 1", u"LF only=2"}},
        // A file without a mark is 8-bit text.
        {"Ren\xE9=77\r\n", {u"Ren\u00E9=77"}},
        {"", {}},
        {"\xFF\xFE", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        ASSERT_TRUE(plat::write_file_atomic(comm::kPhoneBookFile, c.bytes));
        comm::PhoneBookInit();
        EXPECT_EQ(Lines(comm::g_PhoneBook), c.entries);
        // The flag tells whether the book has entries, not whether the file is there: an empty
        // file or a lone mark exists on the card and still gives 0.
        EXPECT_EQ(comm::bPhoneBookExists.load(), c.entries.empty() ? 0 : 1);
    }
}

// The message boxes shown while `body` runs, as the trace has them.
std::vector<std::string> BoxesDuring(const test_support::DeviceRoot& root, const std::function<void()>& body) {
    // Calls within one test use the same path, and the tests expect each call to return the boxes
    // of its own body alone.
    const std::string path = root.file("trace.txt");
    EXPECT_TRUE(plat::trace_open(path));
    testing::internal::CaptureStderr();   // the platform's box also writes there
    body();
    testing::internal::GetCapturedStderr();
    // The trace is closed before it is read, so that a line still held in a buffer cannot be
    // missed.
    plat::trace_close();
    std::vector<std::string> boxes;
    std::ifstream in(path);
    // rfind with position 0 matches at the start of the line alone, so a trace line that merely
    // mentions a msgbox further on is not counted.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("msgbox ", 0) == 0) boxes.push_back(line);
    return boxes;
}



// Contacts as the person typed them, names of several scripts, a character beyond the basic
// plane among them; and the same in a form each text editor writes.
const std::u16string kContacts = u"M\u00FCller Jos\u00E9=+34 91 123\r\nJ\u00F6rg \u0416=+49 30 1\r\nZhang \u5F20=+8610123\r\nSmile \U0001F600=7\r\n";
// What kContacts and kContactsUtf8 must both load as. The full-card test also uses its size as the
// number of contacts loaded at the start.
const std::vector<std::u16string> kContactLines = {u"M\u00FCller Jos\u00E9=+34 91 123", u"J\u00F6rg \u0416=+49 30 1",
                                                   u"Zhang \u5F20=+8610123", u"Smile \U0001F600=7"};
// The same four contacts without a mark, so that a case can put the UTF-8 mark in front or leave
// it out. U+1F600 takes the four bytes F0 9F 98 80 here and a surrogate pair in kContacts.
const char kContactsUtf8[] = "M\xC3\xBCller Jos\xC3\xA9=+34 91 123\r\nJ\xC3\xB6rg \xD0\x96=+49 30 1\r\nZhang \xE5\xBC\xA0=+8610123\r\n"
                             "Smile \xF0\x9F\x98\x80=7\r\n";

// Each case goes through two rounds on the same file: load and save untouched, then add one
// contact, save and load again. The first round must keep the foreign encoding, the second must
// replace it.
TEST_F(PhoneBookFile, EveryEditorsEncodingReadsAsTypedAndStaysUntilChanged) {
    // Read, the names are the person's text; a start and a stop with nothing changed leave the
    // file byte for byte, with nothing to tell; a contact added is saved in the device's own
    // form (UTF-16 little-endian with the mark), which reads back as the same contacts.
    const struct {
        // Shown when a case fails, since the raw bytes of two encodings are hard to tell apart in
        // the output.
        const char* what;
        std::string bytes;
        std::vector<std::u16string> entries;
    } cases[] = {
        {"UTF-16 little-endian with the mark", Utf16File(kContacts), kContactLines},
        {"UTF-16 big-endian with the mark", Utf16BigEndian(kContacts), kContactLines},
        {"UTF-8 with the mark", std::string("\xEF\xBB\xBF") + kContactsUtf8, kContactLines},
        {"UTF-8 without a mark", kContactsUtf8, kContactLines},
        {"UTF-8, line feeds only", "M\xC3\xBCller Jos\xC3\xA9=1\nZhang \xE5\xBC\xA0=2\n", {u"M\u00FCller Jos\u00E9=1", u"Zhang \u5F20=2"}},
        {"Latin-1", "M\xFCller Jos\xE9=+34 91 123\r\nRen\xE9=77\r\n", {u"M\u00FCller Jos\u00E9=+34 91 123", u"Ren\u00E9=77"}},
        {"ASCII", "Mom=5551234\r\nDad=5559876", {u"Mom=5551234", u"Dad=5559876"}},
        {"the UTF-8 mark alone", "\xEF\xBB\xBF", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::write_file_atomic(comm::kPhoneBookFile, c.bytes));
        comm::PhoneBook& book = comm::g_PhoneBook;
        // Load and save run inside one recording, so an empty result means that neither of them
        // showed a box.
        EXPECT_TRUE(BoxesDuring(root_, [] {
                        comm::PhoneBookInit();
                        comm::PhoneBookSave();
                    }).empty());
        EXPECT_EQ(Lines(book), c.entries);
        EXPECT_FALSE(book.refused);
        std::string bytes;
        // Read back from the card, because the loaded entries would look the same even if the save
        // had turned a UTF-8 file into UTF-16.
        ASSERT_TRUE(plat::read_file(comm::kPhoneBookFile, &bytes));
        EXPECT_EQ(bytes, c.bytes) << "the file was written again with nothing changed";

        // The overload without a book works on the program's book and takes Latin-1, so the byte
        // E9 has to arrive as U+00E9. The name is in none of the cases; a name already there would
        // be refused with 0.
        ASSERT_EQ(comm::PhoneBookAdd("Caf\xE9", "1"), 1);
        comm::PhoneBookSave();
        std::u16string want;
        // The saved form ends each line with CR LF, whatever the loaded file had: the ASCII case
        // ends in "Dad=5559876" with no line break and gains one, and the case with line feeds
        // only gets CR LF throughout.
        for (const std::u16string& line : c.entries) want += line + u"\r\n";
        ASSERT_TRUE(plat::read_file(comm::kPhoneBookFile, &bytes));
        EXPECT_EQ(bytes, Utf16File(want + u"Caf\u00E9=1\r\n"));
        std::vector<std::u16string> saved = c.entries;
        saved.push_back(u"Caf\u00E9=1");
        // Loads the file just written in place of the entries in memory, so the comparison below
        // tests the saved bytes and not the book that produced them.
        comm::PhoneBookInit();
        EXPECT_EQ(Lines(book), saved);
    }
}

// The book keeps working in memory after a refusal: a contact can be added and the book cleared,
// while the bytes on the card stay as they were through both.
TEST_F(PhoneBookFile, AFileNotUnderstoodIsToldOfAndNeverWrittenOver) {
    // A file that is damaged, or in a form no editor writes for a phone book, loads no entry, is
    // told of at start, and no save (a contact added, the book cleared) writes over it.
    const struct {
        const char* what;
        // Texts with zero bytes are given a length, since a string made from a pointer alone ends
        // at the first zero. substr(2) drops the mark of a piece joined on in the middle. In the
        // overlong case C0 BD would decode to '=' in a lax decoder, which would then load A=1. The
        // UTF-32 bytes begin with FF FE like UTF-16, and give themselves away by the zero
        // character that follows.
        std::string bytes;
    } cases[] = {
        {"UTF-16 little-endian, an odd byte count", Utf16File(u"A=1\r\nB=2\r\n") + "\x41"},
        {"UTF-16 big-endian, an odd byte count", Utf16BigEndian(u"A=1\r\n") + "\x41"},
        {"UTF-16, half a surrogate pair", Utf16File(u"A=1\r\nB") + std::string("\x3D\xD8", 2) + Utf16File(u"=2\r\n").substr(2)},
        {"UTF-16, a low surrogate alone", Utf16BigEndian(u"A=") + std::string("\xDE\x00", 2)},
        {"bytes after the UTF-8 mark that are not UTF-8", "\xEF\xBB\xBFM\xFCller=1\r\n"},
        {"UTF-8 mark, an overlong form", "\xEF\xBB\xBF" "A\xC0\xBD" "1\r\n"},
        {"UTF-8 mark, a cut sequence at the end", "\xEF\xBB\xBF" "A=1\r\nZhang \xE5\xBC"},
        {"UTF-16 little-endian without the mark", Utf16File(kContacts).substr(2)},
        {"UTF-16 big-endian without the mark", Utf16BigEndian(kContacts, false)},
        {"zeros", std::string(512, '\0')},
        {"a zero character in a line", Utf16File(u"Mom=555") + std::string(2, '\0') + Utf16File(u"1234\r\n").substr(2)},
        {"UTF-32 with its mark", std::string("\xFF\xFE\0\0M\0\0\0=\0\0\0" "1\0\0\0", 16)},
    };
    // The whole trace line with title, text and answer. Comparing it as a vector of one also fails
    // when the box is shown twice.
    const std::vector<std::string> box = {
        "msgbox \"Phone Book\" \"The phone book phBook.ini cannot be read. It is kept as it is: contacts added or "
        "changed now are not saved.\" answer 1"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::write_file_atomic(comm::kPhoneBookFile, c.bytes));
        EXPECT_EQ(BoxesDuring(root_, [] { comm::PhoneBookInit(); }), box);
        comm::PhoneBook& book = comm::g_PhoneBook;
        EXPECT_TRUE(book.entries.empty());
        // The refusal is remembered in the book, so that a later save knows the empty list does
        // not stand for what the file holds.
        EXPECT_TRUE(book.refused);
        // The refusal concerns the file, not the list: the contact is accepted, which also gives
        // the save below something it would have to write.
        EXPECT_EQ(comm::PhoneBookAdd("New", "1"), 1);
        EXPECT_EQ(BoxesDuring(root_, [] { comm::PhoneBookSave(); }), box);
        // On a book that was read properly this empties the file, as
        // SaveWritesNameNumberLinesAndLoadsBack shows. Here it must leave the file alone, or
        // clearing would destroy contacts that nobody has seen.
        comm::PhoneBookClear();
        std::string bytes;
        ASSERT_TRUE(plat::read_file(comm::kPhoneBookFile, &bytes));
        EXPECT_EQ(bytes, c.bytes) << "a file not understood was written over";
    }
}

TEST_F(PhoneBookFile, ABookNotUnderstoodIsToldOfAtStartAndAtASave) {
    // Without its mark each ASCII character is a zero byte followed by the letter, so the file is
    // neither marked UTF-16 nor plain text, and it is refused.
    const std::string unmarked = Utf16BigEndian(u"Mom=5551234\r\n", false);
    ASSERT_TRUE(plat::write_file_atomic(comm::kPhoneBookFile, unmarked));
    const std::vector<std::string> box = {
        "msgbox \"Phone Book\" \"The phone book phBook.ini cannot be read. It is kept as it is: contacts added or "
        "changed now are not saved.\" answer 1"};
    EXPECT_EQ(BoxesDuring(root_, [] { comm::PhoneBookInit(); }), box);
    // Nothing to save: nothing to tell. A contact added: it is not kept, and the box says so.
    EXPECT_TRUE(BoxesDuring(root_, [] { comm::PhoneBookSave(); }).empty());
    ASSERT_EQ(comm::PhoneBookAdd("Dad", "5559876"), 1);
    // The box shown at the start comes again, because now there is a change that will be lost.
    EXPECT_EQ(BoxesDuring(root_, [] { comm::PhoneBookSave(); }), box);
    std::string bytes;
    ASSERT_TRUE(plat::read_file(comm::kPhoneBookFile, &bytes));
    EXPECT_EQ(bytes, unmarked);
    // A readable file in its place (as a contacts transfer brings one) is loaded and saved again.
    ASSERT_TRUE(plat::write_file_atomic(comm::kPhoneBookFile, Utf16File(u"Mom=5551234\r\n")));
    // Loading a readable file has to lift the refusal as well as fill the book, or the save below
    // would leave Dad out of the file.
    EXPECT_TRUE(BoxesDuring(root_, [] {
                    comm::PhoneBookInit();
                    comm::PhoneBookAdd("Dad", "5559876");
                    comm::PhoneBookSave();
                }).empty());
    ASSERT_TRUE(plat::read_file(comm::kPhoneBookFile, &bytes));
    EXPECT_EQ(bytes, Utf16File(u"Mom=5551234\r\nDad=5559876\r\n"));
}

TEST_F(PhoneBookFile, LoadingStopsAtTheBooksSize) {
    std::u16string text;
    // The names must all differ, since a name already in the book is refused. Each is N and one
    // character from U+4E00 up to U+51EC. The count of 1005 must not fall below kPhoneBookSize, or
    // the load would end with the text and not at the limit.
    for (int i = 0; i < 1005; ++i) text += u"N" + std::u16string(1, static_cast<char16_t>(0x4E00 + i)) + u"=1\r\n";
    ASSERT_TRUE(plat::write_file_atomic(comm::kPhoneBookFile, Utf16File(text)));
    // The load returns the number of entries it took; lines beyond the limit are dropped and do
    // not make it fail.
    EXPECT_EQ(comm::PhoneBookLoad(comm::g_PhoneBook), comm::kPhoneBookSize);
    // A full book takes no more entries.
    EXPECT_EQ(comm::PhoneBookAdd(comm::g_PhoneBook, u"New", u"2"), 0);
}

TEST_F(PhoneBookFile, SaveWritesNameNumberLinesAndLoadsBack) {
    comm::PhoneBook& book = comm::g_PhoneBook;
    ASSERT_EQ(comm::PhoneBookAdd(book, u"Mom", u"5551234"), 1);
    ASSERT_EQ(comm::PhoneBookAdd(book, u"Caf\u00E9 \u0416", u"+44 20 7946 0000"), 1);
    // The Latin-1 overload names no book; the entry has to land in the same one that the two calls
    // above filled.
    ASSERT_EQ(comm::PhoneBookAdd("Dad", "5559876"), 1);
    // This overload reports the outcome as its return value, which the test can check directly;
    // the one without a book tells the person by a box.
    ASSERT_TRUE(comm::PhoneBookSave(book));
    std::string bytes;
    ASSERT_TRUE(plat::read_file(comm::kPhoneBookFile, &bytes));
    // Entries are written in the order they were added, with no sorting.
    EXPECT_EQ(bytes, Utf16File(u"Mom=5551234\r\nCaf\u00E9 \u0416=+44 20 7946 0000\r\nDad=5559876\r\n"));
    // A copy, because book refers to the program's book, which PhoneBookInit fills anew on the
    // next line.
    const std::vector<std::u16string> saved = Lines(book);
    comm::PhoneBookInit();
    EXPECT_EQ(Lines(book), saved);
    // Cleared: the book and its file are empty.
    comm::PhoneBookClear();
    EXPECT_TRUE(book.entries.empty());
    EXPECT_EQ(comm::bPhoneBookExists.load(), 0);
    ASSERT_TRUE(plat::read_file(comm::kPhoneBookFile, &bytes));
    // A cleared book leaves a file of no bytes at all, not even the mark; such a file loads as an
    // empty book.
    EXPECT_EQ(bytes, "");
}

TEST_F(PhoneBookFile, SavedFileReadsAsTextElsewhere) {
    // A file carried from another tool with a blank line inside: loaded and saved again, iconv
    // reads every entry back as a name=number line.
    ASSERT_TRUE(plat::write_file_atomic(comm::kPhoneBookFile, Utf16File(u"Mom=555\r\n\r\nJ\u00F6rg=+49 30 1\r\n")));
    comm::PhoneBookInit();
    // The added contact makes the save write. An unchanged book is not written, and the blank line
    // would stay in the file.
    comm::PhoneBookAdd("Dad", "1");
    comm::PhoneBookSave();
    // With UTF-16 as the source, iconv takes the byte order from the mark and leaves the mark out
    // of its output. The path is quoted because "Storage Card" holds a blank.
    const test_support::ToolRun iconv = test_support::RunTool("iconv", "-f UTF-16 -t UTF-8 '" + root_.file("Storage Card/Voc/phBook.ini") + "'");
    // 127 is the shell's status for a command it cannot find, so a machine without the tool skips
    // the check and does not fail it.
    if (iconv.status == 127) GTEST_SKIP() << "iconv is not installed";
    EXPECT_EQ(iconv.status, 0);
    // The blank line is gone: a save writes the entries and does not carry over other lines of the
    // loaded file.
    EXPECT_EQ(iconv.out, "Mom=555\r\nJ\xC3\xB6rg=+49 30 1\r\nDad=1\r\n");
}

TEST_F(PhoneBookFile, AFailedSaveKeepsTheOldFile) {
    const std::string old = Utf16File(u"Mom=5551234\r\n");
    ASSERT_TRUE(plat::write_file_atomic(comm::kPhoneBookFile, old));
    comm::PhoneBookInit();
    comm::PhoneBookAdd(comm::g_PhoneBook, u"Dad", u"5559876");
    // The attribute makes the write fail while the file stays readable, so its bytes can be
    // compared afterwards.
    ASSERT_TRUE(plat::set_attributes(comm::kPhoneBookFile, plat::kAttrReadOnly));
    EXPECT_FALSE(comm::PhoneBookSave(comm::g_PhoneBook));
    std::string bytes;
    ASSERT_TRUE(plat::read_file(comm::kPhoneBookFile, &bytes));
    EXPECT_EQ(bytes, old);
    plat::set_attributes(comm::kPhoneBookFile, plat::kAttrNormal);
    // Without its folder nothing is written and the book in memory stays.
    comm::PhoneBook elsewhere;
    // SetUp makes no folder Missing, so there is nowhere to write. The path is the book's own, and
    // the program's book and its file are not involved.
    elsewhere.file = "\\Storage Card\\Missing\\phBook.ini";
    comm::PhoneBookAdd(elsewhere, u"X", u"1");
    EXPECT_FALSE(comm::PhoneBookSave(elsewhere));
    EXPECT_EQ(elsewhere.entries.size(), 1u);
}

// Files written from now on stop growing at `bytes`, as on a card that is full.
class CardFullAt {
public:
    // The limit holds for each file the whole process writes, so the trace and the captured error
    // output are bound by it too. Keep the object around the save alone, and the limit above what
    // those two need.
    explicit CardFullAt(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // SIGXFSZ ends the process by default. It is ignored before the limit is lowered, so that
        // a write beyond the limit fails with an error the code under test can handle.
        old_signal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit full = saved_;
        // The soft limit alone is lowered. A process may raise it again up to the hard limit; had
        // the hard limit been lowered too, an ordinary process could not undo it in the
        // destructor.
        full.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~CardFullAt() {
        // The reverse order of the constructor: the limit goes up first, so at no moment is it low
        // while the signal has its old action.
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, old_signal_);
    }
    // A copy would restore the limit and the signal a second time, perhaps while another object
    // still needs them.
    CardFullAt(const CardFullAt&) = delete;
    CardFullAt& operator=(const CardFullAt&) = delete;

private:
    rlimit saved_{};
    void (*old_signal_)(int) = nullptr;
};

TEST_F(PhoneBookFile, AFullCardKeepsTheOldFileAndTellsThePerson) {
    const std::string old = std::string("\xEF\xBB\xBF") + kContactsUtf8;
    ASSERT_TRUE(plat::write_file_atomic(comm::kPhoneBookFile, old));
    comm::PhoneBookInit();
    // Enough contacts that their file outgrows what the card still takes.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(comm::PhoneBookAdd(("Contact " + std::to_string(i)).c_str(), "+44 20 7946 0000"), 1);
    EXPECT_EQ(BoxesDuring(root_, [] {
                  // Each contact is a line of at least 28 characters, "Contact 0=+44 20 7946 0000"
                  // and CR LF, so 56 bytes in UTF-16. 200 of them make at least 11200 bytes, well
                  // beyond 4096. The limit ends with the lambda, before the second save further
                  // down.
                  CardFullAt full(4096);
                  comm::PhoneBookSave();
              }),
              std::vector<std::string>{"msgbox \"Phone Book\" \"Some changes could not be saved. They are kept and will be "
                                       "saved again.\" answer 1"});
    std::string bytes;
    ASSERT_TRUE(plat::read_file(comm::kPhoneBookFile, &bytes));
    // Still the UTF-8 bytes with their mark: a save that fails part of the way must not have begun
    // to replace the file.
    EXPECT_EQ(bytes, old);
    // Nothing half-written is left beside it, and the contacts stay to be saved again.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_.file("Storage Card/Voc")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"phBook.ini"});
    EXPECT_EQ(comm::g_PhoneBook.entries.size(), kContactLines.size() + 200);
    // With the limit gone, this save must still see the changes as unsaved. Had the failed one
    // marked them as saved, nothing would be written and the load below would find 4 contacts, not
    // 204.
    comm::PhoneBookSave();
    comm::PhoneBookInit();
    EXPECT_EQ(comm::g_PhoneBook.entries.size(), kContactLines.size() + 200);
}

TEST(PhoneBookEntries, AddSetAndDeleteRefuseWhatCannotBeKept) {
    comm::PhoneBook book;
    book.file = "\\unused";
    EXPECT_EQ(comm::PhoneBookAdd(book, u"Anna", u"1"), 1);
    // Names are compared without regard to case, so ANNA is already there.
    EXPECT_EQ(comm::PhoneBookAdd(book, u"ANNA", u"2"), 0);
    // A name holding '=' would load back as another name; line breaks would split the line.
    EXPECT_EQ(comm::PhoneBookAdd(book, u"A=B", u"3"), 0);
    EXPECT_EQ(comm::PhoneBookAdd(book, u"Line\r\nBreak", u"3"), 0);
    EXPECT_EQ(comm::PhoneBookAdd(book, u"Ben", u"3\n4"), 0);
    // '=' is allowed in a number though not in a name: a line is split at its first '=', so
    // "Ben=3=4" loads back as Ben with 3=4.
    EXPECT_EQ(comm::PhoneBookAdd(book, u"Ben", u"3=4"), 1);
    EXPECT_EQ(comm::PhoneBookSet(book, 1, u"B=n", nullptr), 0);
    // A null name or number leaves that part as it is: Ben keeps his name and the number changes
    // from 3=4 to 77.
    EXPECT_EQ(comm::PhoneBookSet(book, 1, nullptr, u"77"), 1);
    // Two entries have the indexes 0 and 1, so 2 is just past the end and nothing is appended.
    EXPECT_EQ(comm::PhoneBookSet(book, 2, u"C", u"1"), 0);
    EXPECT_EQ(comm::PhoneBookSet(book, -1, u"C", u"1"), 0);
    EXPECT_EQ(Lines(book), (std::vector<std::u16string>{u"Anna=1", u"Ben=77"}));
    EXPECT_EQ(comm::PhoneBookDelete(book, 2), 0);
    // Deleting closes the gap: Ben moves from index 1 to 0, so an index kept from before no longer
    // fits.
    EXPECT_EQ(comm::PhoneBookDelete(book, 0), 1);
    EXPECT_EQ(Lines(book), (std::vector<std::u16string>{u"Ben=77"}));
    EXPECT_EQ(comm::PhoneBookNameAt(book, 1), nullptr);
    EXPECT_EQ(std::u16string(comm::PhoneBookNumberAt(book, 0)), u"77");
    comm::PhoneBook full;
    // Adding one by one is held to kPhoneBookAddLimit, a constant apart from the kPhoneBookSize
    // that LoadingStopsAtTheBooksSize tests for a load.
    for (int i = 0; i < comm::kPhoneBookAddLimit; ++i)
        ASSERT_EQ(comm::PhoneBookAdd(full, u"N" + std::u16string(1, static_cast<char16_t>(0x4E00 + i)), u"1"), 1);
    EXPECT_EQ(comm::PhoneBookAdd(full, u"One more", u"1"), 0);
}

TEST(PhoneBookEntries, LookUps) {
    comm::PhoneBook book;
    comm::PhoneBookAdd(book, u"\u00C9mile", u"5551234");
    comm::PhoneBookAdd(book, u"Office", u"030123456");
    comm::PhoneBookAdd(book, u"Front desk", u"+4930123456");
    comm::PhoneBookAdd(book, u"Ext", u"*12#");
    const struct {
        std::u16string number;
        // A stored number also matches when the caller's number ends with it: +49030123456 ends
        // with the 030123456 of Office. It does not work the other way round: 551234 is the end of
        // a stored number but shorter than it, and finds nothing.
        const char16_t* name;  // null: none
    } by_number[] = {
        {u"5551234", u"\u00C9mile"},
        // The full number first, even when an earlier entry matches its end.
        {u"+4930123456", u"Front desk"},
        // Stored without the country prefix the caller's number carries.
        {u"+49030123456", u"Office"},
        {u"00495551234", u"\u00C9mile"},
        {u"551234", nullptr},
        {u"*12#", u"Ext"},
        {u"", nullptr},
    };
    for (const auto& c : by_number) {
        // Cutting each character to one byte loses nothing here, as the numbers are plain ASCII.
        SCOPED_TRACE(::testing::PrintToString(std::string(c.number.begin(), c.number.end())));
        const comm::PhoneBookEntry* e = comm::PhoneBookFindNumber(book, c.number);
        if (!c.name) {
            EXPECT_EQ(e, nullptr);
        } else {
            // Stops the test on null, since the next line reads through the pointer.
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->name, c.name);
        }
    }
    ASSERT_NE(comm::PhoneBookFindName(book, u"\u00E9MILE"), nullptr);
    EXPECT_EQ(comm::PhoneBookFindName(book, u"\u00E9MILE")->number, u"5551234");
    EXPECT_EQ(comm::PhoneBookFindName(book, u"Emile"), nullptr);
}

TEST_F(PhoneBookFile, LatinOneLookUpsOfTheProgramsBook) {
    ASSERT_TRUE(plat::write_file_atomic(comm::kPhoneBookFile, Utf16File(u"Ren\u00E9=5551234\r\nZhang \u5F20=+8610123\r\n")));
    comm::PhoneBookInit();
    // The name comes back in Latin-1, so U+00E9 is the single byte E9. The number is found by its
    // end, 5551234.
    EXPECT_STREQ(comm::PhoneBookNameForNumber("+15551234"), "Ren\xE9");
    // U+5F20 does not exist in Latin-1 and becomes a question mark; the rest of the name stays
    // readable.
    EXPECT_STREQ(comm::PhoneBookNameForNumber("+8610123"), "Zhang ?");
    EXPECT_STREQ(comm::PhoneBookNumberForName("REN\xC9"), "5551234");
    EXPECT_EQ(comm::PhoneBookNumberForName("nobody"), nullptr);
    // A null number is answered with null like an unknown one.
    EXPECT_EQ(comm::PhoneBookNameForNumber(nullptr), nullptr);
}

TEST(PhoneBookEntries, FilterSortsWithoutRegardToCase) {
    comm::PhoneBook book;
    // Maria is refused because maria is already there. That leaves six entries, and Mo makes the
    // seven that the unfiltered list counts below.
    for (auto [name, number] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"maria", u"30"}, {u"Mark", u"1"}, {u"MA", u"5"}, {u"Bob", u"2"}, {u"Maria", u"4"}, {u"mAx", u""}, {u"\u00C9va", u"9"}})
        ASSERT_EQ(comm::PhoneBookAdd(book, name, number), name == u"Maria" ? 0 : 1);
    comm::PhoneBookAdd(book, u"Mo", u"+7");
    // -1 means that no filter has run yet, as distinct from 0, a filter that found nothing.
    EXPECT_EQ(book.filtered_count, -1);
    // Turns positions in the filtered list into indexes of entries, which keep their own order.
    // The book is captured by reference, so each call shows the latest filter.
    auto names = [&book] {
        std::vector<std::u16string> out;
        for (int i = 0; i < book.filtered_count; ++i) out.push_back(book.entries[comm::PhoneBookFilteredIndex(book, i)].name);
        return out;
    };
    EXPECT_EQ(comm::PhoneBookFilter(book, u"mA"), 4);
    // The order is that of the folded names ma, maria, mark, max, while the names themselves keep
    // the case they were typed in.
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"MA", u"maria", u"Mark", u"mAx"}));
    EXPECT_EQ(comm::PhoneBookFilter(book, nullptr), 7);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Bob", u"MA", u"maria", u"Mark", u"mAx", u"Mo", u"\u00C9va"}));
    EXPECT_EQ(comm::PhoneBookFilter(book, u"\u00E9"), 1);
    EXPECT_EQ(comm::PhoneBookFilter(book, u"zz"), 0);
    // After a filter without a match even position 0 is out of range, and so is a negative one.
    for (int i : {-1, 0, 1}) EXPECT_EQ(comm::PhoneBookFilteredIndex(book, i), -1) << i;
}

TEST(PhoneBookEntries, CompareNamesThenNumberValues) {
    auto entry = [](const char16_t* name, const char16_t* number) {
        comm::PhoneBookEntry e;
        e.name = name;
        e.number = number;
        return e;
    };
    // Names decide first, folded. Equal names are ordered by the value of the number: 9 comes
    // before 10, though as text it would come after. No number comes before 0, and a leading plus
    // does not count. The row of nines is too large for a 64-bit integer, so the values must be
    // compared without overflowing.
    const struct {
        comm::PhoneBookEntry a, b;
        int sign;
    } cases[] = {
        {entry(u"abc", u"1"), entry(u"ABD", u"1"), -1},
        {entry(u"", u"1"), entry(u"a", u"1"), -1},
        {entry(u"", u""), entry(u"", u""), 0},
        {entry(u"Al", u"9"), entry(u"al", u"10"), -1},
        {entry(u"Al", u""), entry(u"al", u"0"), -1},
        {entry(u"Al", u"+5"), entry(u"al", u"5"), 0},
        {entry(u"Al", u"99999999999999999999999"), entry(u"al", u"1"), 1},
        {entry(u"Ab", u"1"), entry(u"A", u"1"), 1},
    };
    for (const auto& c : cases) {
        const int r = comm::PhoneBookCompare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because the sign matters and not the size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        const int back = comm::PhoneBookCompare(c.b, c.a);
        // Swapping the entries must turn the sign round; a sort relies on that.
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

TEST(PhoneBookEntries, CaseFolding) {
    // D7, the multiplication sign, lies among the capitals and must not move to F7. In the pair
    // 100/101 the capital is even, in 139/13A and 17D/17E it is odd, so one parity rule does not
    // do. 178 goes back to FF. 394 and 416 move by 20 hex, 401 by 50 hex.
    const std::pair<char16_t, char16_t> cases[] = {{u'A', u'a'}, {u'a', u'a'}, {0xC9, 0xE9}, {0xD7, 0xD7}, {0xDF, 0xDF},
                                                   {0x100, 0x101}, {0x101, 0x101}, {0x139, 0x13A}, {0x17D, 0x17E},
                                                   {0x178, 0xFF}, {0x394, 0x3B4}, {0x416, 0x436}, {0x401, 0x451}, {u'1', u'1'}};
    for (auto [c, folded] : cases) EXPECT_EQ(comm::PhoneBookFoldCase(c), folded) << int(c);
}

}  // namespace
