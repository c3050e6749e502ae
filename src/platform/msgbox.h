// Message boxes of the platform stand-in: a modal panel drawn on the screen with a caption,
// the wrapped text and a row of buttons; the pixels under it come back when it closes.
//
// Headless runs use the scripted mode: a box answers at once, with the next answer queued
// by the driver when the box offers it, else with its first button. The SDL front end uses
// the interactive mode: the calling thread waits (as a blocked program thread) until the
// front end routes a pen click or a key to the box. One box shows at a time; other callers
// wait their turn. Do not call message_box on the thread that delivers msgbox_pen and
// msgbox_key: it would wait for itself.
#pragma once
#include <cstdint>
#include <string>

#include "screen.h"

namespace plat {

// Button sets (flags & 0xF).
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
// Icons (accepted; the box draws no icon).
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONASTERISK = 0x40;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

enum class MsgBoxMode { Scripted, Interactive };

// Scripted is the mode until a front end chooses.
void set_msgbox_mode(MsgBoxMode mode);
MsgBoxMode msgbox_mode();

// Shows a box and returns the answer (an ID value). Text and caption are Latin-1. An
// unknown button set shows a single OK button.
int message_box(const std::string& text, const std::string& caption, uint32_t flags);

// Scripted mode: queues the answer for the next box (first in, first used).
void msgbox_script_answer(int id);
// Takes the next queued answer for a box drawn elsewhere (the device's own message boxes share
// the script's answers with these boxes): true and *id when one was queued, false (and *id
// untouched) when none is.
bool msgbox_take_script_answer(int* id);

// Interactive mode, for the front end. msgbox_showing() is true while a box waits for its
// answer; the button rectangles are in screen coordinates, numbered left to right (an
// empty rectangle when no box shows or i is out of range).
bool msgbox_showing();
int msgbox_button_count();
ScreenRect msgbox_button_rect(int i);
// The pen at (x, y), down or lifted. A button pressed and released under the pen answers
// the box; while the pen stays down the pressed button shows pressed.
void msgbox_pen(int x, int y, bool down);
// A key (virtual-key code): Return takes the first button, Escape takes Cancel or No when
// the box has one, else the first button. Other keys are ignored.
void msgbox_key(int vk);
// Answers the showing box with its last button, and so every box whose caller is waiting
// for its turn now (at shutdown, so that no thread stays blocked).
void msgbox_cancel_all();

}  // namespace plat
