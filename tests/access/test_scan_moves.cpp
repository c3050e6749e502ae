// Directed, joystick, pointer and prediction-list scanning, and the auditory prompts, on the
// virtual clock with scanning's services from above faked: a prediction display list fixture,
// a page of keys for the prompts, the prompt voice that reports each prompt's end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "access/audp.h"
#include "access/scan.h"
#include "access/scan_state.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "scan_test_util.h"

using namespace access_methods;
using frame::status;

namespace {

std::vector<int> m_posted;
std::vector<std::string> m_prompts;
std::string m_udk;

// The prediction list fixture: entries with left edges (0: none) and flag words.
struct FixtureEntry {
    int left, flags;
    const char* word;
};
std::vector<FixtureEntry> m_entries;

struct Moves : ::testing::Test {
    void SetUp() override {
        scan_test::ResetScanning();
        m_posted.clear();
        m_prompts.clear();
        m_entries.clear();
        PromptHost = PromptServices{};
        ScanHost.post_key = [](int code) {
            m_posted.push_back(code);
            return 1;
        };
        ScanHost.pred_entry = [](int i, int* left, int* right, int* flags) {
            if (i < 0 || i >= static_cast<int>(m_entries.size())) return false;
            *left = m_entries[i].left;
            *right = m_entries[i].left + 60;
            *flags = m_entries[i].flags;
            return true;
        };
        ScanHost.pred_list_shown = [] { return !m_entries.empty(); };
        PromptSpeaking = 0;
        IntSettingSet(status.SpCom, 2);
        IntSettingSet(status.Locations, 1);
        IntSettingSet(status.ScanSpeed, 10);        // a step every second
        IntSettingSet(status.ActivationDelay, 4);   // a dwell of 0.4 s
    }
    void TearDown() override {
        scan_test::StopScanning();
        PromptHost = PromptServices{};
    }
    static void idle() {
        {
            frame::ProgramLockGuard lock;
            ScanIdle(true);
        }
        SwitchEventDispatch();
        AuditoryPromptIdle();
    }
    static void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            frame::TimerTick();
            idle();
            idle();
        }
    }
    static void down(int input) {
        plat::board_set_switch(input, true);
        run(2);
    }
    static void up(int input) {
        plat::board_set_switch(input, false);
        run(2);
    }
    static void press(int input) {
        down(input);
        up(input);
    }
    static std::pair<int, int> place() { return {Scan.crnt_row, Scan.crnt_col}; }
};

// ---------------------------------------------------------------- directed

struct Directed : Moves {
    void SetUp() override {
        Moves::SetUp();
        IntSettingSet(status.SelTech, 2);
        IntSettingSet(status.ScanMode1, 1);
        IntSettingSet(status.ScanType, 1);   // Hold: movement while the switch is down
        ScanStart(0);
        idle();
    }
};

TEST_F(Directed, RestsOnTheStartKeyAndTwoPressesAcrossMoveRightThenLeft) {
    EXPECT_TRUE(RowIs(ROW_DIRECTED));
    EXPECT_EQ(place(), (std::pair<int, int>{2, 4}));
    struct Step {
        int input, held_ticks;
        std::pair<int, int> at;
    } steps[] = {
        {1, 45, {2, 6}},   // 0x08 across: first to the right, two steps
        {1, 45, {2, 4}},   // then to the left
        {2, 25, {3, 4}},   // 0x04: first down, one step
        {2, 25, {2, 4}},   // then up
    };
    IntSettingSet(status.ActivationDelay, 21);   // no dwell selection within the table
    ScanStart(0);
    for (const Step& s : steps) {
        down(s.input);
        run(s.held_ticks - 4);
        up(s.input);
        EXPECT_EQ(place(), s.at) << "input " << s.input;
    }
    EXPECT_TRUE(m_posted.empty());
}

