// What the toolkit asks of the layers above it, beside its input queue's dispatch (input.h):
// the device's error buzz, the end of a tone and its power-off, whether the program is ending,
// the pressed look of touch input, the card's version, what the clearing of the screen gives
// back to the prediction list and the key cache, the picture text of icon references, the
// on-screen keyboard's flag, a sound playing, the icon pictures' decoder and the prediction
// display's colour menu, the editor text of a stored message, the notebook and the soft key
// pad's routines (softkey_pad.h). The device services fill their share
// (device::InstallToolkitHooks) and the roof the rest at start-up (InstallRoofHooks,
// app/init.cpp). The toolkit calls them through the functions below, each of which does
// nothing, or answers no or an empty text, while its hook is not installed.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace plat {
class DC;
}

namespace ui {

struct ToolkitHooks {
    // The error buzz (device::Rasp) and the end of a tone still sounding (device::ToneStop).
    std::atomic<int (*)(int force)> Rasp{nullptr};
    std::atomic<void (*)()> ToneStop{nullptr};
    // The device taken off or the program ended (device::PowerOff), and whether a power-off
    // with the exit request has begun (device::bExiting).
    std::atomic<void (*)(int exit_request, int power_key, int save_data, int save_flag, int lines_flag)> PowerOff{
        nullptr};
    std::atomic<bool (*)()> Exiting{nullptr};
    // Touch input's pressed look put away (device::KeyPressCancel), and a grid key acted on as
    // if it were touched (device::TouchKeyByCode).
    std::atomic<void (*)()> KeyPressCancel{nullptr};
    std::atomic<void (*)(int key)> TouchKeyByCode{nullptr};
    // The version line of the storage card (apps::CardVersion, empty when it has none), and
    // the text the start screen shows: that line, or the program's build text.
    std::atomic<const char* (*)()> CardVersion{nullptr};
    std::atomic<const char* (*)()> StartupVersion{nullptr};
    // After the top strip was cleared: the prediction list's area drawn again as it stands
    // (language::WpHideArea, then WpShowArea while the list is shown).
    std::atomic<void (*)()> PredictionAreaRedraw{nullptr};
    // After the grid was cleared: the pictures of the page's keys kept for drawing are dropped
    // (vocab::ClearKeyCache).
    std::atomic<void (*)()> KeyCacheClear{nullptr};
    // A text with its icon references turned into the picture characters the fonts draw
    // (language::IconToPictureText; the text itself while none is installed).
    std::atomic<const char* (*)(const char* text)> PictureText{nullptr};
    // The on-screen keyboard's shown flag set (language's parser state; read through
    // InputHooks::KeyboardShown).
    std::atomic<void (*)(int shown)> SetKeyboardShown{nullptr};
    // Whether a sound file is playing (speech::playerFlags).
    std::atomic<bool (*)()> SoundPlaying{nullptr};
    // A picture in the device's own icon format decoded into an 8-bit buffer in the display
    // palette (vocab::DecodeZyPicture): 0 when it cannot.
    std::atomic<int (*)(const uint8_t* data, size_t size, int width, int height, uint8_t* pixels, size_t stride)>
        DecodePicture{nullptr};
    // The prediction display's "Highlight Color" menu, the colour chooser of screens without
    // the mixer (language::HighlightColorMenu): 1 when a pair of colours was chosen.
    std::atomic<int (*)(int unused, uint32_t* background, uint32_t* text_colour)> HighlightColorMenu{nullptr};
    // The editor text of a stored message, its function elements shown as marked spans
    // (vocab::ExpandMessageText): its length. Without it the message's bytes are copied as
    // they are.
    std::atomic<int (*)(const char* message, char* out, int max)> ExpandMessage{nullptr};
    // The notebook the editor shows as its second text (apps/notebook.h): opened by name
    // (keep_view: as it was left; 0 when it cannot be), whether one is open, and whether the
    // open one is read-only.
    std::atomic<int (*)(const char* name, int keep_view)> NotebookOpen{nullptr};
    std::atomic<bool (*)()> NotebookIsOpen{nullptr};
    std::atomic<bool (*)()> NotebookReadOnly{nullptr};
    // The soft key pad (device/SoftKeys.h): taken down (from the logic thread), and its key
    // place under a point, -1 for none (softkey_pad.h calls them).
    std::atomic<void (*)()> SoftKeyPadClose{nullptr};
    std::atomic<int (*)(int x, int y)> SoftKeyAtPoint{nullptr};

