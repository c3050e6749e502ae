// The user area menu (USER-AREA-MENU): what acts on a whole user area.
#include <cstdio>
#include <cstring>
#include <string>

#include "activity.h"
#include "areaedits.h"
#include "areas.h"
#include "dbase.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "iconcats.h"
#include "keys.h"
#include "language/abbrev.h"
#include "language/sequicon.h"
#include "overlay.h"
#include "page.h"
#include "page_cmds.h"
#include "page_transfer.h"
#include "platform/trace.h"
#include "seqkeys.h"
#include "sqps.h"
#include "storemode.h"
#include "language/wordpred.h"
#include "device/SoftKeys.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace vocab {

namespace {

using frame::status;
using language::seqState;
using language::SeqEnterSequence;
using language::SeqReset;

// A text longer than the box allows is cut, and an answer other than Yes counts as no.
bool Ask(const char* format, const char* a = "", const char* b = "") {
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, format, a, b);
    return ui::message_box(ui::MB_YESNO, text) == ui::MB_ANSWER_YES;
}

// The message line is composed again before the redraw, because the option just left may have
// changed the area's name or the screen language.
void BackToMenu() {
    UserAreaMenuMessage();
    ui::MenuRedraw();
}

void SwitchOpt(int action, int key, const ui::MenuItem* item) { SwitchUserAreaOption(action, key, item); }
void RenameOpt(int action, int key, const ui::MenuItem* item) { RenameUserAreaOption(action, key, item); }
void CopyOpt(int action, int key, const ui::MenuItem* item) { CopyUserAreaOption(action, key, item); }
void ReplaceOpt(int action, int key, const ui::MenuItem* item) { ReplaceUserAreaOption(action, key, item); }

// ---- the spelling and storing keyboards

struct KeyboardPair {
    // References into the live status settings, so KeyboardOpt changes the area's own values.
    // qwerty 1 means the QWERTY keyboard, 0 the page.
    frame::IntSetting& qwerty;
    frame::IntSetting& page;
    int question;      // "Current ... page is"
    int title;         // "Select page for ... Keyboard"
};

// A page's header: 1 when the page exists, its name into name (64 bytes) when given.
int PageHeader(int page, char* name = nullptr) {
    int locations = 0;
    return GetPageInfo(page, &locations, name);
}

// The range is tested before the lookup, so PageHeader sees page numbers 4 to 3999 here. A number
// in range still fails when no such page exists.
bool PageValid(int page) { return page >= 4 && page < 4000 && PageHeader(page) == 1; }

// Serves both keyboard rows. Increase selects QWERTY. Decrease selects the stored page when QWERTY
// was on; pressed again, it offers to choose another page. With QWERTY on and page 120 stored, the
// first press just sets qwerty to 0, and the second shows that page's name and asks before
// ChoosePage opens.
void KeyboardOpt(const KeyboardPair& k, int action, int key) {
    // Runs for a draw as well, so a setting whose page no longer exists falls back to QWERTY
    // before its value is shown.
    if (!PageValid(k.page)) frame::IntSettingSet(k.qwerty, 1);
    if (action == ui::MENU_DRAW) {
        ui::MenuShowValue(key, ui::PromptText(k.qwerty ? ui::PROMPT_QWERTY : ui::PROMPT_USER_DEFINED));
        return;
    }
    if (action == ui::MENU_INCREASE) {
        frame::IntSettingSet(k.qwerty, 1);
    } else if (action == ui::MENU_DECREASE) {
        if (k.qwerty && PageValid(k.page)) {
            frame::IntSettingSet(k.qwerty, 0);
        } else {
            // Without a valid page there is nothing to keep, so the chooser opens without a
            // question.
            bool choose = true;
            if (PageValid(k.page)) {
                char name[64] = {};
                PageHeader(k.page, name);
                choose = Ask(ui::PromptText(k.question), name);
            }
            if (choose) {
                const int page = ChoosePage(k.title, 0);
                if (page > 0) {
                    frame::IntSettingSet(k.page, page);
                    frame::IntSettingSet(k.qwerty, 0);
                }
            }
            BackToMenu();
            return;
        }
    }
    ui::MenuShowValue(key, ui::PromptText(k.qwerty ? ui::PROMPT_QWERTY : ui::PROMPT_USER_DEFINED));
}

