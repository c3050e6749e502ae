// Tests of word prediction above the dictionary: the candidates of a fragment (the most used
// and the recently used words ranked together), learning that never costs keystrokes, the list
// they fill (a whole typed word turning into its forms), the update the logic loop runs after
// each change of the text, the strip's cells and their hit test, and the text a chosen entry
// puts into the message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "function_test_util.h"
#include "language/german.h"
#include "language/wordpred.h"
#include "language/wp_displ.h"
#include "language/wpdbase.h"
#include "ui/Editor.h"
#include "ui/menu.h"

namespace language {
namespace {

// Words of a small English dictionary with their use counts.
struct Word {
    const char* text;
    int count;
};
const Word kWords[] = {
    {"the", 120},  {"that", 110}, {"this", 100}, {"there", 90}, {"they", 85},   {"think", 80}, {"thing", 60},
    {"then", 70},  {"three", 40}, {"throw", 30}, {"thank", 50}, {"time", 95},   {"tired", 20}, {"take", 75},
    {"talk", 65},  {"table", 35}, {"tell", 55},  {"ten", 25},   {"tomato", 10}, {"walk", 45},  {"want", 98},
};
// The English form rule "s,ed,ing" (walk: walks, walked, walking) in a word header.
constexpr uint32_t kRuleWalk = 4;

class WordPred : public function_test::FunctionFixture {
protected:
    void SetUp() override {
        FunctionFixture::SetUp();
        frame::bReportingOff = 1;
        frame::IntSettingSet(frame::status.Language, 0);
        WpInitLanguages();
        FreshDictionary();
        frame::IntSettingSet(frame::status.WpActive, 1);
        frame::IntSettingSet(frame::status.WpEngine, 0);
        frame::IntSettingSet(frame::status.FirstWords, 5);
        frame::IntSettingSet(frame::status.CrntPage, 4);
        frame::IntSettingSet(frame::status.LowerCase, 0);
        frame::IntSettingSet(frame::status.ExtSelArea, 0);
        frame::IntSettingSet(frame::status.CapsLock, 0);
        ui::edState.crntedit = ui::edState.workspace;
        ui::EditorClear();
        wpState.PredWordIndex = -1;
        wpState.WpFirstShown = -1;
        wpState.WpFormCount = wpState.WpRecentCount = wpState.WpByUseCount = 0;
        wpDisplay.bStripShown = 0;
        wpDisplay.bPredListShown = 0;
        WpSetVisible(1);
    }
    void TearDown() override {
        WpSetVisible(0);
        frame::IntSettingSet(frame::status.WpActive, 0);
        StopWordQServer(0);
        FunctionFixture::TearDown();
    }
    // The small dictionary, no word used yet.
    static void FreshDictionary() {
        StartWordPrediction(1, 0);
        for (const Word& w : kWords) {
            const uint32_t rule = strcmp(w.text, "walk") == 0 || strcmp(w.text, "talk") == 0 ? kRuleWalk : 0;
            ASSERT_GT(WpAddWord(w.text, WpHdrSetUseCount(rule, w.count)), 0) << w.text;
        }
    }
    static int Ordinal(const char* w) { return WpFindWord(w); }
    static std::string Text(int ordinal) {
        char t[WP_MAX_WORD + 1];
        return WpGetWordTextOnly(ordinal, t) ? std::string(t) : std::string("?");
    }
    static std::vector<std::string> Texts(const WpCandidate* list, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(Text(list[i].ordinal));
        return out;
    }
    static std::vector<std::string> Entries() {
        std::vector<std::string> out;
        for (const PredictionEntry& e : wpState.PredEntries)
            if (e.text[0]) out.push_back(e.text);
        return out;
    }
    // Types text into the message window and runs the update the logic loop runs.
    static void Type(const char* text) {
        ui::EditorAddText(ui::edState.crntedit, text);
        RefreshPrediction();
    }
    static std::string EditorText() {
        char buf[256];
        int caret = 0;
        const int n = ui::EditorTextAroundCaret(ui::edState.crntedit, buf, sizeof buf, &caret);
        return std::string(buf, static_cast<size_t>(n));
    }
    // The words used, most recent last.
    static void Use(std::initializer_list<const char*> words) {
        for (const char* w : words) WpUseWord(Ordinal(w));
    }
    // Fills the entries with texts and draws them.
    static void Show(std::initializer_list<const char*> texts) {
        memset(wpState.PredEntries, 0, sizeof wpState.PredEntries);
        int i = 0;
        for (const char* t : texts) {
            snprintf(wpState.PredEntries[i].text, WP_TEXT_SIZE, "%s", t);
            wpState.PredEntries[i].ordinal = 0xFFFFFFFFu;
            ++i;
        }
        WpDrawList();
    }
};

// ---------------------------------------------------------------- candidates

TEST_F(WordPred, CandidatesAreRankedByUseAndRecencyTogether) {
    const struct {
        const char* name;
        int first_words;
        std::vector<const char*> used;   // oldest first
        const char* fragment;
        std::vector<std::string> entries;
        int recent;   // how many of them hold recent places
    } cases[] = {
        // FirstWords 0: every place goes to use counts, however recently a word was used.
        {"no recent places", 0, {"tomato", "ten"}, "t",
         {"the", "that", "this", "time", "there", "they", "think", "take", "then", "talk", "thing"}, 0},
        // One letter: candidates from every second-letter group of the letter. The word used
        // last climbs over the words of lower counts; the one used before it, not as far.
        {"one letter", 2, {"tomato", "ten", "tired"}, "t",
         {"the", "tired", "that", "ten", "this", "time", "there", "they", "think", "take", "then"}, 2},
        // Two letters: the second-letter group only.
        {"two letters", 5, {"tomato", "throw"}, "th",
         {"the", "throw", "that", "this", "there", "they", "think", "then", "thing", "thank", "three"}, 1},
        // FirstWords 11: recently used words may fill the whole list; the often used ones keep
        // their lead, the rare ones come up by how recently they were used.
        {"all recent", 11, {"the", "that", "this", "there", "they", "think", "then", "thing", "thank", "three", "throw"}, "th",
         {"the", "that", "throw", "three", "this", "thank", "thing", "there", "then", "they", "think"}, 11},
        // Three letters and more: the word's third-letter group, then the suffix compared.
        {"four letters", 5, {}, "ther", {"there"}, 0},
        {"no match", 5, {}, "tx", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshDictionary();
        frame::IntSettingSet(frame::status.FirstWords, c.first_words);
        for (const char* w : c.used) WpUseWord(Ordinal(w));
        const int n = WpPredictOwn(c.fragment);
        EXPECT_EQ(n, wpState.WpRecentCount + wpState.WpByUseCount);
        EXPECT_LE(n, MAX_WP_WORDS);
        EXPECT_EQ(wpState.WpRecentCount, c.recent);
        EXPECT_EQ(WpFillList(c.fragment), n);
        EXPECT_EQ(Entries(), c.entries);
    }
}

TEST_F(WordPred, FormsOfATakenWordLeaveFewerPlacesForCandidates) {
    wpState.WpFormCount = 9;
    frame::IntSettingSet(frame::status.FirstWords, 5);
    Use({"ten", "tired", "tomato"});
    WpPredictOwn("t");
    EXPECT_EQ(wpState.WpRecentCount + wpState.WpByUseCount, 2);
    EXPECT_EQ(Texts(wpState.WpByUse, wpState.WpByUseCount), (std::vector<std::string>{"the"}));
    EXPECT_EQ(Texts(wpState.WpRecent, wpState.WpRecentCount), (std::vector<std::string>{"tomato"}));
    // With more room the words used before it take places too.
    wpState.WpFormCount = 6;
    WpPredictOwn("t");
    EXPECT_EQ(Texts(wpState.WpRecent, wpState.WpRecentCount), (std::vector<std::string>{"tomato", "tired", "ten"}));
    EXPECT_EQ(Texts(wpState.WpByUse, wpState.WpByUseCount), (std::vector<std::string>{"the", "that"}));
}

// ---------------------------------------------------------------- the walk over a dense dictionary

// A dictionary dense enough that third-letter groups hold many words and the walk crosses
// group ends: every word of 3 to 8 letters over "abst" that a fixed generator gives, with use
// counts from it, and some of them used so that the recency lists are full.
class DenseDictionary : public WordPred {
protected:
    static std::vector<std::string> Words() {
        std::vector<std::string> out;
        uint32_t x = 12345;
        auto next = [&x] { return x = x * 1103515245u + 12345u, (x >> 16) & 0x7FFF; };
        for (int i = 0; i < 3000; ++i) {
            std::string w;
            const int length = 3 + static_cast<int>(next() % 6);
            for (int k = 0; k < length; ++k) w += "abst"[next() % 4];
            out.push_back(w);
        }
        return out;
    }
    void Fill(int language) {
        frame::IntSettingSet(frame::status.Language, language);
        StartWordPrediction(1, 0);
        std::vector<int> added;
        int n = 0;
        for (const std::string& w : Words()) {
            const int ordinal = WpAddWord(w.c_str(), WpHdrSetUseCount(0, (n++ * 37) % 200));
            if (ordinal > 0) added.push_back(ordinal);
        }
        ASSERT_GT(added.size(), 2000u);
        // Used words, by their text (ordinals move as words are added).
        const std::vector<std::string> words = Words();
        for (int i = 0; i < 300; i += 7) WpUseWord(WpFindWord(words[static_cast<size_t>(i)].c_str()));
    }
};

TEST_F(DenseDictionary, TheCandidatesOfFragmentsStayAsTheyWere) {
    // The lists the candidate walk gave before it stepped from word to word in place; any
    // change of ranking or of the words walked shows here.
    const struct {
        int language;
        const char* fragment;
        int first_words;
        const char* lists;   // the recent words, "|", the most used ones
    } cases[] = {
        {0, "a", 5, "| absttbbt asbaa astttt aatbbt abtssa aasts absbbbbs asbt asaattt assssbt atsabs"},
        {0, "s", 5, "| sbastss sbtt ssstbb saabsta sasaaats sbtbsta ssata sabtatsb ssttbtt statts sbbsbbt"},
        {0, "t", 0, "| tabasass tbsa tsttata ttbtbasb tstab taststt tasttbt tbtbbts tstaab tatt tbta"},
        {0, "b", 11, "| bstb bast bats bbsasbtt bata btaba btasasb babtab battatbt bbstsb bsasassa"},
        {0, "st", 5, "| statts stsa stat stabs stsasab ststb stbtbsst stttaabs staa stbstbt stbbsst"},
        {0, "ab", 3, "| absttbbt abtssa absbbbbs abatbttt abstsbb abttba abtbtb absbta abasatas ababb abtba"},
        {0, "sta", 5, "| statts stat stabs staa statt statsbb stasbtt stabsa stastb stasab stasstt"},
        {0, "bas", 11, "| bast bassasab bastst basbs basaabtt basttbba bastt bastbsaa basbb basbss bastba"},
        {0, "stab", 5, "| stabs stabsa stabsbs stabt stabtbb stabstb stabtbt stabb"},
        {0, "tsat", 2, "| tsatb tsatbsb tsata tsat"},
        {0, "abst", 5, "| absttbbt abstsbb abstsat abstsatb abstt abstba abstst absta abstttsa abstbta abstaaa"},
        {0, "x", 5, "|"},
        {0, "sx", 5, "|"},
        {1, "a", 5, "| absttbbt asbaa astttt aatbbt abtssa aasts absbbbbs asbt asaattt assssbt atsabs"},
        {1, "s", 5, "| sbastss sbtt ssstbb saabsta sasaaats sbtbsta ssata sabtatsb ssttbtt statts sbbsbbt"},
        {1, "t", 0, "| tabasass tbsa tsttata ttbtbasb tstab taststt tasttbt tbtbbts tstaab tatt tbta"},
        {1, "b", 11, "| bstb bast bats bbsasbtt bata btaba btasasb babtab battatbt bbstsb bsasassa"},
        {1, "st", 5, "| statts stsa stat stabs stsasab ststb stbtbsst stttaabs staa stbstbt stbbsst"},
        {1, "ab", 3, "| absttbbt abtssa absbbbbs abatbttt abstsbb abttba abtbtb absbta abasatas ababb abtba"},
        {1, "sta", 5, "| statts stat stabs staa statt statsbb stasbtt stabsa stastb stasab stasstt"},
        {1, "bas", 11, "| bast bassasab bastst basbs basaabtt basttbba bastt bastbsaa basbb basbss bastba"},
        {1, "stab", 5, "| stabs stabsa stabsbs stabt stabtbb stabstb stabtbt stabb"},
        {1, "tsat", 2, "| tsatb tsatbsb tsata tsat"},
        {1, "abst", 5, "| absttbbt abstsbb abstsat abstsatb abstt abstba abstst absta abstttsa abstbta abstaaa"},
        {1, "x", 5, "|"},
        {1, "sx", 5, "|"},
    };
    int filled = -1;   // the walk changes nothing, so one dictionary serves a language's cases
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fragment) + " language " + std::to_string(c.language));
        if (c.language != filled) Fill(filled = c.language);
        frame::IntSettingSet(frame::status.FirstWords, c.first_words);
        wpState.WpFormCount = 0;
        WpPredictOwn(c.fragment);
        std::string lists;
        for (const std::string& w : Texts(wpState.WpRecent, wpState.WpRecentCount)) lists += w + " ";
        lists += "|";
        for (const std::string& w : Texts(wpState.WpByUse, wpState.WpByUseCount)) lists += " " + w;
        EXPECT_EQ(lists, c.lists);
    }
    frame::IntSettingSet(frame::status.Language, 0);
}

