// Loading vocabulary programs into user areas: the program menu, the confirmation, loading a
// folder or an MTI file with its companions, the start-up programs and loading by name.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "access/scan.h"
#include "activity.h"
#include "areas.h"
#include "dbase.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/roof_hooks.h"
#include "device/power.h"
#include "device/tones.h"
#include "keys.h"
#include "language/sequicon.h"
#include "overlay.h"
#include "page.h"
#include "page_cmds.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "language/wordpred.h"
#include "sqplist.h"
#include "sqps.h"
#include "textentry.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocabfiles/mti.h"
#include "vocabfiles/ravu.h"

namespace vocab {

// Puts listed programs, or an empty overlay, into user areas. Menu choices, start-up and loading
// by name go through LoadSqp, which hands an MTI file to vocabfiles and a folder to
// LoadSqpIntoArea, directly or by way of LoadSqpWithCompanions; blank overlays go straight to
// LoadSqpIntoArea. The target travels in sqpLoad.SqpTargetArea, where 0 means the current area, so
// callers set or clear it before a load. The menu functions share g_menu and only pick an item;
// loading starts after the menu has returned.
constinit SqpLoadState sqpLoad;

namespace {

// The folder of a program under "\Storage Card\VOC\": the name without a leading "VOC\".
std::string ProgramFolder(const std::string& name) {
    if (frame::StartsWithNoCase(name, "VOC\\")) return name.substr(4);
    return name;
}

// Tells the user that a program cannot be loaded and why.
void ProgramRefused(const std::string& name, const char* why) {
    plat::trace("sqp", "refused \"%s\": %s", plat::trace_quoted(name, {.latin1 = true}).c_str(), why);
    char text[ui::MAX_MSGBOX_LEN + 1];
    // With the name limited to 40 characters, a long one leaves more of the box for the reason.
    snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_PROGRAM_REFUSED), name.substr(0, 40).c_str(), why);
    ui::message_box(ui::MB_OK, text);
}

}  // namespace

// Returns an empty string when the program can be loaded, else the first reason found. It points
// the database paths at the program's folder while it looks, and changes no vocabulary.
std::string CheckProgramFolder(const std::string& name) {
    const std::string folder = ProgramFolder(name);
    if (!SetDbSubdir(folder.c_str())) return "the folder name cannot be used";
    std::string why;
    if (!plat::file_exists(SettingsFilePath(1))) why = "the folder or its settings are missing";
    for (int area : {SEQ_AREA, SPELL_AREA, PAGE_AREA, ACT_AREA}) {
        if (!why.empty()) break;
        const std::string path = DbAreaFilePath(area, 1);
        std::string bytes;
        if (!plat::read_file(path, &bytes)) continue;   // a missing area file is an empty area
        std::string problem;
        // The size is tested first, so that the three header bytes exist before the rest is passed
        // on for verifying.
        if (bytes.size() < 3 || bytes.compare(0, 3, "DB1") != 0 ||
            !DbVerifyAreaBytes(reinterpret_cast<const uint8_t*>(bytes.data()) + 3, bytes.size() - 3, &problem))
            why = "a damaged area file";
    }
    if (why.empty()) {
        std::string keys;
        // A missing key file is accepted, as is one of exactly 1 << 20 bytes.
        if (plat::read_file(KeysFilePath(1), &keys) && keys.size() > (1u << 20)) why = "a damaged key file";
    }
    // No return lies between setting the folder and this call, so a refused program gets here as
    // well as a good one.
    SetDbSubdir(nullptr);
    return why;
}

