// Key functions of the language engine that act on keys: set-up of a key the user points at
// (SETUP-KEY), storing the message window's text on a key (STORE-TEXT-AREA), dice and the
// random choice of a page key on the program's one seedable random source, and the plural of
// the word at the caret.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "elements.h"
#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "device/tones.h"
#include "device/output.h"
#include "frame/roof_hooks.h"
#include "device/io.h"
#include "device/tones.h"
#include "function.h"
#include "function_table.h"
#include "getnext.h"
#include "language/function_codes.h"
#include "platform/random.h"
#include "platform/trace.h"
#include "sequicon.h"
#include "speech/Digspch.h"
#include "speech/speech.h"
#include "ui/texts.h"
#include "ui/Editor.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/corekeys.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/page_cmds.h"
#include "vocab/storemode.h"

namespace language {

namespace {

// The most dice one activation rolls: the dice menu's bound, also for a stored argument.
constexpr int MAX_DICE = 6;

// Markers a random choice keeps (they say where the text goes) and those whose text it drops
// with them (text meant for the computer or a prompt, never said as the choice).
bool KeptMarker(uint8_t code) {
    return code == FN_TEXT_MARKER || code == FN_SPEECH_MARKER || code == FN_TEXT_SPEECH_MARKER ||
           code == FN_OUTPUT_MARKER;
}
bool MarkerWithText(uint8_t code) {
    return code == FN_KXM_MARKER || code == FN_IBM_MARKER || code == FN_MAC_MARKER || code == FN_PROMPT_MARKER;
}

// The message of a random choice: plain characters and the kept markers; whether a plain
// character is among them.
std::string ChoiceText(const char* message, int length, bool* has_text) {
    std::string out;
    *has_text = false;
    int i = 0;
    while (i < length && message[i]) {
        const auto c = static_cast<uint8_t>(message[i]);
        if (!(FunctionAttr[c] & FA_LEAD)) {
            out.push_back(message[i++]);
            *has_text = true;
            continue;
        }
        const int n = std::max(1, ElementLength(message + i));
        const auto code = i + 1 < length ? static_cast<uint8_t>(message[i + 1]) : 0;
        if (c == EL_FUNCTION && KeptMarker(code)) out.append(message + i, 2);
        i += n;
        if (!MarkerWithText(code)) continue;
        while (i < length && message[i] && !(FunctionAttr[static_cast<uint8_t>(message[i])] & FA_LEAD)) ++i;
        // A prompt's text ends with a second PROMPT-MARKER; what follows it is the key's own.
        if (code == FN_PROMPT_MARKER && i + 1 < length && static_cast<uint8_t>(message[i]) == EL_FUNCTION &&
            static_cast<uint8_t>(message[i + 1]) == FN_PROMPT_MARKER)
            i += 2;
    }
    return out;
}

// Whether a page key can be chosen: not see-through, and a recording or something to say.
bool UsableKey(int page, int location, std::string* text, bool* has_text, int* recorded) {
    if (vocab::PageLocSeeThrough(page, location)) return false;
    char* message = nullptr;
    *recorded = 0;
    const int n = vocab::ReadPageKey(page, location, {.message = &message, .recorded = recorded});
    *has_text = false;
    if (n > 0 && message) *text = ChoiceText(message, n, has_text);
    if (message) frame::BufFree(&message);
    return *has_text || *recorded;
}

}  // namespace

// ---------------------------------------------------------------- choosing a key

namespace {

using frame::status;

// The inputs a key choice takes: the text area (127), the Tools button, the user keys, raw.
constexpr int KEY_CHOICE_INPUT = ui::IW_SPEAK | ui::IW_MENU | ui::IW_RAW | ui::IW_UDK1 |
                                 ui::IW_UDK2 | ui::IW_UDK3;
// The message line names at most this much of a text to store; a longer one shows its first
// STORE_SHOWN_CHARS characters and "...".
constexpr int STORE_SHOWN_MAX = 50, STORE_SHOWN_CHARS = 47;

// The refusals both key functions share: the system lock, the toolbox page (left for the page
// before it when there is one), a message box up. True when refused.
bool RefuseKeyChoice(const char* what) {
    if (ui::IsSystemLocked()) {
        plat::trace("refused", "%s system locked", what);
        ui::ShowSystemLocked();
        return true;
    }
    if (!frame::IconSequenceMode() && status.CrntPage == vocab::TOOLBOX_PAGE) {
        vocab::GoBackPage();
        if (status.CrntPage == vocab::TOOLBOX_PAGE) {
            plat::trace("refused", "%s toolbox page", what);
            device::Rasp();
            return true;
        }
    }
    if (ui::menuState.MenuMessageSuppressed.load()) {
        plat::trace("refused", "%s message box", what);
        device::Rasp();
        return true;
    }
    return false;
}

// The grid of the keys on screen.
bool OnGrid(int key) {
    int rows = 0, columns = 0;
    vocab::GetGridSize(frame::IconSequenceMode() ? static_cast<int>(status.Locations) : vocab::PageKeySize(), &rows,
                       &columns);
    return key >= 0 && (key >> 4) < rows && (key & 15) < columns;
}

// A key no key function can act on: status keys, device buttons, prediction entries, places
// off the grid, or any key while a message box is up.
bool InvalidKey(int key) {
    return key >= ui::KEY_MENU || !OnGrid(key) || ui::menuState.MenuMessageSuppressed.load();
}

// Shows the keys again where what the user may choose is drawn differently now: in page mode a
// scene over the page, the vocabulary masks or see-through places hide or shade keys.
void ShowChoosableKeys() {
    if (frame::IconSequenceMode()) return;
    if (vocab::pageState.bPageHasScene || status.VocabMasking) vocab::DrawPageKeys(1, 1, 0, nullptr, 1);
}

// The next key pressed (releases skipped; what was typed ahead is kept).
int WaitKeyChoice() {
    for (;;) {
        const int code = ui::InputWait(KEY_CHOICE_INPUT);
        if (code >= 0 && !(code & ui::KEY_RELEASE)) return code;
    }
}

// The screen after a key function changed keys.
void RedrawMainScreen() {
    if (!frame::IconSequenceMode()) ui::ClearScreen(0);
    vocab::RedrawKeys(0);
}

// The icon sequence an icon key makes: the current sequence (the theme icons when it is
// empty) and the key's icon; its length, or 0 when a sixth icon would be needed.
int KeySequence(int icon, uint8_t sequence[SEQ_MAX_ICONS]) {
    int n = 0;
    if (seqState.SeqLength > 0) {
        for (; n < seqState.SeqLength && n < SEQ_MAX_ICONS; ++n) sequence[n] = seqState.SeqBuffer[n];
    } else {
        const int32_t themes[4] = {status.ThemeIcon1, status.ThemeIcon2, status.ThemeIcon3, status.ThemeIcon4};
        for (; n < std::min<int>(status.Theme, 4); ++n) sequence[n] = static_cast<uint8_t>(themes[n]);
    }
    if (n >= SEQ_MAX_ICONS) return 0;
    sequence[n++] = static_cast<uint8_t>(icon);
    return n;
}

bool KeyHasContents(int key) {
    const char* contents = vocab::KeyContentsAt(key);
    return contents && *contents;
}

bool KeyHasIconFile(int key) {
    const char* file = vocab::keysState.KeyGrid[key].IconFile;
    return file && *file;
}

// The Zirerururi Divevav status key: masking switched as ZIRERURURI-DIVEVAV-ON/OFF switches it
// (the masks brought up to date when it comes on, the mask state shown, the keys redrawn).
void SwitchMasking() {
    if (const FunctionHandler handler = FindFunctionRow(FN_ZIRERURURI_DIVEVAV_ON_OFF))
        handler(FunctionCall{.code = FN_ZIRERURURI_DIVEVAV_ON_OFF}, 1);
    if (!status.VocabMasking) memset(vocab::pageState.KeyChangedFlags, 0, sizeof vocab::pageState.KeyChangedFlags);
    RedrawMainScreen();
}

// Page mode: the page editing screen of the page showing at the location, on that key. The
// temporary page and the return-to-page words stay as they were around it.
void EditPageKey(int key) {
    if (!device::BatteryOkForSave()) return;
    const int page = vocab::PageForLocation(key);
    const int32_t temp = vocab::pageState.TempPage, temp_return = vocab::pageState.TempReturn, just_shown = vocab::pageState.TempJustShown;
    const int32_t seen = vocab::pageState.ReturnSeen, return_page = vocab::pageState.ReturnPage, armed = vocab::pageState.ReturnArmed;
    uint8_t screen[vocab::SCREEN_STATE_SIZE];
    vocab::SaveScreenState(screen);
    if (vocab::LoadPageHeader(page))
        vocab::PageEditScreen(key);
    else
        device::Rasp();
    vocab::RestoreScreenState(screen);
    vocab::pageState.TempPage = temp;
    vocab::pageState.TempReturn = temp_return;
    vocab::pageState.TempJustShown = just_shown;
    vocab::pageState.ReturnSeen = seen;
    vocab::pageState.ReturnPage = return_page;
    vocab::pageState.ReturnArmed = armed;
    if (temp) vocab::RedrawKeys(0);
}

// Communication mode, an icon key: Store mode on the sequence it makes, or the look of a
// partial sequence, or the key's own definition. A sequence that begins longer ones holds no
// message of its own (Store mode refuses it): its key is set up by its mid-sequence category
// (the look it shows before the next icon) or, for a single icon without one, by the key's
// own definition.
void SetUpIconKey(int key) {
    uint8_t sequence[SEQ_MAX_ICONS];
    const int n = KeySequence(vocab::KeyIconAt(key), sequence);
    if (n == 0) {
        device::Rasp();
        return;
    }
    const int found = vocab::DbFindRecord(vocab::SEQ_AREA, sequence, n);
    const bool stored = found & 2, longer = found & 1;
    if (!longer && (stored || n > 1 || KeyHasIconFile(key))) {
        vocab::StoreCmdWith(stored ? 1 : 0, sequence, n);
        return;
    }
    uint8_t category[1 + SEQ_MAX_ICONS] = {vocab::MID_SEQ_CATEGORY_KEY};
    memcpy(category + 1, sequence, static_cast<size_t>(n));
    const bool category_stored = n < SEQ_MAX_ICONS && (vocab::DbFindRecord(vocab::SEQ_AREA, category, n + 1) & 2);
    if (!stored && status.DoMidSeqCats && ((n == 1 && status.DoFirstCats && category_stored) || (n > 1 && n < SEQ_MAX_ICONS)))
        vocab::StoreMidSeqCategoryOf(sequence, n);
    else if (n == 1 && !stored)
        vocab::OverlayMenuCmd(key);
    else
        vocab::StoreCmdWith(stored ? 1 : 0, sequence, n);   // both stored and begun by others: its message says why not
}

void SetUpKey(int key, int divevav_key, int hide_show_key, int cancel_key) {
    if (key == divevav_key) {
        SwitchMasking();
        return;
    }
    if (key == hide_show_key) {
        if (frame::IconSequenceMode()) {
            vocab::HideShowKeysCmd();
        } else if (status.CrntPage == vocab::TOOLBOX_PAGE) {
            device::Rasp();
        } else {
            vocab::ClearTempPage();
            vocab::EditPageSeeThrough(status.CrntPage);
        }
        RedrawMainScreen();
        return;
    }
    if (key == cancel_key || key == ui::KEY_SPEAK) return;
    if (InvalidKey(key)) {
        plat::trace("refused", "key setup %d", key);
        device::Rasp();
        return;
    }
    if (!frame::IconSequenceMode()) {
        EditPageKey(key);
    } else if (vocab::bIsActRowKey(key)) {
        int a = 0, f = 0;
        vocab::GetActivityRowPos(&a, &f);
        vocab::EditActivity(a, f, key & 15);
    } else if (KeyHasContents(key)) {
        vocab::OverlayMenuCmd(key);
    } else {
        SetUpIconKey(key);
    }
    RedrawMainScreen();
}

}  // namespace

void KeySetup(int key) {
    if (RefuseKeyChoice("key setup")) return;
    // The status keys of the choice: Zirerururi Divevav (not without icon sequences),
    // Hide/Show Keys and Cancel.
    const bool no_sequences = frame::Globals.NoSequicon;
    const int divevav_key = no_sequences ? -1 : ui::STATUS_KEY_CODE;
    const int hide_show_key = ui::STATUS_KEY_CODE + (no_sequences ? 0 : 1);
    const int cancel_key = hide_show_key + 1;
    const bool asked = key < 0;
    if (asked) {
        ui::EditorHide();
        ui::MenuSetMessage(ui::PROMPT_SELECT_KEY_TO_MODIFY, ui::PROMPT_OR_SELECT_STATUS_KEY);
        ui::StatusKeyDef keys[3];
        int n = 0;
        if (!no_sequences)
            keys[n++] = {divevav_key, status.VocabMasking ? ui::PROMPT_TURN_DIVEVAV_OFF : ui::PROMPT_TURN_DIVEVAV_ON};
        keys[n++] = {hide_show_key, ui::PROMPT_HIDE_SHOW_KEYS};
        keys[n++] = {cancel_key, ui::PROMPT_CANCEL};
        ui::StatusKeysSet(keys, n);
        ShowChoosableKeys();
        key = WaitKeyChoice();
        ui::StatusKeysClear();
    }
    plat::trace("keys", "setup %d", key);
    SetUpKey(key, asked ? divevav_key : -1, asked ? hide_show_key : -1, asked ? cancel_key : -1);
    if (asked) ui::EditorShow();
}

// ---------------------------------------------------------------- storing the message window's text

namespace {

// Whether the user lets stored contents go.
bool ReplaceConfirmed() {
    return ui::PromptBox(ui::MB_YESNO, ui::PROMPT_REPLACE_EXISTING_MESSAGE_Q) == ui::MB_ANSWER_YES;
}

// A write the area had no room for: the old contents are still there.
void ReportNoRoom(int result) {
    plat::trace("refused", "store text no room (%d)", result);
    device::Rasp();
    ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
}

// Communication mode, an icon key: the sequence it makes gets the text. A stored sequence is
// replaced only after Yes; its recording goes once the new record is in place.
void StoreOnSequence(int key, const std::string& text) {
    if (KeyHasContents(key)) {
        device::Rasp();
        return;
    }
    uint8_t sequence[SEQ_MAX_ICONS];
    const int n = KeySequence(vocab::KeyIconAt(key), sequence);
    const int found = n > 0 ? vocab::DbFindRecord(vocab::SEQ_AREA, sequence, n) : 0;
    const bool stored = found & 2;
    if (n == 0 || (found & 1) || (n == 1 && !stored && !KeyHasIconFile(key))) {
        plat::trace("refused", "store text sequence of key %d", key);
        device::Rasp();
        return;
    }
    DropCtrl();
    if (stored && !ReplaceConfirmed()) return;
    if (!device::BatteryOkForSave()) return;
    const uint32_t colour = static_cast<uint32_t>(static_cast<int32_t>(vocab::keysState.KeyGrid[key].Color)) & 0xFFFFFFu;
    const int result = vocab::DbReplaceRecord(vocab::SEQ_AREA, sequence, n,
                                              {.message = text.data(), .messageLen = static_cast<int>(text.size()),
                                               .colour = colour});
    if (result != vocab::DB_OK) {
        ReportNoRoom(result);
        return;
    }
    if (stored) device::RspDelete(0, sequence, n, 'M');
    plat::trace("keys", "stored %zu bytes on a sequence of %d icons", text.size(), n);
}

// Communication mode, an activity-row key of the activity shown (not the row of tools).
void StoreOnActivityKey(int key, const std::string& text) {
    if (vocab::actState.TempActivity < 0 && status.GetActivity) {
        plat::trace("refused", "store text tool row");
        device::Rasp();
        return;
    }
    int a = 0, f = 0;
    vocab::GetActivityRowPos(&a, &f);
    int recorded = 0;
    const bool existing = vocab::ReadActivityKey(a, f, key, {.recorded = &recorded}) >= 0 || recorded;
    if (existing && !ReplaceConfirmed()) return;
    if (!device::BatteryOkForSave()) return;
    const int result = vocab::WriteActivityKey(
        a, f, key, {.message = text.data(), .messageLen = static_cast<int>(text.size()), .colour = vocab::NO_COLOR});
    if (result != vocab::DB_OK) {
        ReportNoRoom(result);
        return;
    }
    if (recorded) {
        const uint8_t codes[4] = {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), static_cast<uint8_t>(f),
                                  static_cast<uint8_t>(key)};
        device::RspDelete(0, codes, 4, 'A');
    }
    plat::trace("keys", "stored %zu bytes on activity %d frame %d key %d", text.size(), a, f, key);
}

// Page mode: the key of the page showing at the location.
void StoreOnPageKey(int key, const std::string& text) {
    const int page = vocab::PageForLocation(key);
    if (page == vocab::TOOLBOX_PAGE) {
        device::Rasp();
        return;
    }
    int recorded = 0;
    const bool existing = vocab::ReadPageKey(page, key, {.recorded = &recorded}) >= 0 || recorded;
    if (existing && !ReplaceConfirmed()) return;
    if (!device::BatteryOkForSave()) return;
    const int result = vocab::WritePageKey(
        page, key, {.message = text.data(), .messageLen = static_cast<int>(text.size()), .colour = vocab::NO_COLOR});
    if (result != vocab::DB_OK) {
        ReportNoRoom(result);
        return;
    }
    if (recorded) {
        const uint8_t codes[3] = {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6),
                                  static_cast<uint8_t>(key)};
        device::RspDelete(0, codes, 3, 'P');
    }
    plat::trace("keys", "stored %zu bytes on page %d key 0x%02X", text.size(), page, key);
}