TEST_F(Directed, PastTheLastRowComesTheTextAreaWhichPosts127) {
    struct Case {
        int skip;
        std::vector<int> rows;   // the rows visited while the switch is held down
    } cases[] = {{0, {3, 4, 5, 0}}, {1, {3, 4, 0, 1}}};
    for (const Case& c : cases) {
        SetUp();
        IntSettingSet(status.SkipTextArea, c.skip);
        ScanStart(0);
        down(2);
        std::vector<int> rows;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            run(20);
            rows.push_back(Scan.crnt_row);
        }
        EXPECT_EQ(rows, c.rows) << "SkipTextArea " << c.skip;
        TearDown();
    }
    SetUp();
    down(2);
    run(60);                 // rows 3, 4 and the text area
    up(2);
    EXPECT_EQ(Scan.crnt_row, 5);
    run(10);                 // the dwell runs out
    EXPECT_EQ(m_posted, (std::vector<int>{127, 127 | 0x8000}));
    EXPECT_EQ(place(), (std::pair<int, int>{2, 4}));   // back on the start key
}

TEST_F(Directed, ManualSelectsWithTheVerticalSwitchAndReleasesWithIt) {
    IntSettingSet(status.Manual, 1);
    ScanStart(0);
    down(1);
    run(19);
    up(1);                   // one step right: (2, 5); no dwell with Manual
    run(40);
    EXPECT_TRUE(m_posted.empty());
    down(2);
    EXPECT_EQ(m_posted, (std::vector<int>{0x25}));
    up(2);
    EXPECT_EQ(m_posted, (std::vector<int>{0x25, 0x25 | 0x8000}));
    EXPECT_EQ(place(), (std::pair<int, int>{2, 4}));
}

TEST_F(Directed, RescansEndTheMovement) {
    IntSettingSet(status.Rescans, 0);
    IntSettingSet(status.ScanType, 0);   // Auto: the highlight keeps moving after the release
    ScanStart(0);
    down(1);
    run(18);
    up(1);
    for (int i = 0; i < 15 && Scan.rescans != -1; ++i) run(20);
    EXPECT_EQ(Scan.rescans, -1);           // once round the row, then stopped on the start key
    EXPECT_EQ(place(), (std::pair<int, int>{2, 4}));
    EXPECT_TRUE(m_posted.empty());
}

// ---------------------------------------------------------------- joystick

struct Joystick : Moves {
    void SetUp() override {
        Moves::SetUp();
        IntSettingSet(status.SelTech, 4);
        IntSettingSet(status.ScanType, 1);
        ScanStart(0);
        idle();
    }
};

TEST_F(Joystick, HeldDirectionsMoveAndDiagonalsWrapAtTheEdges) {
    // Inputs: 3 up (0x02), 2 down (0x04), 1 left (0x08), 0 right (0x10).
    struct Case {
        std::vector<int> inputs;
        int steps;
        std::pair<int, int> at;
    } cases[] = {
        {{3}, 2, {0, 4}},
        {{3}, 3, {5, 4}},        // past row 0 to the text area
        {{0}, 5, {2, 0}},        // wraps to column 0
        {{3, 0}, 3, {5, 7}},     // up and right together
        {{2, 1}, 4, {0, 0}},
    };
    IntSettingSet(status.ActivationDelay, 21);
    for (const Case& c : cases) {
        SetUp();
        IntSettingSet(status.ActivationDelay, 21);
        ScanStart(0);
        for (int in : c.inputs) plat::board_set_switch(in, true);
        run(c.steps * 20 + 2);
        EXPECT_EQ(place(), c.at) << c.inputs.size() << " inputs, " << c.steps << " steps";
        for (int in : c.inputs) plat::board_set_switch(in, false);
        run(2);
        TearDown();
    }
}

TEST_F(Joystick, ReleasingEveryDirectionStartsTheDwellWithoutManual) {
    down(0);
    run(19);
    up(0);                                   // one step right: (2, 5)
    EXPECT_EQ(place(), (std::pair<int, int>{2, 5}));
    run(10);
    EXPECT_EQ(m_posted, (std::vector<int>{0x25, 0x25 | 0x8000}));
    EXPECT_EQ(place(), (std::pair<int, int>{2, 4}));
    // The fire input selects only with Manual.
    press(4);
    run(10);
    EXPECT_EQ(m_posted.size(), 2u);
    IntSettingSet(status.Manual, 1);
    ScanStart(0);
    down(4);
    up(4);
    EXPECT_EQ(m_posted, (std::vector<int>{0x25, 0x25 | 0x8000, 0x24, 0x24 | 0x8000}));
}

// ---------------------------------------------------------------- pointer

