// Area files and vocabulary folders (vocab/dbase_files.cpp, and the vocdb tool
// vocab/vocdb.cpp): names, the file format, the checks a file must pass before it is loaded,
// saving with the dirty flags, failed and interrupted saves, loading a folder, the defaults and
// erasing.
#include <signal.h>
#include <sys/wait.h>

#include <cstring>

#include "device/power.h"
#include "platform/board.h"
#include "support/run_tool.h"
#include "ui/menu.h"
#include "vocab/vocdb_path.h"
#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

using DbFiles = DbFixture;

// The area file for user area 1. Tests that call `DbSaveArea` or `SaveAllData` without changing
// the area expect their output here.
const char* kSeq1 = "\\Storage Card\\VOC\\SEQUICON.1";

// Builds the expected user message by using the prompt text as a printf format with the file name
// as its one argument. Tests compare the whole string, so a message naming the wrong file fails
// too.
std::string FileMessage(int prompt, const char* name) {
    char text[300];
    snprintf(text, sizeof text, Prompt(prompt).c_str(), name);
    return text;
}

// A small vocabulary in every area that has a file, with every kind of record part.
void Generate(int seed) {
    // The record parts are switched by different moduli of i (2, 3, 4, 5, 6, 7), so the 40
    // sequence records carry many different combinations of icon, label, colour, font and marks.
    const uint8_t font[4] = {1, 0, 12, 2};
    const uint8_t ppred[2] = {3, static_cast<uint8_t>(seed)};
    for (int i = 0; i < 40; ++i) {
        // 7 and 144 share no factor, so the 40 first key bytes all differ, whatever the seed, and
        // no record replaces another. With seed 1 they run 1, 8, 15 up to 141 at i = 20, then wrap
        // to 4. No first byte exceeds 143, which leaves higher keys free for tests that add their
        // own.
        const uint8_t a = static_cast<uint8_t>((i * 7 + seed) % 144);
        const uint8_t b = static_cast<uint8_t>(i % 5);
        // Two messages in three end in a blank, so a save or load that trimmed text would show up
        // in the byte comparisons.
        const std::string m = "message " + std::to_string(i + seed) + (i % 3 ? " " : "");
        DbWriteRecord(SEQ_AREA, Key{a, b, 9}.data(), 1 + i % 3,
                      {.message = m.data(), .messageLen = static_cast<int>(m.size()),
                       .iconName = i % 2 ? "ICON" : nullptr, .label = i % 4 ? nullptr : "Label", .recorded = i % 5 == 0,
                       .colour = i % 3 ? NO_COLOR : 0x80123456u, .fontDef = i % 6 ? nullptr : font,
                       .ppred = i % 7 ? nullptr : ppred, .markA = i % 2, .markB = i % 3 == 1});
        // The spelling key keeps the leading '0' and the dictionary key drops it. The number
        // differs for each i, so each of the two areas gets 40 separate records.
        const std::string word = "0word" + std::to_string(i * 13 + seed);
        Put(SPELL_AREA, Key(word.begin(), word.end()), "spelled " + std::to_string(i));
        Put(DICT_AREA, Key(word.begin() + 1, word.end()), "pronounced");
        Put(IR_AREA, {static_cast<uint8_t>(i), 1, 2}, std::string(20 + i, static_cast<char>(i)));
        Put(PAGE_AREA, {static_cast<uint8_t>(4 + i % 20), 0, static_cast<uint8_t>(i)}, "page key", "PIC", "Page");
        Put(ACT_AREA, {'H', static_cast<uint8_t>(i), 0}, "activity " + std::to_string(i));
    }
    // A failed ASSERT here returns from this helper only; the calling test records the failure and
    // carries on.
    ASSERT_EQ(DbCheck(), 1);
}

// The order of this list is a contract: other tests pair its entries by index with their own
// arrays of areas, file images and tool area names. A change here must be made in those as well.
std::vector<std::string> AreaFiles(int slot) {
    std::vector<std::string> out;
    for (int area : {SEQ_AREA, SPELL_AREA, DICT_AREA, IR_AREA, PAGE_AREA, ACT_AREA})
        out.push_back(DbAreaFilePath(area, slot));
    return out;
}

// ---------------------------------------------------------------- names and format

TEST_F(DbFiles, AnEmptyAreaIsSavedAsTheHeaderAlone) {
    // The end mark that closes an area in memory is not written, so an area without records gives
    // a file of just the three header bytes.
    ASSERT_EQ(DbSaveArea(SEQ_AREA), 1);
    EXPECT_EQ(Read(kSeq1), "DB1");
}

TEST_F(DbFiles, AreaFilesTakeTheDigitOfTheCurrentUserArea) {
    frame::GlobalSettingSet(frame::Globals.Area, 3, 0);
    for (int area : {1, 2, 3, 4, 6, 7}) ASSERT_EQ(DbSaveArea(area), 1) << area;
    // The dictionary and infrared files have no digit: all user areas share one of each, while the
    // other four files exist once per area.
    EXPECT_EQ(Folder(), (std::vector<std::string>{"ACT.3", "IR", "PAGE.3", "SEQUICON.3", "SPELL.3", "TTSDICT"}));
    // These two areas have no file of their own, so saving them returns 0 and the attempt is
    // reported as a programming error.
    EXPECT_EQ(DbSaveArea(TOOLS_AREA), 0);
    EXPECT_EQ(DbSaveArea(ALT_AREA), 0);
    EXPECT_TRUE(Asserted("FALSE"));
    EXPECT_EQ(KeysFilePath(4), "\\Storage Card\\VOC\\KEYS.4");
    ASSERT_TRUE(SetDbSubdir("MY.VOC"));
    EXPECT_EQ(SettingsFilePath(2), "\\Storage Card\\VOC\\MY.VOC\\SETTINGS.2") << "the digit goes into the file name";
}

