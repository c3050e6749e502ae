// Sending learned infrared functions (key function IR, the remote screen, Test Signal), the
// two built-in serial infrared devices, and the remote-control screen.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/board.h"
#include "device/serial.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "device/tones.h"
#include "ir.h"
#include "ir_port.h"
#include "ir_signal.h"
#include "language/getnext.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace comm {

// ---------------------------------------------------------------- names on keys

std::string IrWrapName(const char* name) {
    // A null name counts as an empty one, and up to nine characters come back unchanged on one
    // line.
    const std::string s = name ? name : "";
    const int n = static_cast<int>(s.size());
    if (n <= 9) return s;
    int at = 9;   // the line break goes after this many characters
    // Up to 18 characters can fit on two lines of nine, so a separator is looked for from the
    // right. The bound n - 10 keeps the second line to nine characters. "VOLUME DOWN" has n = 11
    // and its space at index 6, which gives "VOLUME " and "DOWN". Longer names are cut after nine
    // characters wherever that falls.
    if (n < 19) {
        for (int i = 8; i >= n - 10 && i >= 0; --i) {
            if (strchr("- /,._", s[static_cast<size_t>(i)])) {
                at = i + 1;
                break;
            }
        }
    }
    return s.substr(0, static_cast<size_t>(at)) + "\n" + s.substr(static_cast<size_t>(at));
}

// ---------------------------------------------------------------- sending

namespace {

constexpr int kBuiltinPhone = 0;      // the serial infrared device that dials
constexpr int kBuiltinCoded = 1;      // the one that also sends learned codes
constexpr int kSendRepeatMs = 500;
constexpr int kDialRetryMs = 1000;
constexpr int kDialPacketPauseMs = 3000;
constexpr int kAfterCodeMs = 250;
constexpr int kAfterSignalMs = 500;
constexpr int kDialPacketMax = 31;
constexpr int kDialDigitsMax = 11;
// Board signals switched for the time of sending through the serial infrared port.
constexpr int kSignalSerialRoute = 5;
constexpr int kSignalIrTransmit = 30;

// Decodes a stored code and sends it: true when it held a signal.
bool TransmitCode(const uint8_t* code, size_t size) {
    // A function without a stored code ends here, before the shared sample buffer is touched.
    if (!code || size == 0) return false;
    int count = 0;
    const uint32_t* words = IrDecodeSignal(code, size, &count);
    const bool sent = words && count > 0;
    if (sent) IrTransmitSignal(words, count);
    // words points into the shared sample buffer, so the release has to wait until the
    // transmission is over. It also runs when decoding failed, where the buffer pointer may
    // already be null.
    IrReleaseSamples();
    return sent;
}

// A zero show_message does not silence this: the user then gets the fixed prompt instead of the
// text that names the device and the function.
void TellNotLearned(int device, int function, int show_message) {
    device::Rasp();
    if (!show_message) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_SIGNAL_LEARNED);
        return;
    }
    char d[IR_NAME_MAX + 1] = "", f[IR_NAME_MAX + 1] = "";
    IrGetDeviceName(device, d);
    IrGetFunctionName(function, device, f);
    char text[ui::MAX_MSGBOX_LEN + 1];
    // The text is used as the format, so each language's version must take the device name first
    // and the function name second.
    std::snprintf(text, sizeof text, ui::TXT[ui::PROMPT_IR_SIGNAL_FOR], d, f);
    std::string all = std::string(text) + " " + ui::TXT[ui::PROMPT_HAS_NOT_YET_BEEN_LEARNED];
    ui::message_box(ui::MB_OK, all.c_str());
}

// Returns 1 only after a signal went out. A missing function, a function without a code and a code
// that decodes to nothing each end in a rasp and 0. The pause after sending keeps the next command
// of a series apart from this one.
int SendUserFunction(int device, int function, int show_message) {
    IrFunctionParts parts;
    if (!IrReadFunction(device, function, &parts)) {
        device::Rasp();
        if (show_message) ui::PromptBox(ui::MB_OK, ui::PROMPT_IR_DEVICE_DELETED);
        return 0;
    }
    if (!parts.code) {
        TellNotLearned(device, function, show_message);
        return 0;
    }
    if (!TransmitCode(parts.code, parts.code_size)) {
        plat::trace("ir", "stored code of %d,%d holds no signal", device, function);
        TellNotLearned(device, function, show_message);
        return 0;
    }
    DelayMs(kAfterSignalMs);
    return 1;
}

