// The MP3 screen: the music player's settings (earphones, volume, bass, treble, repeat, source,
// shuffle, what speech does to the music), its controls, the playing title and the play time,
// and the way to the playlist editor. The player thread's title, time and state changes are
// drawn on the logic thread: they reach it as a pointer code the menu run loop hands to the
// screen's pointer hook.
#include "mp3screen.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "mp3list.h"
#include "mp3player.h"
#include "mp3screen_internal.h"

#include "frame/Settings.h"
#include "device/io.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace speech {

namespace {

constexpr size_t kTitleShown = 256;

struct Mp3ScreenShared {
    plat::RecursiveLock lock;   // the texts
    std::string title, time = "0:00 - 0:00";
    std::atomic<int> up{mp3ui::kNoScreen};
    std::atomic<int> redraws{0};
    // Whether a pointer code is on its way to the logic thread, and whether another screen
    // runs over ours (no code may reach it). Changed together under the post lock.
    std::mutex post_lock;
    bool posted = false;
    int nested = 0;
};

Mp3ScreenShared& S() {
    static auto* s = new Mp3ScreenShared;   // lives for the whole run: the player thread uses it
    return *s;
}

void AskRedraw(int what) {
    Mp3ScreenShared& s = S();
    s.redraws.fetch_or(what);
    std::lock_guard<std::mutex> lk(s.post_lock);
    if (s.up == mp3ui::kNoScreen || s.nested || s.posted) return;
    s.posted = true;
    ui::PostKey(ui::MENU_POINTER_CODE);
}

}  // namespace

// ---------------------------------------------------------------- shared with the editor

namespace mp3ui {

int ScreenUp() { return S().up; }
void SetScreenUp(int screen) { S().up = screen; }
int TakeRedraws() { return S().redraws.exchange(0); }

NestedScreen::NestedScreen() {
    Mp3ScreenShared& s = S();
    std::lock_guard<std::mutex> lk(s.post_lock);
    ++s.nested;
    if (s.posted) {
        // The code already posted would reach the screen that starts now.
        ui::InputFlush();
        s.posted = false;
    }
}

NestedScreen::~NestedScreen() {
    Mp3ScreenShared& s = S();
    std::lock_guard<std::mutex> lk(s.post_lock);
    --s.nested;
}

void DrawNowPlaying(int left, int top, int right, int bottom) {
    std::string title, time;
    {
        std::lock_guard<plat::RecursiveLock> lk(S().lock);
        title = S().title.substr(0, std::min(S().title.size(), ui::BUF256 - 1));
        time = S().time;
    }
    S().redraws.fetch_and(~kRedrawTitle);
    ui::FillRectColor(left, top, right, bottom, ui::WHITE);
    ui::Draw3DFrame(left, top, right - left + 1, bottom - top + 1);
    const int middle = (top + bottom) / 2;
    ui::DrawTextInRect(ui::WHITE, ui::BLACK, 4, title.c_str(), plat::Rect{left + 12, top + 8, right - 11, middle},
                       plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | ui::DT_CUT_ELLIPSIS);
    ui::DrawTextInRect(ui::WHITE, ui::BLACK, 5, time.c_str(), plat::Rect{left + 12, middle, right - 11, bottom - 7},
                       plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    ui::MenuTracePanel(left, top, right, bottom, "now playing");
    plat::trace("mp3", "shown \"%s\" \"%s\"", plat::trace_quoted(title, {.latin1 = true}).c_str(), plat::trace_quoted(time, {.latin1 = true}).c_str());
}

void SetMessage(int title_prompt) {
    const std::string name = Mp3PlaylistDisplayName();
    ui::MenuSetMessageText(ui::TXT[title_prompt], name.c_str());
}

}  // namespace mp3ui

void Mp3ShowTitle(const std::string& title) {
    {
        std::lock_guard<plat::RecursiveLock> lk(S().lock);
        S().title = title.substr(0, std::min(title.size(), kTitleShown));
    }
    AskRedraw(mp3ui::kRedrawTitle);
}

void Mp3ShowTime(const std::string& text) {
    {
        std::lock_guard<plat::RecursiveLock> lk(S().lock);
        S().time = text;
    }
    AskRedraw(mp3ui::kRedrawTitle);
}

void Mp3ScreenListReset() { AskRedraw(mp3ui::kRedrawList); }

void Mp3ScreenPlayKeyRedraw() { AskRedraw(mp3ui::kRedrawPlayKey); }

std::string Mp3PlaylistDisplayName() {
    if (g_Mp3Playlist.Temporary()) return ui::TXT[ui::PROMPT_TEMPORARY_PLAYLIST];
    if (g_Mp3Playlist.Count() == 0) return ui::TXT[ui::PROMPT_EMPTY_PLAYLIST];
    const std::string name = g_Mp3Playlist.BareName();
    return name.empty() ? std::string(ui::TXT[ui::PROMPT_NEW_PLAYLIST]) : name;
}

// ---------------------------------------------------------------- the MP3 screen

namespace {

using ui::KeyAt;
using ui::MenuItem;
using ui::SM_MENU_KEY;

// The panel with the title and the time: row 3 of the grid, across all nine columns.
constexpr int kPlayerPanel[4] = {5, 419, 794, 506};

// With nothing playing, the panel shows the item that plays first and "0:00 - 0:00", or an
// empty title for an empty list; while music plays the player keeps it.
void ShowTitleToPlay() {
    if (Mp3Playing()) return;
    Mp3Item item;
    const bool have = g_Mp3Playlist.PlayItem(&item) || g_Mp3Playlist.Item(g_Mp3Playlist.Current(), &item);
    Mp3ShowTitle(have ? item.title : std::string());
    Mp3ShowTime("0:00 - 0:00");
}

int Mp3Step(int action) { return action == ui::MENU_INCREASE ? 1 : action == ui::MENU_DECREASE ? -1 : 0; }

void ShowNumberValue(int key, int value) {
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    ui::MenuShowValue(key, text);
}

// A device-wide setting stepped within its bounds and saved at once; true when it changed.
bool StepGlobal(frame::GlobalSetting& setting, int action) {
    const int before = setting;
    frame::GlobalSettingSet(setting, before + Mp3Step(action), 1);
    if (setting == before) return false;
    frame::SaveGlobals(frame::Globals, 0);
    return true;
}

void ShowChoice(int key, int value, std::initializer_list<int> prompts) {
    const int n = static_cast<int>(prompts.size());
    ui::MenuShowValue(key, ui::TXT[prompts.begin()[std::clamp(value, 0, n - 1)]]);
}

void EarphonesOption(int action, int key, const MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ShowChoice(key, frame::Globals.Mp3Earphone, {ui::PROMPT_OFF, ui::PROMPT_ON});
        return;
    }
    if (StepGlobal(frame::Globals.Mp3Earphone, action)) ui::MenuDrawAll(0);
}

void VolumeOption(int action, int key, const MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ShowNumberValue(key, frame::Globals.Mp3Volume);
        return;
    }
    if (!StepGlobal(frame::Globals.Mp3Volume, action)) return;
    Mp3SetVolume();
    ui::MenuDrawAll(0);
}

