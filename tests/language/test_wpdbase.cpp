// Tests of the word-prediction dictionary: the block's sizes and results for adding, finding and
// deleting, the recency lists and use counts, the limits of the packed headers, the checks a
// file passes before it is used (a refused user file kept as ".bad", the defaults read in its
// place), and the English word forms of the form rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "language/wordpred.h"
#include "language/wp_en_forms.h"
#include "language/wp_en_tables.h"
#include "language/wpdbase.h"
#include "platform/files.h"
#include "support/device_root.h"
#include "ui/texts.h"

namespace language {
namespace {

class WpDict : public ::testing::Test {
protected:
    void SetUp() override {
        frame::bReportingOff = 1;
        Language(0);
    }
    void TearDown() override {
        StopWordQServer(0);
        frame::IntSettingSet(frame::status.Language, 0);
    }
    static void Language(int l) {
        frame::IntSettingSet(frame::status.Language, l);
        WpInitLanguages();
        StartWordPrediction(1, 0);
    }
    static std::string Text(int ordinal) {
        char t[WP_MAX_WORD + 1];
        return WpGetWordTextOnly(ordinal, t) ? std::string(t) : std::string("?");
    }
    static uint32_t Header(int ordinal) {
        uint32_t h = 0;
        char t[WP_MAX_WORD + 1];
        WpGetWordText(ordinal, &h, t);
        return h;
    }
    static std::vector<uint8_t> Image() { return std::vector<uint8_t>(wpDict.wp_user_entries, wpDict.wp_user_entries + wpDict.wp_mem_used); }
};

TEST_F(WpDict, AnEmptyDictionaryHoldsOneHeaderPerLetterAndFindsNothing) {
    const struct {
        int language;
        int bytes;
    } cases[] = {{0, 174}, {1, 204}, {2, 264}, {3, 240}, {4, 240}};
    for (const auto& c : cases) {
        Language(c.language);
        EXPECT_EQ(wpDict.wp_mem_used, c.bytes) << c.language;
        EXPECT_EQ(WpWordCount(), 0);
        EXPECT_EQ(WpFindWord("the"), 0);
        EXPECT_EQ(WpFirstMatch("t"), 0);
        EXPECT_EQ(WpWordByOrdinal(1), -1);
        EXPECT_EQ(WpCheckDictionary(c.language, wpDict.wp_user_entries, static_cast<size_t>(wpDict.wp_mem_used)), "");
    }
}

TEST_F(WpDict, EveryLanguagesRecencyListsFitTheBlock) {
    WpInitLanguages();
    for (int l = 0; l < WP_LANGUAGES; ++l) {
        const LangDef& d = wpDict.lang_def[l];
        ASSERT_NE(d.recency_sizes, nullptr) << l;
        int slots = 0;
        for (int i = 0; i < d.num_chars; ++i) {
            EXPECT_GE(d.recency_sizes[i], 0) << l << " " << i;
            slots += d.recency_sizes[i];
        }
        EXPECT_LE(slots, WP_RECENCY_SLOTS) << d.extension;
    }
}

TEST_F(WpDict, AddingGivesOrdinalsOrTheReasonAndUsesTheBytesItNeeds) {
    const std::string longest(34, 'a'), too_long(35, 'b');
    const struct {
        const char* word;
        int result;
        int bytes;
    } cases[] = {
        {"the", 1, 188},        {"then", 2, 193},       {"the", WP_ADD_PRESENT, 193}, {"at", WP_ADD_TOO_SHORT, 193},
        {"1ab", WP_ADD_NOT_LETTER, 193}, {"a b", WP_ADD_NOT_LETTER, 193}, {too_long.c_str(), WP_ADD_TOO_LONG, 193},
        {longest.c_str(), 1, 193 + 4 + 31 + 6 + 4}, {"thaw", 2, 193 + 45 + 9}, {"they", 5, 193 + 45 + 14},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WpAddWord(c.word, 0), c.result) << c.word;
        EXPECT_EQ(wpDict.wp_mem_used, c.bytes) << c.word;
    }
    const char* order[] = {longest.c_str(), "thaw", "the", "then", "they"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Text(i + 1), order[i]);
        EXPECT_EQ(WpFindWord(order[i]), i + 1);
    }
    EXPECT_EQ(WpCheckDictionary(0, wpDict.wp_user_entries, static_cast<size_t>(wpDict.wp_mem_used)), "");
}

