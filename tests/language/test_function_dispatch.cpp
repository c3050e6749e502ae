// The key-function dispatcher (language/function.cpp, function_cases.cpp): every function code
// reaches the operation its function names, the refusal lists, the editing unit, the markers,
// the modifier flags, HELP's nested fetch and ACTIVATE-KEY's key location.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "access/mouse.h"
#include "comm/fake_phone.h"
#include "frame/Settings.h"
#include "app/function_rows.h"
#include "app/init_output.h"
#include "function_test_util.h"
#include "language/elements.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "language/sequicon.h"
#include "vocabfiles/ravu.h"

namespace {

using function_test::FunctionFixture;
using namespace language;

struct Dispatch : FunctionFixture {};

// The message window holding "say it" with the editor's mark after "say ", as a key that
// wrote "it" after typed text leaves it.
// The phone functions go to the current phone object: a recording one for their rows (it
// stays for the rest of the table, whose functions do not call the phone).
test_support::FakePhone g_dispatch_phone;
void InstallFakePhone() { comm::PhoneSetForTest(&g_dispatch_phone, comm::PHONE_TYPE_MODEM); }

void TextSinceMark() {
    ui::EditorClear();
    ui::EditorInsertText("say ", 4);
    ui::EditorSetMark(ui::edState.crntedit);
    ui::EditorInsertText("it", 2);
    device::LastOutputKind = device::OutputKind::Text;
}

// The function-code table: each code with the trace line of the operation it reaches (the
// operations not built yet leave their "stub" line, the speaking functions their "speech"
// line, the backlight its level, the editing functions the editor's new text). Argument bytes
// and parameters where the code takes them; a few codes need the state they act on first.
TEST_F(Dispatch, EveryCodeReachesItsOperation) {
    struct Case {
        int code;
        int arg;
        const char* param;
        const char* line;
        void (*before)() = nullptr;
    } cases[] = {
        {FN_ROLL_DICE, 3, "", "dice "},
        {FN_KXM_MARKER, 0, "", "datalog add CTL \"spoken\"",
         [] {
             // The text spoken up to the marker goes into the usage log.
             static char message[] = "spoken";
             frame::GlobalSettingSet(frame::Globals.DataLogging, 1, 0);
             language::msgParser.PlayingMessage = message;
             language::msgParser.PlayPosition = 0;
         }},
        {FN_ONLINE_MANUAL, 0, "", "help open D \"{Document\" no file"},
        {FN_SPEECH_ON, 0, "", "speech on"},
        {FN_SPEECH_OFF, 0, "", "speech off"},
        {FN_CHOOSE_ACTIVITY, 0, "", "activity reset"},
        {FN_MORE_ITEMS, 0, "", "activity next frame"},
        {FN_BACKLIGHT_INTENSITY_UP, 0, "", "audio backlight 5\n", [] { frame::GlobalSettingSet(frame::Globals.Brightness, 3, 0); }},
        {FN_BACKLIGHT_INTENSITY_DOWN, 0, "", "audio backlight 3\n", [] { frame::GlobalSettingSet(frame::Globals.Brightness, 3, 0); }},
        {FN_DELETE_LAST_SELECTION, 0, "", "editor workspace caret 4 text \"say \"\n", TextSinceMark},
        {FN_MODIFY_ACTIVITY, 0, "", "activity manager -1"},
        {FN_PLURAL, 0, "", "editor workspace caret 5 text \"says \""},
        {FN_CREATE_ACTIVITY, 0, "", "activity create", [] { frame::IntSettingSet(frame::status.Locations, 2); }},
        {FN_SWITCH_USER_AREA, 2, "", "area switch 1 to 2"},
        {FN_SPEECH_ON_OFF, 0, "", "speech o"},
        {FN_SPEAK_LAST_SELECTION, 0, "", "speech speak selection"},
        {FN_SPEAK_DISPLAY, 0, "", "speech speak display"},
        {FN_SPEAK_SENTENCE, 0, "", "speech speak sentence 83"},
        {FN_LESSON_PLAN, 0, "", "help open L \"{Lesson\" no file"},
        {FN_ASSIGN_ACTIVITY_KEYS, 0, "", "activity tool editor -1", [] { frame::IntSettingSet(frame::status.Locations, 2); }},
        {FN_LOAD_SQP, 0, "Kids", "sqp no program \"Kids\""},
        {FN_SPEAK_ALL, 0, "", "speech speak all"},
        {FN_DISABLE_HEADPTR, 0, "", "pointer disable box answer"},
        {FN_SWITCH_USER_AREA_BY_NAME, 0, "Home", "area no area named \"Home\""},
        {FN_CLOSE_ACTIVITY, 0, "", "activity return"},
        {FN_MP3_PREVIOUS, 0, "", ""},
        {FN_MP3_NEXT, 0, "", ""},
        {FN_MP3_STOP, 0, "", ""},
        {FN_MP3_PLAY_PAUSE, 0, "", "tone rasp"},
        {FN_PHONE_SEND_END, 0, "", "phone fake dial (none)", InstallFakePhone},
        {FN_PRINT_NOTEBOOK, 0, "", "tone rasp"},
        {FN_OPEN_NOTEBOOK, 0, "Diary", "tone rasp"},
        {FN_CLOSE_NOTEBOOK, 0, "", ""},
        {FN_SPEAK_NOTEBOOK, 0, "Diary", ""},
        {FN_SAVE_NOTEBOOK, 0, "", ""},
        {FN_SPEAK_NEXT_SENTENCE, 0, "", "speech speak sentence 129"},
        {FN_MP3_PLAY_FILE, 0, "a.mp3", "tone rasp"},
        {FN_MP3_PLAY_PLAYLIST, 0, "b.m3u", "mp3 playlist b.m3u: cannot open\ntone rasp"},
        {FN_MP3_PLAY_DRIVE, 0, "Music", "tone rasp"},
        {FN_PHONE_DIAL_NUMBER, 0, "5551234", "phone fake dial 5551234", InstallFakePhone},
        {FN_CALL, 0, "", "tone fanfare"},
        {FN_HIDE_SHOW_NOTEBOOK, 0, "", "tone rasp"},
        {FN_MOUSE_MOVE, 3, "", "mouse send \"\\x1B,move,+57,-57.\""},
        {FN_MOUSE_BUTTON, 5, "", "mouse send \"\\x1B,moulock,right.\""},
        {FN_MP3_EQ_VOLUME_UP, 0, "", "mp3 volume -500"},
        {FN_MP3_EQ_VOLUME_DOWN, 0, "", "mp3 volume -1000"},
        {FN_MOUSE_GO, 6, "", "mouse go 0 0", [] { frame::IntSettingSet(frame::status.OutMethod, 1); }},
        {FN_MOUSE_STOP, 0, "", "mouse stop",
         [] {
             frame::IntSettingSet(frame::status.OutMethod, 1);
             access_methods::MouseGo(0, 1);
         }},
        {FN_WORD_PREDICTION_ON, 0, "", "wp active 1"},
        {FN_WORD_PREDICTION_OFF, 0, "", "wp active 0"},
        {FN_WORD_PREDICTION_ON_OFF, 0, "", "wp active 1"},
        {FN_CC_HP_MODE_ON, 0, "", "pointer centred"},
        {FN_CC_HP_MODE_OFF, 0, "", "pointer centring off"},
        {FN_ZIRERURURI_DIVEVAV_MENU, 0, "", "divevav start"},
        {FN_LOAD_SEQUENCE_SET, 0, "Set1", "seqset apply \"Set1\" mode 0"},
        {FN_ALARM, 0, "", "tone alarm"},
        {FN_STORE_TEXT_AREA, 0, "", "refused store text empty"},
        {FN_VOCABULARY_MASKING_ON_THE_FLY, 0, "", "mask screen refused: masking off"},
        {FN_MERGE_SEQUENCE_SET, 0, "Set2", "seqset apply \"Set2\" mode 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        Reset();
        if (c.before) c.before();
        const std::string trace = Traced([&] { EXPECT_EQ(Run(c.code, 1, c.arg, c.param), c.code); },
                                         {"stub ", "help ", "datalog ", "activity ", "speech ", "tone ", "area ", "sqp ", "audio backlight ", "editor ", "wp ", "dice ", "refused ", "mp3 ", "mouse ", "pointer ", "divevav ", "seqset ", "phone ", "mask "});
        EXPECT_NE(trace.find(c.line), std::string::npos) << trace;
        EXPECT_EQ(msgParser.PreviousCode, c.code);
    }
    frame::GlobalSettingSet(frame::Globals.DataLogging, 0, 0);
    comm::PhoneSetForTest(nullptr, 0);
}

// The icon-sequence codes reach the sequence engine: GOTO-SPELL shows the spelling page,
// DELETE-ICON takes the last icon off, the theme codes set the theme from their icon letters or
// from the icons entered.
// ROLL-DICE's menu: the count starts at 1 and stays within 1 to 6; OK gives it, Cancel 0.
TEST_F(Dispatch, TheDiceMenuCountsOneToSixDiceAndCancelGivesNone) {
    const struct {
        std::vector<int> presses;   // item codes: 0 down, 0x80 up, 1 OK, 2 Cancel
        int dice;
    } cases[] = {
        {{1}, 1},
        {{0x80, 0x80, 1}, 3},
        {{0, 0, 1}, 1},
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 1}, 6},
        {{0x80, 2}, 0},
    };
    for (const auto& c : cases) {
        int dice = -1;
        StartLogic([&dice] { dice = RollDiceMenu(); });
        for (int code : c.presses) Post(code);
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(dice, c.dice);
    }
}