void SpellKeyboardOpt(int action, int key, const ui::MenuItem*) {
    KeyboardOpt({status.QwertySpell, status.SpellPage, 3155, 2775}, action, key);
}
void StoreKeyboardOpt(int action, int key, const ui::MenuItem*) {
    KeyboardOpt({status.StoreQwertySpell, status.StoreSpellPage, 3156, 3157}, action, key);
}

// ---- copying pages and activities

void CopyPagesOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    CopyPagesActivitiesMenu(frame::Globals.NoSequicon ? 1 : 0);
    ui::MenuRedraw();
}

// ---- change all occurrences

void ChangeOccurrencesOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !BatteryAllowsSave()) return;
    char from[KEY_LABEL_MAX + 1] = {}, to[KEY_LABEL_MAX + 1] = {}, label[KEY_LABEL_MAX + 1];
    // The second chooser opens only after the first gave a name. An empty from must not get
    // through: it would match all grid keys without an icon and give them the new one.
    if (ChooseIcon(-1, from, sizeof from, label, sizeof label, ui::PROMPT_SELECT_ICON_TO_CHANGE) == 1 && from[0] &&
        ChooseIcon(-1, to, sizeof to, label, sizeof label, ui::PROMPT_SELECT_ICON_TO_CHANGE_TO) == 1 && to[0]) {
        // Both names go to upper case, and the new one is stored that way; the search itself
        // ignores case. The cast keeps accented characters from reaching toupper as negative
        // numbers, which it does not accept.
        for (char* p = from; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
        for (char* p = to; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
        if (Ask(ui::PromptText(ui::PROMPT_CHANGE_ALL_OCCURRENCES_Q), from, to)) {
            char text[ui::MAX_MSGBOX_LEN + 1];
            // The renaming happens here, while the arguments of the message are worked out, so
            // this call must stay even if the message changes.
            snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_OCCURRENCES_CHANGED), ChangeAllOccurrences(from, to));
            ui::message_box(ui::MB_OK, text);
        }
    }
    BackToMenu();
}

// ---- templates

void ActivityTemplateOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // With a negative index there is no template to name, so the question is left out.
    const int p = ActivityIndex(status.ActTemplate);
    if (p >= 0) {
        char name[33];
        GetActivityNameAt(p, name);
        if (!Ask(ui::PromptText(ui::PROMPT_CHANGE_ACTIVITY_TEMPLATE_Q), name)) return;
    }
    const int a = ChooseActivity(ui::PROMPT_ACTIVITY_FOR_TEMPLATE);
    if (a >= 0) frame::IntSettingSet(status.ActTemplate, a);
    ui::MenuRedraw();
}

void PageTemplateOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char name[64] = {};
    if (status.PageTemplate && PageHeader(status.PageTemplate, name) == 1 && !Ask(ui::PromptText(ui::PROMPT_CHANGE_PAGE_TEMPLATE_Q), name)) return;
    const int page = ChoosePage(ui::PROMPT_PAGE_FOR_TEMPLATE, 0);
    if (page > 0) frame::IntSettingSet(status.PageTemplate, page);
    ui::MenuRedraw();
}

// The activity row must stay last: TemplatesOpt opens the first 3 items when icon sequences are
// off, which leaves it out.
const ui::MenuItem kTemplateItems[] = {
    {PageTemplateOpt, -1, 1, 0x23, 11, 3141},
    ui::CancelItem(ui::KeyAt(4, 7)),
    ui::OkItem(ui::KeyAt(4, 8)),
    {ActivityTemplateOpt, -1, 1, 0x13, 11, 3140},
};
const ui::MenuTab kTemplateMenu = {0, kTemplateItems};

void TemplatesOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ui::MenuRun(&kTemplateMenu, frame::Globals.NoSequicon ? 3 : 4, ui::PROMPT_TEMPLATES, 0, 1, 0);
    BackToMenu();
}

// ---- home location

bool SequenceMethod() { return !frame::Globals.NoSequicon; }

