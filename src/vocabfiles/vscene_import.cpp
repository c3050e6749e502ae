// Scene import and the scene-name list: the name a picture file proposes and the check of a
// typed one, the options menu that turns, fits and renames a picture before it is saved as a
// scene, the single and multiple imports, and the list of default scenes that are not shown
// while the icon-sequence method is off.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/transfer_storage.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "image/PicImage.h"
#include "mti.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/filebrws.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/iconcats.h"
#include "vocab/imprtico.h"
#include "vocab/page_cmds.h"
#include "vocab/textentry.h"
#include "vscene.h"

namespace vocabfiles {

// Turns picture files into saved scenes and looks scene names up in a per-language list. Each
// import creates a VsiImportRun, which claims the shared g_vsi state and lends it a scene object;
// the menu callbacks and AskSceneOptions work on that state. A name is proposed from the file
// name, the picture is rendered, and VsiSave checks the name before writing. A change of turn or
// fit clears the loaded flag, so the picture is rendered again before it is saved. The name list
// is separate: it is loaded on lookup while needs_sort is set and kept sorted for a binary search.
const char kSceneNamePunctuation[] = "$\x91^-_{}~!#()";
SceneNameList SceneNames;
char LastImportedScene[SCENE_NAME_LEN + 1] = {};

// ---------------------------------------------------------------- names

namespace {

// The Latin-1 letters start at 0xC0; 0xD7 and 0xF7 are the multiplication and division signs in
// the middle of them.
bool VsiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
bool VsiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Capitals lie 32 below their small letters in both ASCII and Latin-1. 0xDF and 0xFF are left
// alone because Latin-1 has no capital for them.
std::string VsiUpper(std::string s) {
    for (char& ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) ch = static_cast<char>(c - 32);
    }
    return s;
}

}  // namespace

bool SceneNameChar(unsigned char c) {
    // The test for zero must come first: strchr also finds the terminating NUL, so a zero byte
    // would otherwise pass as punctuation.
    return VsiLetter(c) || VsiDigit(c) || (c && std::strchr(kSceneNamePunctuation, c) != nullptr);
}

// For example, "\pics\12cat.jpg" gives "12cat", then "S" is put first and the result is "S12CAT".
// If no letter or digit is left, the name is just "S". A null path is treated as an empty one.
std::string SceneNameFromFile(const char* path) {
    if (!path) path = "";
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    std::string file(base, std::min<size_t>(std::strcspn(base, "."), 260));
    // A bare name without a folder is cut to 8 characters before its leading characters are
    // skipped: "__holiday" becomes "__holida" and ends as "HOLIDA", while the same file with a
    // folder gives "HOLIDAY".
    if (base == path) file = file.substr(0, SCENE_NAME_LEN);
    size_t at = 0;
    while (at < file.size() && !VsiLetter(static_cast<unsigned char>(file[at])) &&
           !VsiDigit(static_cast<unsigned char>(file[at])))
        ++at;
    std::string name;
    // A name begins with a letter; a file that has none first gets one.
    if (at >= file.size() || !VsiLetter(static_cast<unsigned char>(file[at]))) name = "S";
    // The limit counts the characters kept, so dropped ones do not use up any of the 8 places.
    for (; at < file.size() && name.size() < SCENE_NAME_LEN; ++at)
        if (SceneNameChar(static_cast<unsigned char>(file[at]))) name += file[at];
    name = VsiUpper(name);
    // A single last digit is taken as an earlier number and replaced: "PHOTO1" goes on to
    // "PHOTO2". In "ROOM12" the last digit follows another digit, so it stays and the next
    // candidate is "ROOM122".
    const bool digit_after_letter = name.size() >= 2 && VsiDigit(static_cast<unsigned char>(name.back())) &&
                                    VsiLetter(static_cast<unsigned char>(name[name.size() - 2]));
    std::string candidate = name;
    // Numbering stops somewhere: past it the last candidate is proposed and the check of the
    // options menu's OK refuses it.
    for (int number = 2; SceneFileExists(candidate) && number < 100000; ++number) {
        if (number == 2 && digit_after_letter) name.pop_back();
        const std::string digits = std::to_string(number);
        // The stem gives way to the number, and stays shortened for later rounds: "HOLIDAYS"
        // becomes "HOLIDAY2" up to "HOLIDAY9", then "HOLIDA10". Numbers have at most five digits,
        // so at least three characters of a full-length stem remain.
        if (name.size() + digits.size() > SCENE_NAME_LEN) name.resize(SCENE_NAME_LEN - digits.size());
        candidate = name + digits;
    }
    return candidate;
}

