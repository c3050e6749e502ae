// The file browser: the entry list and its filling and order, the browse menu with its command
// keys, entry keys and details panels, the media watch, the file-name entry and the File
// Organizer's commands.
#include "filebrws.h"
#include "menu_audit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "display.h"
#include "fonts.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "input.h"
#include "frame/timers.h"
#include "toolkit_hooks.h"
#include "editor_hooks.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/prompts.h"
#include "texts.h"

namespace ui {

FileBrowser Browser;
constinit MediaState mediaState;

namespace {

// The screen texts of the browser.
enum : int {
    P_ACTIVITY = 980,
    P_CONTACTS = 1727,
    P_NO_FILES = 310,
    P_SELECT_DELETE = 316,
    P_SURE_DELETE = 317,
    P_DISK_ERROR = 320,
    P_GIVE_DIRECTORY_NAME = 331,
    P_SELECTED_FILES = 334,
    P_ADVANCED_FILE_OPTIONS = 335,
    P_ALREADY_EXISTS = 340,
    P_SURE_MOVE = 341,
    P_SELECT_COPY = 342,
    P_SELECT_MOVE = 343,
    P_SELECT_DESTINATION = 344,
    P_FILE_ORGANIZER = 345,
    P_DATE_MDY = 1579,
    P_DATE_DMY = 1580,
    P_INVALID_CHARACTER = 1620,
    P_UP_DIRECTORY = 2400,
    P_CREATE_DIRECTORY = 2401,
    P_SELECT_ALL = 2402,
    P_UNSELECT_ALL = 2403,
    P_ADVANCED = 2404,
    P_SHOW_ALL_FILES = 2405,
    P_COPY_FILE = 2406,
    P_MOVE_FILE = 2407,
    P_DELETE_FILE = 2408,
    P_PAGES_ACTIVITIES = 2409,
    P_PAGES = 2410,
    P_PAGE = 2411,
    P_ACTIVITIES = 2412,
    P_IR = 2413,
    P_ONE_AREA = 2414,
    P_ENTIRE_DEVICE = 2415,
    P_UNKNOWN_FAMILY = 2416,
    P_FAMILY_TOLVERN = 2417,
    P_FAMILY_GREENHOLLOW = 2418,
    P_FAMILY_IXO = 2419,
};

constexpr const char* kUsbRoot = "\\USB Storage";
constexpr const char* kSdRoot = "\\SD Card";
constexpr int kMaxPath = 260;

// Latin-1 lower case, the fold of every case-insensitive comparison here.
unsigned char Fold(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 32);
    return c;
}
int CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const unsigned char fa = Fold(static_cast<unsigned char>(*a)), fb = Fold(static_cast<unsigned char>(*b));
        if (fa != fb || fa == 0) return int(fa) - int(fb);
    }
}
bool EqualNoCase(const char* a, const char* b) { return CompareNoCase(a, b) == 0; }
// True when path is the folder root or lies inside it ("\USB Storage", "\usb storage\x").
bool PathOnStorage(const char* path, const char* root) {
    const size_t n = strlen(root);
    if (strlen(path) < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Fold(static_cast<unsigned char>(path[i])) != Fold(static_cast<unsigned char>(root[i]))) return false;
    return path[n] == 0 || path[n] == '\\' || path[n] == '/';
}

void CopyText(char* out, size_t size, const char* text) {
    snprintf(out, size, "%s", text ? text : "");
}

// The media present now (bit 0 "\USB Storage", bit 1 "\SD Card"): folders that exist.
int MediaBits() {
    const auto is_folder = [](const char* path) {
        const uint32_t a = plat::get_attributes(path);
        return a != plat::kInvalidAttributes && (a & plat::kAttrDirectory) != 0;
    };
    return (is_folder(kUsbRoot) ? 1 : 0) | (is_folder(kSdRoot) ? 2 : 0);
}

// Whether the browser shows the root list, for the media poll on the timer thread.
std::atomic<int32_t> g_root_mode{1};

// Whether the list must go back to the root list with the media present now.
bool MediaChanged(int present) {
    if (g_root_mode.load()) return present != mediaState.media_present.load();
    const int current = mediaState.media_current.load();
    return current != 0 && (present & current) == 0;
}

// Set by the poll (timer thread) when the list has to change; taken by the logic thread.
std::atomic<int32_t> media_change_pending{0};

void RestartMediaTimer() {
    frame::ProgramLockGuard lock;
    const int t = mediaState.media_timer.load();
    if (t >= 0) frame::TimerRestart(t);
}

// Reports a failed file operation to the user: the disk error text and the path.
void ReportFileError(const std::string& path) {
    plat::trace("browser", "error %s %s", plat::file_error_name(plat::file_last_error()),
                plat::latin1_to_utf8(path).c_str());
    char text[MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, "%s\n%s", TXT[P_DISK_ERROR], path.c_str());
    message_box(MB_OK, text);
}

// A prompt with one %s filled in, cut to what a message box shows.
std::string Formatted(int prompt, const std::string& argument) {
    char text[MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, TXT[prompt], argument.c_str());
    return text;
}