// Bass and treble reach the tone-control chips at once while the music plays unpaused.
void ToneStep(frame::GlobalSetting& setting, int action) {
    if (!StepGlobal(setting, action)) return;
    if (Mp3Playing() && !Mp3Paused()) Mp3ToneApply();
    ui::MenuDrawAll(0);
}

void BassOption(int action, int key, const MenuItem*) {
    if (action == ui::MENU_DRAW) ShowNumberValue(key, frame::Globals.Mp3Bass);
    else ToneStep(frame::Globals.Mp3Bass, action);
}

void TrebleOption(int action, int key, const MenuItem*) {
    if (action == ui::MENU_DRAW) ShowNumberValue(key, frame::Globals.Mp3Treble);
    else ToneStep(frame::Globals.Mp3Treble, action);
}

void RepeatOption(int action, int key, const MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ShowChoice(key, Mp3RepeatMode(), {ui::PROMPT_OFF, ui::PROMPT_REPEAT_SONG, ui::PROMPT_REPEAT_LIST});
        return;
    }
    Mp3SetRepeatMode(std::clamp(Mp3RepeatMode() + Mp3Step(action), 0, 2));
    ui::MenuDrawAll(0);
}

void SourceOption(int action, int key, const MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ShowChoice(key, frame::Globals.Mp3Source,
                   {ui::PROMPT_USB_DISK, ui::PROMPT_SD_CARD, ui::PROMPT_PLAYLIST, ui::PROMPT_SOURCE_AUTOMATIC});
        return;
    }
    if (StepGlobal(frame::Globals.Mp3Source, action)) ui::MenuDrawAll(0);
}

void ShuffleOption(int action, int key, const MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ShowChoice(key, Mp3ShuffleOn(), {ui::PROMPT_OFF, ui::PROMPT_ON});
        return;
    }
    // The player thread takes the new order at its next item.
    Mp3SetShuffle(std::clamp(Mp3ShuffleOn() + Mp3Step(action), 0, 1));
    ui::MenuDrawAll(0);
}

void SpeechBreakOption(int action, int key, const MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ShowChoice(key, frame::Globals.Mp3SpchOption,
                   {ui::PROMPT_BREAK_PAUSE_MUSIC, ui::PROMPT_BREAK_STOP_MUSIC, ui::PROMPT_BREAK_BY_OUTPUT});
        return;
    }
    if (StepGlobal(frame::Globals.Mp3SpchOption, action)) ui::MenuDrawAll(0);
}

void PreviousOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) Mp3PrevTrack();
}

void NextOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) Mp3NextTrack();
}

void StopOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) Mp3Stop(0);
}