// Draws the key with the present home in its text, or lets a new home be chosen. HomePage 0 is the
// core overlay; a number above 0 is a page.
void HomeOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        char name[64] = {};
        if (status.HomePage == 0 && SequenceMethod())
            snprintf(name, sizeof name, "%s", ui::PromptText(ui::PROMPT_CORE));
        else
            PageHeader(status.HomePage, name);
        char text[160];
        snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_CHANGE_HOME_LOCATION), name);
        ui::MenuKeyText(key, 11, text, 0, 0, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // No is not a cancel: it leads on to the page chooser. Leaving that without a page keeps the
    // present home.
    if (SequenceMethod() && ui::PromptBox(ui::MB_YESNO, ui::PROMPT_CORE_OVERLAY_HOME_Q) == ui::MB_ANSWER_YES) {
        frame::IntSettingSet(status.HomePage, 0);
    } else {
        const int page = ChoosePage(ui::PROMPT_PAGE_FOR_HOME, 0);
        if (page > 0) frame::IntSettingSet(status.HomePage, page);
    }
    BackToMenu();
}

// ---- copying and erasing sequences

int EnterPrefix(int prompt, uint8_t* out) {
    // OK ends the entry (the sequence entry's end code); the theme's icons begin the prefix.
    if (SeqEnterSequence(ui::PromptText(prompt), STORE_SEQUENCE_END, 1, 1) == 0 || seqState.SeqLength < 1) return 0;
    // The callers' arrays hold DB_MAX_ICONS bytes, so a longer entry is cut to fit.
    const int n = seqState.SeqLength > DB_MAX_ICONS ? DB_MAX_ICONS : seqState.SeqLength;
    // Copied out before the reset, since seqState is shared with the next entry.
    memcpy(out, seqState.SeqBuffer, n);
    SeqReset(0, 0, 0);
    return n;
}

void CopySequencesOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !BatteryAllowsSave()) return;
    const int sp_com = status.SpCom;
    // SpCom is 0 during the entry and put back at the end. There must be no return between the
    // two, or the setting would stay changed.
    frame::IntSettingSet(status.SpCom, 0);
    uint8_t from[DB_MAX_ICONS], to[DB_MAX_ICONS];
    const int from_len = EnterPrefix(3149, from);
    const int to_len = from_len ? EnterPrefix(3150, to) : 0;
    if (from_len && to_len) {
        // Equal prefixes would copy each sequence onto itself. Prefixes of different length are
        // allowed even when one begins the other.
        if (from_len == to_len && memcmp(from, to, from_len) == 0) {
            ui::PromptBox(ui::MB_OK, ui::PROMPT_COPY_ICONS_MUST_DIFFER);
        } else {
            const SequenceCopy r =
                CopySequences(from, from_len, to, to_len, [] { return ui::PromptBox(ui::MB_YESNO, ui::PROMPT_OVERWRITE_SEQUENCES_Q) == ui::MB_ANSWER_YES; });
            // Sequences that were too long or kept are not reported here; they appear in the trace
            // line alone.
            if (r.hidden) {
                char text[ui::MAX_MSGBOX_LEN + 1];
                snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_SEQUENCES_NOT_COPIED), r.hidden, r.considered);
                ui::message_box(ui::MB_OK, text);
            }
            // The full count includes spelling entries, so the message can come although all
            // sequences were copied.
            if (r.full) ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
        }
    }
    frame::IntSettingSet(status.SpCom, sp_com);
    BackToMenu();
}

// Names the entered icons in a question and erases after a Yes. SpCom is restored whatever the
// answer.
void EraseSequencesOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !BatteryAllowsSave()) return;
    const int sp_com = status.SpCom;
    frame::IntSettingSet(status.SpCom, 0);
    ClearKeyCache();
    uint8_t prefix[DB_MAX_ICONS];
    const int n = EnterPrefix(639, prefix);
    if (n) {
        std::string names;
        for (int i = 0; i < n; ++i) {
            if (!names.empty()) names += ' ';
            names += IconLabel(prefix[i]);
        }
        // Cut to 254 so that the question mark still fits within 255 characters; a list of 300
        // ends as 254 and the mark.
        if (names.size() > 254) names.resize(254);
        if (names.size() < 255) names += '?';
        if (Ask(ui::PromptText(ui::PROMPT_ERASE_SEQUENCES_BEGINNING_Q), names.c_str())) EraseSequences(prefix, n);
    }
    frame::IntSettingSet(status.SpCom, sp_com);
    BackToMenu();
}

void CopyAbbreviationsOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    language::ImportAbbreviations();
    BackToMenu();
}

// ---- the second form: the user keys and the area's language

void UserKeysOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    device::UserKeysMenu();
    BackToMenu();
}

// The language current when the menu opened, and whether this menu changed it.
int g_opened_language = 0;
bool g_language_changed = false;

// Moves to the next or previous language that is available and switches at once. Starting from 1
// and stepping up with 2 unavailable, the search goes on to 3.
void AreaLanguageOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) {
        const int step = action == ui::MENU_INCREASE ? 1 : -1;
        int language = status.Language + step;
        while (language >= 0 && language <= ui::LA_MAXIMUM && !language::LanguageAvailable(language)) language += step;
        // The search ran off the end: the language stays and the tone tells it. There is no
        // wrapping round.
        if (language < 0 || language > ui::LA_MAXIMUM) {
            device::Rasp();
            return;
        }
        // Takes effect at once, with changed prediction data saved first, so Cancel has to switch
        // back rather than discard.
        SetLanguage(language);
        g_language_changed = true;
        // The screen texts changed language: the whole menu shows them anew.
        BackToMenu();
        return;
    }
    if (action == ui::MENU_DRAW) ui::MenuShowValue(key, ui::PromptText(AreaLanguageName(status.Language)));
}

// Cancel puts back a language changed in this menu.
void CancelOpt(int action, int key, const ui::MenuItem* item) {
    if (action == ui::MENU_INCREASE && g_language_changed) {
        SetLanguage(g_opened_language);
        g_language_changed = false;
    }
    ui::MenuCancel(action, key, item);
}

// ---- the menu

void MoreItemsOpt(int action, int, const ui::MenuItem*);