// The serial infrared port, opened for a built-in device at its own rate; false when it
// could not be opened.
bool OpenSerialIr() {
    // An open main port is released before the infrared port is opened. The infrared port stays
    // open after sending, so later calls skip this part.
    if (!g_irPort.m_portIsOpen) {
        if (device::g_mainPort.m_portIsOpen) device::SerialRelease(device::g_mainPort, 1);
        if (!IrPortOpen(g_irPort)) return false;
    }
    // The rate is set on each call, not only on opening, so a changed setting takes effect on a
    // port that is already open.
    device::SerialSetBaud(g_irPort, frame::status.IrPhoneBaud == 1 ? 1200 : 300);
    return true;
}

// The station numbers come from the settings and are combined with fixed bits. The text length is
// not checked here; callers pass at most kIrMaxData characters or a packet from IrDialPackets.
int SendPacket(const std::string& text) {
    const uint8_t dest = static_cast<uint8_t>(frame::status.PhoneIrId | 0x60);
    const uint8_t source = static_cast<uint8_t>(frame::status.OurIrId | 0x88);
    return IrPortSendPacket(g_irPort, dest, source, text.data(), static_cast<int>(text.size()));
}

bool SendWithRetries(const std::string& text, int tries, int pause_ms) {
    for (int i = 0; i < tries; ++i) {
        if (SendPacket(text)) return true;
        // There is no pause after the last attempt: three tries at 500 ms wait 1000 ms in all when
        // they fail.
        if (i + 1 < tries) DelayMs(pause_ms);
    }
    return false;
}

// Dials the number that follows in the message being played, moving the play position past it.
void Dial(const std::string& prefix) {
    int consumed = 0;
    std::vector<std::string> packets;
    char* message = language::msgParser.PlayingMessage;
    if (message && language::msgParser.PlayPosition >= 0 &&
        static_cast<size_t>(language::msgParser.PlayPosition) <= strlen(message)) {
        packets = IrDialPackets(prefix.c_str(), message + language::msgParser.PlayPosition, &consumed);
        // The position moves on before anything is sent, so a failed call does not leave the
        // digits behind to be played as text.
        language::msgParser.PlayPosition += consumed;
    }
    for (const std::string& p : packets) {
        if (!SendWithRetries(p, 2, kDialRetryMs)) break;   // the rest of the number is dropped
        // The size includes the closing ".", hence the + 1. A packet closed by its eleventh digit
        // while still shorter than that is followed by the next one without this pause.
        if (static_cast<int>(p.size()) >= kDialPacketMax + 1) DelayMs(kDialPacketPauseMs);
    }
}

// Returns 1 once the sending steps have been gone through, whether or not a packet was answered or
// a code held a signal. The returns with 0 all come before the board signals are switched, so they
// have nothing to restore.
int SendBuiltin(int device, int function) {
    IrFunctionParts parts;
    if (!IrReadFunction(device, function, &parts)) {
        device::Rasp();
        return 0;
    }
    const bool open = OpenSerialIr();
    // Only the phone device depends on the serial port. The coded device goes on without it,
    // leaves out its command packet and still transmits its codes.
    if (!open && device == kBuiltinPhone) {
        device::Rasp();
        return 0;
    }
    device::SignalOff(kSignalSerialRoute);
    device::SignalOn(kSignalIrTransmit);
    if (device == kBuiltinCoded) {
        if (open && !parts.command.empty()) SendPacket(parts.command.substr(0, kIrMaxData));
        TransmitCode(parts.code, parts.code_size);
        DelayMs(kAfterCodeMs);
        // Even function numbers choose the first built-in code and odd ones the second. The vector
        // has to stay alive during TransmitCode, which reads its bytes in place.
        const std::vector<uint8_t> code = IrBuiltinCode(function % 2);
        TransmitCode(code.data(), code.size());
    } else if (function != 0) {
        // A phone function other than 0 sends its stored command as it is. Function 0 uses the
        // command as the prefix of each packet and takes the digits from the message being played.
        SendWithRetries(parts.command.substr(0, kIrMaxData), 3, kSendRepeatMs);
    } else {
        Dial(parts.command);
    }
    device::SignalOff(kSignalIrTransmit);
    device::SignalOn(kSignalSerialRoute);
    return 1;
}

bool DialWord(const char* text, int prompt, int* length) {
    const char* word = ui::TXT[prompt];
    const size_t n = strlen(word);
    // An empty prompt text must not match: the loop in IrDialPackets would add a length of zero
    // and stay on the same character. length is written only on a match.
    if (n == 0 || !frame::StartsWithNoCase(text, word)) return false;
    *length = static_cast<int>(n);
    return true;
}

}  // namespace

