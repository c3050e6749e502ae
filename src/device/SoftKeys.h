// The soft key pad: a column of four keys (the Tools key and the three user keys) that slides
// in at the left edge over a dimmed copy of the screen, the window shade. Run, the pad's key
// loop, runs on the logic thread; the two windows, the pad's bitmap and the saved screen belong
// to the UI thread, the main window's: they are made, painted and freed there only (Show from
// the main window's message 1054, the close from its message 1055, which Close sends).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ui/display.h"
#include "ui/softkey_pad.h"
#include "platform/gdi.h"
#include "platform/window.h"

namespace device {

inline constexpr int HW_TOOLS_KEYCODE = 208;
inline constexpr int UDK1_KEYCODE = 232, UDK2_KEYCODE = 233, UDK3_KEYCODE = 234;
constexpr bool IS_UDK(int key) { return key >= UDK1_KEYCODE && key <= UDK3_KEYCODE; }

// The pad window: at the left edge, four keys of 88 x 91 with their margins.
inline constexpr int SOFTKEY_PAD_X = 0, SOFTKEY_PAD_Y = 130;
inline constexpr int SOFTKEY_PAD_WIDTH = 88 + 21, SOFTKEY_PAD_HEIGHT = (91 + 8) * 4;
// How long the pad takes to slide in, in ms.
inline constexpr int SOFTKEY_SLIDE_MS = 100;
// The messages that ask the main window to show the pad (posted; wParam the run it belongs to)
// and to take it down (sent, so that it is answered before a show still on its way).
inline constexpr uint32_t WM_SHOW_SOFTKEYS = 1054;
inline constexpr uint32_t WM_CLOSE_SOFTKEYS = 1055;
// The Tools key's definition file and picture.
inline constexpr const char* TOOLS_KEY_DEF_FILE = "\\Storage Card\\System\\ToolsKeyDef.ini";
inline constexpr const char* TOOLS_KEY_PICTURE = "\\Storage Card\\System\\ToolsKey.png";
// The Tools key's defaults: label, and colour (bit 31 set: the picture is drawn transparent).
inline constexpr const char* TOOLS_KEY_DEFAULT_LABEL = "TOOLBOX";
inline constexpr uint32_t TOOLS_KEY_DEFAULT_COLOUR = 0x80000000u | 0x66FFFF;
// The longest Tools key label a file line may hold, and the longest a key shows.
inline constexpr int TOOLS_KEY_LABEL_MAX = 34;
// The stored message of the Tools key: the function GOTO-TOOLBOX.
inline constexpr uint8_t GOTO_TOOLBOX_FUNCTION = 149;

// Set while the pad runs: ui::bSoftKeyPadShown (ui/softkey_pad.h), which the toolkit reads.

class SoftKeys {
public:
    // The modal key loop (logic thread): opens the pad and waits for a key of it. True with
    // the chosen key code (208, 232, 233 or 234) in *key; false when the pad was closed
    // without a choice.
    bool Run(int* key);
    // Creates the shade and the pad (UI thread, message 1054 with the run it was posted for).
    // Nothing when that run is no longer the pad's running one (closed before the message
    // arrived, or another run began since).
    void Show(uint32_t run);
    // Clears the running flag, sets the closing flag, and has the UI thread destroy both
    // windows and put the screen back (message 1055 sent to the main window; at once when this
    // is the UI thread or there is no main window). From any thread; when it returns the pad
    // is down, unless the UI thread has ended.
    void Close();
    // A close requested by the windows (Esc, a touch on the shade); the loop ends on it.
    void RequestClose();

    bool Active() const { return m_bActive.load() != 0; }
    bool Closing() const { return m_bClosing.load() != 0; }
    plat::HWND PadWindow() const { return m_hwndPad.load(); }
    plat::HWND ShadeWindow() const { return m_hwndShade.load(); }
    // The pad bitmap's device context (null while the pad is closed) and the pad's rectangle.
    plat::DC* PadDC() const { return m_hdcPad.get(); }
    int Width() const { return m_cx; }
    int Height() const { return m_cy; }

    // The Tools key's label and colour, read once from its definition file.
    const char* ToolsLabel();
    uint32_t ToolsColour();
    // Forgets the Tools key's definition and drops the pad bitmap, so that the next use reads
    // the file again (tests, and the exit).
    void Reset();