std::string JoinPath(const char* folder, const char* name) { return std::string(folder) + "\\" + name; }

// ---------------------------------------------------------------- the browse menu

void RefillAndRedraw(const char* folder);

int ItemCount() {
    const int shown = std::clamp(Browser.m_iCount - Browser.m_iPageTop, 0, BROWSE_PAGE);
    return BROWSE_COMMANDS + shown;
}

// Makes the browse menu current with the entries of the page and draws it.
void ShowPage() {
    Browser.items[2].text = Browser.m_bAllSelected ? P_UNSELECT_ALL : P_SELECT_ALL;
    MenuSetCurrent(&Browser.tab, ItemCount());
    MenuRedraw();
}

void RefillAndRedraw(const char* folder) {
    BrowserFillList(folder);
    ShowPage();
}

// The entry index of an entry key's place.
int EntryAtKey(int key) { return Browser.m_iPageTop + (key >> 4) * 3 + (key & 15) / 3; }

// "Selected Files: N, Page P of Q" in the grid's top margin, above the first row of entries:
// drawn after their keys, whose frames reach up into the margin.
void DrawStatusLine() {
    char line[128];
    const int page = Browser.m_iPageTop / BROWSE_PAGE + 1;
    const int pages = Browser.m_iCount > 0 ? (Browser.m_iCount - 1) / BROWSE_PAGE + 1 : 1;
    snprintf(line, sizeof line, TXT[P_SELECTED_FILES], int(Browser.m_iChosen), page, pages);
    const int length = static_cast<int>(strlen(line));
    MenuTracePanel(13 - 2, 139, 13 + 8 * length + 1, 139 + 11, "status line");
    MenuDrawTextAt(13, 139, BLACK, GRID_COLOR, line, 1, 2);
}

// The 20 x 16 mark of an entry: a folder, or the chosen / not chosen box of several-files mode.
void DrawMark(int x, int y, const BrowseEntry& e) {
    if (e.folder()) {
        FillRectColor(x, y + 2, x + 8, y + 4, 0x00C0FF);
        FillRectColor(x, y + 4, x + 19, y + 15, 0x00C0FF);
        FillRectColor(x + 1, y + 5, x + 18, y + 14, 0x33DDFF);
        return;
    }
    if (Browser.m_bSingle || Browser.m_bFolder) return;
    FillRectColor(x + 2, y, x + 17, y + 15, BLACK);
    FillRectColor(x + 4, y + 2, x + 15, y + 13, WHITE);
    if (e.chosen()) FillRectColor(x + 6, y + 4, x + 13, y + 11, BLACK);
}

// The details line of an entry: read from the file (its header for MTI files, its date and
// size from the listing).
void EntryDetails(const BrowseEntry& e, char* out, size_t size) {
    out[0] = 0;
    if (e.folder()) return;
    const std::string path = Browser.m_bRoot ? std::string("\\") + e.name : JoinPath(Browser.m_szFilePath, e.name);
    const std::vector<plat::FindEntry> found = plat::find_files(path);
    if (found.size() != 1) return;
    uint8_t header[64];
    size_t got = 0;
    const size_t n = strlen(e.name);
    if (n >= 4 && EqualNoCase(e.name + n - 4, ".mti")) {
        plat::File f = plat::open_file(path, plat::kFileRead, plat::Disposition::OpenExisting);
        const int64_t r = f.is_open() ? f.read(header, sizeof header) : -1;
        got = r > 0 ? static_cast<size_t>(r) : 0;
    }
    const plat::LocalTime& t = found[0].write_time;
    FormatFileDetails(e.name, got ? header : nullptr, got, t.year, t.month, t.day, found[0].size, out, size);
}

// What stands between the fields of the details line.
constexpr char kDetailsSeparator[] = "   ";

