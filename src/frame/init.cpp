// The logic thread: start-up of the subsystems in their fixed order, then the dispatch loop
// that takes one input per cycle and turns it into a text message to output or a function
// code to carry out. Subsystems that are not built yet are reached through the placeholders
// in their own folders, each of which leaves a "stub" line in the trace.
#include <algorithm>
#include <cstdio>
#include <string>
#include <cstring>

#include "Settings.h"
#include "battery.h"
#include "board.h"
#include "buffer.h"
#include "crt.h"
#include "globals.h"
#include "init.h"
#include "io.h"
#include "language/elements.h"
#include "language/function_codes.h"
#include "main.h"
#include "power.h"
#include "serial.h"
#include "tones.h"
#include "access/headptr.h"
#include "access/hid.h"
#include "access/scan.h"
#include "apps/datalog.h"
#include "apps/diag.h"
#include "apps/hshelp.h"
#include "apps/notebook.h"
#include "apps/reminders.h"
#include "comm/BTModule.h"
#include "comm/aircard.h"
#include "comm/phone.h"
#include "language/function.h"
#include "language/getnext.h"
#include "language/sequicon.h"
#include "language/wordpred.h"
#include "language/wp_displ.h"
#include "language/wpdbase.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "timers.h"
#include "speech/Digspch.h"
#include "speech/speech.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/error_report.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/icon.h"
#include "vocab/areas.h"
#include "vocab/overlay.h"
#include "vocab/page.h"
#include "vocab/keys.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/mti.h"
#include "vocabfiles/ravu.h"
#include "wordecho.h"