TEST_F(DbFiles, FolderNamesMustBeOneShortName) {
    // The length limit is 18 characters: the third name has exactly 18 and passes, the fourth has
    // 19 and is refused.
    const struct {
        const char* name;
        bool ok;
    } cases[] = {{"DEFAULT", true},   {"", true},       {"123456789012345678", true}, {"1234567890123456789", false},
                 {"..", false},       {"a\\b", false},  {"a/b", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(SetDbSubdir(c.name), c.ok) << c.name;
        // A refused name also clears the folder set before it. The 19-character case shows this,
        // since it follows an accepted name and still leaves the setting empty.
        EXPECT_STREQ(dbFolders.db_subdir, c.ok ? c.name : "") << c.name;
    }
    SetDbSubdir("123456789012345678");
    // The longest path: 18 characters for "\Storage Card\VOC\", 18 for the folder, 1 for the
    // separator and 10 for the file name make 47.
    EXPECT_EQ(strlen(DbFilePath("SEQUICON.X")), 47u);
}

// One matching letter is enough: 'D' in first place or 'B' in second, in capitals. The third
// character is not checked, so "DX7" loads, while "db1" matches neither letter and is refused.
TEST_F(DbFiles, TheHeaderNeedsItsDOrItsB) {
    Put(SEQ_AREA, {1}, "one");
    const std::string body = AreaBytes(SEQ_AREA);
    const struct {
        const char* head;
        bool accepted;
    } cases[] = {{"DB1", true}, {"XB1", true}, {"DX7", true}, {"XY1", false}, {"db1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        // Each round starts from empty memory, because an area that still holds the record of an
        // accepted round would refuse the next load. The flag is raised after this reset so that
        // the load alone can account for its being cleared.
        DbInitMemory(0);
        g_messages.clear();
        DbDirty[DIRTY_SEQ] = true;
        Write(kSeq1, c.head + body);
        EXPECT_EQ(DbLoadArea(SEQ_AREA, 1), c.accepted ? 1 : -1);
        EXPECT_EQ(Get(SEQ_AREA, {1}), c.accepted ? "one" : "<absent>");
        EXPECT_FALSE(DbDirty[DIRTY_SEQ]) << "loading clears the flag, also after a refused header";
        if (c.accepted) {
            EXPECT_TRUE(g_messages.empty());
        } else {
            ASSERT_EQ(g_messages.size(), 1u);
            EXPECT_EQ(g_messages[0], "Old database! Load aborted! Call ZYN Service!");
        }
    }
}

TEST_F(DbFiles, AMissingFileLeavesTheAreaEmptyAndItsFlag) {
    DbDirty[DIRTY_SPELL] = true;
    // `DbLoadArea` has three results: 1 for loaded, 0 for no file and -1 for a refused file. A
    // missing file is an ordinary case, so there is no message and a pending change stays pending.
    EXPECT_EQ(DbLoadArea(SPELL_AREA, 1), 0);
    // An empty area still takes 6 bytes in memory, its end mark.
    EXPECT_EQ(DbAreaSize(SPELL_AREA), 6);
    EXPECT_TRUE(DbDirty[DIRTY_SPELL]);
    EXPECT_TRUE(g_messages.empty());
}

// Every way an area file can fail to fit is refused with a message: the area stays empty,
// the rest of the database is as it was, and nothing is read or written outside the blocks
// (AddressSanitizer watches the last).
TEST_F(DbFiles, DamagedAreaFilesAreRefused) {
    Put(SEQ_AREA, {1}, "one");
    Put(SEQ_AREA, {1, 2}, "one two", "ICON", "Label");
    Put(SEQ_AREA, {3, 4, 5}, "three");
    const std::string good = AreaBytes(SEQ_AREA);
    // The layout: group 01 at 0 (records at 6 and 6 + 7), group 03 at 6 + 7 + 22.
    ASSERT_EQ(good[6], 7);
    // The first record is 7 bytes: a 4-byte header and the message "one". Its key {1} takes no
    // room in the record, because the first key byte is kept in the 6-byte group head.
    const size_t second_record = 13;
    // The top bit of the second size byte marks the last record of a group.
    ASSERT_EQ(static_cast<uint8_t>(good[second_record + 1]), 0x80);
    // The second record is 22 bytes: 4 of header, 1 for the key byte after the first, 1 for the
    // icon and label lengths, then 4, 5 and 7 for "ICON", "Label" and "one two".
    const size_t group3 = 6 + 7 + 22;
    ASSERT_EQ(good[group3 + 1], 3);

    // Returns a copy of the good image with one byte changed, so each such case has a single fault
    // and the good image stays available for the final load.
    auto with = [&](size_t at, int value) {
        std::string b = good;
        b[at] = static_cast<char>(value);
        return b;
    };
    // One record whose message is one byte longer than the format allows.
    const uint32_t glen = 6 + 4 + 8151, size = 4 + 8151;
    const std::string huge_message = std::string("\x80\x09") + char(glen) + char(glen >> 8) + char(glen >> 16) +
                                     char(glen >> 24) + char(size) + char((size >> 8) | 0x80) + std::string(2, '\0') +
                                     std::string(8151, 'm');
    // Group 01 is 35 bytes long (6 + 7 + 22). A length of 200 runs past the file, 34 cuts its last
    // record, and 9 is less than the 10 bytes of a head and a record header. Clearing the key
    // length of the second record turns its key {1, 2} into {1}, which the first record already
    // has.
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"group length past the end of the file", with(2, 200)},
        {"group length short of its records", with(2, good[2] - 1)},
        {"group length below a head and a record", with(2, 9)},
        {"record size past its group", with(6, 40)},
        {"record size below its header", with(6, 3)},
        {"key length past the record", with(8, 0x1F)},
        {"icon and label lengths past the record", with(second_record + 5, 0xFF)},
        {"last record without its end bit", with(second_record + 1, 0x00)},
        {"a record marked last before the group's end", with(7, 0x80)},
        {"groups out of order", with(group3 + 1, 1)},
        {"a key repeated in its group", with(second_record + 2, 0x00)},
        {"an end mark inside the data", with(group3, 0xFF)},
        {"a cut-off group head", good + std::string("\x80\x05", 2)},
        {"a cut-off record", good.substr(0, good.size() - 2)},
        {"a message over 8150 bytes", huge_message},
    };
    // A record in another area, to show that a refused load leaves its neighbours alone even if
    // bytes were moved to make room.
    Put(PAGE_AREA, {4, 0, 1}, "a page key");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DbClearArea(SEQ_AREA);
        // The reference values are taken after the clearing, because that itself changes the
        // memory in use.
        const std::string pages = AreaBytes(PAGE_AREA);
        const int used = dbMem.mem_used;
        g_messages.clear();
        Write(kSeq1, "DB1" + c.body);
        EXPECT_EQ(DbLoadArea(SEQ_AREA, 1), -1);
        EXPECT_EQ(DbAreaSize(SEQ_AREA), 6);
        EXPECT_EQ(dbMem.mem_used, used);
        EXPECT_EQ(AreaBytes(PAGE_AREA), pages);
        EXPECT_EQ(DbCheck(), 1);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], FileMessage(2185, "SEQUICON.1"));
        EXPECT_EQ(Read(kSeq1), "DB1" + c.body) << "the file stays on the card as it was";
    }
    // The undamaged file loads.
    DbClearArea(SEQ_AREA);
    Write(kSeq1, "DB1" + good);
    EXPECT_EQ(DbLoadArea(SEQ_AREA, 1), 1);
    EXPECT_EQ(AreaBytes(SEQ_AREA), good);
}