// The details panel of an entry key: a white cell with the name, the details line and the mark.
// Details too wide for one line (an MTI file's family and kind before its date and size) take
// two, the date and size on the second, under the name moved up.
void DrawVocabFileInfo(int key) {
    const BrowseEntry* e = Browser.Entry(EntryAtKey(key));
    if (!e) return;
    const KeyTypeRect& r = KeyTypeRects[11];
    const int x = (key & 15) * 88 + KEY_GRID_LEFT + r.dx, y = (key >> 4) * 91 + KEY_GRID_TOP + r.dy;
    FillRectColor(x + 2, y + 2, x + r.width - 3, y + r.height - 3, WHITE);
    DrawMark(x + 4, y + 6, *e);
    char details[160];
    EntryDetails(*e, details, sizeof details);
    const int left = x + 28, right = x + r.width - 4;
    // Each text is cut to the width first, and then drawn unclipped: a first letter whose ink
    // reaches a pixel left of its place ("T") keeps it, on the cell's white.
    const auto draw = [&](int font, const char* text, int top, int bottom, unsigned flags) {
        DrawTextInRect(WHITE, BLACK, font, text, plat::Rect{left, top, right, bottom},
                       plat::DT_LEFT | plat::DT_SINGLELINE | plat::DT_NOCLIP | DT_CUT_ELLIPSIS | flags);
    };
    const bool two_lines = details[0] && GetFontHandle(1).text_width(details) > right - left;
    const int line = GetFontLineHeight(1), bottom = y + r.height - 3;
    const int name_bottom = two_lines ? bottom - 2 * line : y + 30;
    draw(3, e->name, two_lines ? y + 2 : y + 3, name_bottom, plat::DT_VCENTER);
    if (!details[0]) return;
    if (!two_lines) {
        draw(1, details, y + 31, bottom, 0);
        return;
    }
    // The date begins after the last field separator but one ("   ", see FormatFileDetails).
    const std::string text = details;
    const size_t size_at = text.rfind(kDetailsSeparator);
    const size_t date_at = size_at == std::string::npos || size_at == 0 ? std::string::npos
                                                                          : text.rfind(kDetailsSeparator, size_at - 1);
    if (date_at == std::string::npos) {
        draw(1, details, name_bottom, name_bottom + line, 0);
        return;
    }
    draw(1, text.substr(0, date_at).c_str(), name_bottom, name_bottom + line, 0);
    draw(1, text.substr(date_at + strlen(kDetailsSeparator)).c_str(), name_bottom + line, bottom, 0);
}

void Recount() {
    int chosen = 0;
    for (int i = 0; i < Browser.m_iCount; ++i) chosen += Browser.m_aNames[i].chosen() ? 1 : 0;
    Browser.m_iChosen = chosen;
}

void EntryOption(int action, int key, const MenuItem*) {
    if (action == MENU_DRAW) {
        DrawVocabFileInfo(key);
        // The last entry of the first row puts the status line over the frames drawn below it.
        const int index = EntryAtKey(key);
        if ((key >> 4) == 0 && index == std::min(Browser.m_iPageTop + 2, Browser.m_iCount - 1)) DrawStatusLine();
        return;
    }
    const int index = EntryAtKey(key);
    if (index < 0 || index >= Browser.m_iCount) return;
    BrowseEntry& e = Browser.m_aNames[index];
    e.flags = static_cast<uint8_t>((e.flags & 0xF0) | (e.chosen() ? 0 : 1));
    Recount();
    if (!e.folder()) {
        if (Browser.m_bFolder) {
            Rasp();
        } else if (Browser.m_bSingle) {
            mediaState.browse_cancelled = 0;
            MenuEnd();
            return;
        }
        const int item = MenuFindKey(key, 11);
        if (item >= 0) MenuDrawItem(item);
        DrawStatusLine();
        return;
    }
    const std::string path = Browser.m_bRoot ? std::string("\\") + e.name : JoinPath(Browser.m_szFilePath, e.name);
    if (path.size() > size_t(kMaxPath)) {
        Rasp();
        return;
    }
    if (Browser.m_bFolder && Browser.m_bSingle) {
        CopyText(Browser.m_szFilePath, sizeof Browser.m_szFilePath, path.c_str());
        Browser.m_bRoot = 0;
        mediaState.browse_cancelled = 0;
        MenuEnd();
        return;
    }
    RefillAndRedraw(path.c_str());
}

void UpOption(int action, int, const MenuItem*) {
    if (action == MENU_DRAW) return;
    if (Browser.m_bRoot) {
        Rasp();
        return;
    }
    char parent[BROWSE_PATH_SIZE];
    CopyText(parent, sizeof parent, Browser.m_szFilePath);
    char* cut = strrchr(parent, '\\');
    if (strlen(parent) < 2 || !cut) {
        parent[0] = 0;
    } else {
        *cut = 0;
    }
    RefillAndRedraw(parent);
}

void CreateOption(int action, int, const MenuItem*) {
    if (action == MENU_DRAW) return;
    const int folder_length = static_cast<int>(strlen(Browser.m_szFilePath));
    // The new folder's path, folder + '\' + name, stays within 260 characters.
    const int room = std::min(BROWSE_NAME_MAX, kMaxPath - folder_length - 1);
    if (Browser.m_bRoot || room < 1) {
        Rasp();
        return;
    }
    char hint[BROWSE_PATH_SIZE + 1];
    snprintf(hint, sizeof hint, "%s\\", Browser.m_szFilePath);
    char name[BROWSE_NAME_MAX + 1] = {};
    const bool asked = AskFileName(&Browser, name, room, P_GIVE_DIRECTORY_NAME, hint) != 0;
    if (asked) {
        const std::string path = JoinPath(Browser.m_szFilePath, name);
        if (plat::create_directory(path)) {
            RefillAndRedraw(path.c_str());
            return;
        }
        ReportFileError(path);
    }
    ShowPage();
}

void SelectAllOption(int action, int, const MenuItem*) {
    if (action == MENU_DRAW) return;
    if (Browser.m_bRoot || Browser.m_bSingle) {
        Rasp();
        return;
    }
    const uint8_t chosen = Browser.m_bAllSelected ? 0 : 1;
    for (int i = 0; i < Browser.m_iCount; ++i) {
        BrowseEntry& e = Browser.m_aNames[i];
        if (!e.folder()) e.flags = static_cast<uint8_t>((e.flags & 0xF0) | chosen);
    }
    Recount();
    Browser.m_bAllSelected = !Browser.m_bAllSelected;
    ShowPage();
}