// Stops at the first rule broken, so the user gets one message per call. The case of the name is
// not changed here; callers pass it in upper case.
bool ValidateSceneName(const char* name) {
    char text[600];
    if (!name || !name[0]) {
        SceneNotify(ui::PromptText(ui::PROMPT_MUST_ENTER_SCENE_NAME));
        return false;
    }
    if (!VsiLetter(static_cast<unsigned char>(name[0]))) {
        SceneNotify(ui::PromptText(ui::PROMPT_SCENE_NAME_MUST_BEGIN_WITH_LETTER));
        return false;
    }
    for (size_t i = 1; name[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A ninth character has no place in a name, whatever it is.
        if (SceneNameChar(c) && i < SCENE_NAME_LEN) continue;
        // The prompt text is the format string, so its placeholders must match these arguments in
        // every language: one character, then the punctuation list. A control byte is shown as
        // "?".
        std::snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_NOT_VALID_SCENE_CHARACTER),
                      c >= 32 ? c : '?', kSceneNamePunctuation);
        SceneNotify(text);
        return false;
    }
    // The card is looked at last, once the name is known to hold nothing but permitted characters
    // and no path separator.
    if (SceneFileExists(name)) {
        std::snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_SCENE_NAME_EXISTS), name);
        SceneNotify(text);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the name list

void SceneNameListInit(SceneNameList& list) {
    list.names.reset();
    list.count = 0;
    // Despite its name, this flag also means "not loaded yet": while it is set,
    // SceneNameListContains reads the file before it searches.
    list.needs_sort = 1;
}

// Leaves needs_sort as it is, so clearing a loaded list does not make the next lookup read the
// file again; SceneNameListInit does.
void SceneNameListClear(SceneNameList& list) {
    list.names.reset();
    list.count = 0;
}

const char* SceneListLanguageCode(int language) {
    switch (language) {
    case 1: return "de";
    case 2: return "fr";
    case 3: return "sp";
    case 4: return "es";
    case 5: return "nl";
    default: return "en";
    }
}

std::string SceneNameListPath(int language) {
    return std::string("\\Storage Card\\VOC\\DEFAULT\\seqscenes_") + SceneListLanguageCode(language) + ".TXT";
}

// Both names are narrowed to at most 8 bytes, with "?" for characters beyond Latin-1. The sort and
// the search both use this order and must go on doing so, or the binary search misses names.
int SceneNameCompare(const char16_t* a, const char16_t* b) {
    char x[SCENE_NAME_LEN + 1] = {}, y[SCENE_NAME_LEN + 1] = {};
    for (int i = 0; i < SCENE_NAME_LEN && a[i]; ++i) x[i] = static_cast<char>(a[i] < 256 ? a[i] : '?');
    for (int i = 0; i < SCENE_NAME_LEN && b[i]; ++i) y[i] = static_cast<char>(b[i] < 256 ? b[i] : '?');
    return vocab::ComparePageNames(x, y);
}