TEST_F(DbFiles, AFileLargerThanTheRoomLeftIsRefusedBeforeItIsRead) {
    // The infrared block holds 1,000,000 bytes, 6 of them the end mark.
    const std::string path = "\\Storage Card\\VOC\\IR";
    // One byte too many: 1,000,000 less the 6-byte end mark leaves 999,994, and the body is
    // 999,995. The filler is no valid area either, so getting the size message and not the one for
    // damaged files shows that the size is checked first.
    Write(path, "DB1" + std::string(IRDB_MAX_MEM - 5, '\x80'));
    EXPECT_EQ(DbLoadArea(IR_AREA, 1), -1);
    EXPECT_TRUE(Asserted("ir_mem_used + size <= IRDB_MAX_MEM"));
    EXPECT_EQ(DbAreaSize(IR_AREA), 6);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], FileMessage(2186, "IR"));

    // The main block: what is already loaded counts.
    Put(ACT_AREA, {1}, std::string(1000, 'a'));
    // Again one byte more than the room left. The 1000-byte activity message put in before is part
    // of `mem_used`, so the limit here depends on the other areas.
    Write(kSeq1, "DB1" + std::string(DB_MAX_MEM - dbMem.mem_used + 1, '\x80'));
    g_messages.clear();
    EXPECT_EQ(DbLoadArea(SEQ_AREA, 1), -1);
    EXPECT_TRUE(Asserted("mem_used + size <= DB_MAX_MEM"));
    EXPECT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(Get(ACT_AREA, {1}), std::string(1000, 'a'));
}

// The file is a good copy of what the area holds, so its content cannot be the reason for the
// refusal. The areas lie one behind the other, and the asserted condition says that only an end
// mark separates the start of the spelling area from that of the dictionary, which means it is
// empty.
TEST_F(DbFiles, LoadingIntoAnAreaThatHoldsRecordsIsRefused) {
    Put(SPELL_AREA, {'a'}, "kept");
    const std::string before = AreaBytes(SPELL_AREA);
    Write("\\Storage Card\\VOC\\SPELL.1", "DB1" + before);
    EXPECT_EQ(DbLoadArea(SPELL_AREA, 1), -1);
    EXPECT_TRUE(Asserted("DictAreaStart - SpellAreaStart == sizeof(MainLinkSTRUCT)"));
    EXPECT_EQ(AreaBytes(SPELL_AREA), before);
}

// ---------------------------------------------------------------- saving

TEST_F(DbFiles, ASavedVocabularyLoadsAndSavesAgainByteForByte) {
    Generate(1);
    dbFolders.CurrentAreaName[0] = '\0';
    strcpy(dbFolders.CurrentAreaName, "Home");
    // A first argument of 1 writes the clean areas as well as the dirty ones; with 0 only the
    // dirty files and the settings are written.
    ASSERT_EQ(SaveAllData(1, 0, 0, 0), 1);
    std::vector<std::string> first;
    for (const std::string& f : AreaFiles(1)) first.push_back(Read(f));
    EXPECT_EQ(Read("\\Storage Card\\VOC\\AREA.1"), "Home");

    DbInitMemory(0);
    dbFolders.CurrentAreaName[0] = '\0';
    // A null folder stands for the VOC folder itself, and the second argument of 1 includes the
    // dictionary and infrared areas. Memory and area name were cleared before, so what is found
    // afterwards came from the files.
    ASSERT_EQ(LoadVocabularyFolder(nullptr, 1), 1);
    EXPECT_STREQ(dbFolders.CurrentAreaName, "Home");
    for (int f = 0; f < DIRTY_FLAGS; ++f) EXPECT_FALSE(DbDirty[f]) << f;
    // Nothing is dirty after the load, so the first argument must be 1 for the areas to be written
    // again from the loaded image.
    ASSERT_EQ(SaveAllData(1, 0, 0, 0), 1);
    const std::vector<std::string> files = AreaFiles(1);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(Read(files[i]), first[i]) << files[i];
}

