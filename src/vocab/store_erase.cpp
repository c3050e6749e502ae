// ERASE-CORE and MID-SEQ-CATEGORY: erasing what an icon sequence holds, and the key look of a
// partial sequence shown while the user is in the middle of it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "iconcats.h"
#include "keys.h"
#include "language/sequicon.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "speech/synth.h"
#include "store.h"
#include "storemode.h"
#include "textentry.h"
#include "ui/colour.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "platform/msgbox.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "free_space.h"
#include "seq_bar.h"
#include "ui/texts.h"

namespace vocab {

using frame::status;

// Erases what an icon sequence holds, and edits the look (icon, label, colour) shown for a partial
// sequence. Erasing takes the sequence from language::seqState, entered on the spot or put there
// beforehand by a preset caller, and deletes its record and its activity link. The look editor
// copies the partial sequence and its stored look into g_mid, lets the menu handlers change that
// copy, and writes to the database only on OK. Looks share SEQ_AREA with the sequences, their keys
// starting with MID_SEQ_CATEGORY_KEY. StoreShared carries the saved screen and the theme mark of
// an erase.
StoreSharedT StoreShared;

namespace {

// The settings a themed selection changes.
struct ThemeSettings {
    int theme, icon1, icon2;
};
// Filled by StoreThemeBegin before it changes a setting. StoreThemeEnd may read it only after a
// Begin that set themed.
ThemeSettings g_theme{};

}  // namespace

// Packs a colour word: RGB in bits 0-23, transparency in bit 31, and bits 24-30 taken over from
// keep. With key colour 0xFF8040, a transparent key and keep 0x12000000 the result is 0x92FF8040.
// An icon without a grid key gets NO_COLOR's RGB and bit 31 instead.
uint32_t IconKeyColour(int icon, uint32_t keep) {
    const int key = icon >= 0 && icon < KEY_ICONS ? IconKeyLocation(icon) : -1;
    if (key < 0 || key >= KEY_SLOTS) return (NO_COLOR & 0x80FFFFFFu) | (keep & 0x7F000000u);
    // The mask drops the upper byte of Color, which would otherwise spill into the transparency
    // and kept bits.
    const uint32_t rgb = static_cast<uint32_t>(int(keysState.KeyGrid[key].Color)) & 0xFFFFFFu;
    const uint32_t transparent = int(keysState.KeyGrid[key].Transparent) ? 0x80000000u : 0;
    return rgb | transparent | (keep & 0x7F000000u);
}

// Each AppendIconName call returns the new end of the text, where the next name goes on. A count
// of 0 leaves the empty text; a size of 0 or less leaves out untouched.
void SequenceIconNames(const uint8_t* icons, int count, char* out, int size) {
    if (size <= 0) return;
    out[0] = 0;
    char* end = out;
    for (int i = 0; i < count; ++i) end = AppendIconName(end, out, static_cast<size_t>(size), icons[i]);
}

// Returns 1 to go on and 0 when the target icon was cancelled. With the second modifier off it
// also returns 1, but themed stays 0, so a caller must look at both values.
int StoreThemeBegin(int* themed) {
    *themed = 0;
    if (!ui::statusStrip.bSecondModifier) return 1;
    // The modifier is used up here, so it does not also apply to the sequence entered next.
    ui::statusStrip.bSecondModifier = 0;
    ui::UpdateShiftLamps();
    StoreShared.theme = 1;
    g_theme = {status.Theme, status.ThemeIcon1, status.ThemeIcon2};
    frame::IntSettingSet(status.ThemeIcon1, STORE_THEME_ICON);
    frame::IntSettingSet(status.Theme, 1);
    const int icon = language::SeqSelectIcon(ui::PromptText(ui::PROMPT_TARGET_ICON), 0);
    // ThemeIcon2 has not been written yet at this point, so putting back two settings is enough.
    if (icon < 0) {
        frame::IntSettingSet(status.Theme, g_theme.theme);
        frame::IntSettingSet(status.ThemeIcon1, g_theme.icon1);
        return 0;
    }
    frame::IntSettingSet(status.ThemeIcon1, STORE_THEME_ICON);
    frame::IntSettingSet(status.ThemeIcon2, icon);
    frame::IntSettingSet(status.Theme, 2);
    *themed = 1;
    return 1;
}

void StoreThemeEnd(int themed) {
    // Without this test a plain run would write values left in g_theme by an earlier run, or its
    // initial zeros, into the settings.
    if (!themed) return;
    frame::IntSettingSet(status.Theme, g_theme.theme);
    frame::IntSettingSet(status.ThemeIcon1, g_theme.icon1);
    frame::IntSettingSet(status.ThemeIcon2, g_theme.icon2);
}

// ---------------------------------------------------------------- ERASE-CORE

void EraseStoredKeyPreset(int preset) {
    if (!device::BatteryOkForSave()) return;
    StoreShared.theme = 0;
    if (preset == 0) {
        SaveScreenState(StoreShared.screen);
        int themed = 0;
        if (!StoreThemeBegin(&themed)) {
            RestoreScreenState(StoreShared.screen);
            return;
        }
        const int entered = language::SeqEnterSequence(ui::PromptText(ui::PROMPT_ERASE_SEQUENCE), STORE_SEQUENCE_END, themed, 0);
        // The theme settings go back before the result is tested, so a cancelled entry restores
        // them too.
        StoreThemeEnd(themed);
        if (!entered) {
            RestoreScreenState(StoreShared.screen);
            return;
        }
    }
    uint8_t key[DB_MAX_ICONS];
    const int n = std::clamp(language::seqState.SeqLength, 0, DB_MAX_ICONS);
    memcpy(key, language::seqState.SeqBuffer, static_cast<size_t>(n));
    // Bit 2 of the result is required. A result of 1, which MidSeqSelect accepts as the beginning
    // of a sequence, fails here: 1 & 2 is 0.
    if (n == 0 || !(DbFindRecord(SEQ_AREA, key, n) & 2)) {
        device::Rasp();
    } else {
        int yes = 1;
        if (preset == 0) {
            char names[65];
            SequenceIconNames(key, n, names, sizeof names);
            // The buffer holds 64 characters and the NUL: a text of 63 still has room for the
            // question mark, one of 64 goes without it.
            if (strlen(names) < 64) strcat(names, "?");
            char question[ui::MAX_MSGBOX_LEN + 1];
            snprintf(question, sizeof question, ui::PromptText(ui::PROMPT_REALLY_ERASE), names);
            yes = ui::message_box(ui::MB_YESNO, question) == ui::MB_ANSWER_YES;
        }
        // The battery is asked again because the question may have stood open for a long time
        // since the first check.
        if (yes && device::BatteryOkForSave()) {
            DbDeleteRecord(SEQ_AREA, key, n);
            device::RspDelete(0, key, n, 'M');
            // The sequence no longer opens a dynamic activity.
            uint8_t link[1 + DB_MAX_ICONS];
            // The link's key is a marker byte followed by the whole sequence, hence the array of
            // one byte more than DB_MAX_ICONS.
            link[0] = DYNAMIC_ACTIVITY_LINK_KEY;
            memcpy(link + 1, key, static_cast<size_t>(n));
            DbDeleteRecord(SPELL_AREA, link, n + 1);
            plat::trace("store", "erased %d icons", n);
        }
    }
    if (preset == 0) RestoreScreenState(StoreShared.screen);
}

void EraseStoredKey() { EraseStoredKeyPreset(0); }

// ---------------------------------------------------------------- MID-SEQ-CATEGORY

int MidSeqSave(const uint8_t* partial, int length, const char* icon, const char* label, uint32_t colour) {
    if (length < 1 || length > DB_MAX_ICONS - 1) return DB_BAD_KEY;
    uint8_t key[DB_MAX_ICONS];
    key[0] = MID_SEQ_CATEGORY_KEY;
    memcpy(key + 1, partial, static_cast<size_t>(length));
    const uint32_t plain = IconKeyColour(partial[length - 1], 0);
    // A look equal to the default needs no record: no icon, no label and the RGB of the last
    // icon's key. Only the low 24 bits count, so 0x80FF8040 matches 0x00FF8040. DB_OK comes back
    // even if there was nothing to delete.
    if (!icon[0] && !label[0] && (colour & 0xFFFFFFu) == (plain & 0xFFFFFFu)) {
        DbDeleteRecord(SEQ_AREA, key, length + 1);
        return DB_OK;
    }
    // The replace keeps the old look when the new one does not fit.
    const int result = DbReplaceRecord(SEQ_AREA, key, length + 1, {.message = "", .messageLen = 0, .iconName = icon, .label = label, .colour = colour});
    if (result == DB_FULL) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
    }
    return result;
}

