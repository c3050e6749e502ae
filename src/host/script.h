// The script language of the headless driver: one command a line, "#" starts a comment.
//   down X Y | move X Y | up X Y | tap X Y        pen on the screen
//   key NAME | keydown NAME | keyup NAME          keyboard (F1..F12, Up, Down, Left, Right,
//                                                 Return, Escape, BackSpace, Shift, Ctrl, or
//                                                 one character)
//   type TEXT                                     characters, one key stroke each
//   wait MS                                       advance the virtual clock
//   idle                                          run until the logic thread waits for input
//   answer N                                      the next message box's answer
//                                                 (1 OK, 2 Cancel, 6 Yes, 0 No)
//   screenshot FILE                               the screen as a PNG file
//   quit                                          the window's close request
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class Cmd { Down, Move, Up, Tap, Key, KeyDown, KeyUp, Type, Wait, Idle, Answer, Screenshot, Quit };

struct ScriptCommand {
    Cmd cmd;
    int line = 0;
    int x = 0, y = 0;          // pen position, wait time, answer
    std::string text;          // key name, typed text (Latin-1), file name
};

// A key of the device's keyboard as the window procedure sees it.
struct KeySpec {
    uint32_t vk = 0;           // virtual-key code
    uint32_t scan = 0;         // scan code (lParam bits 16 to 23)
    bool extended = false;     // lParam bit 24
    uint8_t ch = 0;            // the character it types, 0 for none
};

// Parses a whole script; on an error returns false with "line N: message".
bool parse_script(const std::string& text, std::vector<ScriptCommand>& out, std::string& error);
// The key of a name ("F1", "Return", "a" ...); false for an unknown name.
bool key_by_name(const std::string& name, KeySpec& key);
// UTF-8 to Latin-1; false when the text holds a character beyond Latin-1 or is not UTF-8.
bool utf8_to_latin1(const std::string& in, std::string& out);
// The lParam of a key message for the key.
intptr_t key_lparam(const KeySpec& key, bool up);

}  // namespace host