TEST_F(DbFiles, SaveAllDataWritesWhatIsDirty) {
    frame::GlobalsDirty = 0;
    ASSERT_EQ(SaveAllData(0, 0, 0, 0), 1);
    // The phone book is written only when a contact changed.
    EXPECT_EQ(Folder(), (std::vector<std::string>{"SETTINGS.1"})) << "only the settings when nothing is dirty";

    // Writing a record raises the flag of its area, so SPELL.1 is expected below without setting a
    // flag by hand.
    Put(SPELL_AREA, {'x'}, "x");
    DbDirty[DIRTY_AREA_NAME] = true;
    // The page masks are saved in the page file: this flag alone makes PAGE.1 appear, though no
    // page record was added.
    DbDirty[DIRTY_PAGE_MASKS] = true;
    ASSERT_EQ(SaveAllData(0, 0, 0, 0), 1);
    EXPECT_EQ(Folder(), (std::vector<std::string>{"AREA.1", "PAGE.1", "SETTINGS.1", "SPELL.1"}));
    for (auto& f : DbDirty) EXPECT_FALSE(f);

    DbDirty[DIRTY_KEYS_MASKS] = true;
    ASSERT_EQ(SaveAllData(0, 0, 0, 0), 1);
    EXPECT_TRUE(Exists("\\Storage Card\\VOC\\KEYS.1"));
}

// The trace lines since the test began that are the text or begin with it and a blank.
int TraceCount(const std::string& trace_path, const std::string& line) {
    std::ifstream f(trace_path);
    int n = 0;
    // The blank after the text keeps longer words from matching: "ravu rebuild" counts a line
    // "ravu rebuild 3" but not "ravu rebuilding". A missing trace file gives 0.
    for (std::string l; std::getline(f, l);) n += l == line || l.rfind(line + " ", 0) == 0;
    return n;
}

// When the Ravu Zerav index is rebuilt, and when the saving panel opens.
TEST_F(DbFiles, SaveAllDataRebuildsTheIndexWhenTheVocabularyChanged) {
    // In these rows the index is rebuilt when forced, or when the vocabulary is dirty or the index
    // is marked as needing it, provided neither the manual setting nor the no-rebuild argument
    // holds it back. Row {1, 0, 1, 0, 1} shows force overruling manual, and {0, 0, 1, 1, 1} shows
    // it overruling no-rebuild.
    const struct {
        int manual, needs_built, dirty, no_rebuild, force_rebuild;
        bool rebuilt;
    } cases[] = {
        {0, 0, 1, 0, 0, true},  {0, 0, 0, 0, 0, false}, {1, 0, 1, 0, 0, false}, {1, 0, 1, 0, 1, true},
        {0, 0, 1, 1, 0, false}, {0, 0, 1, 1, 1, true},  {0, 1, 0, 0, 0, true},  {1, 1, 0, 0, 0, false},
        {0, 1, 0, 1, 0, false}, {1, 1, 1, 1, 0, false},
    };
    // A running total, because the trace file is not emptied between rounds. It ends at 4, and a
    // rebuild in a wrong round shifts the count at once.
    int rebuilds = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.manual << c.needs_built << c.dirty << c.no_rebuild << c.force_rebuild);
        frame::IntSettingSet(frame::status.RZManualUpd, c.manual);
        frame::IntSettingSet(frame::status.RZNeedsBuilt, c.needs_built);
        if (c.dirty) DbDirty[DIRTY_PAGE] = true;
        ASSERT_EQ(SaveAllData(0, 0, c.no_rebuild, c.force_rebuild), 1);
        if (c.rebuilt) ++rebuilds;
        EXPECT_EQ(TraceCount(trace_path_, "ravu rebuild"), rebuilds);
    }
    frame::SettingsReset(frame::status);

    // The second argument asks for the progress panel. The last round left nothing dirty, so even
    // then it stays closed.
    EXPECT_EQ(SaveAllData(0, 1, 1, 0), 1);
    EXPECT_EQ(TraceCount(trace_path_, "menu progress open"), 0) << "nothing to write: no panel";
    DbDirty[DIRTY_SPELL] = true;
    DbDirty[DIRTY_SEQ] = true;
    EXPECT_EQ(SaveAllData(0, 1, 1, 0), 1);
    EXPECT_EQ(TraceCount(trace_path_, "menu progress open"), 1) << "one panel for the whole save";
    EXPECT_EQ(TraceCount(trace_path_, "menu progress close cancelled 0"), 1) << "and it is taken down";
    EXPECT_EQ(ui::menuState.ProgressActive.load(), 0);
}

TEST_F(DbFiles, MarkAllDirtyKeepsDictionaryAndInfraredWhenAsked) {
    MarkAllDirty(1);
    for (int f = 0; f < DIRTY_FLAGS; ++f) {
        const bool want = f == DIRTY_RAVU || f == DIRTY_AREA_NAME || f == DIRTY_KEYS || f == DIRTY_ACT ||
                          f == DIRTY_PAGE || f == DIRTY_SPELL || f == DIRTY_SEQ;
        EXPECT_EQ(DbDirty[f].load(), want) << f;
    }
    // The flags of the first call are still up, so only the three checked next tell the two calls
    // apart. The sequence mask flag is raised by neither.
    MarkAllDirty(0);
    EXPECT_TRUE(DbDirty[DIRTY_DICT] && DbDirty[DIRTY_IR] && DbDirty[DIRTY_PREDICTION]);
    EXPECT_FALSE(DbDirty[DIRTY_SEQ_MASKS]);
}