namespace {

// The look being edited. The menu handlers change only this copy; MidOkOpt hands it to MidSeqSave.
struct MidSeqState {
    uint8_t partial[DB_MAX_ICONS] = {};
    int length = 0;
    char icon[DB_MAX_ICON_NAME + 1] = {};
    char label[DB_MAX_LABEL + 1] = {};
    uint32_t colour = NO_COLOR;
    // The look "Clear Key Contents" put aside, and whether the option clears (1) or undoes (0).
    char savedIcon[DB_MAX_ICON_NAME + 1] = {};
    char savedLabel[DB_MAX_LABEL + 1] = {};
    uint32_t savedColour = NO_COLOR;
    int clears = 1;
    bool saved = false;
};
MidSeqState g_mid;

// The -1 for an empty sequence is a valid argument of IconKeyColour, which answers it with its
// NO_COLOR fallback.
int LastIcon() { return g_mid.length > 0 ? g_mid.partial[g_mid.length - 1] : -1; }

void MidIconOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char name[DB_MAX_ICON_NAME + 1] = {}, label[DB_MAX_LABEL + 1] = {};
    // The chooser fills local buffers, so any result but 1 leaves the edited icon as it was.
    if (ChooseIcon(LastIcon(), name, sizeof name, label, sizeof label, ui::PROMPT_PARTIAL_ICON1) == 1) {
        snprintf(g_mid.icon, sizeof g_mid.icon, "%s", name);
        SetChosenIcon(name, label);
    }
    ui::MenuRedraw();
}

void MidLabelOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char buffer[DB_MAX_LABEL + 1];
    // The editor works on a copy; g_mid.label changes only when the edit is accepted.
    memcpy(buffer, g_mid.label, sizeof buffer);
    int length = 0;
    if (EditTextBuffer(DB_MAX_LABEL, buffer, &length, ui::PromptText(ui::PROMPT_SPELL_LABEL), 0, nullptr, 0)) {
        // The clamp keeps the NUL inside the buffer: at length DB_MAX_LABEL it lands in the last
        // byte.
        buffer[std::clamp(length, 0, DB_MAX_LABEL)] = 0;
        memcpy(g_mid.label, buffer, sizeof g_mid.label);
    }
    ui::MenuRedraw();
}

void MidColourOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ui::PickKeyColor(g_mid.label, g_mid.icon, &g_mid.colour);
    ui::MenuRedraw();
}

void MidClearOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ui::MenuKeyText(key, ui::SM_MENU_KEY, ui::PromptText(g_mid.clears ? ui::PROMPT_CLEAR_KEY_CONTENTS : ui::PROMPT_UNDO_CLEAR_KEY), 0, 0, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    if (g_mid.clears) {
        memcpy(g_mid.savedIcon, g_mid.icon, sizeof g_mid.icon);
        memcpy(g_mid.savedLabel, g_mid.label, sizeof g_mid.label);
        g_mid.savedColour = g_mid.colour;
        g_mid.icon[0] = g_mid.label[0] = 0;
        // The colour becomes the default one for the last icon, keeping bits 24-30. OK right after
        // this therefore meets MidSeqSave's test for a default look and deletes the record.
        g_mid.colour = IconKeyColour(LastIcon(), g_mid.colour);
        g_mid.clears = 0;
    } else {
        memcpy(g_mid.icon, g_mid.savedIcon, sizeof g_mid.icon);
        memcpy(g_mid.label, g_mid.savedLabel, sizeof g_mid.label);
        g_mid.colour = g_mid.savedColour;
        g_mid.clears = 1;
    }
    ui::MenuRedraw();
}

void MidOkOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The menu closes before the battery check, so a refused save drops the edits.
    ui::MenuEnd();
    if (!device::BatteryOkForSave()) return;
    const int result = MidSeqSave(g_mid.partial, g_mid.length, g_mid.icon, g_mid.label, g_mid.colour);
    plat::trace("store", "mid-sequence category %d", result);
}

// Leaving needs no undo in the database, since the edits exist only in g_mid. The draw action also
// paints the sequence bar for the menu.
void MidCancelOpt(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        vocab::DrawSequenceBar(g_mid.partial, g_mid.length, 1);
        g_mid.clears = 1;
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    speech::SpeechStop();
    ui::MenuEnd();
}