namespace frame {

// Caller ids of the scratch buffers taken here (they only appear in reports).
namespace caller {
constexpr int kInsertRun = 4, kSerialRun = 5, kTextRun = 117, kPredWord = 163, kKeyText = 170;
}

LogicCycle Cycle;
OutputKind LastOutputKind = OutputKind::None;
char* PendingPredWord = nullptr;
const char* HandedOverText = nullptr;
uint8_t KeyDisabled[112] = {};

// The function codes barred on page 3 while the system is locked.
const uint8_t SystemLockedCodes[34] = {
    FN_REVIEW_VOCAB_MENU, FN_STORE_CORE,         FN_ASSIGN_CORE_KEYS,     FN_SWAP_PAGE_KEYS,
    FN_DICTIONARY_MENU,   FN_USER_AREA_MENU,     FN_AUDITORY_PROMPT_MENU, FN_FEEDBACK_MENU,
    FN_ACCESS_METHOD_MENU, FN_SPEECH_MENU,       FN_OUTPUT_MENU,          FN_TRANSFER_MEMORY_MENU,
    FN_INSERT_TOOL,       FN_EDIT_CORE,          FN_SETTINGS_MENU,        FN_SETTINGS_1,
    FN_SETTINGS_2,        FN_SETTINGS_3,         FN_ERASE_CORE,           FN_IR_SETUP_MENU,
    FN_CREATE_PAGE,       FN_PAGE_MENU,          FN_MODIFY_PAGE,          FN_MODIFY_ACTIVITY,
    FN_SWAP_CORE_KEYS,    FN_CREATE_ACTIVITY,    FN_DELETE_PAGE,          FN_DYNAMIC_ACTIVITY_MENU,
    FN_WORD_PREDICT_MENU, FN_ASSIGN_ACTIVITY_KEYS, FN_CLOCK_MENU,         FN_NOTEBOOK_MENU,
    FN_FILE_ORGANIZER,    FN_EMAIL};

namespace {

bool vocab_defaults_ok = true;
// Set while the text of a key whose recording was queued is output: it is shown, not spoken.
bool text_of_recorded_key = false;
std::shared_ptr<plat::Event> card_detect_event;

// The display's start-up; the screen is then cleared to its background (the white top strip
// over the key area) until the pages draw themselves.
void DisplayInit() {
    ui::DisplayInit();
    ui::ClearScreen(1);
}

// The trace line of a function about to be carried out: its code and its English name (codes
// beyond the name table name no function, as its "UNKNOWN" rows do).
void trace_function(uint8_t code) {
    const char* name = code < ui::FUNCTION_CODES ? ui::MasterFunctionNames[code][ui::LA_ENGLISH] : "UNKNOWN";
    plat::trace("dispatch", "function %d \"%s\"", code, name);
}

bool is_locked_code(uint8_t code) {
    for (uint8_t c : SystemLockedCodes)
        if (c == code) return true;
    return false;
}

// Copies a user-defined key's text (a setting) into a scratch buffer as this cycle's message.
void take_setting_text(const char* text) {
    size_t n = strnlen(text, 265);
    if (n == 0) return;
    char* buf = static_cast<char*>(BufAlloc(caller::kKeyText, 266));
    if (!buf) return;
    memcpy(buf, text, n);
    Cycle.message = buf;
    Cycle.length = static_cast<int>(n);
}

// A message of exactly two bytes beginning with the function lead byte is a single function.
bool single_function(const char* msg, int len) {
    return len == 2 && static_cast<uint8_t>(msg[0]) == language::EL_FUNCTION;
}

// The 2-byte activity messages that run at once.
bool activity_runs_now(const char* msg, int len) {
    return single_function(msg, len) && (static_cast<uint8_t>(msg[1]) == FN_DELETE_LAST_SELECTION ||
                                         static_cast<uint8_t>(msg[1]) == FN_DELETE_ICON);
}

// Makes a message read from the vocabulary this cycle's input: a message that runs_now
// accepts is carried out as its function, any other is output; the buffer is given back
// when it is not kept.
void take_message(char* msg, int len, bool (*runs_now)(const char*, int)) {
    if (len <= 0) {
        if (msg) BufFree(&msg);
        return;
    }
    if (runs_now(msg, len)) {
        Cycle.function = static_cast<uint8_t>(msg[1]);
        Cycle.is_function = true;
        BufFree(&msg);
        return;
    }
    Cycle.message = msg;
    Cycle.length = len;
}

void grid_key(int key) {
    if (language::bQwertyShown) {
        // The key is an entry of the keyboard shown: its character, or after the function lead
        // byte its function code.
        const ui::KeyboardTable keyboard = ui::CurrentKeyboard();
        const int N_QWRTY_KEYS = keyboard.count;
        if (!FRAME_CHECK(key < N_QWRTY_KEYS)) return;
        const ui::OskKey& entry = keyboard.keys[key];
        if (entry.code == ui::OSK_FUNCTION) {
            Cycle.function = entry.second;
            Cycle.is_function = true;
        } else {
            Cycle.character = entry.code;
        }
        return;
    }
    if (key < 112 && KeyDisabled[key]) return;
    if (!IconSequenceMode()) {
        int page = vocab::PageForLocation(key);
        char* msg = nullptr;
        int recorded = 0;
        int len = vocab::ReadPageKey(page, key, {.message = &msg, .recorded = &recorded});
        plat::trace("vocab", "key 0x%02X page %d length %d", key, page, len);
        if (len >= 0 && recorded) {
            // A recorded key plays its recording; its text is not spoken.
            const uint8_t codes[3] = {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6),
                                      static_cast<uint8_t>(key)};
            speech::RspQueueKeyRecording(codes, 3, 'P');
        }
        if (ui::IsSystemLocked() && status.CrntPage == 3 && len >= 2 &&
            static_cast<uint8_t>(msg[0]) == language::EL_FUNCTION && is_locked_code(static_cast<uint8_t>(msg[1]))) {
            plat::trace("lock", "refused function %d", static_cast<uint8_t>(msg[1]));
            ui::ShowSystemLocked();
            if (msg) BufFree(&msg);
            Cycle.done = true;
            return;
        }
        if (len <= 0 && !vocab::PageLoggedEmptyKey()) Rasp();
        Cycle.log_kind = "PAG";
        take_message(msg, len, single_function);
        return;
    }
    // Icon-sequence communication mode: an icon key (and the sequence-end key) goes to the
    // icon-sequence engine, which hands out the message of a completed sequence.
    const char* contents = vocab::KeyContentsAt(key);
    if (const int icon = language::SeqKeyIcon(key); icon >= 0) {
        plat::trace("vocab", "icon %d", icon);
        char* msg = nullptr;
        int len = 0;
        language::SeqIconPress(icon, key, &msg, &len, false);
        Cycle.log_kind = "SEM";
        if (!msg) LastOutputKind = OutputKind::IconStep;
        take_message(msg, len, single_function);
        return;
    }
    if (vocab::bIsActRowKey(key)) {
        char* msg = nullptr;
        int len = vocab::ReadActivityRowKey(key, &msg);
        plat::trace("vocab", "activity key 0x%02X length %d", key, len);
        Cycle.log_kind = "ACT";
        take_message(msg, len, activity_runs_now);
        return;
    }
    plat::trace("vocab", "key 0x%02X contents", key);
    take_setting_text(contents);
    Cycle.log_kind = "SEM";
}

void keyboard_word(uint32_t word) {
    switch (word) {
    case 0x4606: language::KeyContextCommand(ContextCommand); Cycle.done = true; return;
    case 8: Cycle.function = FN_DELETE_CHARACTER; break;
    case 0x4D00: Cycle.function = FN_CURSOR_RIGHT; break;
    case 0x4B00: Cycle.function = FN_CURSOR_LEFT; break;
    case 0x4800: Cycle.function = FN_CURSOR_UP; break;
    case 0x5000: Cycle.function = FN_CURSOR_DOWN; break;
    case 0x5100: Cycle.function = FN_PAGE_DOWN; break;
    case 0x4900: Cycle.function = FN_PAGE_UP; break;
    case 0x4700: Cycle.function = FN_HOME; break;
    case 0x4F00: Cycle.function = FN_END; break;
    default:
        if ((word >= 32 && word <= 255) || word == 9 || word == 13) Cycle.character = static_cast<uint8_t>(word);
        return;
    }
    Cycle.is_function = true;
}

// A user-defined key: its text is taken as the input. While the hardware buttons of its mask
// are held (a key without a mask has none) the key recalibrates the touch screen instead.
void user_defined_key(const char* text, uint32_t buttons) {
    if (buttons != 0 && HardwareButtonsHeld(buttons)) {
        RecalibrateTouchScreen();
        return;
    }
    take_setting_text(text);
    Cycle.log_kind = "ACT";
}

void classify(int code) {
    switch (code) {
    case KEY_UDK1: user_defined_key(status.Udk1, 0x20 | 0x40); return;
    case KEY_UDK2: user_defined_key(status.Udk2, 0x20 | 0x80); return;
    case KEY_UDK3: user_defined_key(status.Udk3, 0); return;
    case KEY_MENU:
        Cycle.function = FN_GOTO_TOOLBOX;
        Cycle.is_function = true;
        return;
    case KEY_SPEAK: take_setting_text(status.TextArea); return;
    case KEY_HANDOVER: {
        const char* text = HandedOverText;
        HandedOverText = nullptr;
        if (text) {
            take_setting_text(text);
            delete[] text;
        }
        return;
    }
    default: break;
    }
    if (code >= KEY_PRED_FIRST && code <= KEY_PRED_LAST) {
        if (!language::bPredListShown) return;
        const char* word = language::WpSelectWord(code);
        if (!word) return;
        take_setting_text(word);
        Cycle.log_kind = "WPR";
        if (status.RavuZerav) {
            char* copy = static_cast<char*>(BufAlloc(caller::kPredWord, 64));
            if (copy) {
                snprintf(copy, 64, "%s", word);
                if (PendingPredWord) BufFree(&PendingPredWord);
                PendingPredWord = copy;
                Cycle.pred_pending = true;
            }
        }
        return;
    }
    if (code == 0 && KeyboardWord != 0) {
        keyboard_word(KeyboardWord);
        return;
    }
    if (code >= 0 && code <= 107) grid_key(code);
}

}  // namespace