// A file that cannot be written keeps its flag, the old file stays whole, and the user is
// told; the files that could be written are written.
TEST_F(DbFiles, AFailedSaveKeepsTheAreaDirty) {
    frame::GlobalsDirty = 0;
    Write(kSeq1, "DB1");
    // The read-only attribute makes this one file impossible to replace, while the folder itself
    // stays writable for the others.
    ASSERT_TRUE(plat::set_attributes(kSeq1, plat::kAttrReadOnly));
    Put(SEQ_AREA, {1}, "one");
    Put(SPELL_AREA, {'a'}, "a");
    // The result is 0 as soon as one file fails, but the save goes on: the spelling file is still
    // written and its flag cleared.
    EXPECT_EQ(SaveAllData(0, 0, 0, 0), 0);
    EXPECT_TRUE(DbDirty[DIRTY_SEQ]);
    EXPECT_FALSE(DbDirty[DIRTY_SPELL]);
    EXPECT_EQ(Read(kSeq1), "DB1");
    EXPECT_NE(Read("\\Storage Card\\VOC\\SPELL.1"), "DB1");
    EXPECT_TRUE(Asserts().empty()) << "a refused file is no programming error: " << testing::PrintToString(Asserts());
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], Prompt(2187));
    // The area files, the settings and the word index of the message "one".
    EXPECT_EQ(Folder().size(), 4u) << "no temporary file is left: " << testing::PrintToString(Folder());

    ASSERT_TRUE(plat::set_attributes(kSeq1, plat::kAttrNormal));
    // The second save needs no new change to the vocabulary. The flag kept from the failed attempt
    // is what gets the file written now.
    EXPECT_EQ(SaveAllData(0, 0, 0, 0), 1);
    EXPECT_FALSE(DbDirty[DIRTY_SEQ]);
    EXPECT_EQ(Read(kSeq1), "DB1" + AreaBytes(SEQ_AREA));
}

TEST_F(DbFiles, ACorruptMemoryImageIsNeverWrittenOverTheFiles) {
    Write(kSeq1, "DB1");
    Put(SEQ_AREA, {1}, "one");
    // The group is 13 bytes long, 6 of head and 7 of record; the length now says 14.
    dbMem.SeqAreaStart[2] += 1;   // the group's length no longer fits its record
    frame::GlobalsDirty = 0;
    EXPECT_EQ(SaveAllData(1, 0, 0, 0), 0);
    EXPECT_EQ(Read(kSeq1), "DB1");
    // The damage is in one area, but no area file at all is written, although the first argument
    // asked for all of them.
    EXPECT_EQ(Folder(), (std::vector<std::string>{"SEQUICON.1", "SETTINGS.1"})) << "the settings are still saved";
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], Prompt(263));
    // Puts the length right again, so the image is whole when the test ends.
    dbMem.SeqAreaStart[2] -= 1;
}

// A process killed while it saves leaves every area file old or new, never cut short. The
// child changes one large record of every area (cheap) and saves (slow: every file is synced),
// over and over; it is killed as soon as its first save is done, so in the middle of the next.
TEST_F(DbFiles, AKilledSaveLeavesEveryFileOldOrNew) {
    const int areas[] = {SEQ_AREA, SPELL_AREA, DICT_AREA, IR_AREA, PAGE_AREA, ACT_AREA};
    // Each area gets 40 messages of 8000 bytes, below the 8150-byte limit and together 320,000
    // bytes, so that a save takes long enough to be interrupted.
    for (int area : areas)
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(Put(area, {static_cast<uint8_t>(100 + i)}, std::string(8000, static_cast<char>('a' + i % 26))),
                      DB_OK);
    // Rewrites the record with key 120 in every area with one fill letter. Both versions have the
    // same length, so old and new files differ in content and not in size.
    auto version = [&](char fill) {
        const Key k = {120};
        const std::string m(8000, fill);
        for (int area : areas)
            DbReplaceRecord(area, k.data(), 1, {.message = m.data(), .messageLen = 8000});
    };
    auto images = [&] {
        std::vector<std::string> out;
        for (int area : areas) out.push_back("DB1" + AreaBytes(area));
        return out;
    };
    // The new images are taken first so that memory ends in the old version, which is then saved.
    // The files and the memory each child inherits therefore start out old, and the child's first
    // change makes them new.
    version('n');
    const std::vector<std::string> new_files = images();
    version('o');
    const std::vector<std::string> old_files = images();
    ASSERT_EQ(SaveAllData(1, 0, 1, 0), 1);

    for (int round = 0; round < 3; ++round) {
        int pipefd[2];
        ASSERT_EQ(pipe(pipefd), 0);
        // The child works on its own copy of the memory, so the parent's image stays at the old
        // version for every round.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipefd[0]);
            for (int i = 0; i < 200; ++i) {
                version(i % 2 ? 'o' : 'n');
                SaveAllData(1, 0, 1, 0);
                // The child reports after save number `round` + 1, so the kill falls at a
                // different point each time: in round 0 while 'o' is to replace 'n', in round 1
                // while 'n' is to replace 'o'.
                if (i == round && write(pipefd[1], "s", 1) != 1) _exit(3);
            }
            // `_exit` skips destructors and exit handlers, so the child does not run the cleanup
            // of the test that belongs to the parent.
            _exit(0);
        }
        // With the parent's write end closed, a child that dies early ends the pipe and the read
        // below returns 0 rather than waiting forever.
        close(pipefd[1]);
        char c;
        ASSERT_EQ(read(pipefd[0], &c, 1), 1);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipefd[0]);
        // Confirms that the child was killed and had not already finished its 200 saves, which
        // would make the round prove nothing.
        EXPECT_TRUE(WIFSIGNALED(status));
        const std::vector<std::string> files = AreaFiles(1);
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string now = Read(files[i]);
            // Each file is judged alone. A kill between two files may leave some old and some new,
            // and that is accepted.
            EXPECT_TRUE(now == old_files[i] || now == new_files[i])
                << files[i] << ": " << now.size() << " bytes, neither version";
        }
    }
}

