// Export and import of vocabularies: a round trip through a file, the merge of a page whose
// number is taken, bad files, carried files, the default toolbox and the storage choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mti_checker.h"
#include "apps/reminders.h"
#include "comm/phonebook.h"
#include "device/transfer_storage.h"
#include "ui/prompts.h"
#include "platform/files.h"
#include "vocab/activity.h"
#include "vocab/imprtico.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/image_paths.h"
#include "vocabfiles/mti.h"
#include "vocabfiles/seqlists.h"

using namespace vocabfiles;

namespace {

// Every record of the areas a user area keeps, one line each.
std::string Dump() {
    // Two dumps are equal only if the records, their flags and the order of the walk are equal.
    // The record {1, 2} with the text "Hi " ends in "1,2, [Hi ] DOG|Dog|" and its colour. Fonts,
    // prediction values and marks are not printed as fields, and the dictionary in area 3 is not
    // walked, so tests that need those look for them separately.
    std::string out;
    for (int area : {vocab::SEQ_AREA, vocab::SPELL_AREA, vocab::PAGE_AREA, vocab::ACT_AREA, vocab::TOOLS_AREA}) {
        vocab::DbForEachRecord(area, [&](const vocab::DbRecordInfo& r) {
            char head[64];
            snprintf(head, sizeof head, "%d %04X ", area, r.flags);
            out += head;
            for (int i = 0; i < r.key_len; ++i) out += std::to_string(r.key[i]) + ",";
            out += " [" + r.message + "] " + r.icon + "|" + r.label + "|" + std::to_string(r.colour) + "\n";
        });
    }
    return out;
}

// Gives the tests a vocabulary, hand-made file records and a way back to an empty device. The
// usual path is to fill the database, export to a file, call Empty, import the file and compare
// Dump with the one taken before.
struct MtiTransfer : vtest::DbFixture {
    void SetUp() override {
        vtest::DbFixture::SetUp();
        vocab::LoadAreaKeys();
    }
    // Writes a record with any mix of parts, where vtest::Put gives only a text. The result is 1
    // for a record written, which the callers assert.
    static int PutKey(int area, const vtest::Key& key, const vocab::RecordParts& parts) {
        return vocab::DbWriteRecord(area, key.data(), static_cast<int>(key.size()), parts);
    }
    // One record for each shape a file must carry: plain, long and coloured, label only, spelling,
    // page and activity. It returns void because the ASSERT macros need that; a failure leaves
    // this function but not the test that called it.
    static void Vocabulary() {
        // 300 characters are more than one byte can count, so the length itself needs more than
        // one byte on the way through the file.
        const std::string long_text(300, 'L');
        const uint8_t font[4] = {1, 2, 3, 4};
        const uint8_t ppred[2] = {5, 6};
        ASSERT_EQ(PutKey(1, {1, 2}, {.message = "Hi ", .messageLen = 3, .iconName = "DOG", .label = "Dog"}), 1);
        // The top bit of the colour marks it transparent, so the round trip must keep it together
        // with the colour value below it.
        ASSERT_EQ(PutKey(1, {3, 4, 5}, {.message = long_text.data(), .messageLen = 300, .colour = 0x80102030,
                                        .fontDef = font, .markA = 1}), 1);
        // A record without a message, which must come back with its label and not be dropped as
        // empty.
        ASSERT_EQ(PutKey(1, {9}, {.label = "only a label", .recorded = 0, .markB = 1}), 1);
        ASSERT_EQ(vtest::Put(2, {'c', 'a', 't'}, "kitten"), 1);
        ASSERT_TRUE(vocab::CreatePageHeader(5, 0, "Five", nullptr));
        // Page keys begin with the page number split into its low six bits and the rest: page 5 is
        // 5, 0. The third byte is the key on the page.
        ASSERT_EQ(PutKey(6, {5, 0, 0x12}, {.message = "on five", .messageLen = 7, .label = "key"}), 1);
        // Activity numbers are split in the same way: 6, 1 is 6 + 1 * 64 = 70, hence the label. A
        // number above 63 makes the second byte count. The prediction value is set here because
        // the header's copy of it is looked for in the exported file.
        ASSERT_EQ(PutKey(7, {'H', 6, 1}, {.message = "act", .messageLen = 3, .label = "Seventy", .ppred = ppred}), 1);
        ASSERT_EQ(PutKey(7, {6, 1, 1, 2}, {.message = "in act", .messageLen = 6, .label = "k", .ppred = ppred}), 1);
    }
    // A record of an MTI file: its letter, its bytes in hex and their check byte.
    static std::string Rec(char letter, const std::vector<int>& bytes) {
        // The check byte brings the sum of the bytes to 255, modulo 256; the letter is not part of
        // it. For 'n' with 3, 0, 2, 'x' the sum is 3 + 0 + 2 + 120 = 125, and 255 - 125 = 130
        // gives the line n0300027882. The mask also handles sums above 255.
        std::string s(1, letter);
        int sum = 0;
        // Room for two digits and the terminator, so each value must lie in 0 to 255; a larger one
        // would lose digits here and still count in the sum.
        char two[3];
        for (int b : bytes) {
            snprintf(two, sizeof two, "%02X", b);
            s += two;
            sum += b;
        }
        snprintf(two, sizeof two, "%02X", (255 - sum) & 255);
        return s + two + "\r\n";
    }
    // A file carrying one file of a type, in chunks of 32 bytes.
    static std::string Carrying(int type, const std::string& bytes) {
        // The 'N' record announces the file; its count of 1 covers just the type byte. Empty
        // content gives this record and no chunk.
        std::string file = "v360 1 TOLVERN\r\n" + Rec('N', {1, type});
        // Chunks are numbered from 0, high byte first, and the count includes the two bytes of the
        // number. A file of 26 bytes is a single chunk with the count 28.
        for (size_t at = 0, number = 0; at < bytes.size(); at += MTI_CHUNK, ++number) {
            const std::string part = bytes.substr(at, MTI_CHUNK);
            std::vector<int> chunk = {static_cast<int>(part.size()) + 2, static_cast<int>(number >> 8),
                                      static_cast<int>(number & 255)};
            // Going through unsigned char keeps bytes above 127 positive; a negative int would
            // print as more than two hexadecimal digits.
            for (unsigned char c : part) chunk.push_back(c);
            file += Rec('n', chunk);
        }
        return file;
    }
    // Clears the database in memory and the files of area 1 on the card, so that what a test finds
    // afterwards comes from its import. The files of other areas stay. The result of a deletion is
    // ignored, as a file need not exist.
    static void Empty() {
        vocab::DbInitMemory(0);
        for (const char* f : {"SEQUICON.1", "SPELL.1", "PAGE.1", "ACT.1", "KEYS.1", "SETTINGS.1", "AREA.1"})
            plat::delete_file(std::string("\\Storage Card\\VOC\\") + f);
    }
};

// An import into an emptied area must restore every dumped record, and the file must also satisfy
// the separate checker in between.
TEST_F(MtiTransfer, OneAreaRoundTripsThroughAFile) {
    Vocabulary();
    const std::string before = Dump();
    ASSERT_EQ(MtiExportToPath("\\area.mti", 1, 0), 1);
    const std::string file = Read("\\area.mti");
    EXPECT_EQ(mticheck::Check(file), "");
    // The first line is 16 characters long with its line end; other tests rely on that to cut it
    // off. The digit is the number of areas in the file.
    EXPECT_EQ(file.substr(0, 16), "v360 1 TOLVERN\r\n");
    // The export works through a temporary file beside the target, which must be gone when it
    // succeeds.
    EXPECT_FALSE(Exists("\\area.mti.tmp"));
    // The structured message of the activity header carries its icon prediction value.
    EXPECT_NE(file.find("FE480601"), std::string::npos);

    Empty();
    // Proves that Empty worked; without this, records left in place would make the later
    // comparison pass with no import at all.
    EXPECT_EQ(Dump(), "");
    // Masking lists made before the load no longer describe the vocabulary: the load lets them go.
    SeqLists.block = new SeqRecord[1]();
    // The test allocates the list block and does not free it: the load has to release it and clear
    // the pointer.
    SeqLists.limit = 1;
    EXPECT_EQ(MtiImportPath("\\area.mti", KIND_LOAD, 1), 281);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(SeqLists.block, nullptr);
}

// Area 0 stands for the whole device in both export and import. Each of the six areas is announced
// once, but the dictionary, which the areas share, must not be repeated for each.
TEST_F(MtiTransfer, TheWholeDeviceRoundTripsAndTheDictionaryOnce) {
    Vocabulary();
    ASSERT_EQ(vtest::Put(3, {'t', 'o', 'm', 'a', 't', 'o'}, "t@mAto"), 1);
    const std::string before = Dump();
    ASSERT_EQ(MtiExportToPath("\\all.mti", 0, 0), 1);
    const std::string file = Read("\\all.mti");
    EXPECT_EQ(mticheck::Check(file), "");
    EXPECT_EQ(file.substr(0, 16), "v360 6 TOLVERN\r\n");
    // Record lines are counted by their first letter, 'a' for an area and 'd' for a dictionary
    // entry. One entry was stored, so a second 'd' line would mean that the dictionary was written
    // again.
    size_t areas = 0, dict = 0;
    for (const std::string& line : plat::split_lines(file)) {
        areas += !line.empty() && line[0] == 'a';
        dict += !line.empty() && line[0] == 'd';
    }
    EXPECT_EQ(areas, 6u);
    EXPECT_EQ(dict, 1u);
    // The current area must be 1 again after the transfer, both here and after the import, or the
    // user would be left in another area.
    EXPECT_EQ(static_cast<int32_t>(frame::Globals.Area), 1);

    Empty();
    EXPECT_EQ(MtiImportPath("\\all.mti", KIND_LOAD, 0), 281);
    EXPECT_EQ(static_cast<int32_t>(frame::Globals.Area), 1);
    EXPECT_EQ(Dump(), before);
    // Looked up on its own because Dump does not walk the dictionary.
    EXPECT_EQ(vtest::Get(3, {'t', 'o', 'm', 'a', 't', 'o'}), "t@mAto");
}

// Both vocabularies have a page 5 with a key at the same place. The merge must keep the device's
// page, and move the header, the keys and the scene of the arriving one to a single new number.
TEST_F(MtiTransfer, AMergedPageWhoseNumberIsTakenLandsUnderANewNumber) {
    ASSERT_TRUE(vocab::CreatePageHeader(5, 0, "Theirs", nullptr));
    ASSERT_EQ(PutKey(6, {5, 0, 0x01}, {.message = "their key", .messageLen = 9, .label = "t"}), 1);
    // A scene record holds its page number after the leading 208, not at the start as a key does,
    // so renumbering must treat the two layouts separately.
    ASSERT_EQ(PutKey(6, {208, 5, 0}, {.message = "scene", .messageLen = 5}), 1);
    ASSERT_EQ(MtiExportToPath("\\page.mti", 1, 0), 1);

    Empty();
    ASSERT_TRUE(vocab::CreatePageHeader(5, 0, "Mine", nullptr));
    ASSERT_EQ(PutKey(6, {5, 0, 0x01}, {.message = "my key", .messageLen = 6, .label = "m"}), 1);
    EXPECT_EQ(MtiImportPath("\\page.mti", KIND_MERGE_AREA, 1), 281);

    // The name index is rebuilt from the records before the search, so that it covers the page
    // just merged.
    vocab::RebuildPageNames();
    const int theirs = vocab::FindPageByName("Theirs");
    ASSERT_GE(theirs, 4);
    ASSERT_NE(theirs, 5);
    EXPECT_EQ(vocab::FindPageByName("Mine"), 5);
    EXPECT_EQ(vtest::Get(6, {5, 0, 0x01}), "my key");
    // Splits the new number as record keys store it: page 70 would be 70 & 63 = 6 and 70 >> 6 = 1.
    const uint8_t lo = static_cast<uint8_t>(theirs & 63), hi = static_cast<uint8_t>(theirs >> 6);
    EXPECT_EQ(vtest::Get(6, {lo, hi, 0x01}), "their key");
    EXPECT_EQ(vtest::Get(6, {208, lo, hi}), "scene");
}

// The directory lists activities by number. When a merge stores one under a new number, its entry
// must change too, or it would point at the device's own activity 6.
TEST_F(MtiTransfer, AMergedActivityDirectoryFollowsTheNewNumbers) {
    // The file: activities 7 "Other" and 6 "Theirs", listed in that order.
    ASSERT_EQ(vocab::WriteNewActivityHeader("", "Other", "", 1, 0, 7, vocab::NO_COLOR, -1), 1);
    // Written after number 7, so the file's order differs from numeric order and a sorted result
    // could not pass for a kept one.
    ASSERT_EQ(vocab::WriteNewActivityHeader("", "Theirs", "", 1, 0, 6, vocab::NO_COLOR, -1), 1);
    ASSERT_EQ(MtiExportToPath("\\acts.mti", 1, 0), 1);

    // The device: activity 6 "Mine"; "Theirs" is stored under a new number.
    Empty();
    ASSERT_EQ(vocab::WriteNewActivityHeader("", "Mine", "", 1, 0, 6, vocab::NO_COLOR, -1), 1);
    EXPECT_EQ(MtiImportPath("\\acts.mti", KIND_MERGE_AREA, 1), 281);
    vocab::BuildActivityIndex();
    const int theirs = vocab::FindActivityByName("Theirs");
    ASSERT_GE(theirs, 0);
    ASSERT_NE(theirs, 6);
    std::vector<int> order;
    for (int i = 0; i < vocab::NumberOfActivities(); ++i) order.push_back(vocab::ActivityAtIndex(i));
    // The device's own activity stays first, then the file's order follows: 7 unchanged, and the
    // new number where the file listed 6.
    EXPECT_EQ(order, (std::vector<int>{6, 7, theirs}));
}

// Each kind of bad file has its own result and must leave the vocabulary as it was. That includes
// a file whose damage comes only at its end, so no record may be stored before the whole file has
// been read through.
TEST_F(MtiTransfer, BadFilesGiveTheirMessagesAndChangeNothing) {
    Vocabulary();
    ASSERT_EQ(MtiExportToPath("\\good1.mti", 1, 0), 1);
    ASSERT_EQ(MtiExportToPath("\\good6.mti", 0, 0), 1);
    const std::string good = Read("\\good1.mti");
    const std::string before = Dump();
    struct Case {
        const char* name;
        std::string text;
        int area;
        int message;
    };
    // The cases are cut from good files: substr(16) drops the first line and substr(4) only
    // "v360". Taking 9 characters off the end leaves the last record incomplete, although the ones
    // before it are sound.
    const Case cases[] = {
        {"binary", std::string("\x89PNG\r\n\x1a\n", 8) + good, 1, 346},
        {"another family", "v360 1 OTHERS\r\n" + good.substr(16), 1, 279},
        {"a newer version", "v370" + good.substr(4), 1, 287},
        {"a whole device into one area", Read("\\good6.mti"), 2, 288},
        {"cut off", good.substr(0, good.size() - 9), 1, 282},
    };
    // The cases share one database. The comparison after each import also assures that the next
    // case starts from the same vocabulary.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("\\bad.mti", c.text);
        EXPECT_EQ(MtiImportPath("\\bad.mti", KIND_LOAD, c.area), c.message);
        EXPECT_EQ(Dump(), before);
    }
    // A missing file has a result of its own, distinct from those for files that can be read but
    // not used.
    EXPECT_EQ(MtiImportPath("\\missing.mti", KIND_LOAD, 1), 1616);
}