// The "Advanced File Options" menu: Show All Files, Cancel, OK.
int32_t g_show_all_choice = 0;
void ShowAllOption(int action, int key, const MenuItem*) {
    if (action == MENU_INCREASE) g_show_all_choice = 1;
    if (action == MENU_DECREASE) g_show_all_choice = 0;
    MenuShowValue(key, TXT[g_show_all_choice ? PROMPT_YES : PROMPT_NO]);
}
const MenuItem kAdvancedItems[] = {
    {ShowAllOption, P_SHOW_ALL_FILES, 2, KeyAt(1, 3), SM_MENU_KEY, PROMPT_NO, PROMPT_YES},
    CancelItem(KeyAt(4, 7)),
    OkItem(KeyAt(4, 8)),
};
const MenuTab kAdvancedMenu = {1093, kAdvancedItems};

void AdvancedOption(int action, int, const MenuItem*) {
    if (action == MENU_DRAW) return;
    g_show_all_choice = Browser.m_bAllFiles;
    menuState.menu_result = 0;
    MenuRun(&kAdvancedMenu, MenuCount(kAdvancedItems), P_ADVANCED_FILE_OPTIONS, 0, 1, 1);
    if (menuState.menu_result == MENU_RESULT_OK) {
        Browser.m_bAllFiles = g_show_all_choice;
        const std::string folder = Browser.m_bRoot ? std::string() : std::string(Browser.m_szFilePath);
        BrowserFillList(folder.c_str());
    }
    ShowPage();
}

void PreviousOption(int action, int, const MenuItem*) {
    if (action == MENU_DRAW || Browser.m_iCount <= BROWSE_PAGE) return;
    Browser.m_iPageTop = Browser.m_iPageTop == 0 ? (Browser.m_iCount - 1) / BROWSE_PAGE * BROWSE_PAGE
                                                 : Browser.m_iPageTop - BROWSE_PAGE;
    ShowPage();
}

void MoreOption(int action, int, const MenuItem*) {
    if (action == MENU_DRAW || Browser.m_iCount <= BROWSE_PAGE) return;
    Browser.m_iPageTop += BROWSE_PAGE;
    if (Browser.m_iPageTop >= Browser.m_iCount) Browser.m_iPageTop = 0;
    ShowPage();
}

void CancelOption(int action, int, const MenuItem*) {
    if (action == MENU_DRAW) return;
    mediaState.browse_cancelled = 1;
    MenuEnd();
}

void OkOption(int action, int, const MenuItem*) {
    if (action == MENU_DRAW) {
        RestartMediaTimer();
        return;
    }
    mediaState.browse_cancelled = (Browser.m_bSingle && !Browser.m_bFolder) ? 1 : Browser.m_bRoot;
    MenuEnd();
}

// The browse menu's input from the media poll: refills the list as the root list when the
// media changed. Runs on the logic thread, from the menu engine's pointer hook.
int BrowserPointerHook(int, int) {
    if (!media_change_pending.exchange(0)) return 0;
    if (MenuCurrentTable() != &Browser.tab) {
        // Another screen is up over the browse menu: look again at the next poll.
        RestartMediaTimer();
        return 0;
    }
    const int present = MediaBits();
    if (MediaChanged(present)) {
        mediaState.media_present = present;
        plat::trace("browser", "media %d root list", present);
        RefillAndRedraw("");
    } else {
        RestartMediaTimer();
    }
    return 1;
}

void BuildMenu() {
    static constexpr struct {
        OptionFn fn;
        int column;
        int text;
    } kCommands[BROWSE_COMMANDS] = {
        {UpOption, 0, P_UP_DIRECTORY},  {CreateOption, 1, P_CREATE_DIRECTORY}, {SelectAllOption, 2, P_SELECT_ALL},
        {AdvancedOption, 3, P_ADVANCED}, {PreviousOption, 4, PROMPT_PREVIOUS_ITEMS}, {MoreOption, 5, ui::PROMPT_MORE_ITEMS},
        {CancelOption, 7, PROMPT_CANCEL}, {OkOption, 8, PROMPT_OK},
    };
    for (int i = 0; i < BROWSE_COMMANDS; ++i) {
        MenuItem& item = Browser.items[i];
        item = MenuItem{kCommands[i].fn, -1, 1, KeyAt(4, kCommands[i].column), SM_MENU_KEY, kCommands[i].text};
    }
    for (int k = 0; k < BROWSE_PAGE; ++k)
        Browser.items[BROWSE_COMMANDS + k] = MenuItem{EntryOption, -1, 1, KeyAt(k / 3, (k % 3) * 3), 11, 0};
}

// ---------------------------------------------------------------- file commands

// The folder a file command starts browsing at: the chosen transfer storage's root.
const char* StartFolder() {
    switch (StorageChoice()) {
    case 1: return kUsbRoot;
    case 2: return kSdRoot;
    default: return "";
    }
}

