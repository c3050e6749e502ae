// Searches (vocab/dbase_search.cpp): the prefix enumeration into location tables, the
// first-icon view, the two record searches with the word a message speaks, and the renaming of
// page and activity references.
#include <cstring>
#include <memory>

#include "language/getnext.h"
#include "ui/prompts.h"
#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

using DbSearch = DbFixture;

// The table has an entry for each of the 256 byte values, each with room for texts, so it is kept
// on the heap. Value initialisation clears it, which the tests rely on when they expect flags of 0
// in untouched entries.
std::unique_ptr<DbLocTable> Table() { return std::make_unique<DbLocTable>(DbLocTable{}); }

TEST_F(DbSearch, FindFirstFillsTheEntriesOfTheNextKeyByte) {
    ASSERT_EQ(Put(SEQ_AREA, {7}, "seven"), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {7, 12}, "twelve ", "APPLE", nullptr, 0x80112233u), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {7, 12, 3}, "deeper", nullptr, nullptr, 0x00445566u), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {7, 20}, "twenty", nullptr, "Label 20"), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {8, 1}, "other group"), DB_OK);
    frame::IntSettingSet(frame::status.ShowEmbellished, 1);
    auto t = Table();
    // The result counts every record that begins with the prefix: 7 itself, 7 12, 7 12 3 and 7 20.
    // The record 7 has no further byte, so it is counted without filling an entry.
    EXPECT_EQ(DbFindFirst(Key{7}.data(), 1, t.get(), SEQ_AREA), 4);
    const DbLocEntry& e12 = t->entry[12];
    // Two records meet in this entry. 7 12 supplies the texts and the colour and 7 12 3 only adds
    // the goes-on flag; its own text and colour must not replace those of the shorter key.
    EXPECT_EQ(e12.flags, LOC_ENDS_HERE | LOC_GOES_ON | LOC_HAS_ICON);
    EXPECT_STREQ(e12.icon, "APPLE");
    EXPECT_STREQ(e12.label, "twelve ") << "no label: the message with its space";
    EXPECT_EQ(e12.ColorWord(), 0x80112233u) << "the record of its own keeps its colour";
    EXPECT_EQ(t->entry[20].flags, LOC_ENDS_HERE);
    EXPECT_STREQ(t->entry[20].label, "Label 20");
    EXPECT_EQ(t->entry[20].ColorWord(), 0x00FFFFFFu);
    // The byte 3 of the key 7 12 3 is one position deeper than the table looks, so it shows up as
    // "goes on" under 12 and not here.
    EXPECT_EQ(t->entry[3].flags, 0);
    EXPECT_EQ(t->entry[1].flags, 0) << "another group is not walked";

    // Without ShowEmbellished the icon-sequence area gives no icon names.
    frame::IntSettingSet(frame::status.ShowEmbellished, 0);
    auto plain = Table();
    DbFindFirst(Key{7}.data(), 1, plain.get(), SEQ_AREA);
    EXPECT_EQ(plain->entry[12].flags, LOC_ENDS_HERE | LOC_GOES_ON);
    EXPECT_STREQ(plain->entry[12].icon, "");
    // The setting is global, so it is switched back on for the steps that follow.
    frame::IntSettingSet(frame::status.ShowEmbellished, 1);

    // A location with longer keys only is white.
    auto deeper = Table();
    // A stray colour is put in first, to show that white is really written and not just left over
    // from a cleared table.
    deeper->entry[12].color[0] = 0x99;
    Del(SEQ_AREA, {7, 12});
    EXPECT_EQ(DbFindFirst(Key{7}.data(), 1, deeper.get(), SEQ_AREA), 3);
    EXPECT_EQ(deeper->entry[12].flags, LOC_GOES_ON);
    EXPECT_EQ(deeper->entry[12].ColorWord(), 0x00FFFFFFu);

    // Without a table the find's bits come back.
    EXPECT_EQ(DbFindFirst(Key{7}.data(), 1, nullptr, SEQ_AREA), 3);
    EXPECT_EQ(DbFindFirst(Key{9}.data(), 1, nullptr, SEQ_AREA), 0);
    EXPECT_EQ(DbFindFirst(Key{7}.data(), 0, nullptr, SEQ_AREA), DB_BAD_KEY);
    EXPECT_EQ(DbFindFirst(Key{7}.data(), 1, nullptr, 8), DB_BAD_KEY);
}