void ClassifyInput(int code) { classify(code); }

void CheckFontFile() {
    plat::File f;
    if (!f.open("\\Storage Card\\System\\FONT_SM.TRG", plat::kFileRead, plat::Disposition::OpenExisting))
        AssertFailed("fp != INVALID_HANDLE_VALUE", __FILE__, __LINE__);
}

void RecalibrateTouchScreen() {
    uint8_t state[9];
    vocab::SaveScreenState(state);
    CalibrateTouch(0, 0);
    DisplayInit();
    ui::RedrawStatusArea();
    vocab::RestoreScreenState(state);
}

std::string OutputQuoted(const char* text, int length) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (int i = 0; i < length; ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {   // Latin-1 as UTF-8
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out + "\"";
}

namespace {

void trace_output(const char* where, const char* text, int length) {
    if (plat::trace_enabled()) plat::trace_line(std::string("output ") + where + " " + OutputQuoted(text, length));
}

}  // namespace

void OutputToDisplay(const char* text, int length) {
    if (!text || length <= 0) return;
    trace_output("display", text, length);
    for (int at = 0; at < length; at += 252) {
        const int n = std::min(252, length - at);
        char* piece = static_cast<char*>(BufAlloc(caller::kInsertRun, static_cast<size_t>(n) + 1));
        if (!piece) break;
        memcpy(piece, text + at, static_cast<size_t>(n));
        ui::EditorInsertText(piece, n);
        BufFree(&piece);
    }
    LastOutputKind = OutputKind::Text;
}

int OutputToSpeech(const char* text, int length) {
    if (!text || length <= 0) return 0;
    trace_output("speech", text, length);
    for (int i = 0; i < length; ++i)
        if (speech::SpeakChar(static_cast<uint8_t>(text[i])) < 0) return -1;
    return 0;
}

void OutputToHost(const char* text, int length) {
    if (!text || length <= 0) return;
    trace_output("host", text, length);
    for (int at = 0; at < length; at += 60) {
        const int n = std::min(60, length - at);
        char* piece = static_cast<char*>(BufAlloc(caller::kSerialRun, static_cast<size_t>(n)));
        if (!piece) break;
        memcpy(piece, text + at, static_cast<size_t>(n));
        SendToHost(piece, n, 1);   // takes the buffer over
    }
}

void OutputKeyMessage(const char* message, int length, int log) {
    if (!message || length <= 0) return;
    char* run = static_cast<char*>(BufAlloc(caller::kTextRun, 256));
    if (!run) return;
    language::ResetMarkers();
    if (text_of_recorded_key) language::MarkSpeech = 0;
    // After a no-break space the new text joins the word before it: its words are spoken as
    // they stand, not through the pronunciation dictionary.
    const int32_t saved_no_lookup = speech::SpeechNoLookup;
    if (ui::EditorCharBeforeCaret(ui::crntedit) == 160) speech::SpeechNoLookup = 1;
    bool spoken = false, speech_refused = false;
    int run_len = 0;
    // A run of plain text goes where the marker flags send it.
    auto flush = [&] {
        if (run_len == 0) return;
        if (language::MarkDisplay) OutputToDisplay(run, run_len);
        if (language::MarkSpeech && !speech_refused) {
            spoken = true;
            speech_refused = OutputToSpeech(run, run_len) < 0;
        }
        if (language::MarkOutput) OutputToHost(run, run_len);
        run_len = 0;
    };
    // The message is NUL-terminated within its length for the element parser.
    std::string copy(message, strnlen(message, static_cast<size_t>(length)));
    // A key that types one character, a separator or punctuation, finishes the word before the
    // caret: the word is echoed (a longer message speaks its words itself).
    const bool one_character = copy.size() == 1;
    auto word_end = [&](int c) {
        if (!one_character || !language::MarkDisplay ||
            !(language::FunctionAttr[c & 0xFF] & (language::FA_SEPARATOR | language::FA_PUNCT)))
            return;
        flush();
        WordEndHook(c, WORD_ECHO_SPEAK);
    };
    for (const char* p = copy.c_str(); *p;) {
        const char* next = language::GetNextElement(p);
        if (language::CurrentCode) {
            flush();
            word_end(language::CurrentCode);
            trace_function(language::CurrentCode);
            language::ExecuteFunction(1);
        } else if (language::CurrentChar) {
            word_end(language::CurrentChar);
            if (run_len == 256) flush();
            run[run_len++] = static_cast<char>(language::CurrentChar);
        }
        if (next == p) break;
        p = next;
    }
    flush();
    speech::SpeechNoLookup = saved_no_lookup;
    if (spoken) speech::SpeechFlush(1);
    if (log) apps::LogActivation(message, length, Cycle.log_kind ? Cycle.log_kind : "???");
    BufFree(&run);
}

int GetKeyFunction(int key) {
    language::CurrentCode = 0;
    language::ElementArgs[0] = 0;
    if (key == 0 && KeyboardWord != 0) {
        if (KeyboardWord == 13) language::CurrentCode = FN_OK;
        else if (KeyboardWord == 27) language::CurrentCode = FN_CANCEL;
        return 255;
    }
    auto take = [](const char* msg, int len) {
        const uint8_t lead = static_cast<uint8_t>(msg[0]);
        if (len >= 2 && (lead == language::EL_FUNCTION || lead == language::EL_FUNCTION_ARG1)) {
            language::CurrentCode = static_cast<uint8_t>(msg[1]);
            if (lead == language::EL_FUNCTION_ARG1 && len >= 3) language::ElementArgs[0] = static_cast<uint8_t>(msg[2]);
        }
    };
    if (key < 0 || key > 107) return 255;
    if (!IconSequenceMode()) {
        char* msg = nullptr;
        int len = vocab::ReadPageKey(vocab::PageForLocation(key), key, {.message = &msg});
        if (len > 0) take(msg, len);
        if (msg) BufFree(&msg);
        return 255;
    }
    const char* contents = vocab::KeyContentsAt(key);
    if (contents && *contents) {
        const uint8_t lead = static_cast<uint8_t>(contents[0]);
        if (lead != language::EL_FUNCTION && lead != language::EL_FUNCTION_ARG1 && lead != language::EL_FUNCTION_ARG2)
            return static_cast<uint8_t>(vocab::KeyIconAt(key));
        take(contents, static_cast<int>(strlen(contents)));
        return 255;
    }
    char* msg = nullptr;
    int len = vocab::ReadActivityRowKey(key, &msg);
    if (len > 0) take(msg, len);
    if (msg) BufFree(&msg);
    return 255;
}

void DeleteLast() {
    switch (LastOutputKind) {
    case OutputKind::Text:
        ui::EditorDeleteSinceMark();
        break;
    case OutputKind::IconStep: {
        bool selection = ui::EditorHasSelection();
        ui::EditorDeleteSinceMark();
        if (!selection && language::IconSequenceOpen()) language::IconSequenceRemoveLast();
        break;
    }
    case OutputKind::None:
        if (!IconSequenceMode())
            ui::EditorDeleteBeforeCaret();
        else
            language::IconSequenceRemoveLast();
        break;
    }
    LastOutputKind = OutputKind::None;
}

char* AppendIconName(char* end, char* buffer, size_t size, int icon) {
    if (!end || !buffer || end < buffer || static_cast<size_t>(end - buffer) >= size) return end;
    size_t room = size - static_cast<size_t>(end - buffer) - 1;   // keep the terminating NUL
    const char* name =
        icon == 242 ? language::SequenceAbortText() : (icon >= 0 && icon < 144 ? vocab::IconLabel(icon) : "");
    size_t n = std::min({strnlen(name, 8), room});
    memcpy(end, name, n);
    end += n;
    if (n < room) *end++ = ' ';
    *end = 0;
    return end;
}

void ResetSettings(int redraw) {
    SettingsReset(status);
    for (auto& copy : SavedSettings) copy = status;
    if (redraw) ui::RedrawStatusArea();
}

void RestoreSettings(int copy) {
    if (copy < 1 || copy > 3) return;
    const StatusRecord& saved = SavedSettings[copy - 1];
    // What the user is doing now stays as it is.
    const int32_t locations = status.Locations, page = status.CrntPage, which_edit = status.WhichEdit,
                  spcom = status.SpCom, language = status.Language;
    std::string notebook = static_cast<const char*>(status.CrntNotebook);
    status = saved;
    IntSettingSet(status.Locations, locations);
    IntSettingSet(status.CrntPage, page);
    IntSettingSet(status.WhichEdit, which_edit);
    IntSettingSet(status.SpCom, spcom);
    StringSettingSet(status.CrntNotebook, notebook.c_str());
    if (!language::LanguageAvailable(saved.Language)) IntSettingSet(status.Language, language);
    // The restored settings take effect: scanning with the access method's settings, the
    // synthesizer and its voices, and the status strip.
    access_methods::ScanStop();
    access_methods::ScanStart(0);
    speech::SynthSwitch();
    ui::RedrawStatusArea();
    if (!in_menu) {
        uint8_t state[9];
        vocab::SaveScreenState(state);
        vocab::RestoreScreenState(state);
    }
}

void InstallHooks() {
    ui::InstallErrorReport();
    // A reset of the global settings takes effect at once: the tone controls and the gains of
    // the two Bluetooth modules.
    GlobalsResetHook = [](GlobalSettings& globals) {
        ApplyToneControls();
        comm::BtModuleSetGain(0, globals.BTInputGainA, globals.BTOutputGainA);
        comm::BtModuleSetGain(1, globals.BTInputGainB, globals.BTOutputGainB);
    };
    TickHook = access_methods::SwitchPoll;
}

namespace {

void StartupInit() {
    access_methods::HidSetFunction(1);
    ui::VocFreeSpace(0);   // the free space of the vocabulary volume is read
    BoardStartup();
    card_detect_event = plat::open_named_event("zyn_pcmcia0_card_detect_enable_event", true, true);
    BoardSignal(0, 0);
    plat::sleep_ms(100);
    BoardSignal(0, 1);
    LoadGlobals(Globals);
    ReportingInit();
    vocab::OverlayStartup();
    apps::RemindersInit();
    if (!bVgxBoard) Delay(3000);
    comm::BtModulesStart();
    access_methods::HidSetKeyboardLayout(Globals.KbdLayout);
    // The flag file outlives an unlock password entry only when the device went down during
    // it: the lock is cleared, so a forgotten password does not lock the device for good.
    if (plat::file_exists(ui::SYSTEM_LOCK_FLAG_FILE)) {
        plat::delete_file(ui::SYSTEM_LOCK_FLAG_FILE);
        ui::ClearSystemLockSettings();
        SaveGlobals(Globals, 0);
    }
    SetBrightness();
    access_methods::ScanStartup();
    apps::DiagTimerInit();
    ApplyToneControls();
    AudioTimersInit();
    BatteryMonitorStart();
    DisplayInit();
    if (vocab::LoadVocabularyFolder(nullptr, 1) != 0) {
        if (status.Language != 0) language::StartWordPrediction();
        language::LoadPredictionFiles();
    } else {
        ResetSettings(1);
        vocab::LoadAreaKeys();
        // A default file that is missing leaves its area empty; one that is refused means
        // the defaults did not load.
        const bool ir = vocab::LoadDefaultIrArea() >= 0;
        const bool dictionary = vocab::LoadDefaultDictionary() >= 0;
        vocab_defaults_ok = ir && dictionary;
        language::LoadDefaultPredictionFiles();
        vocab::MarkAllDirty(0);
    }
    ui::SetScreenLanguage(ui::ScreenLanguage, status.Language);
    vocab::SetActivityBackground();
    CheckFontFile();
    DisplayInit();
    language::ReloadTools();
    vocabfiles::MtiLoadToolbox();
    vocab::RebuildPageNames();
    KeyRepeatInit();
    AutoPowerDownRestart();
    SerialOutputInit();
    BoardOutputSignal();
    access_methods::ScanReset();
    access_methods::PointerInit();
    ui::UpdateSpeechLamp();
    ui::EditorsCreate();
    if (!IconSequenceMode()) {
        IntSettingSet(status.SpCom, 0);
        // The start page is made current and drawn (a missing spelling page shows the
        // keyboard); there is no page change to log.
        vocab::GoToPage(status.CrntPage == 0 ? 3 : status.CrntPage, 0);
    } else {
        language::SeqUpdateState(1, 0);
        IntSettingSet(status.SpCom, SPCOM_ICON_SEQUENCE);
        language::SeqReset(1, 0, 0);
    }
    access_methods::ScanStart(0);
    access_methods::GestureInit();
    AudioRoute();
    ui::RedrawStatusArea();
    BoardSignal(0, 1);
}

}  // namespace

void DispatchInput(int code) {
    if (apps::DataLogRecordsPositions() && code >= 0 && code <= 107 && KeyboardWord == 0) {
        char line[8];
        snprintf(line, sizeof line, "=%c%c", 'A' + (code & 15), '1' + (code >> 4));
        apps::DataLogAdd(line, "LOC");
    }

    speech::RspTakeKeyRecording();   // a note left by another path is not this key's
    classify(code);
    text_of_recorded_key = speech::RspTakeKeyRecording();
    // Everything one input does to the current editor is one undo step; UNDO itself opens none.
    if (!(Cycle.is_function && Cycle.function == FN_UNDO)) ui::EditorNewUndoStep(ui::crntedit);
    if (!Cycle.done) {
        if (Cycle.character) {
            char* one = static_cast<char*>(BufAlloc(caller::kKeyText, 2));
            if (one) {
                const bool second = ui::bSecondModifier != 0;
                one[0] = static_cast<char>(Cycle.character == ' ' && second ? 0xA0 : Cycle.character);
                Cycle.message = one;
                Cycle.length = 1;
                Cycle.log_kind = "SPE";
            }
        } else if (Cycle.is_function) {
            language::CurrentCode = Cycle.function;
            trace_function(Cycle.function);
            language::ExecuteFunction(1);
        }
        if (Cycle.message) {
            if (!Cycle.pred_pending) ui::EditorHideCaret();
            // The mark at the start of the output lets DELETE-LAST-SELECTION take it away.
            ui::EditorSetMark(ui::crntedit);
            // Line ends play as CR alone (in a message terminated within its buffer).
            if (memchr(Cycle.message, 0, BufCapacity(Cycle.message))) {
                language::CollapseCrLf(Cycle.message);
                Cycle.length = static_cast<int>(strnlen(Cycle.message, static_cast<size_t>(Cycle.length)));
            }
            plat::trace("dispatch", "message %d bytes", Cycle.length);
            OutputKeyMessage(Cycle.message, Cycle.length, 1);
        }
    }
    if (Cycle.message) BufFree(&Cycle.message);
    text_of_recorded_key = false;
}

int LogicMain() {
    vocab::DbInitMemory(1);
    language::StartWordPrediction();
    apps::HelpAllocBuffers();
    comm::ModemInstallDrivers();
    comm::PhoneBookInit();
    StartupInit();
    OsUpdateCheck();
    speech::SynthStart();
    RegisterSpeechMessages();
    ui::EditorClear();
    const int32_t masking = status.VocabMasking;
    IntSettingSet(status.VocabMasking, 0);
    if (IconSequenceMode() && Globals.NoSequicon) {
        vocab::GoToPage(3, 1);
        vocab::RedrawKeys(0);
    }
    bHalted = 0;
    vocab::OpenOutputPort();
    vocab::ResetPageReturn();
    speech::SpeechInit();
    vocab::VocabStartup();
    apps::NotebookStartAutosave();
    EmptyMainHook();
    comm::CreatePhone();
    ui::IconCellsClearAll();
    vocab::ClearKeyCache();
    IntSettingSet(status.VocabMasking, masking);
    vocabfiles::UpdateVocabMasks();
    vocab::RedrawKeys(0);
    if (!vocab_defaults_ok) AssertFailed("bVOCdefaultsOK", __FILE__, __LINE__);
    plat::trace("logic", "ready");
    if (StopFlag) return 0;

    for (;;) {
        language::RefreshPrediction();
        Cycle = LogicCycle{};
        if (!FRAME_CHECK(!in_menu)) in_menu = 0;
        if (!ui::EditorIsVisible()) {
            AssertFailed("crntedit->bIsVisible()", __FILE__, __LINE__);
            ui::EditorShow();
        }
        const bool sys_shown = language::ShowSystemMessage() != 0;
        bool ravu_shown = false;
        if (PendingPredWord) {
            if (status.RavuZerav && !sys_shown) ravu_shown = vocabfiles::RavuShowWord(PendingPredWord) != 0;
            BufFree(&PendingPredWord);
        }

        int code = InputWait(IW_SPEAK | IW_MENU | IW_UDK1 | IW_UDK2 | IW_UDK3 | IW_MAIN | IW_KEYBOARD);
        // Grid key 0 and a keyboard word both read as 0; the keyboard word tells them apart.
        if (code == 0 && KeyboardWord != 0)
            plat::trace("mailbox", "0x%04X", KeyboardWord);
        else
            plat::trace("input", "0x%04X", code);
        if (ravu_shown) vocabfiles::RavuHide();
        // The release of the key that raised the notice is no new input: the panel stays
        // (shown again by the next round, its timer restarted) until a key or its timer.
        if (sys_shown && !(code > 0 && (code & KEY_RELEASE))) language::HideSystemMessage();

        DispatchInput(code);
        // Only a selection counts towards the return of a temporary page: the release of the
        // key that showed it, or a wait that timed out, is no selection.
        if (code >= 0 && !(code & KEY_RELEASE)) vocab::PageReturnToggle();
        if (StopFlag) return 0;
    }
}

}  // namespace frame