// The chosen names of the last browse (each up to 128 characters) and its folder.
std::vector<std::string> TakeChosenNames(std::string* folder) {
    char path[BROWSE_PATH_SIZE];
    BrowserGetPath(path, sizeof path);
    *folder = path;
    std::vector<std::string> names;
    char name[BROWSE_NAME_MAX + 1];
    while (BrowserNextFile(name, sizeof name)) names.emplace_back(name);
    return names;
}

// True when two device paths name the same file.
bool SameFile(const std::string& a, const std::string& b) {
    return plat::host_path(a) == plat::host_path(b);
}

void DeleteFiles() {
    if (!BrowseFiles(StartFolder(), nullptr, TXT[P_SELECT_DELETE], 1, 0, 1)) return;
    std::string folder;
    for (const std::string& name : TakeChosenNames(&folder)) {
        const std::string path = JoinPath(folder.c_str(), name.c_str());
        if (message_box(MB_YESNO, Formatted(P_SURE_DELETE, path).c_str()) != MB_ANSWER_YES) continue;
        if (!plat::delete_file(path)) ReportFileError(path);
    }
}

// Copies (move false) or moves the chosen files into a folder the user picks.
void TransferFiles(bool move) {
    if (!BrowseFiles(StartFolder(), nullptr, TXT[move ? P_SELECT_MOVE : P_SELECT_COPY], 1, 0, 1)) return;
    std::string from;
    const std::vector<std::string> names = TakeChosenNames(&from);
    if (names.empty()) return;
    if (!BrowseFiles(StartFolder(), nullptr, TXT[P_SELECT_DESTINATION], 0, 1, 1)) return;
    char to[BROWSE_PATH_SIZE];
    BrowserGetPath(to, sizeof to);
    Browser.FreeList();
    ProgressBox box(TXT[ui::PROMPT_PLEASE_WAIT], 0, ProgressBox::MODE_MESSAGE);
    for (const std::string& name : names) {
        const std::string source = JoinPath(from.c_str(), name.c_str());
        const std::string target = JoinPath(to, name.c_str());
        if (move && message_box(MB_YESNO, Formatted(P_SURE_MOVE, source).c_str()) != MB_ANSWER_YES) continue;
        // A file copied or moved onto itself is where it should be already.
        if (SameFile(source, target)) continue;
        const bool exists = plat::file_exists(target);
        if (exists && message_box(MB_YESNO, Formatted(P_ALREADY_EXISTS, target).c_str()) != MB_ANSWER_YES) continue;
        bool ok;
        if (!move)
            ok = plat::copy_file(source, target, false);
        else if (!exists)
            ok = plat::move_file(source, target);
        else
            // The old target is replaced only once the new one is complete, and the source
            // goes only after that: a failure on the way loses neither.
            ok = plat::copy_file(source, target, false) && plat::delete_file(source);
        plat::trace("browser", "%s %s %s", move ? "move" : "copy", ok ? "done" : "failed",
                    plat::latin1_to_utf8(name).c_str());
        if (!ok) ReportFileError(plat::file_exists(source) ? target : source);
    }
    box.Close();
}

void OrganizerCommand(int command) {
    StorageBegin();
    switch (command) {
    case 0: TransferFiles(false); break;
    case 1: TransferFiles(true); break;
    default: DeleteFiles(); break;
    }
    StorageEnd();
    MenuRedraw();
    MenuSetMessage(P_FILE_ORGANIZER, 0);
}

void CopyOption(int action, int, const MenuItem*) {
    if (action != MENU_DRAW) OrganizerCommand(0);
}
void MoveOption(int action, int, const MenuItem*) {
    if (action != MENU_DRAW) OrganizerCommand(1);
}
void DeleteOption(int action, int, const MenuItem*) {
    if (action != MENU_DRAW) OrganizerCommand(2);
}

const MenuItem kOrganizerItems[] = {
    {CopyOption, -1, 1, KeyAt(1, 1), 8, P_COPY_FILE},
    {MoveOption, -1, 1, KeyAt(1, 3), 8, P_MOVE_FILE},
    {DeleteOption, -1, 1, KeyAt(1, 5), 8, P_DELETE_FILE},
    CancelItem(KeyAt(4, 7)),
    OkItem(KeyAt(4, 8)),
};
const MenuTab kOrganizerMenu = {1094, kOrganizerItems};

}  // namespace

// ---------------------------------------------------------------- the entry list

FileBrowser::FileBrowser() {
    CopyText(m_szFilterText, sizeof m_szFilterText, "*.*");
    CopyText(m_szFilterSaved, sizeof m_szFilterSaved, "*.*");
}