// Even '0' 'a', which has a record of its own, gets only the goes-on flag and no label. All three
// records are still counted in the result.
TEST_F(DbSearch, TheSpellAreaOnlySaysThatKeysGoOn) {
    Put(SPELL_AREA, {'0', 'a'}, "a");
    Put(SPELL_AREA, {'0', 'a', 'b'}, "ab");
    Put(SPELL_AREA, {'0', 'c', 'd', 'e'}, "cde");
    auto t = Table();
    EXPECT_EQ(DbFindFirst(Key{'0'}.data(), 1, t.get(), SPELL_AREA), 3);
    EXPECT_EQ(t->entry[uint8_t('a')].flags, LOC_GOES_ON);
    EXPECT_EQ(t->entry[uint8_t('c')].flags, LOC_GOES_ON);
    EXPECT_STREQ(t->entry[uint8_t('a')].label, "");
}

// Page maps (key byte 0xE0), prompts and exclusion records extend a page's prefix with bytes
// above 143: the table has an entry for every byte, so none of them lands outside it.
TEST_F(DbSearch, LocationTablesHoldEveryKeyByte) {
    const uint8_t page = 9;
    for (int location : {0, 17, 107, 0xC6, 0xE0, 0xFF})
        ASSERT_EQ(Put(PAGE_AREA, {page, 0, static_cast<uint8_t>(location)}, "loc " + std::to_string(location)), DB_OK);
    auto t = Table();
    // Entry 255 is also filled by the record at 0xFF, so the caller's bytes are checked in an
    // entry that the search really writes to.
    memset(t->entry[255].user, 0x5A, 4);
    EXPECT_EQ(DbFindFirst(Key{page, 0}.data(), 2, t.get(), PAGE_AREA), 6);
    for (int location : {0, 17, 107, 0xC6, 0xE0, 0xFF}) {
        EXPECT_EQ(t->entry[location].flags, LOC_ENDS_HERE) << location;
        EXPECT_EQ(std::string(t->entry[location].label), "loc " + std::to_string(location));
    }
    EXPECT_EQ(t->entry[255].user[0], 0x5A) << "bytes 5 to 8 belong to the caller";
}

TEST_F(DbSearch, FindNextWalksOneGroupInKeyOrder) {
    for (const Key& k : {Key{5, 3}, Key{5, 1}, Key{5, 1, 9}, Key{5, 2}, Key{5}, Key{6, 1}, Key{4, 1}})
        ASSERT_EQ(Put(SEQ_AREA, k, "x"), DB_OK);
    // The search is set up by DbFindFirst and then continued by DbFindNext, which receives the
    // prefix again but no position. Without the first call there is no search to go on with, and a
    // result of 0 or less means there is nothing to walk.
    auto walk = [](const Key& prefix) {
        std::vector<Key> out;
        if (DbFindFirst(prefix.data(), static_cast<int>(prefix.size()), nullptr, SEQ_AREA) <= 0) return out;
        uint8_t key[DB_MAX_KEY];
        int len = 0;
        while (DbFindNext(prefix.data(), static_cast<int>(prefix.size()), key, &len) == 1) out.emplace_back(key, key + len);
        return out;
    };
    // The keys were inserted out of order, yet come back sorted, with a key ahead of the longer
    // ones that begin with it. The record equal to the prefix belongs to the walk, while groups 4
    // and 6 do not.
    EXPECT_EQ(walk({5}), (std::vector<Key>{{5}, {5, 1}, {5, 1, 9}, {5, 2}, {5, 3}}));
    EXPECT_EQ(walk({5, 1}), (std::vector<Key>{{5, 1}, {5, 1, 9}}));
    EXPECT_EQ(walk({5, 2}), (std::vector<Key>{{5, 2}}));
    EXPECT_EQ(walk({5, 4}), std::vector<Key>{});
    uint8_t key[DB_MAX_KEY];
    int len = 0;
    EXPECT_EQ(DbFindNext(Key{5}.data(), 0, key, &len), DB_BAD_KEY);
}