// ---------------------------------------------------------------- filling the list

TEST_F(WordPred, FillingTheListPutsARecentWordAmongTheMostUsedOnesByItsScore) {
    Use({"throw"});
    ASSERT_EQ(WpPredictOwn("th"), 11);
    EXPECT_EQ(WpFillList("th"), 11);
    const std::vector<std::string> expected = {"the", "throw", "that", "this", "there", "they",
                                               "think", "then", "thing", "thank", "three"};
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(wpState.PredEntries[1].ordinal, static_cast<uint32_t>(Ordinal("throw")));
    EXPECT_EQ(wpState.PredWordIndex, -1) << "no word was typed whole";
}

TEST_F(WordPred, AWholeTypedWordThatIsTheOnlyCandidateTurnsIntoItsForms) {
    const int walk = Ordinal("walk");
    const int before = WpHdrUseCount([&] {
        uint32_t h = 0;
        char t[WP_MAX_WORD + 1];
        WpGetWordText(walk, &h, t);
        return h;
    }());
    ASSERT_EQ(WpPredictOwn("walk"), 1);
    EXPECT_EQ(WpFillList("walk"), 3);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"walks", "walked", "walking"}));
    EXPECT_EQ(wpState.PredEntries[0].ordinal, 0xFFFFFFFFu) << "a form is no dictionary word";
    EXPECT_EQ(wpState.PredWordIndex, walk) << "the typed word counts as taken";
    uint32_t h = 0;
    char t[WP_MAX_WORD + 1];
    WpGetWordText(walk, &h, t);
    EXPECT_EQ(WpHdrUseCount(h), before + 1) << "and as used";
    EXPECT_EQ(WpRecencyPlace(WpLetterPlace(0, 'w'), walk), 0);

    // A word that only begins the fragment's only candidate stays a candidate.
    wpState.PredWordIndex = -1;
    wpState.WpFormCount = 0;
    ASSERT_EQ(WpPredictOwn("wal"), 1);
    EXPECT_EQ(WpFillList("wal"), 1);
    EXPECT_EQ(Entries(), std::vector<std::string>{"walk"});
}