TEST_F(DbFiles, PowerOffSavesTheDatabase) {
    Put(SEQ_AREA, {1}, "one");
    plat::board_wake_alarm(0, true);   // the device comes back at once
    device::PowerOff(0, 0, 1, 0, 0);
    EXPECT_EQ(Read(kSeq1), "DB1" + AreaBytes(SEQ_AREA));
    EXPECT_FALSE(DbDirty[DIRTY_SEQ]);
}

// ---------------------------------------------------------------- folders, defaults, erasing

TEST_F(DbFiles, AFolderWithoutSettingsLoadsNothing) {
    Put(SEQ_AREA, {1}, "kept");
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\VOC\\SUB"));
    // The sequence file has a good header, so the missing settings file is the reason that nothing
    // is loaded. The VOC folder has no settings file either and gives the same result below.
    Write("\\Storage Card\\VOC\\SUB\\SEQUICON.1", "DB1");
    const std::string before = AreaBytes(SEQ_AREA);
    EXPECT_EQ(LoadVocabularyFolder("SUB", 1), 0);
    EXPECT_EQ(LoadVocabularyFolder(nullptr, 1), 0);
    EXPECT_EQ(AreaBytes(SEQ_AREA), before);
    EXPECT_STREQ(dbFolders.db_subdir, "");
    EXPECT_EQ(LoadVocabularyFolder("..", 1), 0);
}

TEST_F(DbFiles, AFolderLoadsAsSlotOneIntoTheCurrentArea) {
    // The folder's vocabulary, made by saving one as user area 1 and moving its files.
    Put(SEQ_AREA, {1, 2}, "from the folder");
    Put(DICT_AREA, {'w'}, "dictionary");
    // A value to recognise later: it must come back from the folder's SETTINGS.1 after the
    // settings have been reset.
    frame::IntSettingSet(frame::status.Locations, 3);
    strcpy(dbFolders.CurrentAreaName, "Kitchen");
    ASSERT_EQ(SaveAllData(1, 0, 0, 0), 1);
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\VOC\\SUB"));
    // The save wrote IR and the page, spelling and activity files although those areas are empty,
    // because its first argument was 1. Moving them all leaves none of them in VOC to be loaded by
    // mistake.
    for (const char* name : {"SEQUICON.1", "SPELL.1", "TTSDICT", "IR", "PAGE.1", "ACT.1", "SETTINGS.1", "AREA.1"})
        ASSERT_TRUE(plat::move_file(std::string("\\Storage Card\\VOC\\") + name,
                                    std::string("\\Storage Card\\VOC\\SUB\\") + name))
            << name;
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\VOC\\SUB\\RSP"));
    Write("\\Storage Card\\VOC\\SUB\\RSP\\S0102.WAV", "RIFF");
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\VOC\\SUB\\Notebooks"));
    Write("\\Storage Card\\VOC\\SUB\\Notebooks\\diary.txt", "text");

    DbInitMemory(0);
    frame::SettingsReset(frame::status);
    dbFolders.CurrentAreaName[0] = '\0';
    // The current area is now 2 while the folder's files end in 1. The load must read slot 1 and
    // yet put sounds and notebooks into the subfolders of area 2.
    frame::GlobalSettingSet(frame::Globals.Area, 2, 0);
    ASSERT_EQ(LoadVocabularyFolder("SUB", 0), 1);
    EXPECT_EQ(Get(SEQ_AREA, {1, 2}), "from the folder");
    EXPECT_EQ(Get(DICT_AREA, {'w'}), "<absent>") << "without the dictionary and infrared areas";
    EXPECT_EQ(frame::status.Locations, 3);
    EXPECT_STREQ(dbFolders.CurrentAreaName, "Kitchen");
    // The folder is selected only while loading; afterwards saves go to VOC again.
    EXPECT_STREQ(dbFolders.db_subdir, "");
    EXPECT_EQ(Read("\\Storage Card\\RSP\\2\\S0102.WAV"), "RIFF");
    EXPECT_EQ(Read("\\Storage Card\\Notebooks\\2\\diary.txt"), "text");

    // Without its name file the area is named by its number.
    ASSERT_TRUE(plat::delete_file("\\Storage Card\\VOC\\SUB\\AREA.1"));
    DbInitMemory(0);
    ASSERT_EQ(LoadVocabularyFolder("SUB", 1), 1);
    char numbered[40];
    // The number is 1, the slot that was loaded, although the current area is 2.
    snprintf(numbered, sizeof numbered, Prompt(464).c_str(), 1);
    EXPECT_STREQ(dbFolders.CurrentAreaName, numbered);
    EXPECT_EQ(Get(DICT_AREA, {'w'}), "dictionary");
}