// SETUP-KEY asks for the key with three status keys; the text area or Cancel ends it and
// nothing is set up.
TEST_F(Dispatch, KeySetUpAsksForAKeyAndTheTextAreaOrCancelEndsIt) {
    for (int end : {ui::KEY_SPEAK, 218}) {
        StartLogic([] { Run(FN_SETUP_KEY); });
        EXPECT_TRUE(ui::bStatusKeysShown.load());
        EXPECT_FALSE(LogicDone());
        Post(end);
        ASSERT_TRUE(LogicDone());
        EXPECT_FALSE(ui::bStatusKeysShown.load());
        EXPECT_NE(Trace().find("keys setup " + std::to_string(end) + "\n"), std::string::npos);
    }
}

// SPEECH-MENU opens the voice menu, which waits for its items on the logic thread.
TEST_F(Dispatch, SpeechMenuOpensTheVoiceMenu) {
    frame::IntSettingSet(frame::status.Synth, 0);
    StartLogic([] { Run(FN_SPEECH_MENU); });
    EXPECT_NE(Trace().find("voice menu synth 0\n"), std::string::npos);
    EXPECT_FALSE(LogicDone());
    Post(7);   // Cancel
    EXPECT_TRUE(LogicDone());
    EXPECT_NE(Trace().find("voice menu cancel\n"), std::string::npos);
}

// CALCU-LATOR opens the calculator, which waits for its keys on the logic thread: 2 + 3 = shows
// 5, and OK puts it into the message window with a blank after it (Cancel: nothing).
TEST_F(Dispatch, CalculatorShowsItsResultAndOkHandsItToTheMessageWindow) {
    for (const int end : {26, 25}) {   // the items OK and Cancel of the basic calculator
        const size_t from = Trace().size();
        StartLogic([] { Run(FN_CALCULATOR); });
        EXPECT_FALSE(LogicDone());
        for (int item : {3, 12, 4, 16}) Post(item);   // 2 + 3 =
        Post(end);
        ASSERT_TRUE(LogicDone());
        const std::string trace = Trace().substr(from);
        EXPECT_NE(trace.find("calc show \"5\"\n"), std::string::npos) << trace;
        EXPECT_EQ(trace.find(" text \"5 \"\n") != std::string::npos, end == 26) << trace;
    }
}

// MP3-PLAYER-MENU opens the MP3 screen, which waits for its items on the logic thread.
TEST_F(Dispatch, Mp3PlayerMenuOpensTheMp3Screen) {
    StartLogic([] { Run(FN_MP3_PLAYER_MENU); });
    EXPECT_NE(Trace().find("mp3 screen\n"), std::string::npos);
    EXPECT_FALSE(LogicDone());
    Post(13);   // Cancel
    EXPECT_TRUE(LogicDone());
}

// ACCESS-METHOD-MENU opens the settings menu of the access method (touch here), which waits for
// its items on the logic thread.
TEST_F(Dispatch, AccessMethodMenuOpensTheSettingsMenu) {
    frame::IntSettingSet(frame::status.SelTech, 0);
    StartLogic([] { Run(FN_ACCESS_METHOD_MENU); });
    EXPECT_FALSE(LogicDone());
    Post(7);   // Cancel
    EXPECT_TRUE(LogicDone());
    EXPECT_NE(Trace().find("menu access method cancel\n"), std::string::npos);
}