// ---------------------------------------------------------------- the update

// A German noun and a verb stem of the same letters (Bau, bau~ of bauen) read the same in the
// strip once the whole stem is typed: the list shows the word once, the better placed one.
TEST_F(WordPred, AWordThatReadsLikeAnEntryBeforeItIsNotListedAgain) {
    frame::IntSettingSet(frame::status.Language, 1);
    WpInitLanguages();
    StartWordPrediction(1, 0);
    const struct {
        const char* text;
        int cls, count;
    } words[] = {{"bau", 1, 90}, {"bau~", 4, 80}, {"bau~en", 4, 70}, {"baum", 1, 60}, {"bauch", 1, 50}};
    for (const auto& w : words) ASSERT_GT(WpAddWord(w.text, WpHdrSetUseCount(GerSetClass(0, w.cls), w.count)), 0) << w.text;
    for (const char* typed : {"bau", "ba"}) {
        wpState.WpFormCount = 0;
        WpPredictOwn(typed);
        const int n = WpFillList(typed);
        const std::vector<std::string> shown = Entries();
        EXPECT_EQ(n, static_cast<int>(shown.size())) << typed;
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t k = 0; k < i; ++k)
                EXPECT_FALSE(strcasecmp(shown[i].c_str(), shown[k].c_str()) == 0) << typed << ": " << shown[i] << " twice";
        EXPECT_NE(std::find(shown.begin(), shown.end(), "baum"), shown.end()) << typed;
    }
    WpPredictOwn("bau");
    WpFillList("bau");
    EXPECT_EQ(Entries().front(), "bau");
    EXPECT_EQ(wpState.PredEntries[0].ordinal, static_cast<uint32_t>(WpFindWord("bau"))) << "the noun, placed first, stays";
    frame::IntSettingSet(frame::status.Language, 0);
}