// A wrong check byte costs just its own record, unlike a cut file, which is refused as a whole.
// The caller learns of the loss from the result and the count.
TEST_F(MtiTransfer, AWrongChecksumIsReportedAndTheRestLoads) {
    Vocabulary();
    ASSERT_EQ(MtiExportToPath("\\good.mti", 1, 0), 1);
    std::string text = Read("\\good.mti");
    // Spoil the checksum of the spelling record.
    const size_t p = text.find("\r\nP");
    ASSERT_NE(p, std::string::npos);
    // The search starts after the line end found above, otherwise it would find that one again.
    // The character before the new position is the last digit of the check byte.
    const size_t end = text.find("\r\n", p + 2);
    // Any digit other than '0' becomes '0', and '0' becomes '1', so the digit is sure to change
    // and remains valid hexadecimal.
    text[end - 1] = text[end - 1] == '0' ? '1' : '0';
    Write("\\bad.mti", text);
    Empty();
    int refused = 0;
    EXPECT_EQ(MtiImportPath("\\bad.mti", KIND_LOAD, 1, nullptr, &refused), ui::PROMPT_TRANSFER_REFUSED_RECORDS);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(vtest::Get(2, {'c', 'a', 't'}), "<absent>");
    EXPECT_EQ(vtest::Get(1, {1, 2}), "Hi ");
}