// Deleting (or adding) records between the steps of a search neither skips nor repeats one.
TEST_F(DbSearch, ASearchSurvivesChangesBetweenItsSteps) {
    for (int i = 0; i < 40; ++i) ASSERT_EQ(Put(PAGE_AREA, {12, 0, static_cast<uint8_t>(i)}, "key"), DB_OK);
    ASSERT_EQ(Put(PAGE_AREA, {12, 1, 0}, "next page"), DB_OK);
    const Key prefix = {12, 0};
    ASSERT_GT(DbFindFirst(prefix.data(), 2, nullptr, PAGE_AREA), 0);
    uint8_t key[DB_MAX_KEY];
    int len = 0;
    int seen = 0;
    // Each record is deleted as soon as it is found, which moves all later ones forward. A search
    // that kept nothing but an offset would then skip the next record, so the position has to hold
    // up against such changes.
    while (DbFindNext(prefix.data(), 2, key, &len) == 1) {
        EXPECT_EQ(key[2], seen < 40 ? seen : 200);
        ++seen;
        ASSERT_EQ(DbDeleteRecord(PAGE_AREA, key, len), DB_OK);
        // The record is added when ten have been seen and the search stands behind location 9.
        // Location 200 sorts after the remaining ones, so it must come last, as the 41st.
        if (seen == 10) {
            ASSERT_EQ(Put(PAGE_AREA, {12, 0, 200}, "added"), DB_OK);
        }
    }
    EXPECT_EQ(seen, 41) << "the 40 records and the one added behind the search";
    // The key 12 1 0 has the same first byte but not the prefix 12 0, so the search never returned
    // it and it was not deleted.
    EXPECT_EQ(Keys(PAGE_AREA), std::vector<Key>{Key({12, 1, 0})});
}

TEST_F(DbSearch, FirstIconLocations) {
    Put(SEQ_AREA, {1}, "one", "ONE", nullptr, 0x000000FFu);
    Put(SEQ_AREA, {2}, "two");
    Put(SEQ_AREA, {2, 5}, "two five");
    Put(SEQ_AREA, {3, 1}, "three one");
    Put(SEQ_AREA, {143}, "last icon");
    Put(SEQ_AREA, {144}, "not an icon");
    auto t = Table();
    // Locations are counted here, not records: 1, 2, 3 and 143 make 4, although five records begin
    // with those icons. 143 is the last byte that counts as an icon, so 144 gets no entry.
    EXPECT_EQ(DbGatherLocations(t.get()), 4);
    EXPECT_EQ(t->entry[1].flags, LOC_ENDS_HERE | LOC_HAS_ICON);
    EXPECT_STREQ(t->entry[1].icon, "ONE");
    EXPECT_EQ(t->entry[1].ColorWord(), 0x000000FFu);
    EXPECT_EQ(t->entry[2].flags, LOC_ENDS_HERE | LOC_GOES_ON);
    EXPECT_STREQ(t->entry[2].label, "two");
    // There are only longer keys behind icon 3, so it goes on without ending here.
    EXPECT_EQ(t->entry[3].flags, LOC_GOES_ON);
    EXPECT_EQ(t->entry[143].flags, LOC_ENDS_HERE);
    EXPECT_EQ(t->entry[144].flags, 0);
}

