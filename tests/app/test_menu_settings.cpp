// The settings menus (ui/menu_feedback.cpp, ui/menu_output.cpp): the step rules of the beep, the
// label tri-state and the output method; the value tables never read past their ends; and, run
// as the program runs them, the feedback menu's Cancel and OK, its paging in place, the output
// menu's Cancel keeping the page, and the Text Area entry's limit.
#include <algorithm>
#include <cstdio>
#include <vector>
#include <fstream>
#include <string>

#include "platform/trace.h"
#include "comm/BTModule.h"
#include "ui/menu_test_util.h"
#include "app/menu_settings.h"
#include "ui/prompts.h"
#include "vocab/areas.h"

using namespace menu_test;

namespace {

TEST(SettingsRules, ActivationBeep) {
    struct Case {
        app::BeepState before;
        int action;
        app::BeepState after;
    };
    const Case cases[] = {
        {{0, 3}, ui::MENU_INCREASE, {1, 3}},   // off with a stored volume: on at that volume
        {{0, 3}, ui::MENU_DECREASE, {1, 3}},
        {{0, 0}, ui::MENU_INCREASE, {1, 1}},
        {{1, 5}, ui::MENU_INCREASE, {1, 5}},   // at the top it stays
        {{1, 2}, ui::MENU_INCREASE, {1, 3}},
        {{1, 1}, ui::MENU_DECREASE, {0, 0}},   // down to 0 turns it off
        {{0, 0}, ui::MENU_DECREASE, {0, 0}},
        {{1, 0}, ui::MENU_DRAW, {0, 0}},       // drawn at volume 0: off
        {{1, 4}, ui::MENU_DRAW, {1, 4}},
    };
    for (const Case& c : cases) {
        const app::BeepState got = app::ActivationBeepStep(c.before, c.action);
        EXPECT_EQ(got.beeps, c.after.beeps) << c.before.beeps << "/" << c.before.volume << " action " << c.action;
        EXPECT_EQ(got.volume, c.after.volume) << c.before.beeps << "/" << c.before.volume << " action " << c.action;
    }
}

TEST(SettingsRules, IconMessageLabels) {
    // OFF -> BOTTOM -> TOP going up, and back down again.
    app::LabelState s{0, 0};
    EXPECT_EQ(app::LabelsPrompt(s), ui::PROMPT_OFF);
    s = app::LabelsStep(s, ui::MENU_INCREASE);
    EXPECT_EQ(app::LabelsPrompt(s), ui::PROMPT_BOTTOM);
    s = app::LabelsStep(s, ui::MENU_INCREASE);
    EXPECT_EQ(app::LabelsPrompt(s), ui::PROMPT_TOP);
    s = app::LabelsStep(s, ui::MENU_INCREASE);
    EXPECT_EQ(app::LabelsPrompt(s), ui::PROMPT_TOP);
    s = app::LabelsStep(s, ui::MENU_DECREASE);
    EXPECT_EQ(app::LabelsPrompt(s), ui::PROMPT_BOTTOM);
    s = app::LabelsStep(s, ui::MENU_DECREASE);
    EXPECT_EQ(app::LabelsPrompt(s), ui::PROMPT_OFF);
    // Labels on top while hidden show TOP.
    EXPECT_EQ(app::LabelsPrompt({0, 1}), ui::PROMPT_TOP);
}

TEST(SettingsRules, OutputMethodSkipsAbsentMethods) {
    struct Case {
        int method, step;
        bool usb, bt;
        int want;
    };
    const Case cases[] = {
        {1, 1, true, false, 3},    // USB up, no module: IrDA
        {3, -1, true, false, 1},   // IrDA down, no module: USB
        {0, 1, false, false, 3},   // RS232 up with neither: IrDA
        {3, -1, false, false, 0},
        {1, 1, true, true, 2},
        {4, 1, true, true, 4},     // the ends hold
        {0, -1, true, true, 0},
        {0, 1, false, true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::NextOutputMethod(c.method, c.step, c.usb, c.bt), c.want)
            << c.method << " step " << c.step << " usb " << c.usb << " bt " << c.bt;
}

TEST(SettingsRules, ValueTablesStayInside) {
    struct Case {
        int prompt, size;
    };
    const Case tables[] = {
        {ui::PROMPT_ICON_PREDICTION_VALUES, 4}, {ui::PROMPT_TEXT_SIZE_VALUES, 5}, {ui::PROMPT_SPEAK_SPELL_VALUES, 4},
        {ui::PROMPT_OUTPUT_METHOD_VALUES, 5},   {ui::PROMPT_HOST_COMPUTER_VALUES, 2},
        {ui::PROMPT_KEYBOARD_LAYOUT_VALUES, 12}, {ui::PROMPT_BT_STATUS_VALUES, 3},
    };
    for (const Case& t : tables) {
        EXPECT_EQ(app::ValueTableSize(t.prompt), t.size) << t.prompt;
        for (int i = 0; i < t.size; ++i) EXPECT_FALSE(app::ValueTableText(t.prompt, i).empty()) << t.prompt << " " << i;
        // Past either end: the nearest entry.
        EXPECT_EQ(app::ValueTableText(t.prompt, t.size + 15), app::ValueTableText(t.prompt, t.size - 1));
        EXPECT_EQ(app::ValueTableText(t.prompt, -3), app::ValueTableText(t.prompt, 0));
    }
    EXPECT_EQ(app::ValueTableText(ui::PROMPT_ICON_PREDICTION_VALUES, 1), "GREY");
    EXPECT_EQ(app::ValueTableText(ui::PROMPT_KEYBOARD_LAYOUT_VALUES, 5), "French\nCanadian");
    EXPECT_STREQ(app::BaudText(9), "115200");
    EXPECT_STREQ(app::BaudText(12), "115200");
    EXPECT_STREQ(app::BaudText(-1), "110");
}

// ---------------------------------------------------------------- the menus as they run

struct SettingsMenus : MenuFixture {
    void SetUp() override {
        MenuFixture::SetUp();
        frame::GlobalSettingSet(frame::Globals.NoSequicon, 0, 0);
    }
    void TearDown() override {
        MenuFixture::TearDown();
        frame::GlobalsDirty = 0;
    }
    // The press of item index (second: the right cell of a two-cell item).
    void Press(int index, bool second = false) { Post(index | (second ? 0x80 : 0)); }
};

TEST_F(SettingsMenus, FeedbackCancelPutsBackOkKeeps) {
    for (const bool cancel : {true, false}) {
        frame::IntSettingSet(frame::status.EarVolume, 10);
        frame::IntSettingSet(frame::status.TextSize, 2);
        StartLogic([] { app::FeedbackMenu(); });
        Press(1, true);
        Press(1, true);
        EXPECT_EQ(frame::status.EarVolume, 12);
        Press(10);          // Text Settings
        Press(0, true);     // Text Size up
        Press(4);           // its OK
        EXPECT_EQ(frame::status.TextSize, 3);
        Press(cancel ? 16 : 15);
        ASSERT_TRUE(LogicDone()) << cancel;
        EXPECT_EQ(frame::status.EarVolume, cancel ? 10 : 12) << cancel;
        EXPECT_EQ(frame::status.TextSize, cancel ? 2 : 3) << cancel;
    }
}

TEST_F(SettingsMenus, FeedbackPagesInPlace) {
    frame::IntSettingSet(frame::status.DoMidSeqCats, 0);
    StartLogic([] { app::FeedbackMenu(); });
    EXPECT_EQ(ui::MenuItemCount(), 17);
    Press(14);   // More Items
    EXPECT_EQ(ui::MenuItemCount(), 11);
    Press(4, true);   // Mid-Sequence Categories on: First Categories joins the page
    EXPECT_EQ(frame::status.DoMidSeqCats, 1);
    EXPECT_EQ(ui::MenuItemCount(), 12);
    Press(4);
    EXPECT_EQ(ui::MenuItemCount(), 11);
    Press(8);    // back to page 1
    EXPECT_EQ(ui::MenuItemCount(), 17);
    Press(14);
    Press(9);    // OK on page 2
    ASSERT_TRUE(LogicDone());
    // The next run starts on page 1 again.
    StartLogic([] { app::FeedbackMenu(); });
    EXPECT_EQ(ui::MenuItemCount(), 17);
    Press(15);
    ASSERT_TRUE(LogicDone());
}

TEST_F(SettingsMenus, FeedbackWithoutIconSequences) {
    frame::GlobalSettingSet(frame::Globals.NoSequicon, 1, 0);
    StartLogic([] { app::FeedbackMenu(); });
    EXPECT_EQ(ui::MenuItemCount(), 15);
    Press(13);   // OK
    ASSERT_TRUE(LogicDone());
}

TEST_F(SettingsMenus, IconPredStepsWithinTheTable) {
    frame::IntSettingSet(frame::status.IconPred, 3);
    StartLogic([] { app::FeedbackMenu(); });
    Press(9, true);   // up at the top stays
    EXPECT_EQ(frame::status.IconPred, 3);
    Press(9);
    EXPECT_EQ(frame::status.IconPred, 2);
    Press(15);
    ASSERT_TRUE(LogicDone());
}

TEST_F(SettingsMenus, OutputCancelKeepsThePage) {
    comm::g_btModulePresent = 0;
    frame::IntSettingSet(frame::status.OutMethod, 1);
    frame::IntSettingSet(frame::status.AutoLF, 1);
    frame::IntSettingSet(frame::status.CrntPage, 4);
    StartLogic([] { app::OutputMenu(); });
    EXPECT_EQ(ui::MenuItemCount(), 10);
    Press(5);   // Auto Line Feed off
    EXPECT_EQ(frame::status.AutoLF, 0);
    frame::IntSettingSet(frame::status.CrntPage, 7);   // the page changed meanwhile
    Press(9);   // Cancel
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(frame::status.AutoLF, 1);
    EXPECT_EQ(frame::status.CrntPage, 7);
}

TEST_F(SettingsMenus, OutputMethodSwitchesTheMenu) {
    comm::g_btModulePresent = 0;
    frame::IntSettingSet(frame::status.OutMethod, 0);
    StartLogic([] { app::OutputMenu(); });
    EXPECT_EQ(ui::CurrentMenuNumber(), 1039);
    Press(0, true);   // RS232 -> USB
    EXPECT_EQ(frame::status.OutMethod, 1);
    EXPECT_EQ(ui::CurrentMenuNumber(), 1085);
    EXPECT_EQ(ui::MenuItemCount(), 10);
    Press(0, true);   // USB -> IrDA, past BlueTooth
    EXPECT_EQ(frame::status.OutMethod, 3);
    EXPECT_EQ(ui::CurrentMenuNumber(), 1040);
    EXPECT_EQ(ui::MenuItemCount(), 8);
    Press(6);   // OK
    ASSERT_TRUE(LogicDone());
    frame::IntSettingSet(frame::status.OutMethod, 0);
}

TEST_F(SettingsMenus, OutputCancelPutsTheLinkBack) {
    // Stepping to RS232 opens the main serial port at once; Cancel goes back to USB, and the
    // output link follows it back (the port has no device here, so the trace shows the tries).
    comm::g_btModulePresent = 0;
    frame::IntSettingSet(frame::status.OutMethod, 1);
    vocab::OpenOutputPort();
    const std::string trace_path = ::testing::TempDir() + "output_cancel.trace";
    ASSERT_TRUE(plat::trace_open(trace_path));
    StartLogic([] { app::OutputMenu(); });
    Press(0);   // USB -> RS232
    EXPECT_EQ(frame::status.OutMethod, 0);
    EXPECT_EQ(ui::CurrentMenuNumber(), 1039);
    Press(9);   // Cancel of the RS232 menu
    ASSERT_TRUE(LogicDone());
    plat::trace_close();
    EXPECT_EQ(frame::status.OutMethod, 1);
    std::ifstream in(trace_path);
    std::vector<std::string> outport;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("outport ", 0) == 0) outport.push_back(line);
    std::remove(trace_path.c_str());
    // The RS232 port was tried, then let go when USB came back.
    ASSERT_GE(outport.size(), 2u);
    const bool tried = std::any_of(outport.begin(), outport.end(), [](const std::string& l) { return l.find("COM3: opened") != std::string::npos || l.find("COM3: set") != std::string::npos; });
    EXPECT_TRUE(tried) << outport.front();
    EXPECT_NE(outport.back().find("COM3: released"), std::string::npos) << outport.back();
}

TEST_F(SettingsMenus, TextAreaEntryTakes265Bytes) {
    // A stored function of the longest length the setting holds, then the entry's OK: the
    // text comes back whole and no byte past the setting is read or written.
    std::string longest(265, 'a');
    frame::StringSettingCopy(frame::status.TextArea, longest.c_str());
    frame::IntSettingSet(frame::status.DoMidSeqCats, 1);
    StartLogic([] { app::FeedbackMenu(); });
    Press(14);
    Press(6);   // Change Text Area function
    EXPECT_NE(Trace().find("entry prompt \"Enter the function of the Text Area.\""), std::string::npos);
    Type(13);   // Enter: OK of the entry
    Press(9);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(std::string(frame::status.TextArea), longest);
}

}  // namespace