// Asks twice: a yes/no box, then the replace word typed in, in either case of letters. Returns 1
// to go ahead and 0 when the user says no or leaves the editor.
int ConfirmReplace(const char* message) {
    if (ui::message_box(ui::MB_YESNO, message) != ui::MB_ANSWER_YES) return 0;
    // Test mode skips the typing but not the yes/no box.
    if (sqpLoad.SqpTestMode) return 1;
    const int target = sqpLoad.SqpTargetArea ? sqpLoad.SqpTargetArea : CurrentArea();
    char name[AREA_NAME_LEN + 1];
    GetAreaName(target, name);
    const char* word = ui::PromptText(ui::PROMPT_REPLACE_WORD);
    char prompt[ui::MAX_MENU_MSG + 1];
    snprintf(prompt, sizeof prompt, ui::PromptText(ui::PROMPT_TYPE_REPLACE), name, word);
    for (;;) {
        // Room for the 50 characters the editor may return and a terminator; declared inside the
        // loop, so each try starts empty.
        char typed[51] = {};
        int length = 0;
        if (!EditTextBuffer(50, typed, &length, prompt, 0, nullptr, 0)) return 0;
        typed[50] = 0;
        if (frame::stricmp(typed, word) == 0) return 1;
        // A wrong word rasps and asks again, without a limit on tries.
        device::Rasp();
    }
}