TEST_F(DbSearch, MatchTextFindsRecordsWithoutRegardToCase) {
    Put(SEQ_AREA, {1}, "Go to the KITCHEN");
    Put(SEQ_AREA, {2}, "nothing here");
    Put(SEQ_AREA, {3, 4}, "kitchen sink");
    Put(PAGE_AREA, {5, 0, 1}, "kitchen");
    uint8_t key[DB_MAX_KEY];
    // A token of -1 starts the search. On a hit it becomes the length of the key found, and key
    // and token together tell the next call where to go on, so both must be passed back unchanged.
    int token = -1;
    std::vector<Key> found;
    while (DbMatchText(SEQ_AREA, key, &token, "Kitchen", 1) == 1) found.emplace_back(key, key + token);
    EXPECT_EQ(found, (std::vector<Key>{{1}, {3, 4}}));
    // The token is set back to -1 before each new search; otherwise the call would be taken as the
    // continuation of the one before.
    token = -1;
    EXPECT_EQ(DbMatchText(SPELL_AREA, key, &token, "a", 1), DB_BAD_KEY);
    EXPECT_TRUE(Asserted("FALSE && \"bogus match area\""));
    token = -1;
    // A text of 52 characters no longer fits the buffer the search copies it to, and is refused
    // with a report instead of being cut.
    EXPECT_EQ(DbMatchText(SEQ_AREA, key, &token, std::string(52, 'a').c_str(), 1), DB_BAD_KEY);
    EXPECT_TRUE(Asserted("sizeof(tstr) > ilen"));
    token = -1;
    // Finding nothing gives DB_ABSENT, which is kept apart from the DB_BAD_KEY of a search that
    // could not be made.
    EXPECT_EQ(DbMatchText(SEQ_AREA, key, &token, "attic", 1), DB_ABSENT);
}

// "APPLES" contains the name but is not equal to it, so it is passed over, as is the record
// without an icon name. Unlike the text search there is no matching of parts here.
TEST_F(DbSearch, MatchIconNameComparesWholeNamesWithoutCase) {
    Put(ACT_AREA, {'K', 1}, "a", "Apple");
    Put(ACT_AREA, {'K', 2}, "b", "APPLES");
    Put(ACT_AREA, {'K', 3}, "c", "APPLE");
    Put(ACT_AREA, {'K', 4}, "d");
    uint8_t key[DB_MAX_KEY];
    int token = -1;
    std::vector<Key> found;
    while (DbMatchIconName(ACT_AREA, key, &token, "apple") == 1) found.emplace_back(key, key + token);
    EXPECT_EQ(found, (std::vector<Key>{{'K', 1}, {'K', 3}}));
}

// ---------------------------------------------------------------- the word a message speaks

// Function elements: BEEP-ON is code 85, 'U', which read lower-cased would be SPEECH-MARKER.
#define SET_PAGE_FOOD "\xA4\x8C(Food)"
#define BEEP_ON "\xA4\x55"
// The codes are macros of their own so that the text after them is a separate literal. Written as
// one literal, the a of "alt-x" would be read as another hex digit of the escape before it.
#define KXM_MARKER "\xA4\x10"
#define OUTPUT_MARKER "\xA4\x78"
#define PROMPT_MARKER "\xA4\x7B"
#define SPEECH_MARKER "\xA4\x75"
#define TEXT_MARKER "\xA4\x74"
#define TEXT_SPEECH_MARKER "\xA4\x76"

