// The playlist editor: the playlist 26 items a page with the current item marked, moving
// through it and moving items, adding ".mp3" files and removing items, a new list, opening an
// ".m3u" file and saving the list under a spelled name as an extended ".m3u".
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "mp3list.h"
#include "mp3player.h"
#include "mp3screen.h"
#include "mp3screen_internal.h"

#include "device/tones.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/filebrws.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/textentry.h"

namespace speech {

namespace {

using ui::KeyAt;
using ui::MenuItem;
using ui::SM_MENU_KEY;

// The list page: columns 0 to 5 of rows 0 to 3; the title and time below it in row 4.
constexpr int kListLeft = 5, kListTop = 146, kListRight = 530, kListBottom = 506;
constexpr int kListLineTop = kListTop + 11, kListPitch = 13, kListTextLeft = kListLeft + 12;
constexpr int kEditorPanel[4] = {5, 510, 530, 596};
constexpr size_t kNameMax = 100;
const char kM3uExtension[] = ".m3u";

// One line of the page: the item's number and its title (its path when it has none); the
// drawing cuts it to the panel's width.
std::string ListLine(int index, const Mp3Item& item) {
    char number[16];
    snprintf(number, sizeof number, "%d.  ", index + 1);
    const std::string line = number + (item.title.empty() ? item.path : item.title);
    return line.substr(0, std::min(line.size(), ui::BUF256 - 2));
}

// Draws the page that holds the current item.
void DrawListPage() {
    ui::FillRectColor(kListLeft, kListTop, kListRight, kListBottom, ui::WHITE);
    ui::Draw3DFrame(kListLeft, kListTop, kListRight - kListLeft + 1, kListBottom - kListTop + 1);
    int first = 0, index = 0;
    g_Mp3Playlist.PageOf(&first, &index);
    const int count = g_Mp3Playlist.Count();
    const int shown = std::clamp(count - first, 0, MP3_PAGE_ITEMS);
    for (int i = 0; i < shown; ++i) {
        Mp3Item item;
        if (!g_Mp3Playlist.Item(first + i, &item)) break;
        const bool current = first + i == g_Mp3Playlist.Current();
        const int y = kListLineTop + i * kListPitch;
        const uint32_t paper = current ? ui::YELLOW : ui::WHITE;
        ui::FillRectColor(kListLeft + 6, y, kListRight - 6, y + kListPitch - 1, paper);
        ui::DrawTextInRect(paper, ui::BLACK, 2, ListLine(first + i, item).c_str(),
                           plat::Rect{kListTextLeft, y, kListRight - 11, y + kListPitch},
                           plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | ui::DT_CUT_ELLIPSIS);
    }
    ui::MenuTracePanel(kListLeft, kListTop, kListRight, kListBottom, "playlist page");
    plat::trace("mp3", "editor page %d current %d of %d", first / MP3_PAGE_ITEMS + 1, g_Mp3Playlist.Current() + 1,
                count);
}

// After a change: the page that holds the current item, and the list's name.
void ListChanged() {
    DrawListPage();
    mp3ui::SetMessage(ui::PROMPT_PLAYLIST_EDITOR);
}

// After a screen of its own (the file browser, the text entry, a question): the whole editor
// on a cleared grid, nothing of that screen left beside it.
void RedrawEditor() {
    ui::MenuDrawAll(1);
    mp3ui::SetMessage(ui::PROMPT_PLAYLIST_EDITOR);
}

// ---- saving

std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool EndsWithM3u(const std::string& name) {
    const size_t n = sizeof kM3uExtension - 1;
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != kM3uExtension[i]) return false;
    return true;
}

void ReportNotSaved(const std::string& file) {
    device::Rasp();
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, ui::TXT[ui::PROMPT_PLAYLIST_NOT_SAVED], file.c_str());
    mp3ui::NestedScreen nested;
    ui::message_box(ui::MB_OK, text);
}

