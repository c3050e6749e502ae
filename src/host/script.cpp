// Parses the headless driver's script text into its commands, checking each command's
// arguments and reporting the first bad line.
#include "script.h"

#include "platform/clipboard.h"
#include "platform/files.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace host {

namespace {

// Cuts spaces, tabs and carriage returns from both ends, so a script with CRLF line ends parses
// like one with LF. Text made only of these gives an empty string.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Takes the whole string as a decimal number with both limits inclusive. Empty text is refused
// first, because strtol would stop at once with 0 and *end == 0, which looks like a valid zero.
// Trailing characters ("12x") fail on *end, and a number too big for long is clamped by strtol and
// then fails the range. v is written only on success, so a caller's default survives a failure.
bool parse_int(const std::string& s, int& v, int lo, int hi) {
    if (s.empty()) return false;
    char* end = nullptr;
    long n = strtol(s.c_str(), &end, 10);
    if (*end != 0 || n < lo || n > hi) return false;
    v = static_cast<int>(n);
    return true;
}

}  // namespace

// out receives the converted text even when the result is false, so a caller must test the result
// before using it.
bool utf8_to_latin1(const std::string& in, std::string& out) {
    bool lossless = true;
    out = plat::utf8_to_latin1(in, &lossless);
    return lossless;
}