// Replaces the whole list. The text "ZOO", an empty line and " apple " gives two entries, "apple"
// before "ZOO", since case does not count in the order.
void SceneNameListParse(SceneNameList& list, const std::string& text) {
    SceneNameListClear(list);
    std::vector<SceneNameEntry> found;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        size_t first = at, last = end;
        while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
        while (last > first && (text[last - 1] == '\r' || text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
        bool usable = last > first && last - first <= SCENE_NAME_LEN;
        for (size_t i = first; usable && i < last; ++i)
            if (static_cast<unsigned char>(text[i]) < 32 || text[i] == 127) usable = false;
        if (usable) {
            // The entry starts zeroed and takes at most 8 characters, so the ninth place remains
            // the terminator.
            SceneNameEntry e{};
            for (size_t i = first; i < last; ++i) e.name[i - first] = static_cast<unsigned char>(text[i]);
            found.push_back(e);
        } else if (last > first) {
            plat::trace("scene", "list line skipped");
        }
        // Steps over the LF. After a last line without one, this lands past the end of the text
        // and the loop stops.
        at = end + 1;
    }
    std::sort(found.begin(), found.end(),
              [](const SceneNameEntry& p, const SceneNameEntry& q) { return SceneNameCompare(p.name, q.name) < 0; });
    // The extra entry keeps the array from having length zero when no name was found; count does
    // not include it.
    list.names = std::make_unique<SceneNameEntry[]>(found.size() + 1);
    std::copy(found.begin(), found.end(), list.names.get());
    list.count = static_cast<int>(found.size());
    // Marks the list as loaded, even when it is empty, so lookups stop reading the file.
    list.needs_sort = 0;
}

// Until SceneNameListParse succeeds the flag stays set, so after a missing or refused file the
// next lookup tries again. A loaded list is not tied to the language any more: after a language
// change it has to be loaded or initialised again.
int SceneNameListLoad(SceneNameList& list) {
    list.needs_sort = 1;
    SceneNameListClear(list);
    // The list is small: a file past this is not a list.
    constexpr int64_t kMaxListFile = 1 << 20;
    const std::string path = SceneNameListPath(ui::CurrentScreenLanguage.load());
    std::string text;
    const std::vector<plat::FindEntry> found = plat::find_files(path);
    // The order matters: found[0] may be touched only when something was found, and the size limit
    // of 1,048,576 bytes is checked before the file is read into memory.
    if (found.empty() || found[0].is_directory() || found[0].size > kMaxListFile || !plat::read_file(path, &text))
        return 0;
    SceneNameListParse(list, text);
    return 1;
}

bool SceneNameListContains(SceneNameList& list, const char16_t* name) {
    if (list.needs_sort) SceneNameListLoad(list);
    if (!list.names || list.count == 0 || !name) return false;
    // binary_search wants a key of the element type, so an empty entry stands for the name sought.
    return std::binary_search(list.names.get(), list.names.get() + list.count, SceneNameEntry{},
                              [name](const SceneNameEntry& p, const SceneNameEntry& q) {
                                  // Whichever side is empty is the key and is replaced by the
                                  // name. This works because the parser never stores an empty
                                  // name.
                                  const char16_t* x = p.name[0] ? p.name : name;
                                  const char16_t* y = q.name[0] ? q.name : name;
                                  return SceneNameCompare(x, y) < 0;
                              });
}

bool SceneNameListContains(SceneNameList& list, const char* name) {
    if (!name) return false;
    char16_t wide[SCENE_NAME_LEN + 1] = {};
    // Just the first 8 characters count, so a longer name matches an entry equal to its beginning.
    // The cast keeps bytes from 0x80 up from being sign-extended into other characters.
    for (int i = 0; i < SCENE_NAME_LEN && name[i]; ++i) wide[i] = static_cast<unsigned char>(name[i]);
    return SceneNameListContains(list, wide);
}

bool SceneOnNoSequenceList(const char* name) {
    return name && name[0] && SceneNameListContains(SceneNames, name);
}

// ---------------------------------------------------------------- the options menu

namespace {

// The state of the picture being imported.
struct VsiImportState {
    // Borrowed from the running VsiImportRun, which owns the object; null between imports.
    VisualScene* scene = nullptr;
    char name[SCENE_NAME_LEN + 1] = {};
    bool keep_aspect = true;
    // True while the scene's rendered image matches the present file, rotation and aspect setting.
    bool loaded = false;
    // Set by Cancel and also by a failed load; AskSceneOptions reads it after the menu has ended.
    bool cancelled = false;
    // Set by the item that imports all files; VSImportAll then skips the menu for the files that
    // follow.
    bool dont_ask = false;
    bool redraw = false;
    // Held for the lifetime of one VsiImportRun, to refuse a nested one.
    bool busy = false;
};
VsiImportState g_vsi;

constexpr int kVsiPanelX = 275, kVsiPanelY = 162, kVsiPanelW = 409, kVsiPanelH = 236;
constexpr int kVsiPictureX = 279, kVsiPictureY = 166;

void VsiDrawPanel() {
    VisualScene& s = *g_vsi.scene;
    // 679 is 279 + 400 and 393 is 166 + 227, the largest preview. Clearing that whole area removes
    // what a larger earlier preview would leave beside a smaller one.
    ui::FillRectColor(kVsiPictureX, kVsiPictureY, 679, 393, ui::WHITE);
    ui::Draw3DFrame(kVsiPanelX, kVsiPanelY, kVsiPanelW, kVsiPanelH);
    if (s.rendered) {
        // The preview is at half size: a picture filling the 800 x 454 box is drawn at 400 x 227.
        // A side of one pixel would halve to 0, so it is held at 1.
        const int w = std::max(1, s.rendered->GetWidth() / 2), h = std::max(1, s.rendered->GetHeight() / 2);
        SceneDrawPreview(s, kVsiPictureX, kVsiPictureY, std::min(w, 400), std::min(h, 227));
    }
    ui::MenuTracePanel(kVsiPanelX, kVsiPanelY, kVsiPanelX + kVsiPanelW - 1, kVsiPanelY + kVsiPanelH - 1, "scene");
    // The name in large type on grey.
    const plat::Rect box{5, 176, 268, 268};
    ui::DrawTextInRect(0xDDDDDD, 0, 6, g_vsi.name, box, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE, 2);
    ui::MenuTracePanel(5, 176, 267, 267, "scene name");
    plat::trace("scene", "options %s %dx%d", plat::latin1_to_utf8(g_vsi.name).c_str(), s.width, s.height);
}

// Runs each time the menu draws its OK item and after each change. It decodes only when loaded is
// false; when that fails, the import counts as cancelled and the menu ends.
void VsiRefresh() {
    VisualScene& s = *g_vsi.scene;
    if (!g_vsi.loaded) {
        bool ok;
        {
            // The inner block ends the wait box's life before the panel is drawn or the menu is
            // closed.
            ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
            ok = SceneLoadSource(s, s.source_path, g_vsi.keep_aspect) != 0;
        }
        if (!ok) {
            g_vsi.cancelled = true;
            ui::MenuEnd();
            return;
        }
        g_vsi.loaded = true;
    }
    // The upper-case text is a separate string because snprintf must not read from the buffer it
    // writes.
    std::string upper = VsiUpper(g_vsi.name);
    std::snprintf(g_vsi.name, sizeof g_vsi.name, "%s", upper.c_str());
    VsiDrawPanel();
}

void VsiChanged() {
    g_vsi.loaded = false;
    VsiRefresh();
}

void VsiRotate(int action, int turn) {
    if (action != ui::MENU_INCREASE) return;
    SceneRotate(*g_vsi.scene, turn);
    VsiChanged();
}
// Turns are counted clockwise, so a quarter turn to the left is three quarters to the right.
void VsiRotateLeftOpt(int action, int, const ui::MenuItem*) { VsiRotate(action, SCENE_ROTATE_270); }
void VsiRotateRightOpt(int action, int, const ui::MenuItem*) { VsiRotate(action, SCENE_ROTATE_90); }

// Asks again until a name passes the check or the user leaves the entry or empties it; in the last
// two cases the old name stays. Each round starts from the current name, not from the refused one.
void VsiRenameOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    for (;;) {
        char buffer[SCENE_NAME_LEN + 1];
        std::snprintf(buffer, sizeof buffer, "%s", g_vsi.name);
        int length = 0;
        if (!vocab::EditTextBuffer(SCENE_NAME_LEN, buffer, &length, ui::PromptText(ui::PROMPT_SPELL_SCENE_NAME), 0,
                                   nullptr, 0))
            break;
        // Ends the text at the reported length, held within 0 to 8 so that the write stays inside
        // the buffer.
        buffer[std::clamp(length, 0, SCENE_NAME_LEN)] = 0;
        if (!buffer[0]) break;
        const std::string upper = VsiUpper(buffer);
        if (ValidateSceneName(upper.c_str())) {
            std::snprintf(g_vsi.name, sizeof g_vsi.name, "%s", upper.c_str());
            break;
        }
    }
    ui::MenuRedraw();
}

void VsiAspectOpt(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ui::MenuShowValueForOption(VsiAspectOpt, ui::PromptText(g_vsi.keep_aspect ? ui::PROMPT_YES : ui::PROMPT_NO));
        return;
    }
    const bool keep = action == ui::MENU_INCREASE;
    // Choosing the value already set must not cause another rendering of the picture.
    if (keep == g_vsi.keep_aspect) return;
    g_vsi.keep_aspect = keep;
    ui::MenuShowValueForOption(VsiAspectOpt, ui::PromptText(keep ? ui::PROMPT_YES : ui::PROMPT_NO));
    VsiChanged();
}

void VsiCancelOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_vsi.cancelled = true;
    ui::MenuEnd();
}

// OK; drawn last of the first six, so every drawing of the menu shows the panel.
void VsiOkOpt(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        // AskSceneOptions clears loaded before it runs the menu, so the first drawing of this item
        // is what loads the picture.
        VsiRefresh();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    ui::MenuEnd();
}

void VsiAsIconOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    VisualScene& s = *g_vsi.scene;
    const std::string path = s.source_path;
    const int rotation = s.rotation;
    // The icon import is given the file path, so the images held here can go first. Passing false
    // keeps the scene's rotation for the reload below.
    SceneReleaseImages(s, false);
    // The icon takes the scene's turn and fit without a second menu.
    std::string made;
    vocab::IconImportFile(path.c_str(), g_vsi.name, rotation, g_vsi.keep_aspect, &made);
    vocab::MergeIconImports();
    s.source_path = path;
    ui::MenuRedraw();
    // The images were released above while loaded stayed true; this clears the flag and renders
    // the scene's picture again.
    VsiChanged();
}

void VsiAllOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The rotation carries over to the files that follow, so the user confirms it first. Declining
    // returns to the menu with nothing changed.
    if (SceneIsRotated(*g_vsi.scene) &&
        ui::PromptBox(ui::MB_OKCANCEL, ui::PROMPT_ROTATION_FOR_ALL) != ui::MB_ANSWER_OK)
        return;
    g_vsi.dont_ask = true;
    // The menu ends without cancelled being set, so the present picture is accepted and saved too.
    ui::MenuEnd();
}