// FEEDBACK-MENU and OUTPUT-MENU open their settings menus, which wait for their items on the
// logic thread; Cancel ends each.
TEST_F(Dispatch, FeedbackAndOutputMenusOpen) {
    frame::IntSettingSet(frame::status.OutMethod, 1);
    StartLogic([] { Run(FN_FEEDBACK_MENU); });
    EXPECT_FALSE(LogicDone());
    Post(16);   // Cancel
    EXPECT_TRUE(LogicDone());
    EXPECT_NE(Trace().find("menu feedback cancel\n"), std::string::npos);
    StartLogic([] { Run(FN_OUTPUT_MENU); });
    EXPECT_FALSE(LogicDone());
    Post(9);    // Cancel of the USB menu
    EXPECT_TRUE(LogicDone());
    EXPECT_NE(Trace().find("menu output cancel\n"), std::string::npos);
}

// The page commands open the page list (here empty: its message, then nothing chosen);
// CREATE-PAGE asks for the new page's name; STORE-CORE, EDIT-CORE, ERASE-CORE and
// MID-SEQ-CATEGORY ask for a sequence until Cancel.
TEST_F(Dispatch, PageAndStoreCodesOpenTheirScreens) {
    for (int code : {FN_PAGE_MENU, FN_SWAP_PAGE_KEYS, FN_MODIFY_PAGE, FN_DELETE_PAGE}) {
        SCOPED_TRACE(code);
        plat::msgbox_script_answer(ui::MB_ANSWER_OK);
        const size_t before = Trace().size();
        StartLogic([code] { Run(code); });
        EXPECT_TRUE(LogicDone());
        EXPECT_NE(Trace().find("pages list 0 first 0\n", before), std::string::npos);
    }
    language::msgParser.bQwertyShown = 1;
    StartLogic([] { Run(FN_CREATE_PAGE); });
    EXPECT_NE(Trace().find("entry prompt \"Spell name for new page, then select OK.\""), std::string::npos);
    Post(73);   // Cancel of the keyboard
    EXPECT_TRUE(LogicDone());
    language::msgParser.bQwertyShown = 0;
    for (int code : {FN_STORE_CORE, FN_EDIT_CORE, FN_ERASE_CORE, FN_MID_SEQ_CATEGORY}) {
        SCOPED_TRACE(code);
        StartLogic([code] { Run(code); });
        EXPECT_FALSE(LogicDone());
        Post(ui::KEY_STATUS_FIRST + 2);   // Cancel of the sequence entry
        EXPECT_TRUE(LogicDone());
    }
}

// RAVU-ZERAV asks for the word to find; Cancel of the keyboard ends the search.
TEST_F(Dispatch, RavuZeravAsksForTheWordUntilCancel) {
    language::msgParser.bQwertyShown = 1;
    StartLogic([] { Run(FN_RAVU_ZERAV); });
    EXPECT_NE(Trace().find("entry prompt \"Enter word to find, then select OK\""), std::string::npos);
    EXPECT_FALSE(LogicDone());
    Post(73);   // Cancel of the keyboard
    EXPECT_TRUE(LogicDone());
    EXPECT_EQ(Trace().find("ravu search"), std::string::npos);
    language::msgParser.bQwertyShown = 0;
}

// IR-SETUP-MENU and IR-REMOTE open their menus until Cancel; IR without a device buzzes.
TEST_F(Dispatch, InfraredFunctionsReachTheirMenusAndSending) {
    const struct {
        int code;
        const char* open;
        int cancel_item;
    } menus[] = {
        {FN_IR_SETUP_MENU, "menu open 1008", 5},
        {FN_IR_REMOTE, "menu open 1107", 41},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.open);
        StartLogic([code = m.code] { Run(code); });
        EXPECT_NE(Trace().find(m.open), std::string::npos);
        EXPECT_FALSE(LogicDone());
        Post(m.cancel_item);
        EXPECT_TRUE(LogicDone());
    }
    Run(FN_IR, 1, 0, "", 1);
    EXPECT_NE(Trace().find("tone rasp"), std::string::npos);
}

// TRANSFER-MEMORY-MENU opens the memory transfer menu until its Cancel item.
TEST_F(Dispatch, TransferMemoryMenuOpensUntilCancel) {
    StartLogic([] { Run(FN_TRANSFER_MEMORY_MENU); });
    EXPECT_NE(Trace().find("mti menu open\n"), std::string::npos);
    EXPECT_FALSE(LogicDone());
    Post(16);   // Cancel, item 17
    EXPECT_TRUE(LogicDone());
    EXPECT_NE(Trace().find("mti menu closed\n"), std::string::npos);
}

// ASSIGN-CORE-KEYS and SWAP-CORE-KEYS show the keyboard and wait for a key; a user key ends the
// choice. The speak key and the Tools button do not: the input pump keeps both from the choice.
TEST_F(Dispatch, CoreKeyScreensWaitForAKeyUntilAUserKey) {
    for (int code : {FN_ASSIGN_CORE_KEYS, FN_SWAP_CORE_KEYS}) {
        SCOPED_TRACE(code);
        StartLogic([code] { Run(code); });
        EXPECT_FALSE(LogicDone());
        Post(ui::KEY_SPEAK);
        Post(ui::KEY_MENU);
        EXPECT_FALSE(LogicDone());
        Post(ui::KEY_UDK1);
        EXPECT_TRUE(LogicDone());
    }
}

TEST_F(Dispatch, BrowseIconsOpensTheIconChooserUntilCancel) {
    StartLogic([] { Run(FN_BROWSE_ICONS); });
    EXPECT_NE(Trace().find("icons browse\n"), std::string::npos);
    EXPECT_FALSE(LogicDone());
    Post(6);   // Cancel
    EXPECT_TRUE(LogicDone());
}