void FileBrowser::SetFilter(const char* filter) {
    memset(m_szPatterns, 0, sizeof m_szPatterns);
    m_szFilterText[0] = 0;
    size_t used = 0, text = 0;
    for (const char* p = filter; p && *p; p += strlen(p) + 1) {
        const size_t n = strlen(p);
        // A pattern, its terminator and the list's final empty pattern; the joined text with
        // its ';' and terminator.
        if (used + n + 2 > sizeof m_szPatterns || text + n + 2 > sizeof m_szFilterText) {
            frame::AssertFailed("strlen(pattern) < sizeof(m_szPatterns)", __FILE__, __LINE__);
            break;
        }
        memcpy(m_szPatterns + used, p, n + 1);
        used += n + 1;
        memcpy(m_szFilterText + text, p, n);
        text += n;
        m_szFilterText[text++] = ';';
        m_szFilterText[text] = 0;
    }
    if (!filter) CopyText(m_szFilterText, sizeof m_szFilterText, "*.*");
    CopyText(m_szFilterSaved, sizeof m_szFilterSaved, m_szFilterText);
}

bool FileBrowser::EnsureList() {
    if (!m_aNames) m_aNames.reset(new (std::nothrow) BrowseEntry[MAX_BROWSE_ENTRIES]);
    return m_aNames != nullptr;
}

void FileBrowser::FreeList() {
    m_aNames.reset();
    m_iPageTop = 0;
    m_iCount = 0;
    m_iChosen = 0;
}

const BrowseEntry* FileBrowser::Entry(int index) const {
    return m_aNames && index >= 0 && index < m_iCount ? &m_aNames[index] : nullptr;
}

int FileBrowser::Fill(const char* folder) {
    m_iPageTop = m_iCount = m_iChosen = m_bAllSelected = 0;
    if (!EnsureList()) return 0;
    // 2. The current folder.
    const bool root = !folder || !*folder || strcmp(folder, "\\") == 0;
    if (!root && strlen(folder) >= sizeof m_szFilePath) {
        frame::AssertFailed("strlen(path) < sizeof(m_szFilePath)", __FILE__, __LINE__);
        return 0;
    }
    m_bRoot = root ? 1 : 0;
    g_root_mode = m_bRoot;
    CopyText(m_szFilePath, sizeof m_szFilePath, root ? "" : folder);
    mediaState.media_current = root ? 0 : PathOnStorage(m_szFilePath, kUsbRoot) ? 1 : PathOnStorage(m_szFilePath, kSdRoot) ? 2 : 0;
    // 4. The listing: room for every folder path the browser holds, so that a folder that
    // can be created can be listed.
    char pattern[BROWSE_PATH_SIZE + 4];
    snprintf(pattern, sizeof pattern, "%s\\*.*", m_szFilePath);
    for (const plat::FindEntry& found : plat::find_files(pattern)) {
        if (m_iCount >= MAX_BROWSE_ENTRIES) break;
        // 5. What is listed: not a host name with characters outside Latin-1, whose 8-bit form
        // names another file or none.
        if (!found.exact_name) continue;
        const char* name = found.name.c_str();
        const size_t n = found.name.size();
        const bool directory = found.is_directory();
        if (n > size_t(BROWSE_NAME_MAX)) continue;
        if (m_bRoot) {
            if (!directory || !(EqualNoCase(name, kUsbRoot + 1) || EqualNoCase(name, kSdRoot + 1))) continue;
        } else if (!directory) {
            bool listed = m_bAllFiles != 0;
            if (!listed && !m_bFolder) {
                for (const char* p = m_szPatterns; *p && !listed; p += strlen(p) + 1) {
                    if (strcmp(p, "*.*") == 0) {
                        m_bAllFiles = 1;
                        listed = true;
                    } else {
                        listed = plat::wildcard_match(p, name);
                    }
                }
            }
            if (!listed) continue;
        }
        BrowseEntry& e = m_aNames[m_iCount++];
        e.flags = static_cast<uint8_t>(directory ? 0x10 : 0);
        memcpy(e.name, name, n + 1);
    }
    // 6. Folders first, then case-insensitive order (the exact bytes settle names that differ
    // only in case, which a host folder can hold).
    std::sort(m_aNames.get(), m_aNames.get() + m_iCount, [](const BrowseEntry& a, const BrowseEntry& b) {
        if (a.folder() != b.folder()) return a.folder();
        const int c = CompareNoCase(a.name, b.name);
        return c != 0 ? c < 0 : strcmp(a.name, b.name) < 0;
    });
    return m_iCount;
}

int BrowserFillList(const char* folder) {
    const int count = Browser.Fill(folder);
    CopyText(Browser.m_szFilterText, sizeof Browser.m_szFilterText,
             Browser.m_bAllFiles ? "*.*" : Browser.m_szFilterSaved);
    std::string second = std::string(Browser.m_szFilePath) + "\\";
    if (!Browser.m_bFolder) second += std::string(" ") + Browser.m_szFilterText;
    // The message line holds title, line break and folder: a long folder shows its end.
    const size_t room = size_t(MAX_MENU_MSG) - std::min(strlen(Browser.m_szTitle), size_t(MAX_MENU_MSG - 10)) - 3;
    if (second.size() > room) second = "..." + second.substr(second.size() - (room - 3));
    MenuSetMessageText(Browser.m_szTitle, second.c_str());
    plat::trace("browser", "list \"%s\" entries %d", plat::trace_quoted(Browser.m_szFilePath, {.latin1 = true}).c_str(), count);
    return count;
}