// A phone book and a reminders file carried in a vocabulary file are written in place and
// taken into use at once: the phone book knows the new contact, the reminders list holds the
// new reminder (the program's start-up registers their readers).
TEST_F(MtiTransfer, CarriedPhoneBookAndRemindersAreTakenIntoUse) {
    root_.add_folder("Storage Card/Voc");
    Write("\\Storage Card\\Voc\\phBook.ini", "[Contacts]\r\nSomeone else=1\r\n");
    // Reads the old book into memory first. The test can then tell a book that was reloaded from
    // one that was only written to the card.
    comm::PhoneBookInit();
    apps::RemindersClear(apps::Reminders);
    const std::string book = "[Contacts]\r\nAnna=5550101\r\n";
    const std::string reminders =
        "[Reminder 1]\r\nId=7\r\nMonth=3\r\nDay=1\r\nYear=2030\r\nHour=8\r\nMinute=0\r\nRepeatType=0\r\n"
        "RepeatInterval=1\r\nSound=1\r\nState=0\r\nText=Water the plants\r\n";
    Write("\\book.mti", Carrying(FT_PHONEBOOK, book));
    Write("\\rem.mti", Carrying(FT_REMINDERS, reminders));
    EXPECT_EQ(MtiImportPath("\\book.mti", KIND_LOAD, 1), ui::PROMPT_TRANSFER_COMPLETE);
    EXPECT_EQ(MtiImportPath("\\rem.mti", KIND_LOAD, 1), ui::PROMPT_TRANSFER_COMPLETE);
    EXPECT_EQ(Read("\\Storage Card\\Voc\\phBook.ini"), book);
    EXPECT_EQ(Read("\\Storage Card\\Voc\\Reminders.ini"), reminders);
    // The new contact must be known without another PhoneBookInit, and the old number 1 must be
    // forgotten: the carried book replaces the old one and is not merged into it.
    const char* anna = comm::PhoneBookNameForNumber("5550101");
    EXPECT_STREQ(anna ? anna : "(none)", "Anna");
    EXPECT_EQ(comm::PhoneBookNameForNumber("1"), nullptr);
    // Asserted, since the next line reads the first item and would go past an empty list.
    ASSERT_EQ(apps::Reminders.m_iReminders, 1);
    EXPECT_EQ(apps::Reminders.item[0]->text, "Water the plants");
    // The reminders and the phone book are global, so both are cleared for the tests that follow.
    apps::RemindersClear(apps::Reminders);
    comm::PhoneBookClear();
}