// The clear key has prompt 0 because MidClearOpt draws its own text.
const ui::MenuItem kMidItems[] = {
    {MidIconOpt, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_ICON},
    {MidLabelOpt, -1, 1, ui::KeyAt(4, 2), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_LABEL},
    {MidColourOpt, -1, 1, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_KEY_COLOR},
    {MidClearOpt, -1, 1, ui::KeyAt(4, 4), ui::SM_MENU_KEY, 0},
    {MidOkOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
    {MidCancelOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
const ui::MenuTab kMidMenu = {0, kMidItems};

// Takes the partial sequence and loads its category. False when the user stopped.
bool MidSeqSelect(const uint8_t* sequence, int length) {
    if (!device::BatteryOkForSave() || !vocab::CheckVocSpace()) return false;
    if (sequence && length > 0) {
        // A given sequence is put where SeqEnterSequence leaves its result, so both ways share the
        // checks below.
        language::seqState.SeqLength = std::min(length, DB_MAX_ICONS);
        memcpy(language::seqState.SeqBuffer, sequence, static_cast<size_t>(language::seqState.SeqLength));
    } else if (!language::SeqEnterSequence(ui::PromptText(ui::PROMPT_PARTIAL_SEQUENCE), STORE_SEQUENCE_END, 0, 0)) {
        return false;
    }
    const int n = language::seqState.SeqLength;
    // One icon fewer than a full sequence is the limit, as the marker byte must fit into the key
    // as well.
    if (n < 1 || n > DB_MAX_ICONS - 1) {
        device::Rasp();
        return false;
    }
    // Only a result of exactly 1 passes without a question; for any other the user may still go on
    // with Yes.
    if (DbFindRecord(SEQ_AREA, language::seqState.SeqBuffer, n) != 1) {
        device::Rasp();
        if (ui::PromptBox(ui::MB_YESNO, ui::PROMPT_NOT_A_BEGINNING) != ui::MB_ANSWER_YES) return false;
    }
    // Starting from a fresh state keeps the look and the put-aside copy of an earlier partial
    // sequence out of this one.
    g_mid = MidSeqState{};
    g_mid.length = n;
    memcpy(g_mid.partial, language::seqState.SeqBuffer, static_cast<size_t>(n));
    uint8_t key[DB_MAX_ICONS];
    key[0] = MID_SEQ_CATEGORY_KEY;
    memcpy(key + 1, g_mid.partial, static_cast<size_t>(n));
    char* message = nullptr;
    const int found = DbReadRecordInto(SEQ_AREA, key, n + 1,
                                       {.message = &message, .iconName = g_mid.icon, .label = g_mid.label, .colour = &g_mid.colour});
    // The look has no use for the message, but a buffer handed over by the read must be released,
    // whether or not the record was found.
    if (message) frame::BufFree(&message);
    // Without a record the editor starts from the default look, so OK with no change stores
    // nothing.
    if (found < 0) {
        g_mid.icon[0] = g_mid.label[0] = 0;
        g_mid.colour = IconKeyColour(LastIcon(), 0);
    }
    return true;
}

}  // namespace

// A null sequence or a length of 0 makes MidSeqSelect ask for one. The screen is saved first and
// restored on every path, including a refused check or a stopped entry.
void StoreMidSeqCategoryOf(const uint8_t* sequence, int length) {
    uint8_t screen[SCREEN_STATE_SIZE];
    SaveScreenState(screen);
    if (device::BatteryOkForSave() && vocab::CheckVocSpace()) {
        language::EnterCommMode(1, 1);
        if (MidSeqSelect(sequence, length))
            ui::MenuRunLoop(&kMidMenu, ui::MenuCount(kMidItems), ui::PromptText(ui::PROMPT_MID_SEQ_TITLE), 0, 1, 0);
    }
    RestoreScreenState(screen);
}

void StoreMidSeqCategory() { StoreMidSeqCategoryOf(nullptr, 0); }

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditMidSequence() {
    static constexpr uint8_t kSequence[] = {0};
    // The answer has to be queued before the call, because the question comes up inside it.
    plat::msgbox_script_answer(plat::IDYES);   // "not the beginning of an existing sequence": go on
    StoreMidSeqCategoryOf(kSequence, 1);
}
TOLVERN_MENU_AUDIT(kMidMenu, "", AuditMidSequence);

}  // namespace

}  // namespace vocab