// The text to store: the message window's selection, or all of its text.
std::string MessageWindowText() {
    const ui::Editor* ed = ui::edState.workspace;
    if (!ed || !ed->m_pText || ed->m_iTextLen <= 0) return {};
    int begin = 0, end = 0;
    if (ui::EditorGetSelection(ui::edState.workspace, &begin, &end, true) && end > begin && begin >= 0 &&
        end <= ed->m_iTextLen)
        return std::string(ed->m_pText + begin, static_cast<size_t>(end - begin));
    return std::string(ed->m_pText, static_cast<size_t>(ed->m_iTextLen));
}

}  // namespace

void StoreTextToKey() {
    if (RefuseKeyChoice("store text")) return;
    const std::string text = MessageWindowText();
    if (text.empty()) {
        plat::trace("refused", "store text empty");
        device::Rasp();
        return;
    }
    // A key's message holds at most DB_MAX_MESSAGE bytes: a longer text is refused before
    // anything stored is touched.
    if (text.size() > static_cast<size_t>(vocab::DB_MAX_MESSAGE)) {
        plat::trace("refused", "store text %zu bytes", text.size());
        device::Rasp();
        char box[ui::MAX_MSGBOX_LEN + 1];
        snprintf(box, sizeof box, ui::TXT[ui::PROMPT_TEXT_TOO_LONG_FOR_KEY], static_cast<int>(text.size()),
                 vocab::DB_MAX_MESSAGE);
        ui::message_box(ui::MB_OK, box);
        return;
    }
    const std::string shown = text.size() > static_cast<size_t>(STORE_SHOWN_MAX)
                                  ? text.substr(0, STORE_SHOWN_CHARS) + "..."
                                  : text;
    char line[ui::MAX_MENU_MSG + 1];
    snprintf(line, sizeof line, ui::TXT[ui::PROMPT_SELECT_KEY_TO_STORE_S], shown.c_str());
    plat::trace("keys", "store ask \"%s\"", plat::trace_quoted(line, {.latin1 = true}).c_str());
    ui::EditorHide();
    ui::MenuSetMessageText(line);
    ShowChoosableKeys();
    const int key = WaitKeyChoice();
    plat::trace("keys", "store on %d", key);
    if (key != ui::KEY_SPEAK) {
        if (InvalidKey(key)) {
            plat::trace("refused", "store text key %d", key);
            device::Rasp();
        } else if (!frame::IconSequenceMode()) {
            StoreOnPageKey(key, text);
        } else if (vocab::bIsActRowKey(key)) {
            StoreOnActivityKey(key, text);
        } else {
            StoreOnSequence(key, text);
        }
    }
    RedrawMainScreen();
    ui::EditorShow();
}