TEST_F(DbFiles, TheDefaultDictionaryComesFromTheDefaultFolder) {
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\VOC\\DEFAULT"));
    Put(DICT_AREA, {'d'}, "default");
    Write("\\Storage Card\\VOC\\DEFAULT\\TTSDICT", "DB1" + AreaBytes(DICT_AREA));
    Put(IR_AREA, {1}, "code");
    Write("\\Storage Card\\VOC\\DEFAULT\\IR", "DB1" + AreaBytes(IR_AREA));
    DbInitMemory(0);
    Put(DICT_AREA, {'o'}, "own");
    // Clears the flags that the Put raised, so that the ones checked later come from loading the
    // defaults.
    for (auto& f : DbDirty) f = false;
    LoadDefaultDictionary();
    LoadDefaultIrArea();
    // The default dictionary replaces the user's own: the record 'o' is gone, not merged.
    EXPECT_EQ(Keys(DICT_AREA), std::vector<Key>{Key{'d'}});
    EXPECT_EQ(Get(IR_AREA, {1}), "code");
    // A plain `DbLoadArea` clears the flag, but here it must end up set: the memory now differs
    // from the files in VOC, and the next save has to write it there.
    EXPECT_TRUE(DbDirty[DIRTY_DICT]);
    EXPECT_TRUE(DbDirty[DIRTY_IR]);
    EXPECT_STREQ(dbFolders.db_subdir, "");
    ASSERT_EQ(SaveAllData(0, 0, 0, 0), 1);
    EXPECT_EQ(Read("\\Storage Card\\VOC\\TTSDICT"), Read("\\Storage Card\\VOC\\DEFAULT\\TTSDICT"));
}

TEST_F(DbFiles, ErasingTheCurrentAreaKeepsDictionaryAndInfrared) {
    Generate(3);
    const std::string dict = AreaBytes(DICT_AREA);
    const std::string ir = AreaBytes(IR_AREA);
    for (auto& f : DbDirty) f = false;
    // The first argument chooses between the current area (0) and all areas (1). The second, when
    // 1, keeps the dictionary and infrared areas.
    EraseVocabulary(0, 1);
    for (int area : {SEQ_AREA, SPELL_AREA, PAGE_AREA, ACT_AREA}) EXPECT_EQ(DbAreaSize(area), 6) << area;
    EXPECT_EQ(AreaBytes(DICT_AREA), dict);
    EXPECT_EQ(AreaBytes(IR_AREA), ir);
    EXPECT_TRUE(DbDirty[DIRTY_SEQ] && DbDirty[DIRTY_KEYS] && DbDirty[DIRTY_AREA_NAME]);
    EXPECT_FALSE(DbDirty[DIRTY_DICT] || DbDirty[DIRTY_IR]);
}

TEST_F(DbFiles, ErasingAllAreasRewritesEveryAreaEmpty) {
    Generate(4);
    ASSERT_EQ(SaveAllData(1, 0, 0, 0), 1);
    const std::string dict = Read("\\Storage Card\\VOC\\TTSDICT");
    // Starting from area 4 shows that erasing all areas goes back to area 1.
    frame::GlobalSettingSet(frame::Globals.Area, 4, 0);
    EraseVocabulary(1, 1);
    EXPECT_EQ(static_cast<int32_t>(frame::Globals.Area), 1);
    for (int slot = 1; slot <= 6; ++slot) {
        for (const char* name : {"SEQUICON", "SPELL", "PAGE", "ACT"})
            EXPECT_EQ(Read(std::string("\\Storage Card\\VOC\\") + name + "." + std::to_string(slot)), "DB1")
                << name << slot;
        char area_name[40];
        snprintf(area_name, sizeof area_name, Prompt(464).c_str(), slot);
        EXPECT_EQ(Read("\\Storage Card\\VOC\\AREA." + std::to_string(slot)), area_name);
        EXPECT_TRUE(Exists("\\Storage Card\\VOC\\SETTINGS." + std::to_string(slot)));
    }
    EXPECT_EQ(Read("\\Storage Card\\VOC\\TTSDICT"), dict) << "kept: loaded again and written back";

    // With the second argument 0 the two shared files are emptied as well, down to the bare
    // header.
    EraseVocabulary(1, 0);
    EXPECT_EQ(Read("\\Storage Card\\VOC\\TTSDICT"), "DB1");
    EXPECT_EQ(Read("\\Storage Card\\VOC\\IR"), "DB1");
}

TEST_F(DbFiles, CopyFilesReplacesAndMakesTheCopiesWritable) {
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\A"));
    Write("\\Storage Card\\A\\one.wav", "1");
    Write("\\Storage Card\\A\\two.txt", "2");
    ASSERT_TRUE(plat::set_attributes("\\Storage Card\\A\\one.wav", plat::kAttrReadOnly));
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\A\\sub"));
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\B"));
    Write("\\Storage Card\\B\\one.wav", "old");
    // The result is the number of files copied: two, as the subfolder is not counted. The target's
    // old one.wav is replaced, and its copy does not take over the read-only attribute of the
    // source.
    EXPECT_EQ(CopyFiles("\\Storage Card\\A\\", "\\Storage Card\\B\\", "*.*"), 2);
    EXPECT_EQ(Read("\\Storage Card\\B\\one.wav"), "1");
    EXPECT_EQ(plat::get_attributes("\\Storage Card\\B\\one.wav") & plat::kAttrReadOnly, 0u);
    EXPECT_EQ(CopyFiles("\\Storage Card\\A\\", "\\Storage Card\\B\\", "*.wav"), 1);
    // The folder and a 300-character pattern do not fit the path buffer, so nothing is copied and
    // an error is reported.
    EXPECT_EQ(CopyFiles("\\Storage Card\\A\\", "\\Storage Card\\B\\", std::string(300, 'x').c_str()), 0);
    EXPECT_TRUE(Asserted("strlen(fsource) < sizeof(fsource) - 1"));
    // A copy the card refuses (here a read-only target) is left out, no error report: the
    // target keeps what it held and the others are copied.
    Write("\\Storage Card\\B\\two.txt", "kept");
    ASSERT_TRUE(plat::set_attributes("\\Storage Card\\B\\two.txt", plat::kAttrReadOnly));
    // The pattern above has already left a report, so the check compares counts and does not
    // expect an empty list.
    const size_t reports = Asserts().size();
    EXPECT_EQ(CopyFiles("\\Storage Card\\A\\", "\\Storage Card\\B\\", "*.*"), 1);
    EXPECT_EQ(Read("\\Storage Card\\B\\two.txt"), "kept");
    EXPECT_EQ(Asserts().size(), reports) << Asserts().back();
}