TEST_F(WordPred, TheUpdateListsOnlyWhereAndWhenPredictionWorks) {
    const struct {
        const char* name;
        int active, spcom, sequicon_pred, page;
        const char* text;
        bool listed;
    } cases[] = {
        {"page mode", 1, 0, 0, 4, "th", true},
        {"prediction off", 0, 0, 0, 4, "th", false},
        {"toolbox page", 1, 0, 0, 3, "th", false},
        {"communication mode", 1, 2, 0, 4, "th", false},
        {"communication mode with SequiconPred", 1, 2, 1, 4, "th", true},
        {"a word ended", 1, 0, 0, 4, "zzz ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame::IntSettingSet(frame::status.WpActive, c.active);
        frame::IntSettingSet(frame::status.SpCom, c.spcom);
        frame::IntSettingSet(frame::status.SequiconPred, c.sequicon_pred);
        frame::IntSettingSet(frame::status.CrntPage, c.page);
        ui::EditorClear();
        wpDisplay.bStripShown = 0;
        wpDisplay.bPredListShown = 0;
        WpSetVisible(1);
        const std::string lines = Traced([&] { Type(c.text); }, {"wp list"});
        EXPECT_EQ(!lines.empty(), c.listed) << lines;
        EXPECT_EQ(wpDisplay.bPredListDrawn != 0, c.listed);
        if (c.listed) {
            EXPECT_EQ(lines, "wp list \"the\" \"that\" \"this\" \"there\" \"they\" \"think\" \"->\"\n");
        }
    }
    frame::IntSettingSet(frame::status.SpCom, 0);
    frame::IntSettingSet(frame::status.SequiconPred, 0);
}

TEST_F(WordPred, TheUpdateOfTheSameTextDrawsNothingNewAndAFormlessTakenWordIsForgotten) {
    Type("ta");
    EXPECT_EQ(Traced([] { RefreshPrediction(); }, {"wp list"}), "") << "nothing changed since the last update";
    // A taken word without forms gives the fragment's candidates back.
    wpState.PredWordIndex = Ordinal("table");
    Type("b");
    EXPECT_EQ(wpState.PredWordIndex, -1);
    EXPECT_EQ(Entries(), std::vector<std::string>{"table"});
}

TEST_F(WordPred, WordsTypedWhileThePredictionMenuIsOpenAreNotLearnt) {
    // A word ended by a blank, and a word typed whole as its fragment's only candidate: each is
    // a use of the word, except while the word-prediction menu runs (its entries are typed
    // into the message window's place).
    const struct {
        const char* typed;
        int menu_open;
        int more_uses;
    } cases[] = {{"want ", 0, 1}, {"want ", 1, 0}, {"walk", 0, 1}, {"walk", 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.menu_open ? " in the menu" : ""));
        FreshDictionary();
        ui::EditorClear();
        RefreshPrediction();
        wpState.PredWordIndex = -1;
        char word[8];
        snprintf(word, sizeof word, "%.4s", c.typed);
        const auto uses = [&] {
            uint32_t h = 0;
            char t[WP_MAX_WORD + 1];
            WpGetWordText(Ordinal(word), &h, t);
            return WpHdrUseCount(h);
        };
        const int before = uses();
        wpState.bWpMenuOpen = c.menu_open;
        Type(c.typed);
        wpState.bWpMenuOpen = 0;
        EXPECT_EQ(uses(), before + c.more_uses);
        EXPECT_EQ(WpRecencyPlace(WpLetterPlace(0, 'w'), Ordinal(word)), c.more_uses ? 0 : -1);
    }
}