// Splits a phone number into packets that each start with the prefix and end with ".". With an
// empty prefix, "555-1234." gives the one packet "5551234." and a consumed count of 9, while
// twelve digits in a row give one packet of eleven and a second holding the last digit.
std::vector<std::string> IrDialPackets(const char* prefix, const char* text, int* consumed) {
    std::vector<std::string> out;
    std::string packet = prefix ? prefix : "";
    const size_t base = packet.size();
    int digits = 0;
    const auto flush = [&] {
        // A packet holding nothing but the prefix is not sent, so text without anything to dial
        // gives an empty list.
        if (packet.size() > base) out.push_back(packet + ".");
        packet.resize(base);
        digits = 0;
    };
    int i = 0;
    while (text && text[i]) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The element's own byte is not consumed, so playing resumes on it; a closing "." below is
        // consumed.
        if (c >= 0xA4 && c <= 0xA6) break;   // the next function element
        if (c == '.') {
            ++i;
            break;
        }
        int word = 0;
        if (isdigit(c) || c == '*' || c == '#') {
            packet.push_back(static_cast<char>(c));
            // "*" and "#" count towards the packet's length but not towards its digits.
            if (isdigit(c)) ++digits;
            ++i;
        } else if (DialWord(text + i, ui::PROMPT_DIAL_TONE, &word) || DialWord(text + i, ui::PROMPT_DIAL_PULSE, &word) ||
                   DialWord(text + i, ui::PROMPT_DIAL_WAIT, &word) || DialWord(text + i, ui::PROMPT_DIAL_PAUSE, &word)) {
            // The word is copied as the message spells it, so its upper or lower case goes out
            // unchanged; the prompt supplies only the length.
            packet.append(text + i, static_cast<size_t>(word));
            i += word;
        } else {
            ++i;   // spaces, "-", "(", ")" and anything else are left out
            continue;
        }
        if (static_cast<int>(packet.size()) >= kDialPacketMax || digits >= kDialDigitsMax) flush();
    }
    flush();
    if (consumed) *consumed = i;
    return out;
}

int IrSendCommand(int device, int function, int show_message) {
    // Both numbers count from zero here. Zero arguments to IrSendFunctions would become -1, and
    // for the function it is this test that refuses them.
    if (device < 0 || device >= IR_NUMBERS || function < 0 || function >= IR_NUMBERS) {
        device::Rasp();
        return 0;
    }
    // The message line tells what is going on while sending and gets its text back afterwards.
    std::string saved;
    if (show_message) {
        // The text is copied before the new message is set, since the line is about to be
        // overwritten.
        saved = ui::MenuGetMessageBuffer();
        ui::MenuSetMessage(ui::PROMPT_SENDING_IR_COMMAND, ui::PROMPT_IR_SENDING_SECOND_LINE);
    }
    const int sent = device >= IR_FIRST_USER_DEVICE ? SendUserFunction(device, function, show_message)
                                                    : SendBuiltin(device, function);
    plat::trace("ir", "send %d,%d %s", device, function, sent ? "sent" : "not sent");
    if (show_message) ui::MenuSetMessageText(saved.c_str());
    return sent;
}

void IrSendFunctions(int device_arg, int function_arg, int show_message) {
    if (device_arg == 0) {
        device::Rasp();
        return;
    }
    // The arguments count from one, the stored numbers from zero.
    IrSendCommand(device_arg - 1, function_arg - 1, show_message);
}

// ---------------------------------------------------------------- the remote screen

namespace {

// The candidates of the first 34 buttons in table order (rows 0 to 2, row 3 columns 0 to 6).
constexpr const char* kButtonNames[IR_REMOTE_NAMED] = {
    "1", "2", "3", "CHANNEL UP", "POWER~GUIDE", "UP", "MENU~TIVO BUTTON", "REWIND~BACK~PREVIOUS TRACK~SKIP BACK", "PLAY",
    "4", "5", "6", "CHANNEL DOWN", "LEFT", "SELECT~ENTER", "RIGHT", "FAST FORWARD~FORWARD~NEXT TRACK~SKIP FORWARD", "PAUSE",
    "7", "8", "9", "VOLUME UP~THUMBS UP~PAGE UP", "CLEAR~CANCEL", "DOWN", "RECORD", "SLOW", "STOP~->|~->I",
    "*", "0", "#", "VOLUME DOWN~THUMBS DOWN~PAGE DOWN", "ENTER/LAST~MUTE", "PROG INFO~DISPLAY/INFO~INFO",
    "VIDEO FORMAT~ASPECT",
};

// Compares whole entries of a list separated by "~", with case significant. The length test keeps
// "UP" from matching "PAGE UP" or a longer entry that merely begins with it.
bool IsCandidate(const char* candidates, const char* name) {
    const size_t n = strlen(name);
    for (const char* p = candidates;;) {
        const char* end = strchr(p, '~');
        const size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
        if (len == n && strncmp(p, name, n) == 0) return true;
        if (!end) return false;
        p = end + 1;
    }
}

}  // namespace