TEST_F(WpDict, FirstMatchFollowsTheFragmentsLength) {
    for (const char* w : {"able", "the", "them", "then", "there", "this", "tool"}) ASSERT_GT(WpAddWord(w, 0), 0);
    const struct {
        const char* fragment;
        const char* first;
    } cases[] = {{"t", "the"},   {"th", "the"},  {"the", "the"}, {"ther", "there"}, {"to", "tool"},
                 {"tx", nullptr}, {"thx", nullptr}, {"thez", nullptr}, {"z", nullptr}, {"7", nullptr}};
    for (const auto& c : cases) {
        const int n = WpFirstMatch(c.fragment);
        if (c.first) EXPECT_EQ(Text(n), c.first) << c.fragment;
        else EXPECT_EQ(n, 0) << c.fragment;
    }
    // A replacement ending counts as the end of the word.
    ASSERT_GT(WpAddWord("happy{i", 0), 0);
    EXPECT_GT(WpFindWord("happy"), 0);
    EXPECT_EQ(WpFindWord("happ"), 0);
}

// A word stored with a replacement ending ("city{i") sorts after the longer words that begin
// with it ("cityscape"): every operation on the word as typed still finds it there.
TEST_F(WpDict, AWordWithAReplacementEndingIsFoundBehindItsLongerNeighbours) {
    const char* words[] = {"carryall", "carrying", "carry{i", "cityscape", "citywide", "city{i", "cryer", "cry{i"};
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"carry", "carry{i"}, {"city", "city{i"}, {"cry", "cry{i"}};
    for (const auto& c : cases) {
        WpResetDictionary();
        for (const char* w : words) ASSERT_GT(WpAddWord(w, 0), 0) << w;
        const int n = WpFindWord(c.typed);
        ASSERT_GT(n, 0) << c.typed;
        EXPECT_EQ(Text(n), c.stored);
        // Adding the word again, with or without an ending, finds it there.
        EXPECT_EQ(WpAddWord(c.typed, 0), WP_ADD_PRESENT) << c.typed;
        EXPECT_EQ(WpAddWord((std::string(c.typed) + "{ies").c_str(), 0), WP_ADD_PRESENT) << c.typed;
        EXPECT_EQ(WpWordCount(), 8);
        // Using it raises its count and lists it first among its letter's recent words.
        WpUseWord(n);
        EXPECT_EQ(WpHdrUseCount(Header(n)), 1);
        EXPECT_EQ(wpDict.recency_lists[WpLetterPlace(0, 'c')][0], n);
        EXPECT_EQ(WpPromoteWord(c.typed), 1) << c.typed;
        EXPECT_EQ(WpHdrUseCount(Header(n)), 2);
        // Deleting it takes that record and no neighbour.
        EXPECT_EQ(WpDeleteWord(c.typed), 1) << c.typed;
        EXPECT_EQ(WpFindWord(c.typed), 0);
        EXPECT_EQ(WpWordCount(), 7);
        for (const char* w : words) {
            if (strcmp(w, c.stored) == 0) continue;
            const std::string shown = std::string(w).substr(0, std::string(w).find('{'));
            EXPECT_GT(WpFindWord(shown.c_str()), 0) << w;
        }
        EXPECT_EQ(WpCheckDictionary(0, wpDict.wp_user_entries, static_cast<size_t>(wpDict.wp_mem_used)), "");
    }
    // Only the whole word up to its ending matches.
    WpResetDictionary();
    for (const char* w : words) ASSERT_GT(WpAddWord(w, 0), 0);
    for (const char* t : {"cit", "citys", "carr", "carryi", "cr"}) EXPECT_EQ(WpFindWord(t), 0) << t;
}