TEST_F(DbFiles, AreaNamesHoldAtMostTwentyFiveBytes) {
    ASSERT_EQ(SaveAreaName(2, "A name that is far too long for it"), 1);
    // Cut after 25 bytes, in the middle of "long".
    EXPECT_EQ(Read("\\Storage Card\\VOC\\AREA.2"), "A name that is far too lo");
    char name[AREA_NAME_LEN + 1];
    EXPECT_EQ(ReadAreaName(2, name), 1);
    EXPECT_STREQ(name, "A name that is far too lo");
    // Unlike a missing area file, a missing name file is reported as a programming error, and the
    // result is 0.
    EXPECT_EQ(ReadAreaName(5, name), 0);
    EXPECT_TRUE(Asserted("hfile != INVALID_HANDLE_VALUE"));
}

// ---------------------------------------------------------------- the tool

using test_support::ToolRun;

ToolRun Vocdb(const std::string& args) { return test_support::RunTool(TOLVERN_VOCDB, args); }

TEST_F(DbFiles, TheToolMakesAndReadsRecordsInAFreshProcess) {
    Generate(5);
    ASSERT_EQ(SaveAllData(1, 0, 0, 0), 1);
    const std::string seq = Read(kSeq1);
    // The quotes keep the path one argument on the command line, as they do for the trailing blank
    // of 'Hello ' in the next command.
    const std::string root = "'" + root_.path().string() + "'";
    ToolRun r = Vocdb("--root " + root + " put seq 7,12,3 'Hello ' --icon APPLE --label Apple --colour 112233 --fill");
    ASSERT_EQ(r.status, 0) << r.out;
    r = Vocdb("--root " + root + " get seq 7,12,3");
    EXPECT_EQ(r.status, 0);
    // The key 7,12,3 prints as 070C03, and the final 20 in the message is the trailing blank. The
    // colour given as 112233 is stored with its bytes reversed and 80 on top, hence 80332211.
    EXPECT_EQ(r.out,
              "1 070C03 flags=5D02 label=\"Apple\" icon=\"APPLE\" colour=80332211 font=- ppred=- "
              "message=48656C6C6F20\n");
    r = Vocdb("--root " + root + " find seq 7,12");
    EXPECT_EQ(r.out.substr(0, 9), "1 prefix\n");
    // The same key written in hexadecimal. No generated record begins with 7 for this seed, so
    // deleting it must bring the file back exactly.
    r = Vocdb("--root " + root + " del seq x:070C03");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Read(kSeq1), seq) << "loaded and saved twice by other processes, the file is the same";
    // Every area file of the generated vocabulary goes through two other processes unchanged.
    const std::vector<std::string> files = AreaFiles(1);
    const char* names[] = {"seq", "spell", "dict", "ir", "page", "act"};
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string before = Read(files[i]);
        // No generated key begins with 250 in any area, so this adds a record and does not replace
        // one; the file differs in between and returns to its old bytes after the deletion.
        ASSERT_EQ(Vocdb("--root " + root + " put " + names[i] + " 250,250,250 extra").status, 0) << names[i];
        EXPECT_NE(Read(files[i]), before);
        ASSERT_EQ(Vocdb("--root " + root + " del " + names[i] + " 250,250,250").status, 0) << names[i];
        EXPECT_EQ(Read(files[i]), before) << files[i];
    }
    r = Vocdb("--root " + root + " del seq 7,12,3");
    // Status 1 means that the request was understood but could not be done, as with a key already
    // gone or an icon name of nine characters. An unknown area name gives 2.
    EXPECT_EQ(r.status, 1);
    r = Vocdb("--root " + root + " put seq 1 x --icon NINECHARS");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Vocdb("--root " + root + " get toolbox 1").status, 2);
}

TEST_F(DbFiles, TheToolDumpsAndChecksAreaFiles) {
    Put(PAGE_AREA, {4, 0, 1}, "hi\x01", "PIC", "La\"bel");
    ASSERT_EQ(DbSaveArea(PAGE_AREA), 1);
    const std::string page = "'" + plat::host_path("\\Storage Card\\VOC\\PAGE.1") + "'";
    ToolRun r = Vocdb("dump " + page);
    EXPECT_EQ(r.status, 0);
    // The 25 bytes are 6 of group head, 4 of record header, 2 of key, 1 for the icon and label
    // lengths, then 6, 3 and 3 for label, icon and message. The file header is not counted. The
    // quote in the label is escaped, and the message is printed in hexadecimal because it may hold
    // any byte.
    EXPECT_EQ(r.out,
              "# PAGE.1 area 6: 1 records, 25 bytes\n"
              "6 040001 flags=1802 label=\"La\\\"bel\" icon=\"PIC\" colour=00FFFFFF font=- ppred=- message=686901\n");
    r = Vocdb("check " + page);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("ok, area 6, 1 records"), std::string::npos) << r.out;

    std::string bytes = Read("\\Storage Card\\VOC\\PAGE.1");
    // The offset skips the 3 header bytes and the first 2 of the group head. The true length is
    // 25, so 100 reaches past the end of the file.
    bytes[3 + 2] = 100;   // the group length
    Write("\\Storage Card\\VOC\\PAGE.1", bytes);
    r = Vocdb("check " + page);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("group 04 has length 100, which does not fit"), std::string::npos) << r.out;
    EXPECT_EQ(Vocdb("dump " + page).status, 1);
}

}  // namespace