TEST_F(Moves, ThePointerSwitchSelectsTheKeyUnderThePointerOnlyWithManual) {
    static std::vector<std::pair<int, int>> shown;
    shown.clear();
    ScanHost.pointer_key = [] { return 0x13; };
    ScanHost.key_press_show = [](int key, int down) { shown.emplace_back(key, down); };
    IntSettingSet(status.SelTech, 3);
    ScanStart(0);
    press(0);
    EXPECT_TRUE(m_posted.empty());
    IntSettingSet(status.Manual, 1);
    down(0);
    EXPECT_EQ(m_posted, (std::vector<int>{0x13}));
    up(0);
    EXPECT_EQ(m_posted, (std::vector<int>{0x13, 0x13 | 0x8000}));
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{0x13, 1}, {0x13, 0}}));
    ScanHost.pointer_key = [] { return -1; };
    press(0);
    EXPECT_EQ(m_posted.size(), 2u);
}

// ---------------------------------------------------------------- prediction list

struct PredList : Moves {
    void SetUp() override {
        Moves::SetUp();
        IntSettingSet(status.SelTech, 1);
        IntSettingSet(status.ScanType, 0);
        IntSettingSet(status.AutoRestart, 0);
    }
    static void enter() {
        ScanWordList();
        idle();
    }
};

TEST_F(PredList, StepsThroughTheEntriesAndPostsTheChosenOne) {
    m_entries = {{100, 0, "the"}, {200, 0, "then"}, {300, 0, "there"}};
    enter();
    EXPECT_TRUE(RowIs(ROW_PRED_LIST));
    EXPECT_EQ(Scan.crnt_col, 0);
    run(20);
    EXPECT_EQ(Scan.crnt_col, 1);
    down(0);                      // chosen; the dwell runs while the switch is held
    run(10);
    EXPECT_EQ(m_posted, (std::vector<int>{241, 241 | 0x8000}));
    up(0);
    EXPECT_EQ(m_posted.size(), 2u);
    EXPECT_FALSE(RowIs(ROW_PRED_LIST));   // an ordinary entry ends the list's scan
    EXPECT_TRUE(RowIs(ROW_ONE_SWITCH));
}

TEST_F(PredList, OneEntryWrapsToItselfCountingARescanEachTime) {
    m_entries = {{100, 0, "a"}};
    IntSettingSet(status.Rescans, 2);
    enter();
    std::vector<int> counts;
    for (int i = 0; i < 4; ++i) {
        run(20);
        counts.push_back(Scan.rescans);
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 0, -1, -1}));
    EXPECT_FALSE(RowIs(ROW_PRED_LIST));
    EXPECT_TRUE(m_posted.empty());
}

TEST_F(PredList, AnEmptyListIsLeftAndThePagingEntryKeepsTheScan) {
    enter();
    EXPECT_FALSE(RowIs(ROW_PRED_LIST));   // nothing to scan: not entered
    m_entries = {{100, 1, ">>"}};
    enter();
    ASSERT_TRUE(RowIs(ROW_PRED_LIST));
    down(0);
    run(10);
    up(0);
    EXPECT_EQ(m_posted, (std::vector<int>{240, 240 | 0x8000}));
    EXPECT_TRUE(RowIs(ROW_PRED_LIST));    // the list pages on
    m_entries.clear();                     // the list emptied: the next press leaves
    press(0);
    EXPECT_FALSE(RowIs(ROW_PRED_LIST));
}

// A scan that keeps its pattern over prediction entries (the paging entry was chosen) starts
// again over the entries the list shows now, however many the new page has.
TEST_F(PredList, AKeptPatternOfEntriesIsTheNewPagesEntries) {
    IntSettingSet(status.ScanType, 1);
    m_entries = {{100, 1, ">>"}, {200, 0, "d"}};
    {
        frame::ProgramLockGuard lock;
        for (int i = 0; i < 4; ++i) Scan.sub[i] = {0, static_cast<uint8_t>(i), 0, 0, EL_PRED_ENTRY};
        Scan.sub_count = 4;
        Scan.list = Scan.sub;
        Scan.count = 4;
        Scan.keep_pattern = true;
        ScanBegin();
    }
    ASSERT_EQ(Scan.count, 2);
    EXPECT_EQ(Scan.list[1], (ScanElement{0, 1, 0, 0, EL_PRED_ENTRY}));
    EXPECT_EQ(Scan.index, 0);
}

