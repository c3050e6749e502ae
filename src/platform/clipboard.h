// The clipboard: one UTF-16 text that the program's windows and other programs share.
//
// A thread opens the clipboard, empties it, sets or gets the text and closes it again; while
// one thread holds it open, opening from another thread fails. The text ends at its first
// NUL, as the device's text format does. Every call can fail; a failed call leaves the reason
// in clipboard_last_error() (per thread), a sentence the program can show in a message box.
// Every text set is traced as `clipboard "TEXT"` (UTF-8, with \" \\ \r \n escaped).
//
// Without a host clipboard the text stays in the process (headless runs, tests). The window
// front end connects the host's clipboard, which holds UTF-8 text with LF line ends: the
// text then goes to the host on every set and comes from it on every get, so copying and
// pasting work between the program and the host's other programs.
#pragma once
#include <string>
#include <string_view>

namespace plat {

bool clipboard_open();
bool clipboard_close();
// Clears the text. Needs the clipboard open.
bool clipboard_empty();
// Replaces the text. Needs the clipboard open.
bool clipboard_set_text(std::u16string_view text);
// The text; false (with *text empty) when the clipboard holds none or the get failed. Needs
// the clipboard open.
bool clipboard_get_text(std::u16string* text);
// Why the calling thread's last failed clipboard call failed (Latin-1).
std::string clipboard_last_error();

// The host's clipboard. put and get may block for a while (the host's clipboard belongs to
// the window's thread); they return false with a reason when the host refuses or does not
// answer. An empty text is no text.
class ClipboardHost {
public:
    virtual ~ClipboardHost() = default;
    virtual bool put(const std::string& utf8, std::string* error) = 0;
    virtual bool get(std::string* utf8, std::string* error) = 0;
};
// Connects the host's clipboard (null: the text stays in the process again). The caller keeps
// the host alive until it disconnects it and no clipboard call runs any longer.
void clipboard_connect_host(ClipboardHost* host);

// The clipboard's text as the host keeps it: UTF-8 with CR LF as LF. A lone surrogate
// becomes U+FFFD.
std::string clipboard_text_to_host(std::u16string_view text);
// A host's UTF-8 text as the clipboard keeps it: UTF-16 with LF as CR LF (a CR LF stays as
// it is). A byte that is not part of a valid UTF-8 sequence becomes U+FFFD, and *valid (when
// given) tells whether there was one.
std::u16string clipboard_text_from_host(std::string_view utf8, bool* valid = nullptr);
// The text in double quotes for a trace line: UTF-8 with \" \\ \r \n escaped.
std::string clipboard_quoted(std::u16string_view text);

// ---- For tests ----

enum class ClipboardCall { Open, Empty, Set, Get };
// Makes every call of the kind fail (true) or work again (false).
void clipboard_fail_calls(ClipboardCall call, bool fail);
// Closed, without text, no call failing, no host connected.
void clipboard_reset();

}  // namespace plat