// ---------------------------------------------------------------- the media watch

void BrowserStartMediaPoll() {
    mediaState.media_current = 0;
    mediaState.media_present = 0;
    mediaState.media_first = 1;
    media_change_pending = 0;
    {
        frame::ProgramLockGuard lock;
        int t = mediaState.media_timer.load();
        if (t < 0)
            t = frame::TimerAlloc();
        else
            frame::TimerStop(t);
        mediaState.media_timer = t;
        if (t >= 0) frame::TimerSet(t, MEDIA_POLL_PERIOD, BrowserMediaPoll);
    }
    BrowserMediaPoll();
}

void BrowserMediaPoll() {
    const int present = MediaBits();
    if (mediaState.media_first.exchange(0)) {
        mediaState.media_present = present;
        RestartMediaTimer();
        return;
    }
    if (MediaChanged(present) && MenuCurrentTable() == &Browser.tab && !media_change_pending.exchange(1)) {
        // The logic thread refills the list: the browse menu's pointer hook takes this input.
        PostKey(MENU_POINTER_CODE);
        return;
    }
    RestartMediaTimer();
}

// ---------------------------------------------------------------- browsing

int BrowseFiles(const char* start, const char* filter, const char* title, int several, int folder, int fromMenu) {
    // The title, the kind of choice (files or a folder, one or several) and the filter.
    CopyText(Browser.m_szTitle, sizeof Browser.m_szTitle, title);
    Browser.m_bFolder = folder ? 1 : 0;
    Browser.m_iChosen = 0;
    Browser.m_bSingle = several ? 0 : 1;
    if (filter && *filter) {
        Browser.m_bAllFiles = 0;
        Browser.SetFilter(filter);
    } else {
        Browser.m_bAllFiles = folder ? 0 : 1;
        Browser.SetFilter(nullptr);
    }
    if (!Browser.EnsureList()) return 0;
    memset(Browser.m_aNames.get(), 0, sizeof(BrowseEntry) * MAX_BROWSE_ENTRIES);
    BuildMenu();
    mediaState.browse_cancelled = 0;
    const MenuPointerHook saved_hook = menuState.special_menu_fn.exchange(BrowserPointerHook);
    // Storage cards put in or taken out while browsing refresh the list.
    BrowserStartMediaPoll();
    // A folder with entries is browsed in the menu; an empty one says so and counts as cancelled.
    const std::string outer_message = MenuGetMessageBuffer();
    if (BrowserFillList(start) > 0) {
        Browser.items[2].text = P_SELECT_ALL;
        MenuRun(&Browser.tab, ItemCount(), 0, fromMenu ? 0 : 1, 1, 0);
        Browser.m_iPageTop = 0;
    } else {
        // No browser is shown: the notice stands over the screen it was asked from, its title
        // as it was.
        CopyText(MenuGetMessageBuffer(), MAX_MENU_MSG + 1, outer_message.c_str());
        if (MenuActive()) MenuDrawMessage();
        Rasp();
        PromptBox(MB_OK, P_NO_FILES);
        mediaState.browse_cancelled = 1;
    }
    // The media poll stops and the menu the browser was opened from comes back.
    {
        frame::ProgramLockGuard lock;
        int t = mediaState.media_timer.exchange(-1);
        if (t >= 0) frame::TimerFree(&t);
    }
    media_change_pending = 0;
    menuState.special_menu_fn = saved_hook;
    if (MenuActive()) MenuRedraw();
    plat::trace("browser", "browse %s chosen %d", mediaState.browse_cancelled ? "cancelled" : "confirmed", int(Browser.m_iChosen));
    return mediaState.browse_cancelled ? 0 : 1;
}

int BrowserGetPath(char* buffer, size_t size) {
    if (!FRAME_CHECK(buffer != nullptr) || !FRAME_CHECK(strlen(Browser.m_szFilePath) < size)) return 0;
    memcpy(buffer, Browser.m_szFilePath, strlen(Browser.m_szFilePath) + 1);
    return 1;
}

int BrowserNextFile(char* buffer, size_t size) {
    if (!FRAME_CHECK(buffer != nullptr) || size == 0) return 0;
    while (Browser.m_aNames && Browser.m_iPageTop < Browser.m_iCount) {
        const BrowseEntry& e = Browser.m_aNames[Browser.m_iPageTop++];
        if (!e.chosen()) continue;
        if (!FRAME_CHECK(strlen(e.name) < size)) continue;
        memcpy(buffer, e.name, strlen(e.name) + 1);
        return 1;
    }
    Browser.FreeList();
    return 0;
}

// ---------------------------------------------------------------- file names

bool ValidFileNameChar(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') return true;
    if (c >= 0xC0 && c != 0xD7 && c != 0xF7) return true;   // Latin-1 letters
    return c != 0 && strchr("$^-_{}~!#()\x91", c) != nullptr;
}