// A carried file replaces the old one only when it is complete and its name is acceptable. The
// cases are a missing chunk, a name with a path in it, a read-only notebook and a complete file in
// two chunks.
TEST_F(MtiTransfer, ACarriedFileWithARefusedChunkKeepsTheOldFile) {
    root_.add_folder("Storage Card/Voc");
    Write("\\Storage Card\\Voc\\phBook.ini", "old book");
    const auto rec = Rec;
    // A full chunk: the count 34 is 32 bytes of data and the two bytes of the chunk number.
    std::vector<int> full = {34, 0, 0};
    for (int i = 0; i < 32; ++i) full.push_back('n');
    const std::string head = "v360 1 TOLVERN\r\n" + rec('N', {1, FT_PHONEBOOK});
    // Chunk 0 is followed by chunk 2. Each record is correct in itself, so only the jump in the
    // numbers shows that data is missing; the result is the one a cut file gives.
    Write("\\gap.mti", head + rec('n', full) + rec('n', {3, 0, 2, 'x'}));
    EXPECT_EQ(MtiImportPath("\\gap.mti", KIND_MERGE_AREA, 1), 282);
    EXPECT_EQ(Read("\\Storage Card\\Voc\\phBook.ini"), "old book");

    // A notebook whose name would be a path is not received, and the load says so.
    std::vector<int> notebook = {34, FT_NOTEBOOK, 1, 0, '.', '.', '\\', 'x'};
    // Pads the record to 35 bytes: the count, then 34 counted bytes. These are the type, the user
    // area, the read-only flag and 31 bytes for the name, filled up with zeros.
    notebook.resize(35, 0);
    Write("\\name.mti", "v360 1 TOLVERN\r\n" + rec('N', notebook) + rec('n', {3, 0, 0, 'x'}));
    int refused = 0;
    EXPECT_EQ(MtiImportPath("\\name.mti", KIND_LOAD, 1, nullptr, &refused), ui::PROMPT_TRANSFER_REFUSED_RECORDS);
    // The refused notebook counts as one, though its chunk follows it in the file.
    EXPECT_EQ(refused, 1);
    // Taken as a path from Notebooks\1, the name "..\x" would end here; taken from Notebooks, it
    // would end in the place checked next. Neither file may appear.
    EXPECT_FALSE(Exists("\\Storage Card\\Notebooks\\x.txt"));
    EXPECT_FALSE(Exists("\\Storage Card\\x.txt"));

    // A read-only notebook arrives in the user area's notebook folder, made on the way.
    std::vector<int> shop = {34, FT_NOTEBOOK, 1, 1, 's', 'h', 'o', 'p'};
    // The same layout with the flag set to 1, which has to arrive as the read-only attribute.
    shop.resize(35, 0);
    Write("\\shop.mti", "v360 1 TOLVERN\r\n" + rec('N', shop) + rec('n', {6, 0, 0, 'l', 'i', 's', 't'}));
    EXPECT_EQ(MtiImportPath("\\shop.mti", KIND_LOAD, 1), 281);
    EXPECT_EQ(Read("\\Storage Card\\Notebooks\\1\\shop.txt"), "list");
    EXPECT_TRUE(plat::get_attributes("\\Storage Card\\Notebooks\\1\\shop.txt") & plat::kAttrReadOnly);

    // A whole file arrives in place.
    std::vector<int> last = {5, 0, 1, 'e', 'n', 'd'};
    Write("\\book.mti", head + rec('n', full) + rec('n', last));
    // With chunks 0 and 1 present, the 32 bytes and the 3 after them are joined in order and
    // replace the old book.
    EXPECT_EQ(MtiImportPath("\\book.mti", KIND_MERGE_AREA, 1), 281);
    EXPECT_EQ(Read("\\Storage Card\\Voc\\phBook.ini"), std::string(32, 'n') + "end");
}