TEST_F(Dispatch, IconSequenceCodesReachTheSequenceEngine) {
    frame::IntSettingSet(frame::status.SpCom, 0);
    frame::IntSettingSet(frame::status.SpellOneWord, 0);
    const int32_t page = frame::status.CrntPage;
    EXPECT_EQ(Traced([] { Run(FN_GOTO_SPELL); }, {"page go"}), "page go 1 quiet 0\n");
    EXPECT_EQ(msgParser.PreviousCode, FN_GOTO_SPELL);
    frame::IntSettingSet(frame::status.CrntPage, page);
    msgParser.bQwertyShown = 0;   // the spelling page may have shown the QWERTY keyboard

    frame::IntSettingSet(frame::status.SpCom, 2);
    frame::IntSettingSet(frame::status.Theme, 0);
    SeqReset(0, 1, 0);
    SeqAddIcon(3);
    SeqAddIcon(4);
    ASSERT_EQ(seqState.SeqLength, 2);
    Run(FN_DELETE_ICON);
    EXPECT_EQ(seqState.SeqLength, 1);
    EXPECT_EQ(seqState.SeqBuffer[0], 3);

    Run(FN_SET_1_ICON_THEME, 1, 64 + 9);
    EXPECT_EQ(int32_t(frame::status.Theme), 1);
    EXPECT_EQ(int32_t(frame::status.ThemeIcon1), 9);
    Run(FN_SET_2_ICON_THEME, 1, 64 + 11, "", 64 + 12);
    EXPECT_EQ(int32_t(frame::status.Theme), 2);
    EXPECT_EQ(int32_t(frame::status.ThemeIcon1), 11);
    EXPECT_EQ(int32_t(frame::status.ThemeIcon2), 12);

    frame::IntSettingSet(frame::status.Theme, 0);
    SeqReset(0, 1, 0);
    SeqAddIcon(5);
    SeqAddIcon(6);
    SeqAddIcon(7);
    strcpy(msgParser.SourceTag, "PAG");
    Run(FN_SET_THEME_HERE);
    EXPECT_EQ(int32_t(frame::status.Theme), 3);
    EXPECT_EQ(int32_t(frame::status.ThemeIcon3), 7);
    EXPECT_EQ(msgParser.PreviousCode, FN_SET_THEME_HERE);
    frame::IntSettingSet(frame::status.Theme, 0);
    frame::IntSettingSet(frame::status.SpCom, 0);
    SeqReset(0, 1, 0);
}

// Codes that only change a setting: on, off and the opposite of the value.
TEST_F(Dispatch, SwitchCodesSetTheirSettings) {
    struct Case {
        int code;
        frame::IntSetting* setting;
        int before, after;
    } cases[] = {
        {FN_AUDITORY_PROMPTS_ON, &frame::status.AudPrompts, 0, 1},
        {FN_AUDITORY_PROMPTS_OFF, &frame::status.AudPrompts, 1, 0},
        {FN_AUDITORY_PROMPTS_ON_OFF, &frame::status.AudPrompts, 1, 0},
        {FN_AUDITORY_PROMPTS_ON_OFF, &frame::status.AudPrompts, 0, 1},
        {FN_BEEP_ON, &frame::status.Beeps, 0, 1},
        {FN_BEEP_OFF, &frame::status.Beeps, 1, 0},
        {FN_BEEP_ON_OFF, &frame::status.Beeps, 1, 0},
        {FN_ABBREVIATION_EXPANSION_ON, &frame::status.AbbrevExpand, 0, 1},
        {FN_ABBREVIATION_EXPANSION_OFF, &frame::status.AbbrevExpand, 1, 0},
        {FN_ABBREVIATION_EXPANSION_ON_OFF, &frame::status.AbbrevExpand, 0, 1},
        {FN_OUTPUT_ON, &frame::status.Output, 0, 1},
        {FN_OUTPUT_OFF, &frame::status.Output, 1, 0},
        {FN_OUTPUT_ON_OFF, &frame::status.Output, 1, 0},
        {FN_CAPS_ON, &frame::status.CapsLock, 0, 1},
        {FN_CAPS_OFF, &frame::status.CapsLock, 1, 0},
        {FN_CAPS_LOCK, &frame::status.CapsLock, 0, 1},
        {FN_CAPS_LOCK, &frame::status.CapsLock, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " from " << c.before);
        frame::IntSettingSet(*c.setting, c.before);
        Run(c.code);
        EXPECT_EQ(static_cast<int32_t>(*c.setting), c.after);
    }
    // The device-wide steps stay within their bounds.
    frame::GlobalSettingSet(frame::Globals.Brightness, 6, 0);
    Run(FN_BACKLIGHT_INTENSITY_UP);
    EXPECT_EQ(static_cast<int32_t>(frame::Globals.Brightness), 6);
    Run(FN_BACKLIGHT_INTENSITY_DOWN);
    EXPECT_EQ(static_cast<int32_t>(frame::Globals.Brightness), 5);
    frame::GlobalSettingSet(frame::Globals.Mp3Volume, 0, 0);
    Run(FN_MP3_EQ_VOLUME_DOWN);
    EXPECT_EQ(static_cast<int32_t>(frame::Globals.Mp3Volume), 0);
    Run(FN_MP3_EQ_VOLUME_UP);
    EXPECT_EQ(static_cast<int32_t>(frame::Globals.Mp3Volume), 1);
}

// SHIFT and CTRL toggle their one-shot flags; the caps functions clear a pending Shift; a
// pending Ctrl changes what OUTPUT-MENU, OUTPUT-ON and LOAD-SQP do and is taken by them.
TEST_F(Dispatch, ModifierFlagsAndWhatCtrlChanges) {
    Run(FN_SHIFT);
    EXPECT_EQ(ui::statusStrip.bShiftOnce, 1);
    Run(FN_SHIFT);
    EXPECT_EQ(ui::statusStrip.bShiftOnce, 0);
    Run(FN_SHIFT);
    Run(FN_CAPS_ON);
    EXPECT_EQ(ui::statusStrip.bShiftOnce, 0) << "the caps functions clear Shift";
    Run(FN_CTRL);
    EXPECT_EQ(ui::statusStrip.bSecondModifier, 1);
    Run(FN_CTRL);
    EXPECT_EQ(ui::statusStrip.bSecondModifier, 0);

    // OUTPUT-MENU with Ctrl: the Output setting goes off, no menu.
    frame::IntSettingSet(frame::status.Output, 1);
    Run(FN_CTRL);
    EXPECT_EQ(Traced([] { Run(FN_OUTPUT_MENU); }, {"menu open"}), "");
    EXPECT_EQ(static_cast<int32_t>(frame::status.Output), 0);
    EXPECT_EQ(ui::statusStrip.bSecondModifier, 0);

    // OUTPUT-ON with Ctrl: only the output flag of the text that follows.
    outMarkers.bOutputOn = 0;
    Run(FN_CTRL);
    Run(FN_OUTPUT_ON);
    EXPECT_EQ(outMarkers.bOutputOn, 1);
    EXPECT_EQ(static_cast<int32_t>(frame::status.Output), 0);
    Run(FN_CTRL);
    Run(FN_OUTPUT_OFF);
    EXPECT_EQ(outMarkers.bOutputOn, 0);

    // LOAD-SQP takes the pending Ctrl.
    Run(FN_CTRL);
    EXPECT_NE(Traced([] { Run(FN_LOAD_SQP, 1, 0, "Kids"); }).find("sqp no program \"Kids\""), std::string::npos);
    EXPECT_EQ(ui::statusStrip.bSecondModifier, 0);

}