TEST_F(WpDict, UsingAWordKeepsItsRecencyListAndFlags) {
    // The English list of "z" holds 24 words: fill it, then one more pushes the oldest out.
    std::vector<std::string> words;
    for (int i = 0; i < 25; ++i) words.push_back(std::string("zz") + static_cast<char>('a' + i));
    for (const auto& w : words) ASSERT_GT(WpAddWord(w.c_str(), 0), 0);
    const int z = WpLetterPlace(0, 'z');
    ASSERT_EQ(WpRecencyCapacity(z), 24);
    for (int n = 1; n <= 24; ++n) WpUseWord(n);
    EXPECT_EQ(wpDict.recency_lists[z][0], 24);
    EXPECT_EQ(wpDict.recency_lists[z][23], 1);
    EXPECT_TRUE(WpHdrInRecency(Header(1)));
    WpUseWord(25);
    EXPECT_EQ(wpDict.recency_lists[z][0], 25);
    EXPECT_FALSE(WpHdrInRecency(Header(1))) << "the word pushed out loses its flag";
    EXPECT_EQ(WpRecencyPlace(z, 1), -1);
    // A word already listed moves to the front; nobody leaves.
    WpUseWord(10);
    EXPECT_EQ(wpDict.recency_lists[z][0], 10);
    EXPECT_EQ(wpDict.recency_lists[z][1], 25);
    for (int n = 2; n <= 25; ++n) EXPECT_GE(WpRecencyPlace(z, n), 0) << n;
    EXPECT_EQ(WpHdrUseCount(Header(10)), 2);
    EXPECT_TRUE(wpDict.WpDirty);
}

TEST_F(WpDict, UseCountsAgeTheirLetterAtTheLimit) {
    ASSERT_EQ(WpAddWord("tab", WpHdrSetUseCount(0, 255)), 1);
    ASSERT_EQ(WpAddWord("ten", WpHdrSetUseCount(0, 40)), 2);
    ASSERT_EQ(WpAddWord("zoo", WpHdrSetUseCount(0, 200)), 3);
    WpUseWord(1);
    EXPECT_EQ(WpHdrUseCount(Header(1)), 136);
    EXPECT_EQ(WpHdrUseCount(Header(2)), (40 & 0x0F) + ((40 & 0xF1) >> 1));
    EXPECT_EQ(WpHdrUseCount(Header(3)), 200) << "other letters keep their counts";
    // Promoting takes the letter's highest count plus one; at 255 the letter ages first.
    EXPECT_EQ(WpPromoteWord("ten"), 1);
    EXPECT_EQ(WpHdrUseCount(Header(2)), 137);
    EXPECT_EQ(WpPromoteWord("tin"), 0);
    // German words' counts do not grow with use.
    Language(1);
    ASSERT_EQ(WpAddWord("tag", WpHdrSetUseCount(0, 7)), 1);
    WpUseWord(1);
    EXPECT_EQ(WpHdrUseCount(Header(1)), 7);
    EXPECT_TRUE(WpHdrInRecency(Header(1)));
}

TEST_F(WpDict, DeletingRenumbersTheRecencyListsAndTheGroups) {
    for (const char* w : {"tab", "tea", "ten", "tent", "zoo"}) ASSERT_GT(WpAddWord(w, 0), 0);
    const std::vector<uint8_t> before_tea = [] {
        WpResetDictionary();
        for (const char* w : {"tab", "ten", "tent", "zoo"}) WpAddWord(w, 0);
        return Image();
    }();
    WpResetDictionary();
    for (const char* w : {"tab", "tea", "ten", "tent", "zoo"}) ASSERT_GT(WpAddWord(w, 0), 0);
    WpUseWord(4);   // tent
    WpUseWord(2);   // tea
    WpUseWord(5);   // zoo
    const int t = WpLetterPlace(0, 't'), z = WpLetterPlace(0, 'z');
    EXPECT_EQ(WpDeleteWord("tea"), 1);
    EXPECT_EQ(WpDeleteWord("tea"), 0);
    EXPECT_EQ(wpDict.recency_lists[t][0], 3);
    EXPECT_EQ(Text(3), "tent");
    EXPECT_EQ(wpDict.recency_lists[t][1], 0);
    EXPECT_EQ(wpDict.recency_lists[z][0], 4);
    EXPECT_EQ(Text(4), "zoo");
    // The block equals one that never held the word but for the flags.
    std::vector<uint8_t> now = Image();
    ASSERT_EQ(now.size(), before_tea.size());
    WpDeleteWord("zoo");
    WpDeleteWord("tent");
    WpDeleteWord("ten");
    WpDeleteWord("tab");
    EXPECT_EQ(wpDict.wp_mem_used, 174) << "empty groups go with their last word";
    EXPECT_EQ(WpCheckDictionary(0, wpDict.wp_user_entries, static_cast<size_t>(wpDict.wp_mem_used)), "");
}