// The read-only target makes the export fail. The old content must survive, which it would not if
// the export wrote straight into the target, and the temporary file must not be left behind.
TEST_F(MtiTransfer, AFailedExportLeavesTheOldFile) {
    Vocabulary();
    Write("\\kept.mti", "the old file");
    ASSERT_TRUE(plat::set_attributes("\\kept.mti", plat::kAttrReadOnly));
    EXPECT_LT(MtiExportToPath("\\kept.mti", 1, 0), 1);
    EXPECT_EQ(Read("\\kept.mti"), "the old file");
    EXPECT_FALSE(Exists("\\kept.mti.tmp"));
    // Takes the attribute off again, since a read-only file can hinder the removal of the test's
    // folder.
    plat::set_attributes("\\kept.mti", plat::kAttrNormal);
}

// The generated files are tested twice, with the test's own checker and with the check of the
// import code, so that a misreading in one of them does not go unnoticed.
TEST_F(MtiTransfer, TheGeneratedVocabulariesPassTheChecker) {
    const std::filesystem::path dir = std::filesystem::path(TOLVERN_VOCAB_IMAGE) / "Storage Card" / "VOC" / "DEFAULT";
    int files = 0;
    for (const char* name : {"Toolbox.mti", "Simple.mti", "NoSeqToolbox.mti", "NoSeqSimple.mti", "FirstWords.mti"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = test_support::ReadFile((dir / name).string());
        ASSERT_FALSE(bytes.empty());
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(mticheck::Check(text), "");
        const bool toolbox = std::string(name) != "FirstWords.mti";
        // Looks for a line beginning with 'a', an area record. The comparison works both ways: the
        // four toolbox files must have none, and FirstWords.mti must have at least one.
        EXPECT_EQ(text.find("\r\na") == std::string::npos, toolbox);
        Write("\\gen.mti", text);
        const MtiCheckResult c = MtiCheckFile("\\gen.mti", KIND_LOAD, 0);
        EXPECT_EQ(c.result, END_OF_TX);
        EXPECT_EQ(c.refused, 0) << c.firstProblem;
        ++files;
    }
    EXPECT_EQ(files, 5);
}

// Covers the choice of the file by the two settings, then the load of that file into the toolbox.
TEST_F(MtiTransfer, TheToolboxComesFromTheFileTheSettingsChoose) {
    struct Case {
        int simple, noSeq;
        const char* file;
    };
    for (const Case& c : {Case{0, 0, "Toolbox.mti"}, Case{1, 0, "Simple.mti"}, Case{0, 1, "NoSeqToolbox.mti"},
                          Case{1, 1, "NoSeqSimple.mti"}}) {
        frame::GlobalSettingSet(frame::Globals.SimpleMode, c.simple, 0);
        frame::GlobalSettingSet(frame::Globals.NoSequicon, c.noSeq, 0);
        EXPECT_EQ(std::string(MtiToolboxPath()), std::string("\\Storage Card\\Voc\\Default\\") + c.file);
    }
    // Back to 0, 0, so that the load below looks for Toolbox.mti, the one file this test puts on
    // the card.
    frame::GlobalSettingSet(frame::Globals.SimpleMode, 0, 0);
    frame::GlobalSettingSet(frame::Globals.NoSequicon, 0, 0);

    // The file's page records go to page 3; its other records keep their keys.
    ASSERT_TRUE(vocab::CreatePageHeader(7, 0, "Tools", nullptr));
    ASSERT_EQ(PutKey(6, {7, 0, 0x10}, {.message = "tool", .messageLen = 4, .label = "t"}), 1);
    // This sequence key begins with 7, 0 just as the keys of page 7 do. It shows that the load
    // goes by the kind of record and not by the first bytes of the key.
    ASSERT_EQ(PutKey(1, {7, 0}, {.message = "seq", .messageLen = 3}), 1);
    ASSERT_EQ(MtiExportToPath("\\t.mti", 1, 0), 1);
    root_.add_folder("Storage Card/Voc/Default");
    Write("\\Storage Card\\Voc\\Default\\Toolbox.mti", Read("\\t.mti"));
    Empty();
    EXPECT_EQ(MtiLoadToolbox(), 1);
    // The key was stored in area 6 under page 7 and arrives in area 5 under page 3; its last byte,
    // the place on the page, is unchanged.
    EXPECT_EQ(vtest::Get(5, {3, 0, 0x10}), "tool");
    EXPECT_EQ(vtest::Get(1, {7, 0}), "seq");
}

// Only USB gives 1, only an SD card gives 2, and both together give 4. The choice is made once for
// the outermost transfer, so inner transfers cannot switch to another medium halfway.
TEST_F(MtiTransfer, TheStorageChoiceFollowsTheMedia) {
    struct Case {
        bool usb, sd;
        int choice;
    };
    for (const Case& c : {Case{true, true, 4}, Case{true, false, 1}, Case{false, true, 2}}) {
        // Both folders are removed first, or the media of one case would still be present in the
        // next.
        std::filesystem::remove_all(root_.path() / "USB Storage");
        std::filesystem::remove_all(root_.path() / "SD Card");
        if (c.usb) root_.add_folder("USB Storage");
        if (c.sd) root_.add_folder("SD Card");
        device::StorageUseBegin();
        EXPECT_EQ(device::ChooseTransferStorage(0, 0), c.choice);
        // A transfer inside a transfer keeps the outer choice, even with the medium gone.
        std::filesystem::remove_all(root_.path() / "USB Storage");
        // The second begin raises the nesting instead of starting afresh, so the choice stays even
        // where the USB folder has just been removed. Each begin needs its own end, and the final
        // check for 0 confirms the balance.
        device::StorageUseBegin();
        EXPECT_EQ(device::ChooseTransferStorage(0, 0), c.choice);
        device::StorageUseEnd();
        device::StorageUseEnd();
    }
    EXPECT_EQ(device::StorageNesting(), 0);
}

}  // namespace