void RollDice(int count) {
    if (count < 1) return;
    if (count > MAX_DICE) count = MAX_DICE;
    for (int i = 0; i < count; ++i) {
        const int d = static_cast<int>(plat::random_next() % 6) + 1;
        const char text[3] = {static_cast<char>('0' + d), ' ', 0};
        plat::trace("dice", "%d", d);
        ui::EditorAddText(ui::edState.crntedit, text);
        if (frame::status.SpeechOn) {
            speech::SpeakChar('0' + d);
            speech::SpeechFlush(1);
        }
    }
}

int RandomChoice(int page) {
    // The places of the page's layout; each usable one is equally likely. Only these are
    // drawn from, so a page whose usable keys all lie off its layout ends at once.
    int locations = 0;
    vocab::GetPageInfo(page, &locations);
    int rows = 0, columns = 0;
    vocab::GetGridSize(locations, &rows, &columns);
    std::vector<int> usable;
    std::string text;
    bool has_text = false;
    int recorded = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (UsableKey(page, r << 4 | c, &text, &has_text, &recorded)) usable.push_back(r << 4 | c);
    if (usable.empty()) {
        plat::trace("random", "page %d: no key to choose", page);
        return -1;
    }
    const int location = usable[plat::random_next() % usable.size()];
    UsableKey(page, location, &text, &has_text, &recorded);
    plat::trace("random", "page %d key 0x%02X", page, location);
    if (has_text) {
        if (auto* output = frame::roofHooks.OutputKeyMessage.load()) output(text.c_str(), static_cast<int>(text.size()), 0);
        return location;
    }
    speech::SpeechFlush(1);
    if (frame::status.SpeechOn) {
        const uint8_t key[3] = {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6),
                                static_cast<uint8_t>(location)};
        speech::RspQueueKeyRecording(key, 3, 'P');
    }
    return location;
}