TEST_F(DbSearch, TheWordAMessageSpeaksIsItsWholeTextWithoutElementsAndEdges) {
    // The longest word is 32 characters: 26 letters and 6 digits fit exactly. A text that runs on
    // beyond that keeps its first 31 characters and gets the byte 0x85 in the last place, so the
    // returned length is again 32.
    const struct {
        const char* message;
        const char* word;
    } cases[] = {
        {"Dog", "dog"},
        {"  \"Dog!\" ", "dog"},                        // punctuation and blanks at both edges
        {"Hot dog", "hot dog"},                       // the whole text, not one word of it
        {"12 Dogs", "12 dogs"},                       // a digit begins a word
        {"\xBFQu\xC9?", "qu\xE9"},                    // Latin-1 letters and their case
        {"Dog[barks]", "dog"},                        // '[' ends the word
        {SET_PAGE_FOOD "Dog", "dog"},                 // an element's parameter is no text
        {"Do" SET_PAGE_FOOD "g", "dog"},              // an element ends nothing
        {BEEP_ON "DOG", "dog"},
        {KXM_MARKER "alt-x" BEEP_ON "Dog", "dog"},    // marker text skipped up to the next element
        {OUTPUT_MARKER "Dog", ""},
        {PROMPT_MARKER "Say it" TEXT_MARKER "Dog", "dog"},
        {SPEECH_MARKER "Woof" SET_PAGE_FOOD "bark" TEXT_SPEECH_MARKER "Dog", "dog"},
        {SPEECH_MARKER "Woof", ""},
        {"?!", ""},
        {"", ""},
        {"abcdefghijklmnopqrstuvwxyz012345!!", "abcdefghijklmnopqrstuvwxyz012345"},
        {"abcdefghijklmnopqrstuvwxyz0123456", "abcdefghijklmnopqrstuvwxyz01234\x85"},
        {"abcdefghijklmnopqrstuvwxyz01234 x", "abcdefghijklmnopqrstuvwxyz01234\x85"},
    };
    // The parser is a global object that may be in the middle of another message. Two recognisable
    // values are put into it to show that looking for the word leaves them alone.
    language::msgParser.CurrentCode = 77;
    strcpy(language::msgParser.ElementParam, "kept");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        char word[WORD_SIZE] = "stale";
        // The result is the length of the word, and 0 comes with an empty string. The old text
        // "stale" must not remain for a message that speaks nothing.
        EXPECT_EQ(MessageHasWord(c.message, word), static_cast<int>(strlen(c.word)));
        EXPECT_STREQ(word, c.word);
    }
    EXPECT_EQ(language::msgParser.CurrentCode, 77) << "the message parser's state is kept";
    EXPECT_STREQ(language::msgParser.ElementParam, "kept");
    language::msgParser.CurrentCode = 0;
    language::msgParser.ElementParam[0] = 0;
}