// "Save Playlist": the user picks the folder and spells the name; ".m3u" is added. False when
// cancelled or when the file could not be written (reported).
bool SavePlaylistAs() {
    mp3ui::NestedScreen nested;
    // The browse starts one level above the list's folder, so that a touch on that folder
    // chooses it again; a list without a folder starts at the storage list.
    std::string start = g_Mp3Playlist.Temporary() ? std::string() : g_Mp3Playlist.Folder();
    const size_t slash = start.find_last_of('\\');
    start = slash == std::string::npos || slash == 0 ? std::string() : start.substr(0, slash);
    if (!ui::BrowseFiles(start.c_str(), nullptr, ui::TXT[ui::PROMPT_SELECT_PLAYLIST_FOLDER], 0, 1, 1)) return false;
    char folder[ui::BROWSE_PATH_SIZE] = {};
    ui::BrowserGetPath(folder, sizeof folder);
    ui::Browser.FreeList();
    // The folder, a separator, the name and ".m3u" make at most 260 characters.
    const int room = static_cast<int>(MP3_PATH_LEN - 1) - static_cast<int>(strlen(folder)) - 1 -
                     static_cast<int>(sizeof kM3uExtension - 1);
    if (room < 1) {
        device::Rasp();
        return false;
    }
    const int max_len = std::min(room, static_cast<int>(kNameMax));
    char typed[kNameMax + 1] = {};
    std::string name;
    for (;;) {
        int length = 0;
        if (!vocab::EditTextBuffer(max_len, typed, &length, ui::TXT[ui::PROMPT_SPELL_PLAYLIST_NAME], 0, nullptr, 0))
            return false;
        typed[std::clamp(length, 0, max_len)] = 0;
        name = TrimBlanks(typed);
        if (Mp3PlaylistNameOk(name)) break;
        plat::trace("mp3", "playlist name refused \"%s\"", plat::trace_quoted(name, {.latin1 = true}).c_str());
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_PLAYLIST_NAME_REFUSED);
    }
    std::string file = std::string(folder) + "\\" + name;
    if (!EndsWithM3u(name)) file += kM3uExtension;
    if (!g_Mp3Playlist.SaveAs(folder, file)) {
        ReportNotSaved(file);
        return false;
    }
    plat::trace("mp3", "playlist saved %s", file.c_str());
    return true;
}

// Before the list is replaced: a changed list that is not temporary may be saved first.
void OfferToSave() {
    if (!g_Mp3Playlist.Modified() || g_Mp3Playlist.Temporary()) return;
    const std::string file = g_Mp3Playlist.FileName();
    if (file.empty() && g_Mp3Playlist.Count() == 0) return;
    int answer;
    {
        mp3ui::NestedScreen nested;
        answer = ui::PromptBox(ui::MB_YESNO, ui::PROMPT_SAVE_CURRENT_PLAYLIST);
    }
    if (answer != ui::MB_ANSWER_YES) return;
    if (file.empty()) {
        SavePlaylistAs();
    } else if (g_Mp3Playlist.Save()) {
        plat::trace("mp3", "playlist saved %s", file.c_str());
    } else {
        ReportNotSaved(file);
    }
}

// ---- the items

void PageUpOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_DRAW) {
        // The first item draws the page and the title with the time beside the keys.
        DrawListPage();
        mp3ui::DrawNowPlaying(kEditorPanel[0], kEditorPanel[1], kEditorPanel[2], kEditorPanel[3]);
        return;
    }
    const int current = g_Mp3Playlist.Current();
    if (current < MP3_PAGE_ITEMS) return;
    g_Mp3Playlist.SetCurrent(current - MP3_PAGE_ITEMS);
    DrawListPage();
}

void PageDownOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    int first = 0, index = 0;
    g_Mp3Playlist.PageOf(&first, &index);
    const int count = g_Mp3Playlist.Count();
    if (first + MP3_PAGE_ITEMS >= count) return;
    g_Mp3Playlist.SetCurrent(std::min(g_Mp3Playlist.Current() + MP3_PAGE_ITEMS, count - 1));
    DrawListPage();
}

void ItemUpOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE && g_Mp3Playlist.Prev(0)) DrawListPage();
}

void ItemDownOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE && g_Mp3Playlist.Next(0)) DrawListPage();
}

void MoveUpOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE && g_Mp3Playlist.MoveUp()) ListChanged();
}

void MoveDownOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE && g_Mp3Playlist.MoveDown()) ListChanged();
}

void AddOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    std::string path;
    {
        mp3ui::NestedScreen nested;
        if (!ui::BrowseFiles("", "*.mp3\0", ui::TXT[ui::PROMPT_SELECT_MP3], 0, 0, 1)) return;
        char folder[ui::BROWSE_PATH_SIZE] = {};
        char name[ui::BROWSE_NAME_MAX + 1] = {};
        ui::BrowserGetPath(folder, sizeof folder);
        if (ui::BrowserNextFile(name, sizeof name)) path = std::string(folder) + "\\" + name;
        ui::Browser.FreeList();
    }
    if (path.empty()) return;
    // A path longer than the device's 260 characters is refused by the list.
    if (!g_Mp3Playlist.AddAtEnd(path, Mp3TitleOf(path))) {
        plat::trace("mp3", "cannot add \"%s\"", plat::trace_quoted(path, {.latin1 = true}).c_str());
        device::Rasp();
    }
    RedrawEditor();
}

void RemoveOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (g_Mp3Playlist.Count() == 0) {
        device::Rasp();
        return;
    }
    g_Mp3Playlist.RemoveCurrent();
    ListChanged();
}

void CreateNewOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    OfferToSave();
    g_Mp3Playlist.Clear(1);
    RedrawEditor();
}

void OpenOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    OfferToSave();
    std::string path;
    {
        mp3ui::NestedScreen nested;
        if (!ui::BrowseFiles("", "*.m3u\0", ui::TXT[ui::PROMPT_OPEN_PLAYLIST], 0, 0, 1)) {
            RedrawEditor();
            return;
        }
        char folder[ui::BROWSE_PATH_SIZE] = {};
        char name[ui::BROWSE_NAME_MAX + 1] = {};
        ui::BrowserGetPath(folder, sizeof folder);
        if (ui::BrowserNextFile(name, sizeof name)) path = std::string(folder) + "\\" + name;
        ui::Browser.FreeList();
    }
    if (!path.empty() && !g_Mp3Playlist.Load(path)) device::Rasp();
    else if (!path.empty()) plat::trace("mp3", "playlist opened %s (%d items)", path.c_str(), g_Mp3Playlist.Count());
    RedrawEditor();
}

void SaveOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    SavePlaylistAs();
    RedrawEditor();
}

// The 13 items in the order of their table; the first one draws the page.
const MenuItem kEditorItems[] = {
    ui::KeyItem(PageUpOption, ui::PROMPT_PAGE_UP, KeyAt(0, 6)),
    ui::KeyItem(PageDownOption, ui::PROMPT_PAGE_DOWN, KeyAt(1, 6)),
    ui::CancelItem(KeyAt(4, 7)),
    ui::KeyItem(ItemUpOption, ui::PROMPT_ARROW_UP, KeyAt(0, 7)),
    ui::KeyItem(ItemDownOption, ui::PROMPT_ARROW_DOWN, KeyAt(1, 7)),
    ui::KeyItem(AddOption, ui::PROMPT_ADD_MP3, KeyAt(2, 6)),
    ui::KeyItem(MoveUpOption, ui::PROMPT_MOVE_UP, KeyAt(0, 8)),
    ui::KeyItem(MoveDownOption, ui::PROMPT_MOVE_DOWN, KeyAt(1, 8)),
    ui::KeyItem(RemoveOption, ui::PROMPT_REMOVE_MP3, KeyAt(2, 7)),
    ui::KeyItem(CreateNewOption, ui::PROMPT_CREATE_NEW_PLAYLIST, KeyAt(2, 8)),
    ui::KeyItem(OpenOption, ui::PROMPT_OPEN_PLAYLIST_KEY, KeyAt(3, 6)),
    ui::KeyItem(SaveOption, ui::PROMPT_SAVE_PLAYLIST, KeyAt(3, 7)),
    ui::OkItem(KeyAt(4, 8)),
};

const ui::MenuTab kEditorMenu = {1121, kEditorItems};

}  // namespace

bool Mp3PlaylistNameOk(const std::string& name) {
    if (name.empty() || name.find_first_not_of(" .") == std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || strchr("\\/:*?\"<>|", c)) return false;
    }
    return true;
}

namespace mp3ui {

int EditorRedraws() {
    if (ui::MenuCurrentTable() != &kEditorMenu || !ui::MenuActive()) return 0;
    const int what = TakeRedraws();
    if (what & kRedrawList) ListChanged();
    if (what & kRedrawTitle) DrawNowPlaying(kEditorPanel[0], kEditorPanel[1], kEditorPanel[2], kEditorPanel[3]);
    return 1;
}

}  // namespace mp3ui

void Mp3PlaylistEditor() {
    const int outer = mp3ui::ScreenUp();
    mp3ui::SetScreenUp(mp3ui::kEditorScreen);
    plat::trace("mp3", "editor");
    const std::string name = Mp3PlaylistDisplayName();
    ui::MenuRunLoop(&kEditorMenu, ui::MenuCount(kEditorItems),
                    ui::MenuTitleText(ui::TXT[ui::PROMPT_PLAYLIST_EDITOR], name.c_str()), 0, 1, 0);
    mp3ui::SetScreenUp(outer);
}

// ---- the screen audit's opener (ui/menu_audit.h)
namespace {
TOLVERN_MENU_AUDIT(kEditorMenu, "", mp3ui::AuditOpenEditor);
}  // namespace

}  // namespace speech