// Stops at the first bad line: out then still holds the commands parsed before it, so a caller
// must go by the result and not by out. On success error is left as it was.
bool parse_script(const std::string& text, std::vector<ScriptCommand>& out, std::string& error) {
    static const std::map<std::string, Cmd> names = {
        {"down", Cmd::Down},   {"move", Cmd::Move},       {"up", Cmd::Up},         {"tap", Cmd::Tap},
        {"rtap", Cmd::RTap},   {"popup", Cmd::Popup},
        {"key", Cmd::Key},     {"keydown", Cmd::KeyDown}, {"keyup", Cmd::KeyUp},   {"type", Cmd::Type},
        {"wait", Cmd::Wait},   {"idle", Cmd::Idle},       {"answer", Cmd::Answer}, {"screenshot", Cmd::Screenshot},
        {"quit", Cmd::Quit},   {"clipboard", Cmd::Clipboard},
        {"clock", Cmd::Clock}, {"battery", Cmd::Battery},   {"charger", Cmd::Charger}, {"switch", Cmd::Switch},
        {"modem", Cmd::Modem}, {"audit", Cmd::Audit}, {"hid", Cmd::Hid}, {"rx", Cmd::Rx},
        {"realtime", Cmd::Realtime}, {"irsignal", Cmd::IrSignal},
        {"irloop", Cmd::IrLoop}, {"until", Cmd::Until},
    };
    out.clear();
    std::istringstream in(text);
    std::string raw;
    int lineno = 0;
    // Always returns false, so a case can end the parse with "return fail(...)". lineno is
    // captured by reference and therefore names the line being read at the time of the call.
    auto fail = [&](const std::string& msg) {
        error = "line " + std::to_string(lineno) + ": " + msg;
        return false;
    };
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the script as an editor shows it.
        ++lineno;
        std::string line = trim(raw);
        // Only a "#" that starts the trimmed line makes a comment; in "type #1" it belongs to the
        // text.
        if (line.empty() || line[0] == '#') continue;
        size_t sp = line.find_first_of(" \t");
        std::string word = line.substr(0, sp);
        // The test for npos is needed: substr(0, npos) above simply takes the whole line, but
        // substr(npos) here would throw for a command without arguments.
        std::string rest = sp == std::string::npos ? "" : trim(line.substr(sp));
        auto it = names.find(word);
        if (it == names.end()) return fail("unknown command \"" + word + "\"");
        ScriptCommand c{it->second, lineno, 0, 0, 0, {}, {}};
        switch (c.cmd) {
        case Cmd::Down:
        case Cmd::Move:
        case Cmd::Up:
        case Cmd::Tap:
        case Cmd::RTap: {
            std::istringstream args(rest);
            std::string xs, ys, extra;
            args >> xs >> ys >> extra;
            // extra catches a third word, so "tap 10 20 30" is refused; a missing coordinate
            // arrives as an empty string, which parse_int refuses.
            if (!parse_int(xs, c.x, 0, 799) || !parse_int(ys, c.y, 0, 599) || !extra.empty())
                return fail(word + " needs X Y on the 800 x 600 screen");
            break;
        }
        case Cmd::Key:
        case Cmd::KeyDown:
        case Cmd::KeyUp: {
            KeySpec k;
            // The lookup only checks the name; k is dropped and the name itself is passed on in
            // c.text.
            if (rest.empty() || !key_by_name(rest, k)) return fail("unknown key \"" + rest + "\"");
            c.text = rest;
            break;
        }
        case Cmd::Type:
            if (rest.empty()) return fail("type needs a text");
            // The text is stored with one byte a character: "é", two bytes in the script, becomes
            // the single byte 0xE9. Blanks inside the text are kept, those at its ends were
            // trimmed with the line.
            if (!utf8_to_latin1(rest, c.text)) return fail("type text has characters beyond Latin-1");
            break;
        case Cmd::Wait:
            if (!parse_int(rest, c.x, 0, 86400000)) return fail("wait needs milliseconds");
            break;
        case Cmd::Until: {
            // Splits at the first blank only, so the trace line may hold blanks itself: "until 500
            // host filled A" gives x = 500 and the text "host filled A".
            const size_t sp2 = rest.find_first_of(" \t");
            if (sp2 == std::string::npos || !parse_int(rest.substr(0, sp2), c.x, 1, 86400000))
                return fail("until needs milliseconds and a trace line");
            c.text = trim(rest.substr(sp2));
            if (c.text.empty()) return fail("until needs milliseconds and a trace line");
            break;
        }
        case Cmd::Answer:
            if (!parse_int(rest, c.x, 0, 7) || !(c.x == 0 || c.x == 1 || c.x == 2 || c.x == 6))
                return fail("answer needs 1 (OK), 2 (Cancel), 6 (Yes) or 0 (No)");
            break;
        case Cmd::Popup: {
            // Decimal or hexadecimal with "0x": a menu item id is 16 bits.
            char* end = nullptr;
            const long id = rest.empty() ? -1 : strtol(rest.c_str(), &end, 0);
            // end is still null when rest is empty, so the test for empty must stay before *end.
            if (rest.empty() || *end != 0 || id < 0 || id > 0xFFFF)
                return fail("popup needs an item id 0 to 0xFFFF (0 closes the menu)");
            c.x = static_cast<int>(id);
            break;
        }
        case Cmd::Screenshot:
            // "window" first: the picture the window shows, with the lamps under the screen.
            if (rest.rfind("window ", 0) == 0 || rest.rfind("window\t", 0) == 0) {
                c.x = 1;
                // 6 is the length of "window", so the cut starts at the blank after it. A lone
                // "screenshot window" has no such blank and names a file called "window".
                rest = trim(rest.substr(6));
            }
            if (rest.empty()) return fail("screenshot needs a file name");
            c.text = rest;
            break;
        case Cmd::Clipboard: {
            if (rest.empty()) return fail("clipboard needs a text");
            bool valid = true;
            // Called only for its verdict on the encoding; the converted text is dropped and
            // c.text keeps the UTF-8.
            plat::clipboard_text_from_host(rest, &valid);
            if (!valid) return fail("clipboard text is not UTF-8");
            c.text = rest;
            break;
        }
        case Cmd::Clock: {
            // Exactly YYYY-MM-DD HH:MM with a real calendar date.
            int y = 0, mo = 0, d = 0, h = 0, mi = 0;
            static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            // The length is tested first, which keeps every index used here and in the loop below
            // inside the string.
            bool shaped = rest.size() == 16 && rest[4] == '-' && rest[7] == '-' && rest[10] == ' ' && rest[13] == ':';
            // These are the twelve digit positions. They are checked one by one because sscanf
            // alone would also accept signs or blanks in a field, such as "+1" for a month.
            for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15})
                shaped = shaped && rest[static_cast<size_t>(i)] >= '0' && rest[static_cast<size_t>(i)] <= '9';
            if (shaped) sscanf(rest.c_str(), "%4d-%2d-%2d %2d:%2d", &y, &mo, &d, &h, &mi);
            const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
            // The month's range must be tested before kDays[mo - 1] is read. The table allows 29
            // days in February, so the 29th of a common year is caught separately: 2024-02-29 and
            // 2000-02-29 pass, 2023-02-29 and 2100-02-29 do not.
            if (!shaped || y < 1970 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] ||
                (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59)
                return fail("clock needs a local time YYYY-MM-DD HH:MM from 1970 on");
            c.time = plat::LocalTime{y, mo, d, h, mi, 0, 0};
            break;
        }
        case Cmd::Battery:
            if (!parse_int(rest, c.x, 0, 20000)) return fail("battery needs the voltage in mV (0 to 20000)");
            break;
        case Cmd::Charger:
            if (rest == "off")
                c.x = 0;
            else if (rest == "on")
                c.x = 1;
            else if (rest == "full")
                c.x = 2;
            else
                return fail("charger needs off, on or full");
            break;
        case Cmd::IrSignal:
            // "light" and "none" are not told apart from a file name here; the word is passed on
            // as it stands.
            if (rest.empty()) return fail("irsignal needs a file, light or none");
            c.text = rest;
            break;
        case Cmd::IrLoop:
            if (rest != "on" && rest != "off") return fail("irloop needs off or on");
            c.x = rest == "on" ? 1 : 0;
            break;
        case Cmd::Realtime:
            if (rest != "on" && rest != "off") return fail("realtime needs on or off");
            c.x = rest == "on" ? 1 : 0;
            break;
        case Cmd::Switch: {
            std::istringstream args(rest);
            std::string n, state, extra;
            args >> n >> state >> extra;
            if (!parse_int(n, c.x, 0, 9) || (state != "down" && state != "up") || !extra.empty())
                return fail("switch needs an input 0 to 9 and down or up");
            // x holds the input's number, y its state: "switch 5 down" gives x = 5, y = 1.
            c.y = state == "down" ? 1 : 0;
            break;
        }
        case Cmd::Modem: {
            std::istringstream args(rest);
            std::string port, line, state, extra;
            args >> port >> line >> state >> extra;
            static const std::map<std::string, int> kLines = {{"cts", 0x10}, {"dsr", 0x20}, {"ri", 0x40}, {"cd", 0x80}};
            int n = 0;
            // The prefix must be all upper or all lower case, and the length test makes sure that
            // something follows it.
            const bool port_ok = port.size() > 3 && (port.compare(0, 3, "COM") == 0 || port.compare(0, 3, "com") == 0) &&
                                 parse_int(port.substr(3), n, 1, 99);
            auto l = kLines.find(line);
            if (!port_ok || l == kLines.end() || (state != "on" && state != "off") || !extra.empty())
                return fail("modem needs COMn, cts, dsr, ri or cd, and on or off");
            // Rebuilt from the number, so "com3", "COM3" and "COM03" all become "COM3:".
            c.text = "COM" + std::to_string(n) + ":";
            c.x = l->second;
            c.y = state == "on" ? 1 : 0;
            break;
        }
        case Cmd::Audit: {
            // This stream hides the script's own "in" inside the block, so reading from it does
            // not advance the loop over the lines.
            std::istringstream in(rest);
            std::string what, language, extra;
            in >> what >> language >> extra;
            c.x = 0;
            if (what == "open" && !language.empty() && extra.empty()) {
                c.text = "audit open " + language;   // a registered table's name
                break;
            }
            // With no language given, c.x keeps the 0 set above, so "audit menus" gives the same
            // text as "audit menus 0".
            if (what != "menus" || !extra.empty() || (!language.empty() && !parse_int(language, c.x, 0, 3)))
                return fail("audit needs menus and optionally a language 0 to 3, or open and a table's name");
            c.text = "audit menus " + std::to_string(c.x);
            break;
        }
        case Cmd::Hid: {
            std::istringstream args(rest);
            std::string what, value, extra;
            args >> what >> value >> extra;
            if (what == "status" && value == "auto" && extra.empty()) {
                c.x = 0;
                // A parsed status word lies between 0 and 0xFFFFFFFF, so -1 cannot be mistaken for
                // one.
                c.value = -1;
                break;
            }
            char* end = nullptr;
            const unsigned long long v = value.empty() ? 0 : strtoull(value.c_str(), &end, 16);
            // Ten characters leave room for "0x" and eight digits. A negative value such as "-1"
            // wraps round to a huge unsigned number in strtoull and fails the 32-bit limit. As end
            // is null for an empty value, that test comes before *end.
            if (what == "status" && !value.empty() && *end == 0 && value.size() <= 10 && v <= 0xFFFFFFFFull && extra.empty()) {
                c.x = 0;
                c.value = static_cast<int64_t>(v);
                break;
            }
            // x tells the two forms apart, 0 for status and 1 for busy; the count of reports goes
            // into y.
            if (what == "busy" && parse_int(value, c.y, 0, 1000000) && extra.empty()) {
                c.x = 1;
                break;
            }
            return fail("hid needs status HEX, status auto or busy N");
        }
        case Cmd::Rx: {
            std::istringstream args(rest);
            std::string port, count, extra;
            args >> port >> count >> extra;
            int n = 0;
            const bool port_ok = port.size() > 3 && (port.compare(0, 3, "COM") == 0 || port.compare(0, 3, "com") == 0) &&
                                 parse_int(port.substr(3), n, 1, 99);
            const bool usb_mouse = port == "USBMOUSE" || port == "usbmouse";
            if ((!port_ok && !usb_mouse) || !parse_int(count, c.x, 0, 100000000) || !extra.empty())
                return fail("rx needs COMn or USBMOUSE and a number of bytes");
            // The port's name is put into one spelling here too, but the mouse gets no colon:
            // "usbmouse" becomes "USBMOUSE", "com3" becomes "COM3:".
            c.text = usb_mouse ? "USBMOUSE" : "COM" + std::to_string(n) + ":";
            break;
        }
        case Cmd::Idle:
            // An optional limit on the program's clock, in milliseconds.
            if (!rest.empty() && !parse_int(rest, c.x, 1, 86400000)) return fail("idle takes at most a limit in milliseconds");
            break;
        case Cmd::Quit:
            if (!rest.empty()) return fail(word + " takes no argument");
            break;
        }
        // Reached only when the line passed its checks, so out never holds a half-filled command.
        out.push_back(std::move(c));
    }
    return true;
}

}  // namespace host