// MAINT-MENU opens the maintenance menu until its Cancel; with Shift and Ctrl both pending,
// TRANSFER-MEMORY-MENU and MAINT-MENU open the hidden menus instead and take both modifiers.
TEST_F(Dispatch, MaintenanceAndHiddenMenusOpenUntilCancel) {
    struct Case {
        int code;
        bool modifiers;
        const char* opened;
        int cancel;
    } cases[] = {
        {FN_MAINT_MENU, false, "menu open 1041 \"MAINTENANCE MENU\" items 8", 7},
        {FN_TRANSFER_MEMORY_MENU, true, "menu open 0 \"DEBUGGING MENU\" items 6", 5},
        {FN_MAINT_MENU, true, "menu open 0 \"SQPs Menu\" items 4", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        if (c.modifiers) {
            Run(FN_SHIFT);
            Run(FN_CTRL);
        }
        const size_t before = Trace().size();
        const int code = c.code;
        StartLogic([code] { Run(code); });
        EXPECT_NE(Trace().find(c.opened, before), std::string::npos);
        EXPECT_EQ(ui::statusStrip.bShiftOnce + ui::statusStrip.bSecondModifier, 0);
        EXPECT_FALSE(LogicDone());
        Post(c.cancel);
        EXPECT_TRUE(LogicDone());
    }
}

// The tools lock refuses its codes before anything else: silently with interactive 0, with
// the lock's text and the error buzz otherwise; PreviousCode stays, the code is not carried out.
TEST_F(Dispatch, TheToolsLockRefusesItsCodes) {
    root_.write("Storage Card/VOC/Default/Tools.def", std::string("\x0C\x16", 2));
    root_.write("Storage Card/VOC/Default/Tools.txt", "Locked\r\n\r\n");
    ReloadTools();
    msgParser.PreviousCode = 45;
    std::string trace = Traced([] { EXPECT_EQ(Run(FN_REVIEW_VOCAB_MENU, 0), 0); });
    EXPECT_EQ(trace, "refused function 12 tools\n");
    EXPECT_EQ(msgParser.PreviousCode, 45);
    EXPECT_FALSE(SystemMessagePending());

    trace = Traced([] { Run(FN_HELP, 1); });
    EXPECT_EQ(trace.rfind("refused function 22 tools\nsysmsg set \"Locked\"\ntone rasp\n", 0), 0u) << trace;
    EXPECT_EQ(msgParser.PreviousCode, 45);
    EXPECT_TRUE(SystemMessagePending());
    // The next function drops the notice that was never shown.
    Run(FN_BEEP_ON);
    EXPECT_FALSE(SystemMessagePending());
    EXPECT_EQ(msgParser.PreviousCode, FN_BEEP_ON);

    // Codes and no text: refused without a notice.
    root_.write("Storage Card/VOC/Default/Tools.txt", "");
    std::remove(root_.file("Storage Card/VOC/Default/Tools.txt").c_str());
    ReloadTools();
    EXPECT_EQ(Traced([] { Run(FN_REVIEW_VOCAB_MENU, 1); }), "refused function 12 tools\n");
}

// The system lock refuses its 34 codes only on the toolbox page outside communication mode;
// HELP is not among them.
TEST_F(Dispatch, TheSystemLockRefusesItsCodesOnTheToolboxPage) {
    frame::GlobalSettingSet(frame::Globals.SystemLock, 1, 0);
    frame::IntSettingSet(frame::status.SpCom, 0);
    frame::IntSettingSet(frame::status.CrntPage, 3);
    std::string trace = Traced([] { EXPECT_EQ(Run(FN_REVIEW_VOCAB_MENU, 0), 0); });
    EXPECT_EQ(trace, "refused function 12 system\n");
    PlayMessage("\xA4\x16");   // the key HELP explains: HELP itself
    trace = Traced([] { EXPECT_EQ(Run(FN_HELP, 0), FN_HELP); });
    EXPECT_NE(trace.find("help ask 1"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("refused"), std::string::npos);
    for (uint8_t code : SystemLockCodes) {
        SCOPED_TRACE(testing::Message() << "code " << int(code));
        EXPECT_EQ(Traced([&] { Run(code, 0); }), "refused function " + std::to_string(code) + " system\n");
    }
    // Another page, communication mode, or the lock off: carried out (the menu opens in the
    // full form of a device with icon sequences, whose Cancel is item 13).
    const auto opens = [this](int cancel) {
        const size_t from = Trace().size();
        StartLogic([] { Run(FN_REVIEW_VOCAB_MENU, 0); });
        EXPECT_NE(Trace().find("menu open 0 \"REVIEW VOCABULARY MENU\"", from), std::string::npos);
        Post(cancel);
        EXPECT_TRUE(LogicDone());
    };
    frame::IntSettingSet(frame::status.CrntPage, 4);
    opens(13);
    frame::IntSettingSet(frame::status.CrntPage, 3);
    frame::IntSettingSet(frame::status.SpCom, 2);
    opens(13);
    frame::IntSettingSet(frame::status.SpCom, 0);
    frame::GlobalSettingSet(frame::Globals.SystemLock, 0, 0);
    opens(13);
}

// The vocabulary and clock menus open under their titles and end with their Cancel item.
TEST_F(Dispatch, VocabularyAndClockMenusOpenUntilCancel) {
    const struct {
        int code;
        const char* title;
        int cancel;
    } menus[] = {
        {FN_DICTIONARY_MENU, "DICTIONARY MENU", 7},
        {FN_AUDITORY_PROMPT_MENU, "AUDITORY PROMPTS MENU", 3},
        {FN_DYNAMIC_ACTIVITY_MENU, "DYNAMIC ACTIVITY MENU", 7},
        {FN_CLOCK_MENU, "CLOCK MENU", 8},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.title);
        const size_t from = Trace().size();
        const int code = m.code;
        StartLogic([code] { Run(code); });
        EXPECT_NE(Trace().find(std::string("menu open 0 \"") + m.title + "\"", from), std::string::npos);
        EXPECT_FALSE(LogicDone());
        Post(m.cancel);
        EXPECT_TRUE(LogicDone());
    }
}

// Undefined codes, codes whose effect lies elsewhere and codes outside 2 to 249 only set
// PreviousCode; the code is returned.
TEST_F(Dispatch, CodesWithoutACaseOnlySetPreviousCode) {
    for (int code : {0, 1, 13, 26, 27, 31, 42, 70, 105, 108, 112, 115, 144, 195, 208, 213, 230, 248, 250, 255}) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        EXPECT_EQ(Traced([&] { EXPECT_EQ(Run(code), code); }), "");
        EXPECT_EQ(msgParser.PreviousCode, code);
    }
}