// Switch User Area and More Items come first: the short (SimpleMode) menu is the first four.
const ui::MenuItem kUserAreaItems[] = {
    {SwitchOpt, -1, 1, 0x00, 11, ui::PROMPT_SWITCH_USER_AREA},
    {MoreItemsOpt, -1, 1, 0x46, ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS},
    {CancelOpt, -1, 1, 0x47, ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
    ui::OkItem(0x48),
    {RenameOpt, -1, 1, 0x10, 11, ui::PROMPT_RENAME_USER_AREA},
    {ReplaceOpt, -1, 1, 0x20, 11, ui::PROMPT_REPLACE_USER_AREA},
    {CopyOpt, -1, 1, 0x30, 11, ui::PROMPT_COPY_USER_AREA},
    {SpellKeyboardOpt, 3123, 2, 0x03, ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {StoreKeyboardOpt, 3124, 2, 0x06, ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {CopyPagesOpt, -1, 1, 0x13, 11, 3128},
    {ChangeOccurrencesOpt, -1, 1, 0x23, 11, 3130},
    {TemplatesOpt, -1, 1, 0x33, 11, 3131},
    {ExpandOption, -1, 1, 0x43, 11, ui::PROMPT_EXPAND_AREA_OR_PAGE},
    {HomeOpt, -1, 1, 0x16, 11, 3132},
    {CopyAbbreviationsOpt, -1, 1, 0x40, 11, 3135},
    {CopySequencesOpt, -1, 1, 0x26, 11, 3133},
    {EraseSequencesOpt, -1, 1, 0x36, 11, 3134},
};
const ui::MenuTab kUserAreaMenu = {0, kUserAreaItems};
// The no-icon-sequence variant names the page copy alone.
const ui::MenuItem kNoSeqCopyItem = {CopyPagesOpt, -1, 1, 0x13, 11, 3129};

// The second form.
const ui::MenuItem kSecondItems[] = {
    {UserKeysOpt, -1, 1, 0x00, 11, ui::PROMPT_MODIFY_USER_KEYS},
    {AreaLanguageOpt, ui::PROMPT_AREA_LANGUAGE, 2, 0x10, ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {MoreItemsOpt, -1, 1, 0x46, ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS},
    {CancelOpt, -1, 1, 0x47, ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
    ui::OkItem(0x48),
};
const ui::MenuTab kSecondMenu = {0, kSecondItems};

// The full form in the no-icon-sequence mode: kUserAreaItems with the page copy alone.
ui::MenuItem g_no_seq_items[ui::MenuCount(kUserAreaItems)];
const ui::MenuTab kNoSeqUserAreaMenu = {0, g_no_seq_items};

// The sequence copy and erase are items 15 and 16 of the table, counted from 0, so a count of 15
// leaves them out. They must stay last, and both counts must follow the table.
int FullCount() { return frame::Globals.NoSequicon ? 15 : 17; }

// The table of the full form (the no-icon-sequence variant while that mode is on).
const ui::MenuTab* g_full_menu = &kUserAreaMenu;

// Shared by the forms. From the short menu it leads to the second form and from there to the full
// one, so in SimpleMode two presses reach the full form.
void MoreItemsOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Any other form goes to the second form; the second form goes to the full one.
    if (ui::MenuCurrentTable() == &kSecondMenu)
        ui::MenuSetCurrent(g_full_menu, FullCount());
    else
        ui::MenuSetCurrent(&kSecondMenu, ui::MenuCount(kSecondItems));
    // The other form is another table: a script driving the program learns which one shows.
    ui::MenuAuditTraceRun(ui::MenuCurrentTable());
    ui::MenuDrawAll(1);
}

}  // namespace

// The names are consecutive prompts: language 2 gives PROMPT_LANGUAGE_NAMES + 2. A number out of
// range gives the first name.
int AreaLanguageName(int language) {
    return language >= 0 && language <= ui::LA_MAXIMUM ? ui::PROMPT_LANGUAGE_NAMES + language : ui::PROMPT_LANGUAGE_NAMES;
}

// The item count the menu opens with.
int UserAreaMenuItems() { return frame::Globals.SimpleMode ? 4 : FullCount(); }

// Sets the state the options rely on before the loop starts: the variant that More Items returns
// to and the language that Cancel restores. It returns when the menu has closed.
void UserAreaMenu() {
    // SwitchUserAreaOption reads this and closes the menu after a switch instead of redrawing it.
    UserAreaMenuFromKey = 1;
    const std::string message = UserAreaMenuText();
    const ui::MenuTab* menu = &kUserAreaMenu;
    if (frame::Globals.NoSequicon) {
        for (int i = 0; i < ui::MenuCount(kUserAreaItems); ++i) g_no_seq_items[i] = kUserAreaItems[i];
        // Position 9 is the CopyPagesOpt row of kUserAreaItems; moving that row means changing
        // this number too.
        g_no_seq_items[9] = kNoSeqCopyItem;
        menu = &kNoSeqUserAreaMenu;
    }
    g_full_menu = menu;
    g_opened_language = status.Language;
    g_language_changed = false;
    ui::MenuRunLoop(menu, UserAreaMenuItems(), message.c_str(), 1, 1, 0);
    UserAreaMenuFromKey = 0;
    plat::trace("area", "menu closed, area %d", CurrentArea());
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditUserArea() { UserAreaMenu(); }
void AuditUserAreaSecond() {
    // The press is given before the menu opens, because UserAreaMenu does not return until it
    // closes. The 1 is the position of the row in kUserAreaItems.
    ui::MenuAuditPress({1});   // "More Items"
    UserAreaMenu();
}
void AuditUserAreaNoSeq() {
    // The mode is switched for the time of the menu and put back afterwards, so the variant shows
    // whatever mode the device is in.
    const int saved = frame::Globals.NoSequicon;
    frame::GlobalSettingSet(frame::Globals.NoSequicon, 1, 0);
    UserAreaMenu();
    frame::GlobalSettingSet(frame::Globals.NoSequicon, saved, 0);
}
void AuditTemplates() { ui::MenuRun(&kTemplateMenu, ui::MenuCount(kTemplateItems), ui::PROMPT_TEMPLATES, 0, 1, 0); }

TOLVERN_MENU_AUDIT(kUserAreaMenu, "", AuditUserArea);
TOLVERN_MENU_AUDIT(kSecondMenu, "", AuditUserAreaSecond);
TOLVERN_MENU_AUDIT(kNoSeqUserAreaMenu, "", AuditUserAreaNoSeq);
TOLVERN_MENU_AUDIT(kTemplateMenu, "", AuditTemplates);

}  // namespace

}  // namespace vocab
