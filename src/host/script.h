// The script language of the headless driver: one command a line, "#" starts a comment.
//   down X Y | move X Y | up X Y | tap X Y        pen on the screen
//   rtap X Y                                      the right button clicked at a point
//   key NAME | keydown NAME | keyup NAME          keyboard (F1..F12, Up, Down, Left, Right,
//                                                 Return, Escape, BackSpace, Shift, Ctrl, or
//                                                 one character)
//   type TEXT                                     characters, one key stroke each
//   wait MS                                       advance the virtual clock
//   idle [MS]                                     run until the logic thread waits for input
//                                                 (at most MS of the program's clock)
//   answer N                                      the next message box's answer
//                                                 (1 OK, 2 Cancel, 6 Yes, 0 No)
//   popup ID                                      the next pop-up menu's answer: the id of
//                                                 an item (0x801B or 32795), 0 for none
//   screenshot FILE                               the screen as a PNG file
//   screenshot window FILE                        the window's picture: the screen and the
//                                                 strip of the device's lamps under it
//   clipboard TEXT                                puts TEXT (UTF-8) on the clipboard, as
//                                                 another program copying it would
//   clock YYYY-MM-DD HH:MM                        sets the device's local time (the
//                                                 host's clock is left alone)
//   battery MV                                    the battery's voltage in mV
//   charger off|on|full                           the charger: unplugged, charging, or
//                                                 plugged in with charging finished
//   switch N down|up                              a switch input: 0-4 the jacks, 5 the
//                                                 power button, 6 the tools key, 7-9 the
//                                                 user keys
//   modem COMn cts|dsr|ri|cd on|off               a modem line of a pseudo-terminal port
//   audit menus [LANGUAGE]                        the screen audit: every registered menu
//                                                 drawn in the language (0 English, 1 German,
//                                                 2 French, 3 Spanish), traced
//   hid status HEX | hid status auto              the USB HID device's status word (bits 0 and
//                                                 1 ready, 3 the computer takes no data, 2
//                                                 busy rather than not accepting), or its own
//   hid busy N                                    the next N HID reports answer busy
//   rx COMn N                                     waits (in real time, at most 10 s) until
//                                                 the port's reader has handled N more bytes
//                                                 than at the previous rx of the port
//   until MS LINE                                 waits on the program's clock (the wall
//                                                 clock with realtime on), at most MS, until
//                                                 the trace holds LINE (a whole line)
//   realtime on|off                               the virtual clock follows the wall clock
//                                                 (waits take real time), or steps again
//   irsignal FILE | irsignal light | irsignal none
//                                                 the infrared receiver: a signal file played
//                                                 at its next switching on (before ROOT/IR/in),
//                                                 steady light, or neither of them
//   irloop off|on                                 cuts or restores the board's loop-back of
//                                                 "COM3:" to the infrared receiver
//   quit                                          the window's close request
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "keys.h"
#include "platform/clock.h"

namespace host {

enum class Cmd { Down, Move, Up, Tap, RTap, Key, KeyDown, KeyUp, Type, Wait, Idle, Answer, Screenshot, Quit, Clipboard, Clock, Battery, Charger, Switch, Modem, Audit, Popup, Hid, Rx, Realtime, IrSignal, IrLoop, Until };

struct ScriptCommand {
    Cmd cmd;
    int line = 0;
    int x = 0, y = 0;          // pen position, wait time, answer; 1 for a screenshot of the window
    int64_t value = 0;         // hid status: the status word, -1 the device's own
    std::string text;          // key name, typed text (Latin-1), file name, clipboard text (UTF-8)
    plat::LocalTime time{};    // the clock's new local time (seconds 0)
};

// Parses a whole script; on an error returns false with "line N: message".
bool parse_script(const std::string& text, std::vector<ScriptCommand>& out, std::string& error);
// UTF-8 to Latin-1; false when the text holds a character beyond Latin-1 or is not UTF-8.
bool utf8_to_latin1(const std::string& in, std::string& out);

}  // namespace host