// "Play" shows "Pause" while the music plays unpaused. Its drawing also draws the panel with
// the title and the time, so that every redraw of the screen shows them.
void PlayOption(int action, int key, const MenuItem*) {
    if (action == ui::MENU_INCREASE) {
        {
            mp3ui::NestedScreen nested;   // a playlist built from the drive shows "Please Wait..."
            Mp3Play();
        }
        ui::MenuDrawAll(0);
        // Play may have made a new list (the drive's, searched now): the title line names it.
        mp3ui::SetMessage(ui::PROMPT_MP3_PLAYER);
        return;
    }
    if (action != ui::MENU_DRAW) return;
    const bool playing = Mp3Playing() && !Mp3Paused();
    ui::MenuKeyText(key, SM_MENU_KEY, ui::TXT[playing ? ui::PROMPT_PAUSE : ui::PROMPT_PLAY], 1,
                    ui::WHITE | ui::COLOR_FILL, 0);
    mp3ui::DrawNowPlaying(kPlayerPanel[0], kPlayerPanel[1], kPlayerPanel[2], kPlayerPanel[3]);
}

void PlaylistOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    Mp3PlaylistEditor();
    // The editor may have opened, made or changed the list: with nothing playing, the panel
    // shows the title that Play would start with.
    ShowTitleToPlay();
    // Its own screens (the browser, the text entry) may have left keys where this screen has none.
    ui::MenuDrawAll(1);
    mp3ui::SetMessage(ui::PROMPT_MP3_PLAYER);
}

// The 15 items in the order of their table; the Play item is drawn after the values, the panel
// with it.
const MenuItem kMp3Items[] = {
    ui::ValueItem(EarphonesOption, ui::PROMPT_EARPHONES, KeyAt(0, 0)),
    ui::ValueItem(VolumeOption, ui::PROMPT_EQ_VOLUME, KeyAt(0, 3)),
    ui::ValueItem(BassOption, ui::PROMPT_BASS, KeyAt(0, 6)),
    ui::ValueItem(TrebleOption, ui::PROMPT_TREBLE, KeyAt(1, 6)),
    ui::ValueItem(RepeatOption, ui::PROMPT_REPEAT, KeyAt(1, 0)),
    ui::ValueItem(SourceOption, ui::PROMPT_PLAY_SOURCE, KeyAt(1, 3)),
    ui::KeyItem(PreviousOption, ui::PROMPT_PREVIOUS, KeyAt(4, 0)),
    ui::KeyItem(PlayOption, 0, KeyAt(4, 1)),
    ui::KeyItem(NextOption, ui::PROMPT_NEXT, KeyAt(4, 2)),
    ui::KeyItem(StopOption, ui::PROMPT_STOP, KeyAt(4, 3)),
    ui::KeyItem(PlaylistOption, ui::PROMPT_PLAYLIST, KeyAt(4, 5)),
    ui::ValueItem(ShuffleOption, ui::PROMPT_SHUFFLE, KeyAt(2, 0)),
    ui::ValueItem(SpeechBreakOption, ui::PROMPT_SPEECH_BREAK, KeyAt(2, 3)),
    ui::CancelItem(KeyAt(4, 7)),
    ui::OkItem(KeyAt(4, 8)),
};

constexpr int kMp3PlaylistItem = 10;
const ui::MenuTab kMp3Menu = {1120, kMp3Items};

}  // namespace

namespace mp3ui {

int PointerHook(int, int) {
    {
        std::lock_guard<std::mutex> lk(S().post_lock);
        S().posted = false;
    }
    const int up = S().up;
    if (up == kEditorScreen) return EditorRedraws();
    // Another screen over ours (a message box, the progress panel): its turn comes later.
    if (up != kPlayerScreen || ui::MenuCurrentTable() != &kMp3Menu) return 0;
    const int what = TakeRedraws();
    if (what & kRedrawPlayKey) ui::MenuRedrawOption(PlayOption);
    else if (what & kRedrawTitle) DrawNowPlaying(kPlayerPanel[0], kPlayerPanel[1], kPlayerPanel[2], kPlayerPanel[3]);
    if (what & kRedrawList) SetMessage(ui::PROMPT_MP3_PLAYER);
    return 1;
}

}  // namespace mp3ui

void Mp3Screen() {
    Mp3ScreenShared& s = S();
    const int outer = s.up;
    {
        std::lock_guard<std::mutex> lk(s.post_lock);
        s.posted = false;
    }
    s.up = mp3ui::kPlayerScreen;
    ShowTitleToPlay();
    s.redraws = 0;
    plat::trace("mp3", "screen");
    const ui::MenuPointerHook saved_hook = ui::menuState.special_menu_fn.exchange(mp3ui::PointerHook);
    const std::string name = Mp3PlaylistDisplayName();
    ui::menuState.menu_result = 0;
    ui::MenuRunLoop(&kMp3Menu, ui::MenuCount(kMp3Items), ui::MenuTitleText(ui::TXT[ui::PROMPT_MP3_PLAYER], name.c_str()),
                    1, 1, 0);
    ui::menuState.special_menu_fn = saved_hook;
    s.up = outer;
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditMp3Screen() { Mp3Screen(); }
void AuditMp3Editor() {
    ui::MenuAuditPress({kMp3PlaylistItem});
    Mp3Screen();
}
TOLVERN_MENU_AUDIT(kMp3Menu, "", AuditMp3Screen);

}  // namespace

namespace mp3ui {
void AuditOpenEditor() { AuditMp3Editor(); }
}  // namespace mp3ui

}  // namespace speech