// With whole word 0 a record matches when the word its message speaks is the text; otherwise
// the text may stand anywhere in the message.
TEST_F(DbSearch, MatchTextByWholeWordComparesTheWordTheMessageSpeaks) {
    // Record 9 separates the two kinds of search: it speaks "cat", so that is its whole word,
    // while "dog" in its speech text is found only by the search anywhere in the message. Record 8
    // shows that an element in front does not hinder a whole-word match.
    const std::pair<Key, std::string> records[] = {
        {{1}, "Dog"},        {{2}, "dog "},         {{3}, "Hot dog"},  {{4}, "Dog house"},
        {{5}, "a dog here"}, {{6}, "hotdog"},       {{7}, "Dog!"},     {{8}, BEEP_ON "DOG"},
        {{9}, SPEECH_MARKER "dog" TEXT_MARKER "cat"},                  {{10}, "dogs"},
    };
    for (const auto& [key, message] : records) ASSERT_EQ(Put(SEQ_AREA, key, message), DB_OK);
    // "OG HO" is found across the blank in "Dog house", so the search anywhere in the message
    // takes no notice of word boundaries.
    const struct {
        const char* text;
        int wholeWord;
        std::vector<Key> found;
    } cases[] = {
        {"DOG", 0, {{1}, {2}, {7}, {8}}},
        {"hot dog", 0, {{3}}},
        {"cat", 0, {{9}}},
        {"og", 0, {}},
        {"dog", 1, {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}}},
        {"OG HO", 1, {{4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " whole word " + std::to_string(c.wholeWord));
        uint8_t key[DB_MAX_KEY];
        int token = -1;
        std::vector<Key> found;
        while (DbMatchText(SEQ_AREA, key, &token, c.text, c.wholeWord) == 1) found.emplace_back(key, key + token);
        EXPECT_EQ(found, c.found);
    }
    EXPECT_TRUE(Asserts().empty());
}

// ---------------------------------------------------------------- renaming

std::string Element(uint8_t code, const std::string& param) { return std::string("\xA4") + char(code) + "(" + param + ")"; }

TEST_F(DbSearch, FunctionArgumentsAreFoundAndReplaced) {
    // The message mixes two page functions, 140 and 141, with an activity function, 139, all with
    // the same name apart from case. Only the code tells them apart, so each list of codes must
    // pick out its own.
    const std::string msg = "Go " + Element(140, "Food") + " and " + std::string("\xA5\x07\x01") +
                            Element(141, "FOOD") + Element(139, "Food");
    const int len = static_cast<int>(msg.size());
    // The name is passed with its brackets and compared without regard to case. The result is the
    // position of the element's first byte, 3 here, right behind "Go ".
    EXPECT_EQ(FindFunctionArg(msg.c_str(), len, PageFunctionCodes, "(food)"), 3);
    EXPECT_EQ(FindFunctionArg(msg.c_str(), len, ActivityFunctionCodes, "(Food)"),
              static_cast<int>(msg.rfind("\xA4\x8B")));
    EXPECT_EQ(FindFunctionArg(msg.c_str(), len, PageFunctionCodes, "(Drink)"), -1);

    char* buf = static_cast<char*>(frame::BufAlloc(1, 64));
    memcpy(buf, msg.data(), msg.size() + 1);
    int n = len;
    // The message has 35 bytes and each of the two page elements grows by 25, giving 85, more than
    // the 64 bytes asked for. The call may therefore exchange the buffer, and the caller has to go
    // on with the changed pointer and length. The result is 1 though two elements were replaced,
    // so it is not a count.
    EXPECT_EQ(ReplaceFunctionArg(&buf, &n, PageFunctionCodes, "(Food)", "(Things to eat and drink today)"), 1);
    const std::string want = "Go " + Element(140, "Things to eat and drink today") + " and " + std::string("\xA5\x07\x01") +
                             Element(141, "Things to eat and drink today") + Element(139, "Food");
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), want);
    EXPECT_EQ(frame::BufCapacity(buf), frame::BUF256) << "a larger buffer was taken";
    // The name "Food" is still in the message, but only in the activity function, so nothing is
    // replaced.
    EXPECT_EQ(ReplaceFunctionArg(&buf, &n, PageFunctionCodes, "(Food)", "(x)"), 0);
    frame::BufFree(&buf);
}