// The places of the items: the left column below the name, the bottom rows below the picture.
// "Import As Icon" stands right of "Rotate Right": the key place above "Rotate Left" (row 1) lies
// under the name's box, which reaches into that row.
const ui::MenuItem kSceneOptionItems[] = {
    {VsiRotateLeftOpt, -1, 1, ui::KeyAt(2, 0), ui::SM_MENU_KEY, ui::PROMPT_ROTATE_LEFT},
    {VsiRotateRightOpt, -1, 1, ui::KeyAt(3, 0), ui::SM_MENU_KEY, ui::PROMPT_ROTATE_RIGHT},
    {VsiRenameOpt, -1, 1, ui::KeyAt(3, 3), ui::SM_MENU_KEY, ui::PROMPT_RENAME_SCENE},
    {VsiAspectOpt, ui::PROMPT_ASPECT, 2, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {VsiCancelOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
    {VsiOkOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
    {VsiAsIconOpt, -1, 1, ui::KeyAt(3, 1), ui::SM_MENU_KEY, ui::PROMPT_IMPORT_AS_ICON},
    // Two cells wide: its text is a sentence.
    {VsiAllOpt, -1, 1, ui::KeyAt(4, 0), 8, ui::PROMPT_IMPORT_ALL_SCENES},
};
const ui::MenuTab kSceneOptionsMenu = {0, kSceneOptionItems};

}  // namespace

// Needs a live VsiImportRun whose scene has its source_path set. The name is both the proposal and
// the result; on cancel it is left as it was.
int AskSceneOptions(char name[SCENE_NAME_LEN + 1], int several, int single) {
    if (g_vsi.dont_ask) frame::AssertFailed("bDontAsk == FALSE", __FILE__, __LINE__);
    g_vsi.cancelled = false;
    g_vsi.loaded = false;
    g_vsi.redraw = false;
    std::snprintf(g_vsi.name, sizeof g_vsi.name, "%s", name);
    // The count selects a leading part of kSceneOptionItems, so the order of that table matters: 6
    // ends with OK, 7 adds the icon import, and 8 adds importing all files.
    const int count = single ? 6 : several ? 8 : 7;
    ui::MenuRun(&kSceneOptionsMenu, count, ui::PROMPT_SELECT_SCENE_OPTIONS, 1, 1, 0);
    // The picture must be rendered as the menu left it (the menu may end before drawing).
    if (!g_vsi.cancelled && !g_vsi.loaded) {
        g_vsi.loaded = SceneLoadSource(*g_vsi.scene, g_vsi.scene->source_path, g_vsi.keep_aspect) != 0;
        if (!g_vsi.loaded) g_vsi.cancelled = true;
    }
    plat::trace("scene", "options %s %s", g_vsi.cancelled ? "cancel" : "ok", plat::latin1_to_utf8(g_vsi.name).c_str());
    if (g_vsi.cancelled) return 0;
    std::snprintf(name, SCENE_NAME_LEN + 1, "%s", g_vsi.name);
    return 1;
}

namespace {

// Saves the rendered picture under the name; the name checked once more (a picture of that
// name may have come in meanwhile, or the proposal may not be usable).
int VsiSave(VisualScene& s, const char* name) {
    // A refused name has already been reported to the user, and nothing is written.
    if (!ValidateSceneName(name)) return 0;
    if (!SceneSavePicture(s, name)) return 0;
    // Set only after the picture is written, so a failed import leaves the previous name in place.
    std::snprintf(LastImportedScene, sizeof LastImportedScene, "%s", name);
    return 1;
}

// An import runs on its own scene object; a second one while it runs (the icon import's
// "Import As Scene" reached from this menu) is refused.
class VsiImportRun {
public:
    VsiImportRun() : ok_(!g_vsi.busy) {
        // A refused run leaves g_vsi untouched, and its destructor does the same, so the import
        // already running keeps its state.
        if (!ok_) return;
        g_vsi.busy = true;
        // The shared state points into this object, which is why the class cannot be copied.
        g_vsi.scene = &scene_;
        g_vsi.dont_ask = false;
        g_vsi.keep_aspect = true;
        // Transparency 0 means a blend of (100 - 0) / 100 = 1, the picture at full strength.
        SetSceneTransparency(scene_, 0);
    }
    ~VsiImportRun() {
        if (!ok_) return;
        SceneFree(scene_);
        // Resetting the whole state clears busy and drops the pointer to the scene, which is about
        // to be destroyed.
        g_vsi = VsiImportState{};
    }
    VsiImportRun(const VsiImportRun&) = delete;
    VsiImportRun& operator=(const VsiImportRun&) = delete;
    bool ok() const { return ok_; }
    VisualScene& scene() { return scene_; }

private:
    VisualScene scene_;
    bool ok_;
};

// Paths of up to 259 characters pass. A longer one is noted in the trace, without a message to the
// user.
bool VsiPathFits(const std::string& path) {
    if (path.size() < 260) return true;
    plat::trace("scene", "path too long, skipped");
    return false;
}

}  // namespace

void VSImport(const char* source_path, const char* file_name) {
    VsiImportRun run;
    if (!run.ok()) {
        frame::AssertFailed("VSImport", __FILE__, __LINE__);
        return;
    }
    // The null test must stay first, because the call builds a std::string from the pointer.
    if (!source_path || !VsiPathFits(source_path)) return;
    char name[SCENE_NAME_LEN + 1];
    std::snprintf(name, sizeof name, "%s", SceneNameFromFile(file_name ? file_name : source_path).c_str());
    run.scene().source_path = source_path;
    if (AskSceneOptions(name, 0, 1)) VsiSave(run.scene(), name);
}

// Returns the number of pictures written, not of files chosen. Cancelling one file, or a failure
// in it, moves on to the next.
int VSImportAll() {
    if (ui::TestModeOn()) return 0;
    VsiImportRun run;
    if (!run.ok()) {
        frame::AssertFailed("VSImport", __FILE__, __LINE__);
        return 0;
    }
    const int choice = device::storageState.StorageChoice.load();
    // A choice outside 0 to 4 has no storage root, so the browser is given an empty start path.
    const char* start = choice >= 0 && choice <= 4 ? device::StorageRoot[choice] : "";
    // Every picture type the decoder reads, not only bitmaps: camera pictures are JPEG.
    if (!ui::BrowseFiles(start, vocab::kImportPictureFilter, ui::PromptText(ui::PROMPT_SELECT_IMAGE_FILES_TO_IMPORT),
                         1, 0, 1))
        return 0;
    char folder[ui::BROWSE_PATH_SIZE];
    if (!ui::BrowserGetPath(folder, sizeof folder)) return 0;
    // All names are collected before the first import, since their number decides whether the menu
    // offers to import all files.
    std::vector<std::string> files;
    char file[ui::BROWSE_NAME_MAX + 1];
    while (ui::BrowserNextFile(file, sizeof file)) files.push_back(std::string(folder) + "\\" + file);
    g_vsi.dont_ask = false;
    int saved = 0;
    std::unique_ptr<ui::ProgressBox> panel;
    for (const std::string& path : files) {
        if (!VsiPathFits(path)) continue;
        VisualScene& s = run.scene();
        char name[SCENE_NAME_LEN + 1];
        std::snprintf(name, sizeof name, "%s", SceneNameFromFile(path.c_str()).c_str());
        // The aspect setting goes back to "yes" for each file, unlike the rotation, which stays.
        g_vsi.keep_aspect = true;
        s.source_path = path;
        int accepted;
        if (g_vsi.dont_ask) {
            if (!panel)
                panel = std::make_unique<ui::ProgressBox>(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0,
                                                          ui::ProgressBox::MODE_MESSAGE);
            // Without the menu the file takes its proposed name, the rotation chosen earlier and a
            // kept aspect. The wait box is made once and stays up for the remaining files.
            accepted = SceneLoadSource(s, path, true);
        } else {
            accepted = AskSceneOptions(name, files.size() > 1, 0);
        }
        if (accepted && VsiSave(s, name)) ++saved;
        // One rotation applies to every following file.
        SceneReleaseImages(s, false);
        s.source_path.clear();
    }
    if (panel) panel->Close();
    plat::trace("scene", "imported %d of %zu", saved, files.size());
    return saved;
}

int SceneImportFile(const char* path, const char* name, int turn, bool keep_aspect, std::string* made, int* width,
                    int* height) {
    VsiImportRun run;
    if (!run.ok() || !path || !VsiPathFits(path)) return 0;
    VisualScene& s = run.scene();
    // The turn is set before loading because SceneLoadSource applies the rotation while it
    // renders.
    SceneRotate(s, turn);
    // A given name is put in upper case but not shortened: one of nine characters is refused in
    // VsiSave.
    const std::string chosen = name && name[0] ? VsiUpper(name) : SceneNameFromFile(path);
    if (!SceneLoadSource(s, path, keep_aspect)) return 0;
    // The size is reported as soon as the picture is rendered, so it is filled in even when saving
    // then fails; made is set only on success.
    if (width) *width = s.width;
    if (height) *height = s.height;
    if (!VsiSave(s, chosen.c_str())) return 0;
    if (made) *made = chosen;
    return 1;
}

// ---- the screen audit's opener (ui/menu_audit.h)
namespace {

// The options menu of one of several files (all 8 items), over the image's Tools key picture.
void VsiAuditOptions() {
    VsiImportRun run;
    if (!run.ok()) return;
    run.scene().source_path = "\\Storage Card\\System\\ToolsKey.png";
    char name[SCENE_NAME_LEN + 1] = "TOOLSKEY";
    // The result is ignored: the menu is opened just to be seen, and no scene is saved.
    AskSceneOptions(name, 1, 0);
}
TOLVERN_MENU_AUDIT(kSceneOptionsMenu, "", VsiAuditOptions);

}  // namespace

}  // namespace vocabfiles