// ---------------------------------------------------------------- the strip

TEST_F(WordPred, CellsAreFiveCharactersOrTheWordsLengthAndTheOneThatWouldNotFitPagesOn) {
    // Seven cells of 5 take 42 places with their gaps: the sixth word reaches 36 + 5 = 41.
    const std::string lines = Traced([] { Show({"cat", "dog", "ant", "bee", "owl", "fox", "elk"}); }, {"wp list"});
    EXPECT_EQ(lines, "wp list \"cat\" \"dog\" \"ant\" \"bee\" \"owl\" \"fox\" \"->\"\n");
    EXPECT_EQ(wpState.PredEntries[0].left, 13);
    EXPECT_EQ(wpState.PredEntries[0].right, 13 + 75 - 1) << "a 3-letter word takes a 5-character cell";
    EXPECT_EQ(wpState.PredEntries[1].left, 13 + 90);
    EXPECT_EQ(wpState.PredEntries[6].more, 1u);
    EXPECT_EQ(wpState.PredEntries[6].right - wpState.PredEntries[6].left + 1, 75);

    // Entries totalling 37 cells (with their gaps) all show: 12 + 1 + 11 + 1 + 12.
    Show({"abcdefghijkl", "abcdefghijk", "abcdefghijkl"});
    EXPECT_EQ(wpState.PredEntries[2].more, 0u);
    EXPECT_EQ(wpState.PredEntries[2].right, 13 + 15 * 37 - 1);
    // One more character reaches 38: the third becomes the pager.
    Show({"abcdefghijkl", "abcdefghijkl", "abcdefghijkl"});
    EXPECT_EQ(wpState.PredEntries[2].more, 1u);
}