namespace {

TEST_F(MtiTransfer, IconsAwaitingACategoryJoinTheImportList) {
    // The category questions are the icon import's (tested with it); without the icon-sequence
    // method none is asked, and a load's merge appends the waiting icons and removes their list.
    root_.add_folder("Storage Card/ICONS/CATS");
    // A line of the import list is an icon name, a tab and its category. The waiting list beside
    // it holds names alone.
    Write("\\Storage Card\\ICONS\\CATS\\IMPORTS", "OLD\tPlaces\r\n");
    Write("\\Storage Card\\ICONS\\CATS\\IMPORTS.tmp", "CAT\r\nCOW\r\n");
    frame::GlobalSettingSet(frame::Globals.NoSequicon, 1, 0);
    MergeIconImports();
    frame::GlobalSettingSet(frame::Globals.NoSequicon, 0, 0);
    // The existing line stays first, and the waiting icons follow in their order, each with a tab
    // and an empty category because no question was asked.
    EXPECT_EQ(Read("\\Storage Card\\ICONS\\CATS\\IMPORTS"), "OLD\tPlaces\r\nCAT\t\r\nCOW\t\r\n");
    EXPECT_FALSE(Exists("\\Storage Card\\ICONS\\CATS\\IMPORTS.tmp"));
}

}  // namespace