TEST_F(WpDict, AGroupAtItsLimitRefusesTheWord) {
    // An English third-letter group holds at most 511 words.
    char w[8] = "qqq";
    int added = 0;
    for (int i = 0; i < 26 * 26 && added < 512; ++i) {
        w[3] = static_cast<char>('a' + i / 26);
        w[4] = static_cast<char>('a' + i % 26);
        w[5] = 0;
        const int r = WpAddWord(w, 0);
        if (r > 0) ++added;
        else {
            EXPECT_EQ(r, WP_ADD_NO_ROOM);
            break;
        }
    }
    EXPECT_EQ(added, 511);
    EXPECT_EQ(WpCheckDictionary(0, wpDict.wp_user_entries, static_cast<size_t>(wpDict.wp_mem_used)), "");
}

TEST_F(WpDict, DamagedImagesAreRefusedWithTheirReason) {
    for (const char* w : {"tab", "ten", "tent", "zoo"}) ASSERT_GT(WpAddWord(w, 0), 0);
    const std::vector<uint8_t> good = Image();
    struct Damage {
        const char* what;
        size_t at;
        int value;   // -1: cut the image there
        std::string reason;
    };
    // The "t" group: its header, "a" with "b" and the record of "tab", then "e" with "n" and the
    // records of "ten" and "tent" (suffix "t").
    const size_t t_group = 6 * WpLetterPlace(0, 't');
    const size_t tent = t_group + 6 + 6 + 4 + 4 + 6 + 4 + 4;
    const size_t end = good.size() - 6;
    const auto at = [](size_t n) { return std::to_string(n); };
    const Damage cases[] = {
        {"cut short", good.size() - 3, -1, "the terminator is not at " + at(end) + " (" + at(end + 3) + ")"},
        {"wrong first letter", 0, 'x', "first-letter group at 0 has letter 120"},
        {"word count", t_group + 2, 9, "first-letter group at " + at(t_group) + " counts 9 words"},
        {"group size", t_group + 4, 0xFF, "first-letter group at " + at(t_group) + " has size 255"},
        {"second-letter count", t_group + 1, 3, "second-letter group at " + at(tent + 5) + " cut off (2)"},
        {"suffix length", t_group + 6 + 6 + 4 + 3, 31, "word record at " + at(t_group + 16) + " has length 31"},
        {"NUL in a suffix", tent + 4, 0, "word record at " + at(tent) + " holds a NUL byte at suffix place 0"},
        {"terminator", end, 'z', "bad terminator at " + at(end) + " (letter 122)"},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bad = good;
        if (d.value < 0) bad.resize(d.at);
        else bad[d.at] = static_cast<uint8_t>(d.value);
        EXPECT_EQ(WpCheckDictionary(0, bad.data(), bad.size()), d.reason) << d.what;
    }
    // Recency data: a slot naming a word of another letter, a flag without a slot.
    std::vector<uint8_t> rec(TOTAL_RECENCY_LIST_SIZE, 0);
    EXPECT_EQ(WpCheckRecency(0, good.data(), good.size(), rec.data(), rec.size()), "");
    rec[0] = 4;   // the apostrophe's list names "zoo"
    EXPECT_NE(WpCheckRecency(0, good.data(), good.size(), rec.data(), rec.size()), "");
    WpUseWord(1);
    const std::vector<uint8_t> flagged = Image();
    std::vector<uint8_t> empty(10, 0);
    EXPECT_NE(WpCheckRecency(0, flagged.data(), flagged.size(), empty.data(), empty.size()), "");
}