int AskFileName(FileBrowser*, char* buffer, int maxLen, int prompt, const char* hint) {
    if (!FRAME_CHECK(buffer != nullptr) || maxLen < 1 || prompt <= 0 || prompt >= MAX_PROMPTS) return 0;
    for (;;) {
        int length = 0;
        if (!EditText(maxLen, buffer, &length, TXT[prompt], 0, hint, 0)) return 0;
        buffer[std::clamp(length, 0, maxLen)] = 0;
        if (buffer[0] == 0) return 0;
        const char* bad = buffer;
        while (*bad && ValidFileNameChar(static_cast<unsigned char>(*bad))) ++bad;
        if (*bad == 0) return 1;
        char text[MAX_MSGBOX_LEN + 1];
        snprintf(text, sizeof text, TXT[P_INVALID_CHARACTER], *bad, "$ ^ - _ { } ~ ! # ( ) \x91");
        message_box(MB_OK, text);
    }
}

// ---------------------------------------------------------------- details

int FileSizeKilobytes(uint64_t size) {
    const uint64_t k = (size + 1023) / 1024;
    return k > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(k);
}

void FormatFileDetails(const char* name, const uint8_t* header, size_t header_size, int year, int month, int day,
                       uint64_t size, char* out, size_t out_size) {
    std::string details;
    const size_t n = name ? strlen(name) : 0;
    if (header && n >= 4 && EqualNoCase(name + n - 4, ".mti") && header_size > 0 && header[0] == 'v') {
        // The type words from byte 7 to the end of the line: the family word, then the kind.
        std::string words;
        for (size_t i = 7; i < header_size && header[i] != '\r' && header[i] != '\n' && header[i] != 0; ++i)
            words += static_cast<char>(header[i]);
        const size_t blank = words.find(' ');
        const std::string family = words.substr(0, blank);
        const std::string kind = blank == std::string::npos ? std::string() : words.substr(blank + 1);
        static constexpr struct {
            const char* word;
            int prompt;
        } kFamilies[] = {{"TOLVERN", P_FAMILY_TOLVERN}, {"GREENHOLLOW", P_FAMILY_GREENHOLLOW}, {"IXO", P_FAMILY_IXO}};
        int label = P_UNKNOWN_FAMILY;
        for (const auto& f : kFamilies)
            if (family == f.word) label = f.prompt;
        details += TXT[label];
        static constexpr struct {
            const char* word;
            int prompt;
        } kKinds[] = {{"PAGES/ACTIVITIES", P_PAGES_ACTIVITIES}, {"PAGES", P_PAGES}, {"PAGE", P_PAGE},
                      {"ACTIVITIES", P_ACTIVITIES}, {"ACTIVITY", P_ACTIVITY}, {"CONTACTS", P_CONTACTS},
                      {"IR", P_IR}};
        int shown = 0;
        for (const auto& k : kKinds)
            if (kind.compare(0, kind.find(' '), k.word) == 0) shown = k.prompt;
        if (shown == 0 && header_size > 5) {
            // A whole device or one user area: the area count says which.
            if (header[5] == '1') shown = P_ONE_AREA;
            if (header[5] == '6') shown = P_ENTIRE_DEVICE;
        }
        if (shown) {
            details += TXT[shown];
            details += kDetailsSeparator;
        }
    }
    char date[48];
    const bool day_first = frame::status.DateFormat != 0;
    const bool slashes = strchr(TXT[day_first ? P_DATE_DMY : P_DATE_MDY], '/') != nullptr;
    snprintf(date, sizeof date, slashes ? "%d/%d/%d   " : "%d.%d.%d   ", day_first ? day : month,
             day_first ? month : day, year);
    details += date;
    details += std::to_string(FileSizeKilobytes(size)) + "K";
    snprintf(out, out_size, "%s", details.c_str());
}

// ---------------------------------------------------------------- the File Organizer

void DeleteFilesDialog() { DeleteFiles(); }

void FileOrganizerMenu() { MenuRun(&kOrganizerMenu, MenuCount(kOrganizerItems), P_FILE_ORGANIZER, 1, 1, 0); }

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

// A filter is a list of patterns ending in an empty one.
constexpr char kAuditFilter[] = "*.*\0";
void AuditBrowse() { BrowseFiles("\\Storage Card\\VOC", kAuditFilter, TXT[P_FILE_ORGANIZER], 1, 0, 0); }
void AuditAdvanced() {
    MenuAuditPress({3});   // "Advanced"
    BrowseFiles("\\Storage Card\\VOC", kAuditFilter, TXT[P_FILE_ORGANIZER], 1, 0, 0);
}
void AuditOrganizer() { FileOrganizerMenu(); }
[[maybe_unused]] const bool kAuditBrowser = MenuAuditRegister(__FILE__, "Browser.tab", nullptr, AuditBrowse, 0);
TOLVERN_MENU_AUDIT(kAdvancedMenu, "", AuditAdvanced);
TOLVERN_MENU_AUDIT(kOrganizerMenu, "", AuditOrganizer);

}  // namespace

}  // namespace ui