namespace {

// Two records use the icon under names that differ only in case. The export must treat them as one
// icon, and the import must not list it again when the same file arrives twice.
TEST_F(MtiTransfer, AnImportedIconIsCarriedOnceAndArrivesWithItsCategory) {
    root_.add_folder("Storage Card/ICONS/CATS");
    const std::string icon_path = vocab::IconFilePath("MYDOG");
    std::string folder = icon_path.substr(0, icon_path.rfind('\\'));
    // Creates the folders above the icon's from the top down, one level per backslash. The search
    // starts at 1 to pass over the leading backslash, and the last folder, which has none after
    // it, is made below.
    for (size_t at = folder.find('\\', 1); at != std::string::npos; at = folder.find('\\', at + 1))
        plat::create_directory(folder.substr(0, at));
    plat::create_directory(folder);
    // 40 bytes need two chunks, 32 and 8, so the icon file also has to be put together again on
    // arrival.
    Write(icon_path, std::string(40, 'p'));
    Write("\\Storage Card\\ICONS\\CATS\\IMPORTS", "MYDOG\tAnimals\r\n");
    ASSERT_EQ(PutKey(1, {1, 2}, {.message = "a", .messageLen = 1, .iconName = "MYDOG"}), 1);
    ASSERT_EQ(PutKey(1, {1, 3}, {.message = "b", .messageLen = 1, .iconName = "mydog"}), 1);
    ASSERT_EQ(MtiExportToPath("\\icons.mti", 1, 0), 1);
    const std::string file = Read("\\icons.mti");
    size_t carried = 0;
    // Counts lines that start with N101C. The count 0x10 = 16 is made up of 1 type byte, 8 for the
    // padded name and 7 for "Animals", so the category has no terminator.
    for (const std::string& line : plat::split_lines(file)) carried += line.rfind("N101C", 0) == 0;
    EXPECT_EQ(carried, 1u);
    // Count 16, type 28, the name padded to 8 bytes, then the category.
    EXPECT_NE(file.find("N101C4D59444F47000000416E696D616C73"), std::string::npos);
    EXPECT_FALSE(Exists("\\Storage Card\\ICONS\\IMPORTS.TMP"));

    // Into a card without the icon: the file arrives and the import list names it once.
    plat::delete_file(icon_path);
    // The list is emptied as well, so the category can come only from the vocabulary file.
    Write("\\Storage Card\\ICONS\\CATS\\IMPORTS", "");
    EXPECT_EQ(MtiImportPath("\\icons.mti", KIND_MERGE_AREA, 1), 281);
    EXPECT_EQ(Read(icon_path), std::string(40, 'p'));
    EXPECT_EQ(Read("\\Storage Card\\ICONS\\CATS\\IMPORTS"), "MYDOG\tAnimals\r\n");
    EXPECT_EQ(MtiImportPath("\\icons.mti", KIND_MERGE_AREA, 1), 281);
    EXPECT_EQ(Read("\\Storage Card\\ICONS\\CATS\\IMPORTS"), "MYDOG\tAnimals\r\n");
}

}  // namespace