const char* IrButtonNames(int button) { return button >= 0 && button < IR_REMOTE_NAMED ? kButtonNames[button] : ""; }

// Fills the buttons in two passes and gives each function to one button at most. For functions
// "MUTE", "PLAY" and "FOO", the first pass puts entry 1 on button 8 and entry 0 on button 31; the
// second puts "FOO" on button 0, the first still free. Buttons left over keep -1. list.count must
// not exceed IR_MAX_FUNCTIONS, the size of used.
void IrAssignButtons(const IrFunctionList& list, int assigned[IR_REMOTE_BUTTONS]) {
    bool used[IR_MAX_FUNCTIONS] = {};
    for (int b = 0; b < IR_REMOTE_BUTTONS; ++b) assigned[b] = -1;
    for (int b = 0; b < IR_REMOTE_NAMED; ++b) {
        for (int i = 0; i < list.count; ++i) {
            // When several functions suit one button, the earliest in the list wins, not the
            // earliest candidate name.
            if (!used[i] && IsCandidate(kButtonNames[b], list.entry[i].name)) {
                assigned[b] = i;
                used[i] = true;
                break;
            }
        }
    }
    int next = 0;
    for (int b = 0; b < IR_REMOTE_BUTTONS; ++b) {
        // Named buttons that found no match are filled here too, so a label on the key may have
        // nothing to do with its usual place.
        if (assigned[b] >= 0) continue;
        while (next < list.count && used[next]) ++next;
        if (next >= list.count) break;
        assigned[b] = next;
        used[next++] = true;
    }
}

namespace {

// The function number and name are copied because changing the device rebuilds the function list.
// The device is kept as a position in g_irDevices, not as its number, and the name is cut to 15
// characters.
struct QueuedCommand {
    uint8_t device_index = 0;
    int32_t function = 0;
    char name[16] = {};
};

struct RemoteState {
    // Positions in g_irFunctions, or -1 for a button without a function; they are valid only for
    // the list they were assigned from.
    int assigned[IR_REMOTE_BUTTONS] = {};
    QueuedCommand queue[IR_REMOTE_QUEUE];
    int queued = 0;
};
RemoteState g_remote;

// Nine buttons to a row: button 33 is row 3, column 6, and button 36 starts row 4. A button 39
// would fall on row 4, column 3, which the device key occupies.
constexpr uint8_t ButtonKey(int b) { return b < 36 ? ui::KeyAt(b / 9, b % 9) : ui::KeyAt(4, b - 36); }

int ButtonOfKey(int key) {
    for (int b = 0; b < IR_REMOTE_BUTTONS; ++b)
        if (ButtonKey(b) == key) return b;
    return -1;
}

// Each queued command gets a column 76 pixels wide, and five columns fill the 380 pixels from left
// to right. Lines start at 77, 89, 101 and 113; a fifth would cross the bottom edge, so there is
// room for two lines of device name and two of function name.
void DrawQueue() {
    const int left = 4, top = 73, right = 384, bottom = 134;
    ui::FillRectColor(left, top, right, bottom, 0xFFFFFF);
    ui::MenuTracePanel(left, top, right, bottom, "ir command queue");
    for (int i = 0; i < g_remote.queued; ++i) {
        const QueuedCommand& q = g_remote.queue[i];
        const char* device = q.device_index < g_irDevices.count ? g_irDevices.entry[q.device_index].name : "";
        const std::string text = IrWrapName(device) + "-\n" + IrWrapName(q.name);
        int y = top + 4;
        size_t at = 0;
        while (at <= text.size() && y + 12 <= bottom) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            ui::MenuDrawTextAt(left + 2 + i * 76, y, 0x000000, 0xFFFFFF, line.substr(0, 9).c_str(), 0, 0);
            if (end == std::string::npos) break;
            at = end + 1;
            y += 12;
        }
    }
}