    // ---- What the key drawing and the menu engine ask of the vocabulary and the language
    // engine (InstallRoofHooks).
    // The key type of the current page's layout (vocab::PageKeySize); the Locations setting
    // while none is installed.
    std::atomic<int (*)()> PageKeyType{nullptr};
    // The key type of a page's layout, 0 when the page is not there or has none
    // (vocab::GetPageInfo).
    std::atomic<int (*)(int page)> PageLayoutOf{nullptr};
    // A key's named icon from the vocabulary's icon sets and icon picture files
    // (vocab::FindKeyIcon). *size comes in as the icon size of the key type and goes out as the
    // size found. KEY_ICON_DRAWN: a picture drew itself at x, y (white transparent with fill, on
    // the background colour, kept in the icon cache's slot when one is given); KEY_ICON_DECODED:
    // an icon in the device's own format was decoded into pixels (8-bit palette indexes, rows
    // 4-byte aligned, KEY_ICON_PIXELS bytes at most); KEY_ICON_MISSING: neither (the key shows
    // a blank icon field of the size).
    std::atomic<int (*)(const char* name, int* size, uint8_t* pixels, int x, int y, int keytype, int fill,
                        uint32_t background, int slot, plat::DC* dc)>
        KeyIcon{nullptr};
    // The label of a key whose text holds function elements, as it shows: each element as its
    // name with its parameters, at most max_length characters into out (vocab::FunctionParamText
    // with style 0): its length. Without it the text is copied as it is.
    std::atomic<int (*)(const char* text, int max_length, char* out)> FunctionLabelText{nullptr};
    // The page and mode a menu covers, kept in MENU_SCREEN_STATE_SIZE bytes
    // (vocab::SaveScreenState) and brought back when it closes (vocab::RestoreScreenState; under_menu: the page and mode
    // only, an outer menu being drawn again over the grid, RestoreScreenStateUnderMenu).
    std::atomic<void (*)(uint8_t* state)> ScreenStateSave{nullptr};
    std::atomic<void (*)(const uint8_t* state, int under_menu)> ScreenStateRestore{nullptr};
    // A menu closed: the activity row its keys covered is no longer on the screen (vocab's
    // activity state).
    std::atomic<void (*)()> MenuClosed{nullptr};
    // The menu's input from a stored message being played (the language engine's message
    // parser takes its OK, Cancel and key presses): an item code, or -1 when no message plays or
    // its next element is not for the menu.
    std::atomic<int (*)()> MenuPlaybackInput{nullptr};
};
// The one table of them, kept in its module.
ToolkitHooks& ToolkitUpHooks();

void Rasp();
void ToneStop();
void PowerOff(int exit_request, int power_key, int save_data, int save_flag, int lines_flag);
bool Exiting();
void KeyPressCancel();
void TouchKeyByCode(int key);
const char* CardVersion();
const char* StartupVersion();
void PredictionAreaRedraw();
void KeyCacheClear();
const char* PictureText(const char* text);
// Whether the on-screen keyboard or the prediction list is shown (the input queue's hooks).
bool KeyboardShown();
bool PredictionListShown();
void SetKeyboardShown(int shown);
bool SoundPlaying();
int DecodePicture(const uint8_t* data, size_t size, int width, int height, uint8_t* pixels, size_t stride);
int HighlightColorMenu(int unused, uint32_t* background, uint32_t* text_colour);
int ExpandMessage(const char* message, char* out, int max);
int NotebookOpen(const char* name, int keep_view);
bool NotebookIsOpen();
bool NotebookReadOnly();
// The display's text spoken (the input queue's hook of the speak key).
void SpeakDisplayText();

// What KeyIcon answers, and the room its pixels need: the large icon, 148 x 124.
inline constexpr int KEY_ICON_MISSING = 0;
inline constexpr int KEY_ICON_DRAWN = 1;
inline constexpr int KEY_ICON_DECODED = 2;
inline constexpr size_t KEY_ICON_PIXELS = 148 * 124;
// The bytes that keep the page and mode a menu covers.
inline constexpr int MENU_SCREEN_STATE_SIZE = 9;

int PageKeyType();
int PageLayoutOf(int page);
int KeyIcon(const char* name, int* size, uint8_t* pixels, int x, int y, int keytype, int fill, uint32_t background,
            int slot, plat::DC* dc);
int FunctionLabelText(const char* text, int max_length, char* out);
void ScreenStateSave(uint8_t* state);
void ScreenStateRestore(const uint8_t* state, int under_menu);
void MenuClosed();
int MenuPlaybackInput();

}  // namespace ui