namespace {

// Bytes of every value, so that a carried file proves it travels unchanged.
std::string Binary(size_t n, int seed) {
    std::string s(n, 0);
    // The factor 37 is odd, so no value repeats within 256 bytes, and a chunk lost or out of place
    // changes the content. Different seeds keep the files apart: seed 1 starts with 1, 38, 75.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 37 + static_cast<size_t>(seed)) & 255);
    return s;
}

size_t CountLines(const std::string& file, const std::string& prefix) {
    size_t n = 0;
    // rfind with the position 0 can match at the start of the line only, so the same digits
    // further along a data line are not counted.
    for (const std::string& line : plat::split_lines(file)) n += line.rfind(prefix, 0) == 0;
    return n;
}

TEST_F(MtiTransfer, ScenePicturesAndPredictionFilesTravelByteForByte) {
    root_.add_folder("Storage Card/SCENES");
    // The sizes try the edges of the 32-byte chunks: 100 gives three full chunks and 4 bytes, 32
    // exactly one, 70 two and 6 bytes, and 5 a single short one.
    const std::string park = Binary(100, 1), beach = Binary(32, 2), dict = Binary(70, 3), rec = Binary(5, 4);
    Write("\\Storage Card\\SCENES\\PARK.ZYN", park);
    Write("\\Storage Card\\SCENES\\PARK.THB", "thumbnail");
    Write("\\Storage Card\\SCENES\\BEACH.ZYN", beach);
    Write("\\Storage Card\\SCENES\\ONLYTHB.THB", "no picture");
    Write("\\Storage Card\\VOC\\WP_DICT.ENG", dict);
    Write("\\Storage Card\\VOC\\WP_REC.ENG", rec);
    ASSERT_EQ(MtiExportToPath("\\all.mti", 0, 0), 1);
    const std::string file = Read("\\all.mti");
    EXPECT_EQ(mticheck::Check(file), "");
    // A scene is announced by its name (count = the name's length), once though its thumbnail
    // shares the name; a thumbnail without a picture is no scene.
    EXPECT_EQ(CountLines(file, "N045C5041524B"), 1u);
    EXPECT_EQ(CountLines(file, "N055C4245414348"), 1u);
    EXPECT_EQ(CountLines(file, "N015C"), 0u);
    EXPECT_EQ(CountLines(file, "N01AB"), 1u);
    EXPECT_EQ(CountLines(file, "N01C0"), 1u);

    // Into a card without them: every byte arrives.
    for (const char* f : {"PARK.ZYN", "PARK.THB", "ONLYTHB.THB"}) plat::delete_file(std::string("\\Storage Card\\SCENES\\") + f);
    // A different file is put where the carried one goes, here and for WP_REC.ENG, to show that
    // the import replaces content and does not merely fill gaps.
    Write("\\Storage Card\\SCENES\\BEACH.ZYN", "mine");
    plat::delete_file("\\Storage Card\\VOC\\WP_DICT.ENG");
    Write("\\Storage Card\\VOC\\WP_REC.ENG", "stale");
    EXPECT_EQ(MtiImportPath("\\all.mti", KIND_LOAD, 0), 281);
    EXPECT_EQ(Read("\\Storage Card\\SCENES\\PARK.ZYN"), park);
    // Loading the whole vocabulary erases the scene folder first, as it erases the vocabulary:
    // the carried picture takes the place of the one there.
    EXPECT_EQ(Read("\\Storage Card\\SCENES\\BEACH.ZYN"), beach);
    // The thumbnail was deleted above and does not travel with its picture, so it must still be
    // absent.
    EXPECT_FALSE(Exists("\\Storage Card\\SCENES\\PARK.THB"));
    EXPECT_EQ(Read("\\Storage Card\\VOC\\WP_DICT.ENG"), dict);
    EXPECT_EQ(Read("\\Storage Card\\VOC\\WP_REC.ENG"), rec);

    // An empty dictionary: neither prediction file travels.
    Write("\\Storage Card\\VOC\\WP_DICT.ENG", "");
    // WP_REC.ENG still has content, so its absence from this export shows that it depends on the
    // dictionary beside it.
    ASSERT_EQ(MtiExportToPath("\\all.mti", 0, 0), 1);
    EXPECT_EQ(CountLines(Read("\\all.mti"), "N01AB"), 0u);
    EXPECT_EQ(CountLines(Read("\\all.mti"), "N01C0"), 0u);
}

// An export of one area takes along the pictures its pages refer to, found through the scene
// records and not by listing the folder.
TEST_F(MtiTransfer, AOneAreaExportCarriesThePictureOfAPagesScene) {
    root_.add_folder("Storage Card/SCENES");
    Write("\\Storage Card\\SCENES\\PARK.ZYN", Binary(40, 5));
    ASSERT_TRUE(vocab::CreatePageHeader(5, 0, "Five", nullptr));
    std::string scene(32, 0);
    scene[0] = 1;
    // Replaces four of the zeros, so the record keeps its 32 bytes. The name starts at byte 2 and
    // the zero after it ends it.
    scene.replace(2, 4, "PARK");
    ASSERT_EQ(vtest::Put(6, {208, 5, 0}, scene), 1);
    ASSERT_EQ(MtiExportToPath("\\area.mti", 1, 0), 1);
    const std::string file = Read("\\area.mti");
    EXPECT_EQ(CountLines(file, "N045C5041524B"), 1u);
    // The picture comes before the page's scene reference.
    EXPECT_LT(file.find("N045C"), file.find("FDD00500"));

    // The picture and the records are both removed, so the import has to bring back the picture
    // from the file alone.
    plat::delete_file("\\Storage Card\\SCENES\\PARK.ZYN");
    Empty();
    EXPECT_EQ(MtiImportPath("\\area.mti", KIND_LOAD, 1), 281);
    EXPECT_EQ(Read("\\Storage Card\\SCENES\\PARK.ZYN"), Binary(40, 5));
}

}  // namespace