TEST_F(WpDict, FilesRoundTripAndARefusedUserFileGivesWayToTheDefaults) {
    test_support::DeviceRoot root;
    root.add_folder("Storage Card/VOC/DEFAULT");
    for (const char* w : {"tab", "ten", "zoo"}) ASSERT_GT(WpAddWord(w, 0), 0);
    WpUseWord(2);
    ASSERT_EQ(SavePredictionFiles(), 1);
    EXPECT_FALSE(wpDict.WpDirty);
    std::string rec;
    ASSERT_TRUE(plat::read_file("\\Storage Card\\VOC\\WP_REC.ENG", &rec));
    EXPECT_EQ(rec.size(), static_cast<size_t>(TOTAL_RECENCY_LIST_SIZE));
    // The defaults: one word more and no recency; a short recency file loads, the rest is 0.
    WpResetDictionary();
    for (const char* w : {"tab", "ten", "zoo", "default"}) ASSERT_GT(WpAddWord(w, 0), 0);
    ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\VOC\\DEFAULT\\WP_DICT.ENG", wpDict.wp_user_entries,
                                        static_cast<size_t>(wpDict.wp_mem_used)));
    const uint8_t short_rec[2 * 100] = {};
    ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\VOC\\DEFAULT\\WP_REC.ENG", short_rec, sizeof short_rec));
    StartWordPrediction(1, 0);
    ASSERT_EQ(LoadPredictionFiles(nullptr), 1);
    EXPECT_EQ(WpWordCount(), 3);
    EXPECT_TRUE(WpHdrInRecency(Header(WpFindWord("ten"))));
    EXPECT_FALSE(wpDict.WpDirty);
    // A damaged user file is kept as ".bad"; the defaults are read and will be saved.
    std::string dict;
    ASSERT_TRUE(plat::read_file("\\Storage Card\\VOC\\WP_DICT.ENG", &dict));
    dict[2] = 7;
    ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\VOC\\WP_DICT.ENG", dict));
    ASSERT_EQ(LoadPredictionFiles(nullptr), 1);
    EXPECT_EQ(WpWordCount(), 4);
    EXPECT_GT(WpFindWord("default"), 0);
    EXPECT_TRUE(wpDict.WpDirty);
    EXPECT_TRUE(plat::file_exists("\\Storage Card\\VOC\\WP_DICT.ENG.bad"));
    EXPECT_FALSE(plat::file_exists("\\Storage Card\\VOC\\WP_DICT.ENG"));
    // A file larger than the block is not read.
    ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\VOC\\WP_DICT.ENG", std::string(WP_MAX_MEM + 1, '\0')));
    ASSERT_EQ(LoadPredictionFiles(nullptr), 1);
    EXPECT_EQ(WpWordCount(), 4);
}

// Refused user files: each refusal keeps the file under a name no earlier refusal took, and
// leaves one message in the screen language; a refused recency file alone keeps the words.
TEST_F(WpDict, RefusedUserFilesAreKeptAsideAndToldOfOnce) {
    test_support::DeviceRoot root;
    root.add_folder("Storage Card/VOC/DEFAULT");
    const std::string voc = "\\Storage Card\\VOC\\";
    WpTakeFileNotices();
    for (const char* w : {"tab", "ten"}) ASSERT_GT(WpAddWord(w, 0), 0);
    ASSERT_TRUE(plat::write_file_atomic(voc + "DEFAULT\\WP_DICT.ENG", wpDict.wp_user_entries, static_cast<size_t>(wpDict.wp_mem_used)));
    ASSERT_GT(WpAddWord("learned", 0), 0);
    WpUseWord(WpFindWord("learned"));
    ASSERT_EQ(SavePredictionFiles(), 1);
    std::string good, rec, kept;
    ASSERT_TRUE(plat::read_file(voc + "WP_DICT.ENG", &good));
    ASSERT_TRUE(plat::read_file(voc + "WP_REC.ENG", &rec));
    // Two damaged dictionaries and an empty one (a save cut short): none replaces one kept
    // before, and none is taken as a dictionary without words.
    const auto damaged = [&good](size_t at) {
        std::string bad = good;
        bad[at] = 7;
        return bad;
    };
    const struct {
        std::string bad;
        const char* kept;
    } damages[] = {{damaged(2), "WP_DICT.ENG.bad"}, {damaged(4), "WP_DICT.ENG.bad2"}, {"", "WP_DICT.ENG.bad3"}};
    for (const auto& d : damages) {
        const std::string& bad = d.bad;
        ASSERT_TRUE(plat::write_file_atomic(voc + "WP_DICT.ENG", bad));
        ASSERT_TRUE(plat::write_file_atomic(voc + "WP_REC.ENG", rec));
        ASSERT_EQ(LoadPredictionFiles(nullptr), 1);
        EXPECT_EQ(WpFindWord("learned"), 0) << "the defaults are read";
        EXPECT_GT(WpFindWord("tab"), 0) << "the defaults are read";
        ASSERT_TRUE(plat::read_file(voc + d.kept, &kept)) << d.kept;
        EXPECT_EQ(kept, bad) << d.kept;
        const std::vector<std::string> told = WpTakeFileNotices();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(std::string("kept as ") + d.kept + ","), std::string::npos) << told[0];
        EXPECT_TRUE(WpTakeFileNotices().empty()) << "told once";
    }
    // A damaged recency file alone: the words stay, none of them is recent, and the next save
    // writes a recency file that fits them. The message is in the screen language.
    ASSERT_TRUE(plat::write_file_atomic(voc + "WP_DICT.ENG", good));
    std::string bad_rec = rec;
    bad_rec[0] = bad_rec[1] = static_cast<char>(0xFF);
    ASSERT_TRUE(plat::write_file_atomic(voc + "WP_REC.ENG", bad_rec));
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_GERMAN);
    ASSERT_EQ(LoadPredictionFiles(nullptr), 1);
    const std::vector<std::string> told = WpTakeFileNotices();
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    const int n = WpFindWord("learned");
    ASSERT_GT(n, 0);
    EXPECT_FALSE(WpHdrInRecency(Header(n)));
    EXPECT_TRUE(wpDict.WpDirty);
    ASSERT_TRUE(plat::read_file(voc + "WP_REC.ENG.bad4", &kept));
    EXPECT_EQ(kept, bad_rec);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("Die Liste der zuletzt benutzten W\xF6rter in WP_REC.ENG ", 0), 0u) << told[0];
    ASSERT_EQ(SavePredictionFiles(), 1);
    ASSERT_EQ(LoadPredictionFiles(nullptr), 1);
    EXPECT_GT(WpFindWord("learned"), 0);
    EXPECT_TRUE(WpTakeFileNotices().empty());
}