    // The window procedures' work (UI thread).
    void Paint();
    void Destroy();

private:
    void LoadToolsKey();
    void MakePadBitmap();

    std::atomic<uint8_t> m_bActive{0};
    std::atomic<uint8_t> m_bClosing{0};
    std::atomic<uint8_t> m_bShown{0};   // the pad is up (Show has ended)
    std::atomic<uint32_t> m_run{0};     // the number of the latest run, in its show message
    // The UI thread's: the windows' contents and the screen under the shade.
    std::atomic<plat::HWND> m_hwndPad{nullptr};
    std::atomic<plat::HWND> m_hwndShade{nullptr};
    std::unique_ptr<ui::SavedArea> m_pbmpShade;
    plat::Bitmap m_bmpPad;
    std::unique_ptr<plat::DC> m_hdcPad;
    int m_x = SOFTKEY_PAD_X, m_y = SOFTKEY_PAD_Y, m_cx = SOFTKEY_PAD_WIDTH, m_cy = SOFTKEY_PAD_HEIGHT;
    bool m_bToolsLoaded = false;
    std::string m_szToolsLabel;
    uint32_t m_crTools = TOOLS_KEY_DEFAULT_COLOUR;
    std::mutex m_toolsLock;
};

// The program's one pad.
SoftKeys& SoftKeyPad();

// The callers of the rest of the program: show (message 1054, UI thread), close (any thread)
// and the close's work (message 1055, UI thread).
void SoftKeyPadShow(uint32_t run);
void SoftKeyPadClose();
void SoftKeyPadDestroy();

// Reads a Tools key definition (the two lines of ToolsKeyDef.ini): the label (first line, at
// most 34 characters; a key shows 32) and the colour (second line "red,green,blue,flag", each
// colour 0 to 255 and the flag 0 or 1, which becomes bit 31). A part that is missing keeps
// its default; a part that is damaged keeps its default and is named in *problem.
struct ToolsKeyDef {
    std::string label = TOOLS_KEY_DEFAULT_LABEL;
    uint32_t colour = TOOLS_KEY_DEFAULT_COLOUR;
};
ToolsKeyDef ParseToolsKeyDef(const std::string& text, std::string* problem);

// The pad position under a point relative to the pad window: 0, 16, 32 or 48; -1 when the pad
// is not running, is closing, or the point lies outside it.
int SoftKeyAtPoint(int x, int y);
// The same for any pad state.
int SoftKeyPadPosition(int x, int y);
// The key code of a pad position (0 the Tools key, 16, 32, 48 the user keys); 0 and a report
// for any other position.
int SoftKeyCodeOfPosition(int position);
// The pad position of a user key code; 0 and a report for any other code.
int SoftKeyPositionOfCode(int key);

// The contents of a key (208 or a user key). *message (a scratch buffer, or null for one to
// be taken) is grown to the message and receives it; icon (15 bytes), label (33 bytes) and
// colour may be null. Returns the message length: 0 for an empty user key, 2 for the Tools
// key; -1 for any other key, after a report.
int SoftKeyContents(int key, char** message, char* icon, char* label, uint32_t* colour);
// Stores a user key: its record {239, key} of area 1 holds the icon name, label and colour
// (none when the message is empty) and the message goes into setting Udk1, Udk2 or Udk3.
void SoftKeySetContents(int key, const char* message, const char* label, const char* icon, uint32_t colour);
// The text spoken for a pad position by the auditory prompts, in a 64-byte scratch buffer
// the caller gives back; null for a position that is none of the pad's.
char* SoftKeyLabel(int position);
// Draws a soft key at its pad position on the screen (dc null) or into the pad bitmap.
void DrawSoftKey(int key, int position, plat::DC* dc);

// The user keys menu (logic thread): the three user keys, the selected one framed, with
// items that edit its message, icon, label and colour, clear it (and undo the clear), and end
// with Cancel or OK. Choosing another key stores the edits of the selected one first; OK
// stores them too, Cancel drops only the selected key's edits. Nothing runs while the battery
// is too low to save.
void UserKeysMenu();
// SING (function code 29): the function element's argument byte arg, 64 to 77, picks song 0
// to 13, whose notes are spoken when the SpeechOn setting is on; any other byte gives the
// error buzz.
void PlaySongPhrase(int arg);
// The song chooser: 14 song keys and Cancel; the chosen song's index 0 to 13, or -1.
int ChooseSongMenu();

}  // namespace device