namespace {

// One ending rule: the ending (upper case), how many letters go and which come instead
// ("" when the word stays as it is).
struct PluralRule {
    const char* ending;
    int remove;
    const char* add;
};

// The rules in the order they are tried within one ending length.
constexpr PluralRule kEnglishPlural[] = {
    {"AFE", 0, "s"},                                                               // cafe, safe
    {"AY", 0, "s"}, {"EY", 0, "s"}, {"IY", 0, "s"}, {"OY", 0, "s"}, {"UY", 0, "s"}, {"ZO", 0, "s"},
    {"CH", 0, "es"}, {"SH", 0, "es"}, {"ZZ", 0, "es"},
    {"O", 0, "es"}, {"S", 0, "es"}, {"X", 0, "es"}, {"Z", 0, "es"},
    {"Y", 1, "ies"},
    {"FE", 2, "ves"},
    {"LF", 1, "ves"},
    {"MAN", 3, "men"},
};
constexpr PluralRule kFrenchPlural[] = {
    {"S", 0, ""}, {"X", 0, ""}, {"Z", 0, ""},
    {"AL", 1, "ux"},
    {"AIL", 2, "ux"},
    {"AU", 0, "x"}, {"EU", 0, "x"}, {"OU", 0, "x"},
};

template <size_t N>
PluralRule FindPluralRule(const PluralRule (&rules)[N], const char* word, int n, const char* otherwise) {
    // The word's last three letters are tried against every rule, then its last two, then its
    // last one.
    char upper[4] = {};
    const int tail = std::min(n, 3);
    for (int i = 0; i < tail; ++i)
        upper[i] = static_cast<char>(frame::toupper(static_cast<uint8_t>(word[n - tail + i])));
    for (int len = tail; len >= 1; --len) {
        const char* ending = upper + tail - len;
        for (const PluralRule& r : rules)
            if (static_cast<int>(strlen(r.ending)) == len && memcmp(r.ending, ending, static_cast<size_t>(len)) == 0)
                return r;
    }
    return {"", 0, otherwise};
}

// Finds the word PLURAL works on around the caret: its start and end. False (after the error
// buzz) when there is none or a function element stands inside it.
bool PluralWord(const ui::Editor* ed, int* start, int* end) {
    const char* t = ed->m_pText;
    const int len = ed->m_iTextLen, caret = std::clamp(ed->m_iCaretLoc, 0, len);
    auto separator = [&](int i) { return i >= len || (FunctionAttr[static_cast<uint8_t>(t[i])] & FA_SEPARATOR) != 0; };
    int e = caret;
    if (!separator(caret)) {
        while (!separator(e)) ++e;
    } else {
        while (e > 0 && (separator(e - 1) || strchr(",.?!;:", t[e - 1]) != nullptr)) --e;
        if (e == 0) return device::Rasp(), false;
    }
    int s = e;
    while (s > 0 && !separator(s - 1)) --s;
    // Function elements at the word's start are no letters of it; one inside it spoils it.
    while (s < e && (FunctionAttr[static_cast<uint8_t>(t[s])] & FA_LEAD)) {
        char element[8] = {};
        memcpy(element, t + s, static_cast<size_t>(std::min(e - s, 7)));
        const int n = ElementLength(element);
        s += n > 0 ? n : 1;
    }
    for (int i = s; i < e; ++i)
        if (FunctionAttr[static_cast<uint8_t>(t[i])] & FA_LEAD) return device::Rasp(), false;
    if (s > e) {
        frame::AssertFailed("word_start <= word_end", __FILE__, __LINE__);
        return false;
    }
    if (s == e) return device::Rasp(), false;
    *start = s;
    *end = e;
    return true;
}

// Repeats the change on the connected computer: the text after the word and the removed
// letters are erased, the new letters and the text after the word sent again. A failed send
// switches the output flag off.
void PluralToHost(const ui::Editor* ed, int word_end, int remove, const std::string& added) {
    using frame::status;
    const char* del = status.SerialDel;
    const int after = ed->m_iTextLen - word_end;
    if (!status.Output || status.DelayedOutput || !outMarkers.bOutputOn || !del[0]) return;
    std::string run;
    for (int i = 0; i < after + remove; ++i) run += del;
    run += added;
    run.append(ed->m_pText + word_end, static_cast<size_t>(after));
    if (device::OutputToHost(run.data(), static_cast<int>(run.size())) < 0) outMarkers.bOutputOn = 0;
}

}  // namespace