// Returns 1 when loaded and 0 when refused or declined, which happens before anything is erased. A
// null or empty name makes a blank overlay. For a program, keep leaves its settings record in
// force; without keep the user's record comes back with the program's choices merged in.
int LoadSqpIntoArea(const char* name, int locations, int keep, int ask) {
    if (!BatteryAllowsSave()) return 0;
    const int target = sqpLoad.SqpTargetArea ? sqpLoad.SqpTargetArea : CurrentArea();
    // Nothing is erased for a program that cannot be loaded.
    if (name && name[0]) {
        const std::string why = CheckProgramFolder(name);
        if (!why.empty()) {
            ProgramRefused(name, why.c_str());
            return 0;
        }
    }
    if (ask) {
        char target_name[AREA_NAME_LEN + 1];
        GetAreaName(target, target_name);
        char question[ui::MAX_MSGBOX_LEN + 1];
        snprintf(question, sizeof question, ui::PromptText(ui::PROMPT_LOADING_ERASES_AREA), target, target_name);
        if (!ConfirmReplace(question)) {
            ui::MenuEnd();
            return 0;
        }
    }
    plat::trace("sqp", "load \"%s\" into area %d size %d", plat::trace_quoted(name ? name : "", {.latin1 = true}).c_str(), target, locations);
    // Held in an optional so that the panel can be taken down before ApplyAreaSettings instead of
    // at the end of the function.
    std::optional<ui::ProgressBox> panel;
    panel.emplace(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    const int old_language = frame::status.Language;
    int return_to = 0;
    // Only an asking load switches areas itself. With ask 0 the erase and load below work on the
    // current area whatever the target says, so the caller must have switched already.
    if (ask && target != CurrentArea()) {
        return_to = CurrentArea();
        SwitchUserArea(target, 0, 0);
    }
    access_methods::ScanStop();
    SaveAllData(0, 0, 0, 0);
    speech::RspDeleteAll(0, 0, -1, 0);
    // Only this area's vocabulary goes: the Word Lists are the device's and stay as the teacher
    // left them (the erase of every area and the rebuild from the defaults put the defaults back).
    EraseVocabulary(0, 1);
    // Set before the copy below is taken. Locations is not among the settings merged from the
    // program, so without keep the size from the list wins over the one in the program's folder.
    frame::IntSettingSet(frame::status.Locations, locations);
    if (name && name[0]) {
        // Static, so there is one record for all calls; it is filled anew before each use.
        static frame::StatusRecord copy;
        copy = frame::status;
        const std::string folder = ProgramFolder(name);
        LoadVocabularyFolder(folder.c_str(), 0);
        // The program's own way of working comes with it; the user's other settings stay.
        const frame::StatusRecord& p = frame::status;
        // The direction matters: copy holds the user's settings and p the live record after the
        // load, so each call carries one program setting into the copy.
        auto take = [](frame::IntSetting& to, const frame::IntSetting& from) { frame::IntSettingSet(to, from); };
        take(copy.CrntActivity, p.CrntActivity);
        take(copy.ActTemplate, p.ActTemplate);
        take(copy.ActBgColor, p.ActBgColor);
        take(copy.GetActivity, p.GetActivity);
        take(copy.HomePage, p.HomePage);
        take(copy.SpellPage, p.SpellPage);
        take(copy.RavuZerav, p.RavuZerav);
        take(copy.RZManualUpd, p.RZManualUpd);
        take(copy.ShowEmbellished, p.ShowEmbellished);
        take(copy.QwertySpell, p.QwertySpell);
        take(copy.Language, p.Language);
        take(copy.WpActive, p.WpActive);
        take(copy.FirstWords, p.FirstWords);
        take(copy.ExtSelArea, p.ExtSelArea);
        take(copy.LowerCase, p.LowerCase);
        take(copy.WpBkColor, p.WpBkColor);
        take(copy.WpTxtColor, p.WpTxtColor);
        take(copy.NoRavuZerav, p.NoRavuZerav);
        take(copy.DoMidSeqCats, p.DoMidSeqCats);
        take(copy.DoFirstCats, p.DoFirstCats);
        take(copy.CoreDynamicPhrases, p.CoreDynamicPhrases);
        take(copy.PageTemplate, p.PageTemplate);
        take(copy.StoreSpellPage, p.StoreSpellPage);
        take(copy.StoreQwertySpell, p.StoreQwertySpell);
        frame::StringSettingSet(copy.Udk1, p.Udk1);
        frame::StringSettingSet(copy.Udk2, p.Udk2);
        frame::StringSettingSet(copy.Udk3, p.Udk3);
        frame::StringSettingSet(copy.TextArea, p.TextArea);
        // With keep the merged copy is dropped and the record stays as the folder load left it.
        if (!keep) frame::status = copy;
    } else {
        // The hook is read once into a local, so the pointer tested is the pointer called; with no
        // hook set the reset is skipped.
        if (auto* reset = frame::roofHooks.ResetSettings.load(); keep && reset) reset(0);
        // Set a second time because the reset may have changed it.
        frame::IntSettingSet(frame::status.Locations, locations);
        LoadAreaKeys();
        // A blank overlay has no folder to take a name from, so the area gets the numbered text.
        snprintf(dbFolders.CurrentAreaName, sizeof dbFolders.CurrentAreaName, ui::PromptText(ui::PROMPT_AREA_N), CurrentArea());
        frame::IntSettingSet(frame::status.GetActivity, 1);
    }
    // From here programs and blank overlays share the path. These steps come before the switch
    // back, while the loaded area is still the current one.
    RebuildPageNames();
    ResetActivityRow();
    MarkAllDirty(1);
    ui::IconCellsClearAll();
    if (return_to) SwitchUserArea(return_to, 0, 0);
    // A program may bring a language this device does not have; then the one in force before the
    // load returns.
    if (frame::status.Language != old_language && !language::LanguageAvailable(frame::status.Language))
        frame::IntSettingSet(frame::status.Language, old_language);
    panel.reset();
    ApplyAreaSettings(1);
    plat::trace("sqp", "loaded \"%s\" area %d \"%s\"", plat::trace_quoted(name ? name : "", {.latin1 = true}).c_str(), CurrentArea(), plat::trace_quoted(dbFolders.CurrentAreaName, {.latin1 = true}).c_str());
    return 1;
}

// Collects an area for every companion first and loads afterwards, so cancelling any of the
// choices returns 0 with nothing erased.
int LoadSqpWithCompanions(int index, int ask) {
    if (!FRAME_CHECK(index >= 0 && index < static_cast<int>(Sqps.entries.size()))) return 0;
    const SqpEntry& entry = Sqps.entries[static_cast<size_t>(index)];
    const int start = CurrentArea();
    const int target = sqpLoad.SqpTargetArea ? sqpLoad.SqpTargetArea : start;
    // Pairs of entry index and area. The chosen program stands first, which the loop below relies
    // on for its question.
    std::vector<std::pair<int, int>> loads = {{index, target}};
    for (size_t i = 0; i < Sqps.entries.size(); ++i) {
        // Companion values are index + 1: the companions of entry 2 carry 3.
        if (Sqps.entries[i].companion != index + 1) continue;
        char title[ui::MAX_MENU_MSG + 1];
        snprintf(title, sizeof title, ui::PromptText(ui::PROMPT_COMPANION_AREA), Sqps.entries[i].button.c_str(), target,
                 Sqps.entries[i].name.c_str());
        const int area = ChooseUserAreaText(title);
        if (area == 0) return 0;
        loads.emplace_back(static_cast<int>(i), area);
    }
    bool first = true;
    for (auto [i, area] : loads) {
        const SqpEntry& e = Sqps.entries[static_cast<size_t>(i)];
        // The switch has to come first, since LoadSqpIntoArea does not change areas when it is not
        // asked to confirm.
        SwitchUserArea(area, 1, 1);
        // Put back after each load, so the caller's target survives the companions' areas.
        const int saved = sqpLoad.SqpTargetArea;
        sqpLoad.SqpTargetArea = area;
        LoadSqpIntoArea(e.name.c_str(), e.locations, 0, first ? ask : 0);
        sqpLoad.SqpTargetArea = saved;
        SaveAllData(0, 0, 0, 0);
        first = false;
    }
    (void)entry;
    SwitchUserArea(start, 1, 1);
    return 1;
}

// Returns 0 for an index outside the list, a refused file or a declined question, so that a menu
// can offer another choice.
int LoadSqp(int index, int keep, int ask) {
    if (index < 0 || index >= static_cast<int>(Sqps.entries.size())) return 0;
    const SqpEntry& entry = Sqps.entries[static_cast<size_t>(index)];
    // Fixes the target before any area switch can change what the current area is. It stays set on
    // return; ReplaceUserAreaOption clears it.
    if (ask && !sqpLoad.SqpTargetArea) sqpLoad.SqpTargetArea = CurrentArea();
    if (SqpIsMti(entry.name)) {
        const std::string path = "\\Storage Card\\" + entry.name;
        std::string head;
        {
            // The inner block ends the file object's life before MtiLoadSqp is given the same
            // path.
            plat::File file;
            if (!file.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) {
                frame::AssertFailed("\"Can't find SQP\" && hMtiFile != INVALID_HANDLE_VALUE", __FILE__, __LINE__);
                return 0;
            }
            char bytes[10] = {};
            const int64_t got = file.read(bytes, sizeof bytes);
            // A failed read with a negative count ends here too.
            if (got < static_cast<int64_t>(sizeof bytes)) {
                ProgramRefused(entry.name, "the file is too short");
                return 0;
            }
            // Assigned with its length, so NUL bytes among the ten do not cut the search for the
            // blank short.
            head.assign(bytes, sizeof bytes);
        }
        const size_t blank = head.find(' ');
        // The character after the first blank decides: in "abcd 6wxyz" the blank is at 4 and
        // position 5 holds '6', so the file counts as whole. A blank in the last place has nothing
        // behind it and gives false.
        const bool whole = blank != std::string::npos && blank + 1 < head.size() && head[blank + 1] == '6';
        const char last = entry.name.back();
        // Only a whole file takes an area from its name: one ending in "3" gives 3, one ending in
        // "6" or a letter gives 0.
        const int digit_area = whole && last >= '1' && last <= '5' ? last - '0' : 0;
        const int target = sqpLoad.SqpTargetArea ? sqpLoad.SqpTargetArea : CurrentArea();
        if (ask) {
            char question[ui::MAX_MSGBOX_LEN + 1];
            char target_name[AREA_NAME_LEN + 1];
            GetAreaName(target, target_name);
            if (whole)
                snprintf(question, sizeof question, "%s", ui::PromptText(ui::PROMPT_LOADING_ERASES_ALL));
            else
                snprintf(question, sizeof question, ui::PromptText(ui::PROMPT_LOADING_ERASES_AREA), target, target_name);
            if (!ConfirmReplace(question)) {
                ui::MenuEnd();
                return 0;
            }
        }
        const int original = CurrentArea();
        bool switched = false;
        // Skipped when the name gives the area; a whole file without such a digit still loads with
        // the target as current area.
        if (!digit_area && target != original) {
            SwitchUserArea(target, 1, 1);
            switched = true;
        }
        const int result = vocabfiles::MtiLoadSqp(path.c_str(), whole ? 1 : 0);
        if (whole && digit_area) {
            SwitchUserArea(digit_area, 1, 1);
            // The switch before the load did not happen in this case, so whether to go back
            // depends only on the digit area.
            switched = digit_area != original;
        }
        if (switched) SwitchUserArea(original, 1, 1);
        device::AutoPowerDownRestart();
        return result;
    }
    bool target_of_companion = false;
    for (const SqpEntry& e : Sqps.entries)
        if (e.companion == index + 1) target_of_companion = true;
    int result;
    // Keep without ask is the start-up load, where each entry goes into its own listed area, so
    // the program is loaded alone. A load by name has keep 0 and still asks for the companions'
    // areas.
    if (!target_of_companion || (keep && !ask))
        result = LoadSqpIntoArea(entry.name.c_str(), entry.locations, keep, ask);
    else
        result = LoadSqpWithCompanions(index, ask);
    if (result) {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        SaveAllData(0, 0, 0, 0);
        device::AutoPowerDownRestart();
    }
    return result;
}

// Goes through the entries in list order, so of two with the same start area the later one
// remains. It ends in the area given by "StartInArea=", or in area 1 without that line.
void LoadStartSqps() {
    ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    for (size_t i = 0; i < Sqps.entries.size(); ++i) {
        const int area = Sqps.entries[i].start_area;
        if (area < 1 || area > NUM_USER_AREAS) continue;
        SwitchUserArea(area, 0, 0);
        // Cleared so that the load goes into the area just switched to and not into one left from
        // an earlier choice.
        sqpLoad.SqpTargetArea = 0;
        LoadSqp(static_cast<int>(i), 1, 0);
        SaveAllData(0, 0, 0, 0);
    }
    SwitchUserArea(Sqps.start_area, 0, 0);
    frame::SaveGlobals(frame::Globals, 0);
}

// The second argument is ignored. Names match without regard to case, the first match is the one
// loaded, and the home screen follows only when the load succeeded.
void LoadSqpByName(const char* name, int) {
    if (!name) return;
    for (size_t i = 0; i < Sqps.entries.size(); ++i) {
        if (frame::stricmp(Sqps.entries[i].name.c_str(), name) != 0) continue;
        sqpLoad.SqpTargetArea = 0;
        if (LoadSqp(static_cast<int>(i), 0, 0)) language::GoHome(1);
        return;
    }
    plat::trace("sqp", "no program \"%s\"", plat::trace_quoted(name, {.latin1 = true}).c_str());
}

// ---------------------------------------------------------------- the program menu

namespace {

// One int carries every kind of item, so the ranges must stay apart: entries from 0 up, -1 for
// cancelled, -2 to -7 for the six blank overlays, -999 for an empty place, -1000 and below for
// categories.
struct SqpMenuState {
    bool hide_blank = false;
    int category = -1;                 // -1: the top level
    int offset = 0;
    int chosen = -1;                   // an entry index, or -2 - i for blank overlay i
    std::vector<int> items;            // >= 0 entry, -1000 - c category, -2 - i blank overlay
};
SqpMenuState g_menu;

// The blank overlays count as one category after the listed ones: with three listed, theirs has
// index 3 and item -1003.
int CategoryCount() { return static_cast<int>(Sqps.categories.size()) + (g_menu.hide_blank ? 0 : 1); }

void BuildItems() {
    g_menu.items.clear();
    if (g_menu.category < 0) {
        for (int c = 0; c < CategoryCount(); ++c) g_menu.items.push_back(-1000 - c);
        for (size_t i = 0; i < Sqps.entries.size(); ++i)
            if (Sqps.entries[i].keyed && !Sqps.entries[i].in_category) g_menu.items.push_back(static_cast<int>(i));
    } else if (g_menu.category == static_cast<int>(Sqps.categories.size())) {
        for (int b = 0; b < BLANK_OVERLAYS; ++b) g_menu.items.push_back(-2 - b);
    } else {
        const SqpCategory& c = Sqps.categories[static_cast<size_t>(g_menu.category)];
        // Entries do not say which category they belong to. The keyed count is what stops the walk
        // before the next category: with first 4 and keyed 2 it takes two keyed entries from index
        // 4 on, passing over those without a key.
        int left = c.keyed;
        for (size_t i = static_cast<size_t>(std::max(0, c.first)); i < Sqps.entries.size() && left > 0; ++i)
            if (Sqps.entries[i].keyed && Sqps.entries[i].in_category) {
                g_menu.items.push_back(static_cast<int>(i));
                --left;
            }
    }
}

constexpr int CATEGORY_CORNER = 229;   // picture resource

int ItemAt(int key) {
    // The reverse of the layout in ItemCount, with the column in the low four bits and the row
    // above them: row 2, column 3 gives 3 / 3 * 5 + 2 = 7, the eighth item of the page.
    const int index = g_menu.offset + ((key & 15) / 3) * 5 + (key >> 4);
    return index < static_cast<int>(g_menu.items.size()) ? g_menu.items[static_cast<size_t>(index)] : -999;
}

std::string ItemText(int item) {
    if (item >= 0) return Sqps.entries[static_cast<size_t>(item)].button;
    if (item <= -1000) {
        const int c = -1000 - item;
        return c < static_cast<int>(Sqps.categories.size()) ? Sqps.categories[static_cast<size_t>(c)].name
                                                          : ui::PromptText(ui::PROMPT_BLANK_OVERLAYS);
    }
    // Relies on the six prompts being numbered in a row: item -4 takes the third.
    return ui::PromptText(ui::PROMPT_LOAD_BLANK_84 + (-2 - item));
}

void Show();

void ProgramKeyOption(int action, int key, const ui::MenuItem*) {
    const int item = ItemAt(key);
    if (item == -999) return;
    if (action == ui::MENU_DRAW) {
        ui::MenuKeyText(key, 11, ItemText(item).c_str(), 0, 0, 0);
        if (item <= -1000) {
            // A category carries the category corner at the top right of the key's face.
            const int x = (key & 15) * ui::KeyPitchWidth[11] + ui::KEY_GRID_LEFT;
            const int y = (key >> 4) * ui::KeyPitchHeight[11] + ui::KEY_GRID_TOP;
            ui::DrawResourceBitmap(x + 4 + 250 - 22, y + 16 + 2, 20, 16, CATEGORY_CORNER, 0, 0);
        }
        return;
    }
    // Picking a category keeps the menu open and shows its contents from the first page; picking
    // anything else stores the choice and ends the menu.
    if (action != ui::MENU_INCREASE) return;
    if (item <= -1000) {
        g_menu.category = -1000 - item;
        g_menu.offset = 0;
        Show();
        return;
    }
    g_menu.chosen = item >= 0 ? item : item;
    ui::MenuEnd();
}

void ProgramMoreOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Pages by 14 and wraps: 30 items show from 0, 14 and 28, then from 0 again.
    g_menu.offset += 14;
    if (g_menu.offset >= static_cast<int>(g_menu.items.size())) g_menu.offset = 0;
    Show();
}

void ProgramCancelOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Also ends the menu from inside a category; there is no step back to the top level.
    g_menu.chosen = -1;
    ui::MenuEnd();
}