// The order matters: the buttons are assigned from the list just built for the current device.
void Reassign() {
    IrBuildFunctionList(IrCurrentDeviceNumber(), &g_irFunctions);
    g_irCurrentFunction = 0;
    IrAssignButtons(g_irFunctions, g_remote.assigned);
}

void RemoteButton(int action, int key, const ui::MenuItem*) {
    const int b = ButtonOfKey(key);
    if (b < 0) return;
    const int f = g_remote.assigned[b];
    if (action == ui::MENU_DRAW) {
        if (f >= 0 && f < g_irFunctions.count)
            ui::MenuKeyText(key, ui::SM_MENU_KEY, IrWrapName(g_irFunctions.entry[f].name).c_str(), 0, 0, 0);
        // The queue has no menu item of its own, so the first button's drawing also repaints it.
        if (b == 0) DrawQueue();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // An unassigned button and a full queue both rasp and leave the queue as it was.
    if (f < 0 || f >= g_irFunctions.count || g_remote.queued >= IR_REMOTE_QUEUE) {
        device::Rasp();
        return;
    }
    QueuedCommand& q = g_remote.queue[g_remote.queued++];
    q.device_index = g_irCurrentDevice;
    q.function = g_irFunctions.entry[f].number;
    snprintf(q.name, sizeof q.name, "%s", g_irFunctions.entry[f].name);
    plat::trace("ir", "remote queued %d,%d", IrCurrentDeviceNumber(), q.function);
    DrawQueue();
}

void RemoteDevice(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW && g_irDevices.count > 0) {
        const int n = g_irDevices.count;
        // Adding n before subtracting keeps the value from going negative: with three devices,
        // going back from 0 gives (0 + 3 - 1) % 3 = 2.
        g_irCurrentDevice = static_cast<uint8_t>(action == ui::MENU_INCREASE ? (g_irCurrentDevice + 1) % n
                                                                             : (g_irCurrentDevice + n - 1) % n);
        // The buttons must be reassigned before the redraw, which takes their names from the new
        // list. Commands already queued stay, as each carries its own device.
        Reassign();
        ui::MenuRedraw();
        return;
    }
    ui::MenuShowValue(key, g_irCurrentDevice < g_irDevices.count ? g_irDevices.entry[g_irCurrentDevice].name : "");
}

void RemoteClear(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_remote.queued = 0;
    DrawQueue();
}

void RemoteSend(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Commands go out in the order they were pressed. A failed one does not stop the rest, and the
    // queue is emptied either way.
    for (int i = 0; i < g_remote.queued; ++i) {
        const QueuedCommand& q = g_remote.queue[i];
        if (q.device_index < g_irDevices.count) IrSendCommand(g_irDevices.entry[q.device_index].number, q.function, 0);
    }
    g_remote.queued = 0;
    DrawQueue();
}

// The four extra places are for the device, clear, cancel and send keys; a further key in
// BuildRemoteItems needs a larger array.
ui::MenuItem g_remoteItems[IR_REMOTE_BUTTONS + 4];
const ui::MenuTab kIrRemoteMenu = {1107, g_remoteItems};

int BuildRemoteItems() {
    int n = 0;
    for (int b = 0; b < IR_REMOTE_BUTTONS; ++b) g_remoteItems[n++] = ui::MenuItem{RemoteButton, -1, 1, ButtonKey(b), ui::SM_MENU_KEY};
    g_remoteItems[n++] = ui::MenuItem{RemoteDevice, ui::PROMPT_IR_DEVICE, 2, ui::KeyAt(4, 3), ui::SM_MENU_KEY,
                                      ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP};
    g_remoteItems[n++] = ui::MenuItem{RemoteClear, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_CLEAR_COMMANDS};
    g_remoteItems[n++] = ui::CancelItem(ui::KeyAt(4, 7));
    g_remoteItems[n++] = ui::MenuItem{RemoteSend, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_SEND_COMMANDS};
    return n;
}

}  // namespace

void IrRemoteControlMenu() {
    // The lists are refreshed first because Reassign reads the current device from them. The queue
    // starts empty, so commands left from an earlier visit are not sent.
    IrRefreshLists();
    Reassign();
    g_remote.queued = 0;
    ui::MenuRun(&kIrRemoteMenu, BuildRemoteItems(), ui::PROMPT_REMOTE_CONTROL_CHOOSE_COMMANDS, 1, 1, 0);
}

namespace {
void AuditRemote() { IrRemoteControlMenu(); }
}  // namespace
TOLVERN_MENU_AUDIT(kIrRemoteMenu, "", AuditRemote);

}  // namespace comm