// A card that is full (or pulled) while the dictionary is saved: the save gives 0, the
// dictionary stays dirty for the next save and the caller reports it; no assertion report.
// A folder where the file goes makes the write fail here.
TEST_F(WpDict, ASaveTheCardRefusesIsAFailureNotAnAssertion) {
    test_support::DeviceRoot root;
    root.add_folder("Storage Card/VOC/WP_DICT.ENG");
    ASSERT_GT(WpAddWord("tab", 0), 0);
    wpDict.WpDirty = 1;
    static int reports;
    reports = 0;
    frame::bReportingOff = 0;
    const frame::ReportHandler old = frame::SetReportHandler([](const char*, const char*, const char*) {
        ++reports;
        return frame::REPORT_NOT_ASKED;
    });
    const int saved = SavePredictionFiles();
    frame::SetReportHandler(old);
    frame::bReportingOff = 1;
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(wpDict.WpDirty);
}

// Without prediction started (the tools) no word is held: a save writes nothing and is no
// failure, so nothing is reported that did not happen.
TEST_F(WpDict, NoDictionaryHeldIsNothingToSave) {
    test_support::DeviceRoot root;
    root.add_folder("Storage Card/VOC");
    StopWordQServer(0);
    EXPECT_EQ(SavePredictionFiles(), 1);
    EXPECT_FALSE(plat::file_exists("\\Storage Card\\VOC\\WP_DICT.ENG"));
}

TEST(WpEnglishForms, RulesAndStemModesSpellTheForms) {
    const struct {
        const char* word;
        const char* repl;
        int mode;
        const char* rule;   // suffix numbers of data/wp/en_suffixes.txt
        const char* forms;
    } cases[] = {
        {"walk", "", 0, "1,3,4", "walks walked walking"},
        {"stop", "", 1, "1,16,17", "stops stopped stopping"},
        {"move", "", 2, "1,16,17", "moves moved moving"},
        {"happy", "i", 3, "18,19,21,22", "happier happiest happily happiness"},
        {"able", "", 2, "4+1", "ableings"},
        {"cap", "", 0, "90+42", "capability"},
        {"cap", "", 0, "90", "capable"},
        {"x", "", 0, "0,129,1+2+3+4+5+6+7", "xsesedingmentd"},
    };
    for (const auto& c : cases) {
        std::string got;
        for (const std::string& f : WpApplyEnglishRule(c.word, c.repl, c.mode, c.rule, kWpEnSuffixes))
            got += (got.empty() ? "" : " ") + f;
        EXPECT_EQ(got, c.forms) << c.word << " " << c.rule;
    }
    EXPECT_STREQ(kWpEnSuffixes[0], "s");
    EXPECT_STREQ(kWpEnSuffixes[89], "able&&il");
    EXPECT_STREQ(kWpEnSuffixes[41], "@ity");
}

}  // namespace
}  // namespace language