TEST_F(WordPred, TheHitTestFindsTheCellUnderThePointInsideTheSelectionArea) {
    Show({"cat", "horse", "elephant"});
    const struct {
        int ext, x, y, code;
    } cases[] = {
        {0, 20, 100, 240},  {0, 13, 91, 240},   {0, 87, 91, 240},  {0, 88, 91, -1},  // the gap
        {0, 103, 91, 241},  {0, 193, 134, 242}, {0, 20, 135, -1},  {0, 20, 60, -1},
        {0, 20, 61, 240},   {1, 20, 60, 240},   {1, 20, 4, -1},    {1, 20, 5, 240},
        {0, 4, 100, -1},    {0, 669, 100, -1},  {0, 400, 100, -1},  // past the last entry
    };
    for (const auto& c : cases) {
        frame::IntSettingSet(frame::status.ExtSelArea, c.ext);
        EXPECT_EQ(WpHitTest(c.x, c.y), c.code) << c.ext << " " << c.x << "," << c.y;
    }
    frame::IntSettingSet(frame::status.ExtSelArea, 0);
    WpSetVisible(0);
    EXPECT_EQ(WpHitTest(20, 100), -1) << "the strip gave back to the status line";
}

// Types a text word by word as a person with the device does: letter by letter, choosing the
// word as soon as it is among the first five entries; the keystrokes that took (letters, spaces
// and choices). Without learning every word meets the dictionary as it was before any use.
class Learning : public WordPred {
protected:
    int Keystrokes(const std::string& text, bool learn) {
        FreshDictionary();
        ui::EditorClear();
        wpState.PredWordIndex = -1;
        RefreshPrediction();
        int keys = 0;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
            const std::string word = text.substr(at, end - at);
            if (!learn) FreshDictionary();
            bool chosen = false;
            for (size_t k = 0; k < word.size() && !chosen; ++k) {
                Type(std::string(1, word[k]).c_str());
                ++keys;
                for (int i = 0; i < 5 && !chosen; ++i)
                    if (wpState.PredEntries[i].left != 0 && word == wpState.PredEntries[i].text) {
                        const char* inserted = WpSelectWord(240 + i);
                        if (!inserted) return -1;
                        ui::EditorAddText(ui::edState.crntedit, inserted);
                        RefreshPrediction();
                        ++keys;
                        chosen = true;
                    }
            }
            if (!chosen && end < text.size()) {
                Type(" ");
                ++keys;
            }
            at = end + 1;
        }
        return keys;
    }
};