// The table holds one handler per code: a second handler for a code already held, and a row
// outside 2 to 249, are reported and left out; registering the same rows again (a second
// start-up, a test) changes nothing.
TEST_F(Dispatch, TheTableKeepsTheFirstHandlerOfACode) {
    const FunctionHandler shift = FindFunctionRow(FN_SHIFT);
    ASSERT_NE(shift, nullptr);
    const FunctionRow other[] = {{FN_SHIFT, [](const FunctionCall&, int) { ui::statusStrip.bShiftOnce = 7; }}};
    EXPECT_NE(Traced([&] { RegisterFunctionRows(other); }, {"assert"}), "");
    EXPECT_EQ(FindFunctionRow(FN_SHIFT), shift);
    Run(FN_SHIFT);
    EXPECT_EQ(ui::statusStrip.bShiftOnce, 1) << "the first handler carries the code out";

    const FunctionRow outside[] = {{1, shift}, {250, shift}, {FN_CANCEL, nullptr}};
    const std::string reports = Traced([&] { RegisterFunctionRows(outside); }, {"assert"});
    EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), 3) << reports;
    EXPECT_EQ(FindFunctionRow(1), nullptr);
    EXPECT_EQ(FindFunctionRow(250), nullptr);
    EXPECT_EQ(FindFunctionRow(FN_CANCEL), nullptr);

    EXPECT_EQ(Traced([] { app::RegisterAllKeyFunctions(); }, {"assert"}), "");
    EXPECT_EQ(FindFunctionRow(FN_SHIFT), shift);
}

// The editing unit stays for the codes that keep it and goes back to characters for others.
TEST_F(Dispatch, TheEditingUnitKeepsOrResets) {
    Run(FN_EDIT_MODE);
    EXPECT_EQ(TextUnit, 1);
    Run(FN_SHIFT);
    EXPECT_EQ(TextUnit, 1) << "SHIFT keeps the unit";
    Run(FN_SHIFT);
    Run(FN_EDIT_MODE);
    EXPECT_EQ(TextUnit, 2);
    Run(FN_SPEECH_ON);
    EXPECT_EQ(TextUnit, 2);
    Run(FN_BEEP_ON);
    EXPECT_EQ(TextUnit, 0) << "any other code resets it";
    EXPECT_EQ(ui::edState.edit_unit_mode, 0) << "and the editor's cursor moves follow";
}

// The markers set where the text after them goes; OUTPUT-MARKER sends the text up to the next
// element at once, the IBM and Mac markers the rest of the message; the text between two
// PROMPT-MARKERs is skipped.
TEST_F(Dispatch, MarkersAndThePlayingMessage) {
    frame::IntSettingSet(frame::status.SpeechOn, 1);
    frame::IntSettingSet(frame::status.Output, 1);
    struct Case {
        int code;
        int display, speech, output;
    } marks[] = {
        {FN_TEXT_MARKER, 1, 0, 1},
        {FN_SPEECH_MARKER, 0, 1, 0},
        {FN_TEXT_SPEECH_MARKER, 1, 1, 1},
    };
    for (const Case& c : marks) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        outMarkers.MarkDisplay = outMarkers.MarkSpeech = outMarkers.MarkOutput = -1;
        Run(c.code);
        EXPECT_EQ(outMarkers.MarkDisplay, c.display);
        EXPECT_EQ(outMarkers.MarkSpeech, c.speech);
        EXPECT_EQ(outMarkers.MarkOutput, c.output);
    }

    char message[] = "dir\xA4\x3A" "after";
    msgParser.PlayingMessage = message;
    msgParser.PlayPosition = 0;
    // The text goes to the serial link (whose port is not there in this test).
    EXPECT_EQ(Traced([] { Run(FN_OUTPUT_MARKER); }, {"serial send"}), "serial send 3 bytes result 0\n");
    EXPECT_EQ(msgParser.PlayPosition, 3) << "playing goes on at the next element";

    char rest[] = "Ctrl+S\xA4\x3A";
    msgParser.PlayingMessage = rest;
    msgParser.PlayPosition = 0;
    // Text for a Mac goes nowhere while the route is the IBM one (RemoteType 0); for an IBM it goes.
    EXPECT_EQ(Traced([] { Run(FN_MAC_MARKER); }, {"serial send"}), "");
    EXPECT_EQ(msgParser.PlayPosition, static_cast<int32_t>(strlen(rest)));
    msgParser.PlayPosition = 0;
    std::string each_byte;
    for (int i = 0; i < 6; ++i) each_byte += "serial send 1 bytes result 0\n";   // "Ctrl+S" one by one
    EXPECT_EQ(Traced([] { Run(FN_IBM_MARKER); }, {"serial send"}), each_byte);
    EXPECT_EQ(msgParser.PlayPosition, static_cast<int32_t>(strlen(rest)));

    char prompted[] = "say this\xA4\x7Bspoken";
    msgParser.PlayingMessage = prompted;
    msgParser.PlayPosition = 0;
    Run(FN_PROMPT_MARKER);
    EXPECT_STREQ(msgParser.PlayingMessage + msgParser.PlayPosition, "spoken");
    char unclosed[] = "prompt only";
    msgParser.PlayingMessage = unclosed;
    msgParser.PlayPosition = 0;
    Run(FN_PROMPT_MARKER);
    EXPECT_EQ(msgParser.PlayPosition, static_cast<int32_t>(strlen(unclosed)));

    // Without a message playing they send nothing.
    msgParser.PlayingMessage = nullptr;
    msgParser.PlayPosition = 0;
    EXPECT_EQ(Traced([] {
                  Run(FN_OUTPUT_MARKER);
                  Run(FN_IBM_MARKER);
                  Run(FN_PROMPT_MARKER);
              }, {"stub Host"}),
              "");
}