TEST_F(DbSearch, RenamingRewritesReferencesAndKeepsEverythingElse) {
    const Key seq = {4, 5};
    const Key act = {'K', 2, 0, 1};
    const Key page = {9, 0, 3};
    const uint8_t font[4] = {1, 2, 3, 4};
    const uint8_t ppred[2] = {5, 6};
    const std::string to_food = "To " + Element(140, "Food");
    // Every part of the record is filled, because a rename has to write the record again and any
    // part it forgot to carry over would be lost.
    ASSERT_EQ(DbWriteRecord(SEQ_AREA, seq.data(), 2,
                            {.message = to_food.data(), .messageLen = static_cast<int>(to_food.size()),
                             .iconName = "ICN", .label = "Lbl", .recorded = 1, .colour = 0x80102030u, .fontDef = font,
                             .ppred = ppred, .markA = 1, .markB = 1}),
              DB_OK);
    ASSERT_EQ(Put(ACT_AREA, act, Element(141, "food") + " "), DB_OK);
    ASSERT_EQ(Put(PAGE_AREA, page, Element(139, "Food")), DB_OK);   // an activity function: not a page reference
    // The writes above have marked their areas, so the flags are cleared to leave only what the
    // renaming itself changes.
    for (auto& f : DbDirty) f = false;

    RenamePageReferences("Food", "Meals");

    DbRecordInfo info;
    ASSERT_TRUE(DbInspectRecord(SEQ_AREA, seq.data(), 2, &info));
    EXPECT_EQ(info.message, "To " + Element(140, "Meals"));
    EXPECT_STREQ(info.icon, "ICN");
    EXPECT_STREQ(info.label, "Lbl");
    EXPECT_EQ(info.colour, 0x80102030u);
    EXPECT_EQ(memcmp(info.font, font, 4), 0);
    EXPECT_EQ(memcmp(info.ppred, ppred, 2), 0);
    EXPECT_EQ(info.flags & (RF_RECORDED | RF_MARK_A | RF_MARK_B), RF_RECORDED | RF_MARK_A | RF_MARK_B);
    // The name was stored as "food" and is still renamed, and the trailing space, which the record
    // keeps as a flag, comes through as well.
    EXPECT_EQ(Get(ACT_AREA, act), Element(141, "Meals") + " ");
    EXPECT_EQ(Get(PAGE_AREA, page), Element(139, "Food"));
    EXPECT_TRUE(DbDirty[DIRTY_SEQ]);
    EXPECT_TRUE(DbDirty[DIRTY_ACT]);
    // The page area holds the same name, but in an activity function, so it is not changed and
    // must not be marked for saving.
    EXPECT_FALSE(DbDirty[DIRTY_PAGE]);
    EXPECT_TRUE(g_messages.empty());

    // The second rename works on the other list of codes and now reaches the record that the first
    // one left alone.
    RenameActivityReferences("Food", "Lunch");
    EXPECT_EQ(Get(PAGE_AREA, page), Element(139, "Lunch"));
    EXPECT_EQ(DbCheck(), 1);
}

TEST_F(DbSearch, RenamingKeepsARecordThatNoLongerFits) {
    ASSERT_EQ(Put(SEQ_AREA, {1}, Element(140, "A")), DB_OK);
    // This message is 5 bytes short of the limit: 5 for the element and DB_MAX_MESSAGE - 10 for
    // the filling. A name of 30 letters in place of one adds 29 bytes, which puts it 24 over,
    // while the first record only grows from 5 to 34.
    ASSERT_EQ(Put(SEQ_AREA, {2}, Element(140, "A") + std::string(DB_MAX_MESSAGE - 10, 'x')), DB_OK);
    FillMainBlock(100);
    const std::string before2 = Get(SEQ_AREA, {2});
    RenamePageReferences("A", std::string(30, 'N').c_str());
    // Record 1 has room to grow; record 2 would pass the message limit and keeps its text.
    EXPECT_EQ(Get(SEQ_AREA, {1}), Element(140, std::string(30, 'N')));
    EXPECT_EQ(Get(SEQ_AREA, {2}), before2);
    // One record could not be changed, so one message is expected. The size is asserted first
    // because the next line reads the first element.
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], Prompt(648));
    EXPECT_EQ(DbCheck(), 1);
}

// The check adds 3 to the length of the name, so 40 letters count as 43 and 39 as 42, and each is
// too much for its buffer. The renaming must stop there, leaving the record as it was.
TEST_F(DbSearch, OverlongNamesAreRefused) {
    ASSERT_EQ(Put(SEQ_AREA, {1}, Element(140, "A")), DB_OK);
    RenamePageReferences(std::string(40, 'a').c_str(), "B");
    EXPECT_TRUE(Asserted("sizeof(oldname) > strlen(OldName) + 3"));
    RenamePageReferences("A", std::string(39, 'b').c_str());
    EXPECT_TRUE(Asserted("sizeof(newname) > strlen(NewName) + 3"));
    EXPECT_EQ(Get(SEQ_AREA, {1}), Element(140, "A"));
}

}  // namespace