// Fourteen keys in columns of five, each three grid columns wide, then More and Cancel.
ui::MenuItem g_program_items[16];

// Fills g_program_items as well as counting it, so it must run after BuildItems and before the
// table is shown. The most it writes is 14 items, More and Cancel, which is the array's 16.
int ItemCount() {
    const int shown = std::min(14, static_cast<int>(g_menu.items.size()) - g_menu.offset);
    int n = 0;
    for (int i = 0; i < shown; ++i)
        g_program_items[n++] = {ProgramKeyOption, -1, 1, ui::KeyAt(i % 5, (i / 5) * 3), 11};
    if (static_cast<int>(g_menu.items.size()) > 14)
        g_program_items[n++] = {ProgramMoreOption, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    g_program_items[n++] = {ProgramCancelOption, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL};
    return n;
}

const ui::MenuTab kProgramMenu = {0, g_program_items};

// Needed after each change of category or offset, since the menu table is rebuilt in place.
void Show() {
    BuildItems();
    ui::MenuSetCurrent(&kProgramMenu, ItemCount());
    ui::MenuRedraw();
}

// Runs the program menu: an entry index, -2 - i for blank overlay i, -1 when cancelled.
int RunProgramMenu(int title, bool hide_blank) {
    // Starts at the top level with no choice made; hide_blank has to be set after this reset and
    // before the items are built.
    g_menu = SqpMenuState{};
    g_menu.hide_blank = hide_blank;
    BuildItems();
    const int count = ItemCount();
    ui::MenuRun(&kProgramMenu, count, title, 1, 1, 0);
    plat::trace("sqp", "menu chose %d", g_menu.chosen);
    return g_menu.chosen;
}

}  // namespace

void ReplaceUserAreaOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !BatteryAllowsSave()) return;
    const int area = ChooseUserArea(ui::PROMPT_AREA_TO_REPLACE);
    if (area) {
        // Holds for the whole loop, so every try goes to the chosen area; cleared below so that
        // later loads fall back to the current one.
        sqpLoad.SqpTargetArea = area;
        for (;;) {
            const int chosen = RunProgramMenu(ui::PROMPT_REPLACE_WITH, false);
            if (chosen == -1) break;
            if (chosen <= -2) {
                // Turns the menu's code back into an index: -2 is blank overlay 0, -7 is 5. The
                // loop ends here even if the question is declined.
                LoadSqpIntoArea(nullptr, BlankOverlayLocations[-2 - chosen], 0, 1);
                break;
            }
            // A refused or declined program brings the menu up again for another choice.
            if (LoadSqp(chosen, 0, 1)) break;
        }
        sqpLoad.SqpTargetArea = 0;
    }
    ui::MenuResume();
    UserAreaMenuMessage();
    ui::MenuRedraw();
}

// Returns 1 with the name, cut to fit size, or 0 with an empty name when cancelled. With the blank
// overlays hidden, a negative choice can only mean cancel.
int ChooseSqpName(char* name, int size) {
    if (name && size > 0) name[0] = 0;
    const int chosen = RunProgramMenu(ui::PROMPT_OVERLAY_TO_LOAD, true);
    if (chosen < 0) return 0;
    if (name && size > 0) snprintf(name, static_cast<size_t>(size), "%s", Sqps.entries[static_cast<size_t>(chosen)].name.c_str());
    return 1;
}

// Has to run before LoadStartSqps, which walks the table filled here.
void OverlayStartup() { ReadSqpList(); }

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

// The choice is dropped, so opening the menu this way loads nothing.
void AuditPrograms() { RunProgramMenu(0, false); }
TOLVERN_MENU_AUDIT(kProgramMenu, "", AuditPrograms);

}  // namespace

}  // namespace vocab