std::string PluralEnding(const char* word, int n, int language, int* remove) {
    *remove = 0;
    if (!word || n <= 0) return "";
    const PluralRule r = language == ui::LA_FRENCH ? FindPluralRule(kFrenchPlural, word, n, "s")
                                                   : FindPluralRule(kEnglishPlural, word, n, "s");
    *remove = std::min(r.remove, n);
    return r.add;
}

void Plural() {
    ui::Editor* ed = ui::edState.crntedit;
    const int language = frame::status.Language;
    if (language != ui::LA_ENGLISH && language != ui::LA_FRENCH) {
        device::Rasp();
        return;
    }
    if (!ed || ed->m_iTextLen <= 0 || ui::EditorIsReadOnly()) return;
    int start = 0, end = 0;
    if (!PluralWord(ed, &start, &end)) return;
    int remove = 0;
    std::string added = PluralEnding(ed->m_pText + start, end - start, language, &remove);
    for (char& c : added) c = static_cast<char>(ShiftChar(static_cast<uint8_t>(c)));
    if (plat::trace_enabled())
        plat::trace_line("plural " + device::OutputQuoted(ed->m_pText + start, end - start) + " -" + std::to_string(remove) +
                         " +" + device::OutputQuoted(added.data(), static_cast<int>(added.size())));
    if (remove == 0 && added.empty()) return;
    const int caret = ed->m_iCaretLoc;
    ui::EditorBeginUpdate();
    PluralToHost(ed, end, remove, added);
    ui::EditorNewUndoStep(ed);
    ui::EditorSetSelection(ed, end - remove, end);
    if (remove > 0) ui::EditorDeleteSelection(ed);
    ui::EditorAddTextN(ed, added.data(), static_cast<int>(added.size()));
    const int net = static_cast<int>(added.size()) - remove;
    if (caret >= end) ui::EditorSetSelection(ed, caret + net, caret + net);
    else ui::EditorSetSelection(ed, caret, caret);
    if (frame::status.SpeechOn) speech::SpeakRange(ed->m_pText + start, ed->m_pText + end + net - 1);
    ui::EditorEndUpdate();
}

}  // namespace language