TEST_F(PredList, TwoSwitchStepSwitchStepsAndSelectSwitchSelects) {
    m_entries = {{100, 0, "a"}, {200, 0, "b"}, {300, 0, "c"}};
    IntSettingSet(status.SelTech, 2);
    IntSettingSet(status.ScanType, 2);
    IntSettingSet(status.ScanMode1, 0);
    enter();
    press(3);                    // 0x02 steps
    press(3);
    EXPECT_TRUE(m_posted.empty());
    EXPECT_EQ(Scan.crnt_col, 2);
    press(1);                    // 0x08 selects
    EXPECT_EQ(m_posted, (std::vector<int>{242, 242 | 0x8000}));
}

// ---------------------------------------------------------------- auditory prompts

struct Prompts : Moves {
    void SetUp() override {
        Moves::SetUp();
        IntSettingSet(status.SelTech, 1);
        IntSettingSet(status.AudPrompts, 1);
        IntSettingSet(status.AutoRestart, 0);
        IntSettingSet(status.SpCom, 0);
        PromptHost.speak = [](const char* text) {
            m_prompts.emplace_back(text);
            PromptSpeaking = 1;
        };
        PromptHost.word = [](int w) -> const char* {
            static const char* words[] = {"Activity Row", "empty ", "macro ", "speak display ", "row",
                                          "column", "block", "word list", "user keys", "Activity"};
            return w >= 0 && w < PROMPT_WORDS ? words[w] : "";
        };
        PromptHost.function_name = [](int code) -> const char* {
            return code == 0x2B ? "CHOOSE-ACTIVITY" : code == 0x65 ? "SETUP/KEY" : "";
        };
        PromptHost.element_length = [](const char* p) {
            const auto c = static_cast<uint8_t>(*p);
            return c == 0xA6 ? 4 : c == 0xA5 ? 3 : 2;
        };
        PromptHost.page_key = [](int location, char* label, char* message, int size) {
            label[0] = 0;
            const char* m = location == 0 ? ";" : location == 1 ? "\xA4\x2B\xA4\x65" : location == 2 ? "\xA4\x2B" : nullptr;
            if (!m) return -1;
            snprintf(message, static_cast<size_t>(size), "%s", m);
            return static_cast<int>(strlen(m));
        };
    }
    static void prompt_ends() {
        PromptSpeaking = 0;
        PromptDone();
    }
};

TEST_F(Prompts, EachStepWaitsForItsPromptsEnd) {
    ScanStart(0);
    press(0);
    EXPECT_EQ(m_prompts, (std::vector<std::string>{"row 1"}));
    run(60);                                        // no step while the prompt plays
    EXPECT_EQ(Scan.index, 0);
    prompt_ends();
    run(20);
    EXPECT_EQ(m_prompts, (std::vector<std::string>{"row 1", "row 2"}));
    prompt_ends();
    press(0);                                       // row 2's keys: nothing stored
    EXPECT_EQ(m_prompts.back(), "empty ");
}

TEST_F(Prompts, KeysSayTheirCharacterOrFunctionOrMacro) {
    struct Case {
        int column;
        const char* prompt;
    } cases[] = {{0, "semicolon "}, {1, "macro "}, {2, "CHOOSE ACTIVITY"}, {3, "empty "}};
    ScanStart(0);
    press(0);
    prompt_ends();
    press(0);                                       // row 1's keys
    for (const Case& c : cases) {
        EXPECT_EQ(Scan.index, c.column);
        EXPECT_EQ(m_prompts.back(), c.prompt) << "column " << c.column;
        prompt_ends();
        run(20);
    }
}

// The soft key pad opened while the scan steps over the grid: its keys sit at the start of the
// first four rows (places 0x00, 0x10, 0x20, 0x30), so a place beside them has no key to name.
// It is said to be empty; the pad is not asked for a label it cannot have (no assertion report).
TEST_F(Prompts, OverTheSoftKeyPadAPlaceWithoutAPadKeyIsEmpty) {
    static std::vector<int> asked;
    asked.clear();
    PromptHost.soft_keys_shown = [] { return true; };
    PromptHost.soft_key_label = [](int place) -> const char* {
        asked.push_back(place);
        return (place & 0xF) == 0 && place <= 0x30 ? "Tools" : nullptr;
    };
    ScanStart(0);
    testing::internal::CaptureStderr();
    press(0);
    prompt_ends();
    press(0);                                       // row 1's places, one after another
    for (int i = 0; i < 3; ++i) {
        prompt_ends();
        run(20);
    }
    const std::string reports = testing::internal::GetCapturedStderr();
    ASSERT_GE(m_prompts.size(), 4u);
    EXPECT_EQ(m_prompts[m_prompts.size() - 1], "empty ") << "a place beside the pad's keys";
    for (int place : asked) EXPECT_TRUE((place & 0xF) == 0 && place <= 0x30) << "asked for place " << place;
    EXPECT_EQ(reports.find("assertion failed"), std::string::npos) << reports;
}