// HELP fetches the key to explain with GetNext(1) between showing and removing its title: a
// code opens its help topic, HELP again does nothing, a character gives the error buzz and
// drops the message being played.
TEST_F(Dispatch, HelpFetchesOneElement) {
    struct Case {
        const char* message;
        const char* lines;
        bool dropped;
    } cases[] = {
        {"\xA4\x1E", "help ask 1\nhelp ask 0\nhelp open D \"{Document\" no file\n", false},
        {"\xA4\x16", "help ask 1\nhelp ask 0\n", false},
        {"xy", "help ask 1\nhelp ask 0\ntone rasp\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        PlayMessage(c.message);
        EXPECT_EQ(Traced([] { Run(FN_HELP); }, {"help ", "tone rasp"}), c.lines);
        EXPECT_EQ(msgParser.PlayingMessage == nullptr, c.dropped);
        if (msgParser.PlayingMessage) frame::BufFree(&msgParser.PlayingMessage);
    }
}

// ACTIVATE-KEY acts on the key location of its argument byte minus 1, which must be on the
// current grid: 0 names none, and a location past the grid's rows or columns is refused with
// the error buzz.
TEST_F(Dispatch, ActivateKeyActsOnlyOnAKeyOfTheGrid) {
    frame::IntSettingSet(frame::status.Locations, 1);   // 5 x 9
    struct Case {
        int arg;
        bool refused;
    } cases[] = {
        {0, true}, {1, false}, {0x49, false}, {0x4A, true}, {0x51, true}, {0x0A, true}, {255, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "argument " << c.arg);
        ui::InputFlush();
        const std::string trace = Traced([&] { Run(FN_ACTIVATE_KEY, 1, c.arg); }, {"refused", "tone rasp"});
        EXPECT_EQ(!trace.empty(), c.refused) << trace;
        EXPECT_EQ(ui::InputPending() != 0, !c.refused);
    }
    ui::InputFlush();

    // The argument byte is the element's own: an ACTIVATE-KEY element read without one, after
    // an element that carried one, names no key and is refused.
    const char with_arg[] = {static_cast<char>(EL_FUNCTION_ARG1), static_cast<char>(FN_ACTIVATE_KEY), 2, 0};
    const char without_arg[] = {static_cast<char>(EL_FUNCTION), static_cast<char>(FN_ACTIVATE_KEY), 0};
    GetNextElement(with_arg);
    EXPECT_TRUE(Traced([] { ExecuteFunction(ParsedCall(), 1); }, {"refused"}).empty());
    EXPECT_NE(ui::InputPending(), 0);
    ui::InputFlush();
    GetNextElement(without_arg);
    EXPECT_EQ(Traced([] { ExecuteFunction(ParsedCall(), 1); }, {"refused"}), "refused activate key -1 off the grid\n");
    EXPECT_EQ(ui::InputPending(), 0);
}

// EXIT-THEME twice in a row empties the theme; GOTO-HOME and GOTO-TOOLBOX are refused with the
// buzz while the ravu zerav runs under the system lock.
TEST_F(Dispatch, ThemesAndTheRavuZeravRefusal) {
    frame::IntSettingSet(frame::status.Theme, 2);
    Run(FN_EXIT_THEME);
    EXPECT_EQ(static_cast<int32_t>(frame::status.Theme), 2);
    Run(FN_EXIT_THEME);
    EXPECT_EQ(static_cast<int32_t>(frame::status.Theme), 0);

    frame::GlobalSettingSet(frame::Globals.SystemLock, 1, 0);
    vocabfiles::bIconRavuRunning = 1;
    EXPECT_EQ(Traced([] { Run(FN_GOTO_HOME); }, {"stub", "tone rasp"}), "tone rasp\n");
    EXPECT_EQ(Traced([] { Run(FN_GOTO_TOOLBOX); }, {"stub", "tone rasp"}), "tone rasp\n");
    vocabfiles::bIconRavuRunning = 0;
}

// MOUSE-SET needs the computer's screen size unless the device's own pointer is driven.
TEST_F(Dispatch, MouseSetNeedsACalibratedScreen) {
    frame::IntSettingSet(frame::status.OutInternal, 0);
    frame::IntSettingSet(frame::status.RemoteType, 0);
    frame::IntSettingSet(frame::status.IBMwidth, 0);
    std::string trace = Traced([] { Run(FN_MOUSE_SET, 1, 4); }, {"mouse", "msgbox", "tone rasp"});
    EXPECT_EQ(trace.find("mouse send"), std::string::npos) << trace;
    EXPECT_NE(trace.find("tone rasp"), std::string::npos) << trace;
    frame::IntSettingSet(frame::status.IBMwidth, 1024);
    frame::IntSettingSet(frame::status.IBMheight, 768);
    EXPECT_EQ(Traced([] { Run(FN_MOUSE_SET, 1, 4); }, {"mouse", "tone rasp"}), "mouse send \"\\x1B,goto,+25,+384.\"\n");
    frame::IntSettingSet(frame::status.IBMwidth, 0);
    frame::IntSettingSet(frame::status.OutInternal, 1);
    EXPECT_EQ(Traced([] { Run(FN_MOUSE_SET, 1, 2); }, {"mouse", "tone rasp"}), "mouse send \"\\x1B,goto,+0,+76.\"\n");
    // A stored row past the table: the error buzz and nothing sent.
    EXPECT_EQ(Traced([] { Run(FN_MOUSE_SET, 1, 25); }, {"mouse", "tone rasp"}), "tone rasp\n");
    EXPECT_EQ(Traced([] { Run(FN_MOUSE_MOVE, 1, 0); }, {"mouse", "tone rasp"}), "tone rasp\n");
}

}  // namespace