TEST_F(Learning, UsingWordsNeverCostsKeystrokesAndARareWordUsedAgainComesSooner) {
    // Rare words used first fill the recency lists; the common words that follow must still
    // come first, and a rare word used again soon ("thank") must come before its count alone
    // would bring it.
    const std::string text = "ten tomato tired throw three the that this thank want walk thank the time";
    const int without = Keystrokes(text, false), with = Keystrokes(text, true);
    ASSERT_GT(without, 0);
    ASSERT_GT(with, 0);
    EXPECT_LE(with, without) << "learning made prediction worse";
    EXPECT_LT(with, without) << "learning did not help the rare word used again";
}

TEST_F(WordPred, ChoosingAnEntryReplacesTheFragmentWithTheWordAndASpace) {
    const std::string longest(34, 'z'), long_prefix = longest.substr(0, 6);
    ASSERT_GT(WpAddWord(longest.c_str(), 0), 0);
    const struct {
        const char* name;
        const char* typed;
        const char* entry;
        int caps_lock;
        const char* text;
    } cases[] = {
        {"lower case", "th", "the", 0, "the "},
        {"the typed capital comes back", "Th", "the", 0, "The "},
        {"caps lock", "th", "that", 1, "THAT "},
        {"after other words", "I want th", "think", 0, "I want think "},
        // An entry of 32 characters or more still replaces the fragment with itself.
        {"the longest word", long_prefix.c_str(), longest.c_str(), 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame::IntSettingSet(frame::status.CapsLock, c.caps_lock);
        ui::EditorClear();
        wpState.PredWordIndex = -1;
        Type(c.typed);
        int index = -1;
        for (int i = 0; i < TOTAL_WP_WORDS; ++i)
            if (strcmp(wpState.PredEntries[i].text, c.entry) == 0) index = i;
        ASSERT_GE(index, 0) << c.entry;
        const char* inserted = WpSelectWord(240 + index);
        ASSERT_NE(inserted, nullptr);
        ui::EditorAddText(ui::edState.crntedit, inserted);
        EXPECT_EQ(EditorText(), c.text ? std::string(c.text) : longest + " ");
        EXPECT_TRUE(Entries().empty()) << "the list is cleared";
    }
    frame::IntSettingSet(frame::status.CapsLock, 0);
}

TEST_F(WordPred, TheStripShowsCapitalsWhileTheChosenWordKeepsTheTypedCase) {
    Type("th");
    EXPECT_EQ(wpState.PredEntries[0].text, std::string("the")) << "the entries keep their case";
    const char* inserted = WpSelectWord(240);
    ASSERT_NE(inserted, nullptr);
    EXPECT_STREQ(inserted, "the ");
    EXPECT_NE(Trace().find("wp select 0 \"the \""), std::string::npos);
    EXPECT_EQ(wpState.PredWordIndex, Ordinal("the")) << "the chosen word is taken: its forms come next";
}

TEST_F(WordPred, ThePagerInsertsNothingAndTheNextDrawingStartsAtItsEntry) {
    Type("th");
    int pager = -1;
    for (int i = 0; i < TOTAL_WP_WORDS; ++i)
        if (wpState.PredEntries[i].more) pager = i;
    ASSERT_EQ(pager, 6);
    EXPECT_EQ(WpSelectWord(240 + pager), nullptr);
    EXPECT_EQ(wpState.WpFirstShown, pager);
    EXPECT_EQ(Traced([] { UpdatePredictionList(); }, {"wp list"}), "wp list \"then\" \"thing\" \"thank\" \"three\" \"throw\"\n");
    EXPECT_EQ(wpState.PredEntries[pager].left, 13);
    EXPECT_EQ(wpState.PredEntries[0].left, 0) << "entries before the first shown one are not drawn";
    EXPECT_EQ(WpSelectWord(240), nullptr) << "an entry not drawn gives nothing";
    EXPECT_EQ(EditorText(), "th");
}

TEST_F(WordPred, AFormOfTheTakenWordReplacesTheWordAndForgetsIt) {
    Type("tal");
    ASSERT_EQ(Entries(), std::vector<std::string>{"talk"});
    ui::EditorAddText(ui::edState.crntedit, WpSelectWord(240));
    RefreshPrediction();
    ASSERT_EQ(Entries(), (std::vector<std::string>{"talks", "talked", "talking"}));
    ui::EditorAddText(ui::edState.crntedit, WpSelectWord(242));
    EXPECT_EQ(EditorText(), "talking ");
    EXPECT_EQ(wpState.PredWordIndex, 0);
}

}  // namespace
}  // namespace language