TEST_F(Prompts, WithAMenuOpenNothingIsSaidAndTheStepTimerRestartsAtOnce) {
    static bool menu = false;
    menu = false;
    ScanHost.menu_active = [] { return menu; };
    ScanStart(0);
    press(0);
    prompt_ends();
    menu = true;
    run(20);
    EXPECT_EQ(m_prompts.size(), 1u);
    EXPECT_EQ(Scan.index, 1);
    run(20);
    EXPECT_EQ(Scan.index, 2);                       // stepping goes on without prompts
    EXPECT_EQ(m_prompts.size(), 1u);
}

// A touched key's prompt reads the page and the vocabulary, which the logic thread owns: the pen's
// thread only leaves the key, and the idle work says it. The last key touched is the one said; a
// key that went in with its second press is not announced after it.
TEST_F(Prompts, ATouchedKeyIsAnnouncedByTheIdleWorkNotOnThePensThread) {
    static std::vector<std::thread::id> readers;
    readers.clear();
    IntSettingSet(status.SelTech, 0);
    const auto page_key = PromptHost.page_key;
    static decltype(PromptHost.page_key) inner;
    inner = page_key;
    PromptHost.page_key = [](int location, char* label, char* message, int size) {
        readers.push_back(std::this_thread::get_id());
        return inner(location, label, message, size);
    };
    std::thread([] {
        AuditoryPromptRequest(0, 0);
        AuditoryPromptRequest(0, 2);
    }).join();
    EXPECT_TRUE(m_prompts.empty()) << "said on the pen's thread";
    EXPECT_TRUE(readers.empty()) << "the page read on the pen's thread";
    AuditoryPromptIdle();
    EXPECT_EQ(m_prompts, (std::vector<std::string>{"CHOOSE ACTIVITY"}));
    for (const auto& id : readers) EXPECT_EQ(id, std::this_thread::get_id());
    prompt_ends();

    AuditoryPromptRequest(0, 0);
    AuditoryPromptRequestDrop();
    AuditoryPromptIdle();
    EXPECT_EQ(m_prompts.size(), 1u) << "a key already taken was announced";
    PromptHost.page_key = page_key;
}

TEST_F(Prompts, StoredMessagesReduceToTheirPrompt) {
    struct Case {
        std::string message;
        const char* prompt;
    } cases[] = {
        {"hello", "hello"},
        {";", "semicolon "},
        {"\r", "return "},
        {"x", "x"},
        {"\xA4\x2B", "CHOOSE ACTIVITY"},
        {"\xA4\x35", "right "},
        {"\xA4\x2B\xA4\x65", "macro "},
        {"\xA5\x10\x01", "macro "},                          // one element of three bytes
        {"say \xA4\x74hidden\xA4\x75 shown", "say  shown"},   // text only, then speech again
        {"a\xA4\x78" "b\xA4\x78" "c", "ac"},                 // the output marker toggles
        {"text \xA4\x7Bprompt\xA4\x2B more", "prompt"},       // the prompt marker's text
        {std::string(400, 'y'), nullptr},
        {"\xA6", ""},                                         // a lead byte at the end
    };
    for (const Case& c : cases) {
        char out[300];
        memset(out, 0x5A, sizeof out);
        ReduceMessagePrompt(c.message.data(), static_cast<int>(c.message.size()), out, 256);
        if (c.prompt) EXPECT_STREQ(out, c.prompt) << c.message;
        else EXPECT_EQ(strlen(out), 253u);
        EXPECT_EQ(static_cast<uint8_t>(out[256]), 0x5A);
    }
    char tiny[4];
    ReduceMessagePrompt("longer text", 11, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "lon");
}

}  // namespace