namespace {

// SETTINGS-1 to SETTINGS-3 ask first; on yes the saved copy becomes the working settings and,
// for a key press, the line says which copy is in use.
TEST_F(Dispatch, SettingsSlotsAskBeforeTheyReplaceTheSettings) {
    frame::SavedSettings[1] = frame::status;
    frame::IntSettingSet(frame::SavedSettings[1].Beeps, 0);
    frame::IntSettingSet(frame::status.Beeps, 1);
    struct Case {
        int answer;
        int beeps;
        const char* notice;
    } cases[] = {{plat::IDNO, 1, ""}, {plat::IDYES, 0, "sysmsg set \"Using #2 Settings\"\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        plat::msgbox_script_answer(c.answer);
        const std::string trace = Traced(
            [this] {
                StartLogic([] { Run(FN_SETTINGS_2); });
                ASSERT_TRUE(LogicDone());
            },
            {"sysmsg", "msgbox"});
        EXPECT_NE(trace.find("Are you sure you want to replace your current settings with Settings #2?"),
                  std::string::npos)
            << trace;
        EXPECT_EQ(static_cast<int32_t>(frame::status.Beeps), c.beeps);
        EXPECT_EQ(trace.find("sysmsg") == std::string::npos ? std::string() : trace.substr(trace.find("sysmsg")), c.notice);
    }
    frame::SavedSettings[1] = frame::status;
}

// ZIRERURURI-DIVEVAV-MENU: refused with a notice while the ravu zerav is off for the area; with
// manual updates it asks to turn them on, and only a yes starts it.
TEST_F(Dispatch, DivevavMenuAsksForTheRavuZerav) {
    frame::IntSettingSet(frame::status.NoRavuZerav, 1);
    plat::msgbox_script_answer(plat::IDOK);
    std::string trace = Traced(
        [this] {
            StartLogic([] { Run(FN_ZIRERURURI_DIVEVAV_MENU); });
            ASSERT_TRUE(LogicDone());
        },
        {"divevav start", "msgbox"});
    EXPECT_EQ(trace.find("divevav start"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Not available for"), std::string::npos) << trace;

    frame::IntSettingSet(frame::status.NoRavuZerav, 0);
    frame::IntSettingSet(frame::status.RZManualUpd, 1);
    frame::IntSettingSet(frame::status.RZNeedsBuilt, 0);
    for (int answer : {plat::IDNO, plat::IDYES}) {
        SCOPED_TRACE(answer);
        plat::msgbox_script_answer(answer);
        // Yes: the menu starts; this vocabulary says nothing, so it is not available (the
        // notice answered with OK).
        if (answer == plat::IDYES) plat::msgbox_script_answer(plat::IDOK);
        trace = Traced(
            [this] {
                StartLogic([] { Run(FN_ZIRERURURI_DIVEVAV_MENU); });
                ASSERT_TRUE(LogicDone());
            },
            {"divevav start", "msgbox"});
        EXPECT_NE(trace.find("Ravu Zerav Auto-Update must be turned on"), std::string::npos) << trace;
        const bool yes = answer == plat::IDYES;
        EXPECT_EQ(trace.find("divevav start") != std::string::npos, yes) << trace;
        EXPECT_EQ(trace.find("Zirerururi Divevav not available") != std::string::npos, yes) << trace;
        EXPECT_EQ(static_cast<int32_t>(frame::status.RZManualUpd), yes ? 0 : 1);
        // The build is asked for; the rebuild at the start saves the unsaved records first,
        // which this card cannot take, so the request stands.
        EXPECT_EQ(static_cast<int32_t>(frame::status.RZNeedsBuilt), yes ? 1 : 0);
    }
}

}  // namespace

namespace {

// WAIT-ANY-KEY waits, while a message plays, until a key is pressed (a release is none); with
// nothing playing it does not wait.
TEST_F(Dispatch, WaitAnyKeyWaitsForAPressWhileAMessagePlays) {
    static char message[] = "more";
    msgParser.PlayingMessage = message;
    msgParser.PlayPosition = 0;
    StartLogic([] { Run(FN_WAIT_ANY_KEY); });
    EXPECT_FALSE(LogicDone());
    Post(ui::KEY_RELEASE | 5);
    EXPECT_FALSE(LogicDone()) << "a release goes on waiting";
    Post(5);
    EXPECT_TRUE(LogicDone());
    msgParser.PlayingMessage = nullptr;
    StartLogic([] { Run(FN_WAIT_ANY_KEY); });
    EXPECT_TRUE(LogicDone());
}

}  // namespace

namespace {

// The page and activity functions name their page or activity in the parameter: a name that
// matches nothing gives the error buzz and changes nothing; SET-USER-SPELL-PAGE without such a
// page goes back to the keyboard for spelling.
TEST_F(Dispatch, NamesThatMatchNothingGiveTheBuzz) {
    frame::IntSettingSet(frame::status.CrntPage, 4);
    for (int code : {FN_SET_PAGE, FN_SET_PAGE_TEMPORARY, FN_SET_PAGELET, FN_SET_PAGELET_TEMPORARY, FN_RANDOM_CHOICE,
                     FN_SET_ACTIVITY}) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        EXPECT_EQ(Traced([&] { Run(code, 1, 0, "Nowhere"); }, {"stub", "tone rasp"}), "tone rasp\n");
        EXPECT_EQ(static_cast<int32_t>(frame::status.CrntPage), 4);
    }
    frame::IntSettingSet(frame::status.QwertySpell, 0);
    Run(FN_SET_USER_SPELL_PAGE, 1, 0, "Nowhere");
    EXPECT_EQ(static_cast<int32_t>(frame::status.QwertySpell), 1);
}

// SPEAK-TIME, SPEAK-DATE and SPEAK-WORD take a pending Ctrl and then speak only with SpeechOn;
// the volume keys step their settings; SING plays the song of its argument byte.
TEST_F(Dispatch, SpeakingAndSoundFunctions) {
    frame::IntSettingSet(frame::status.SpeechOn, 0);
    for (int code : {FN_SPEAK_TIME, FN_SPEAK_DATE}) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        Run(FN_CTRL);
        EXPECT_EQ(Traced([&] { Run(code); }, {"output speech"}), "");
        EXPECT_EQ(ui::statusStrip.bSecondModifier, 0);
        EXPECT_NE(Traced([&] { Run(code); }, {"output speech"}), "") << "without Ctrl it speaks";
    }
    frame::IntSettingSet(frame::status.Volume, 10);
    Run(FN_SPEAKER_VOLUME_UP);
    EXPECT_EQ(static_cast<int32_t>(frame::status.Volume), 11);
    Run(FN_SPEAKER_VOLUME_DOWN);
    EXPECT_EQ(static_cast<int32_t>(frame::status.Volume), 10);
    frame::IntSettingSet(frame::status.EarVolume, 10);
    Run(FN_EAR_VOLUME_DOWN);
    EXPECT_EQ(static_cast<int32_t>(frame::status.EarVolume), 9);
    Run(FN_EAR_VOLUME_UP);
    EXPECT_EQ(static_cast<int32_t>(frame::status.EarVolume), 10);
    frame::IntSettingSet(frame::status.SpeechOn, 1);
    EXPECT_NE(Traced([] { Run(FN_SING, 1, 64); }, {"speech put"}), "");
    EXPECT_EQ(Traced([] { Run(FN_SING, 1, 3); }, {"stub", "tone rasp"}), "tone rasp\n");
}

}  // namespace
