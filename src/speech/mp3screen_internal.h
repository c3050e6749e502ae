// What the MP3 screen and the playlist editor share: which of them is up, the redraws the
// player asks for from its own thread, and the panel with the playing title and time.
#pragma once
#include <string>

namespace speech::mp3ui {

enum Mp3ScreenUp { kNoScreen = 0, kPlayerScreen = 1, kEditorScreen = 2 };

// Redraws the player asked for (any thread), done on the logic thread.
constexpr int kRedrawTitle = 1;   // the title or the time changed
constexpr int kRedrawPlayKey = 2;
constexpr int kRedrawList = 4;

// Which screen is up; the editor sets it while it runs and puts back the MP3 screen after.
int ScreenUp();
void SetScreenUp(int screen);
// Takes the redraws asked for so far (and clears them).
int TakeRedraws();
// The menu pointer hook of both screens: the player's redraws reach the logic thread as a
// pointer code the menu run loop hands to it.
int PointerHook(int x, int y);

// The panel with the playing title and the time, an inclusive rectangle of the key grid.
void DrawNowPlaying(int left, int top, int right, int bottom);

// Another screen runs over the MP3 screen or the editor for the scope's life (the file browser,
// the text entry, a message box): the player posts no redraw meanwhile, and none it posted
// before is left in the input for that screen.
class NestedScreen {
public:
    NestedScreen();
    ~NestedScreen();
    NestedScreen(const NestedScreen&) = delete;
    NestedScreen& operator=(const NestedScreen&) = delete;
};

// The editor's part of the pointer hook: its redraws when it is the screen in front.
int EditorRedraws();
// The screen audit's way to the editor: through the MP3 screen's "Playlist" key.
void AuditOpenEditor();

// The message line of a screen: its title and the playlist's name.
void SetMessage(int title_prompt);

}  // namespace speech::mp3ui
