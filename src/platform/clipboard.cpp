// The clipboard: opening and closing per thread, its UTF-16 text in the process or on the
// host's clipboard (UTF-8, LF line ends), the per-thread last error and the trace of each set.
#include "clipboard.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

#include "trace.h"

namespace plat {

namespace {

// Keeps one UTF-16 text behind a mutex, or passes it to a connected host as UTF-8. A thread has to
// open the clipboard before it can close, empty, set or get; the last three check this through
// may_use, which picks the host and drops the lock before the host is called. Text leaves through
// to_utf8 and comes back through clipboard_text_from_host, so CR LF in the process is LF at the
// host. A failing call stores its reason in a per-thread string through fail.
constexpr char kNoMemory[] = "Not enough memory for the clipboard's text.";
constexpr char kNotOpen[] = "The clipboard is not open.";

// The mutex guards the other members. The opener has meaning only while open is true, and the host
// is borrowed: it is stored and cleared here but not deleted.
struct State {
    std::mutex m;
    bool open = false;
    std::thread::id opener{};
    std::u16string text;
    ClipboardHost* host = nullptr;
    // Indexed by the value of ClipboardCall, Open 0 to Get 3, so a further kind of call needs a
    // larger array.
    bool failing[4] = {};
};

State& S() {
    static State* s = new State;   // never destroyed: threads may outlive statics
    return *s;
}

thread_local std::string t_error;

// Returns false so that a caller can write "return fail(...)" or put it after ||. Success does not
// clear the reason, so it tells something only after a failed call.
bool fail(const std::string& why) {
    t_error = why;
    return false;
}

bool failing(const State& s, ClipboardCall call) { return s.failing[static_cast<int>(call)]; }

// With the state locked: whether the calling thread holds the clipboard open.
bool opened_here(const State& s) { return s.open && s.opener == std::this_thread::get_id(); }

// The check every call but open makes first. Returns the host to use (null: in process).
bool may_use(State& s, ClipboardCall call, const char* refusal, ClipboardHost** host) {
    // The lock ends with this function, so a host that blocks in put or get does not hold up other
    // threads' clipboard calls.
    std::lock_guard lk(s.m);
    // Ownership is checked before the forced failure: a thread without the clipboard gets kNotOpen
    // even for a call set to fail.
    if (!opened_here(s)) return fail(kNotOpen);
    if (failing(s, call)) return fail(refusal);
    *host = s.host;
    return true;
}

// The code point must not be a surrogate; to_utf8 replaces those first. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// UTF-16 to UTF-8; with keep_cr false, the CR of each CR LF pair is left out.
std::string to_utf8(std::u16string_view text, bool keep_cr) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t u = text[i];
        // A CR without an LF behind it stays, as does a CR at the very end.
        if (u == u'\r' && !keep_cr && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins the two halves of a pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        append_utf8(out, u);
    }
    return out;
}

// The length of the valid UTF-8 sequence at s[i] and its code point, or 0 with *bad the
// number of bytes that form the longest start of a valid sequence (at least 1).
size_t decode_utf8(std::string_view s, size_t i, uint32_t* cp, size_t* bad) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;   // the range of the second byte
    if (c < 0x80) {
        *cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        *cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        *cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;   // no overlong forms
        if (c == 0xED) hi = 0x9F;   // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        *cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;   // nothing above U+10FFFF
    } else {
        *bad = 1;
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        // The length test comes first, so that b() does not read past the end of a cut sequence.
        const bool in_range = i + k < s.size() && (k == 1 ? b(i + k) >= lo && b(i + k) <= hi
                                                          : b(i + k) >= 0x80 && b(i + k) <= 0xBF);
        if (!in_range) {
            *bad = k;
            return 0;
        }
        *cp = (*cp << 6) | (b(i + k) & 0x3F);
    }
    return len;
}

}  // namespace

std::string clipboard_quoted(std::u16string_view text) {
    std::string out = "\"";
    // Escaping byte by byte is enough, because the bytes of a multi-byte UTF-8 character are 0x80
    // or above and cannot equal a quote, backslash, CR or LF.
    for (char c : to_utf8(text, true)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::string clipboard_text_to_host(std::u16string_view text) { return to_utf8(text, false); }

std::u16string clipboard_text_from_host(std::string_view utf8, bool* valid) {
    std::u16string out;
    out.reserve(utf8.size());
    bool all_valid = true;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0;
        size_t bad = 0;
        const size_t len = decode_utf8(utf8, i, &cp, &bad);
        if (len == 0) {
            all_valid = false;
            out.push_back(u'\xFFFD');
            // Skips the broken start as one unit: E2 82 41 fails at its third byte, gives a single
            // U+FFFD for two bytes, and 41 is then decoded as "A".
            i += bad;
            continue;
        }
        i += len;
        // Looks at the output's last unit, so "a LF" becomes "a CR LF" while a CR LF from the host
        // gets no second CR.
        if (cp == '\n' && (out.empty() || out.back() != u'\r')) out.push_back(u'\r');
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    if (valid) *valid = all_valid;
    return out;
}

bool clipboard_open() {
    State& s = S();
    std::lock_guard lk(s.m);
    if (failing(s, ClipboardCall::Open)) return fail("The clipboard cannot be opened.");
    // The thread that holds the clipboard may open it again. Opens are not counted, so one close
    // ends them together.
    if (s.open && !opened_here(s)) return fail("The clipboard is held open by another thread.");
    s.open = true;
    s.opener = std::this_thread::get_id();
    return true;
}

bool clipboard_close() {
    State& s = S();
    std::lock_guard lk(s.m);
    if (!opened_here(s)) return fail(kNotOpen);
    s.open = false;
    s.opener = {};
    return true;
}

bool clipboard_empty() {
    State& s = S();
    ClipboardHost* host = nullptr;
    if (!may_use(s, ClipboardCall::Empty, "The clipboard cannot be emptied.", &host)) return false;
    std::string error;
    // A host that accepts the empty text ends the expression with true; otherwise its reason
    // becomes the thread's last error.
    if (host) return host->put("", &error) || fail(error);
    std::lock_guard lk(s.m);
    s.text.clear();
    return true;
}

bool clipboard_set_text(std::u16string_view text) {
    State& s = S();
    ClipboardHost* host = nullptr;
    if (!may_use(s, ClipboardCall::Set, "The clipboard refused the text.", &host)) return false;
    // Without a NUL, find returns npos and substr keeps the whole text.
    text = text.substr(0, text.find(u'\0'));
    try {
        if (host) {
            std::string error;
            if (!host->put(clipboard_text_to_host(text), &error)) return fail(error);
        } else {
            // The copy is made before locking, so running out of memory leaves the old text in
            // place. After the swap, the old text is freed once the lock is released.
            std::u16string copy(text);
            std::lock_guard lk(s.m);
            s.text.swap(copy);
        }
    } catch (const std::bad_alloc&) {
        return fail(kNoMemory);
    }
    // The text is already set here, so lack of memory for the trace line must not make the call
    // fail.
    try {
        if (trace_enabled()) trace_line("clipboard " + clipboard_quoted(text));
    } catch (const std::bad_alloc&) {
        trace("clipboard", "(%zu characters, no memory to trace them)", text.size());
    }
    return true;
}

bool clipboard_get_text(std::u16string* text) {
    text->clear();
    State& s = S();
    ClipboardHost* host = nullptr;
    if (!may_use(s, ClipboardCall::Get, "The clipboard's text cannot be read.", &host)) return false;
    try {
        if (host) {
            std::string utf8, error;
            if (!host->get(&utf8, &error)) return fail(error);
            *text = clipboard_text_from_host(utf8);
        } else {
            std::lock_guard lk(s.m);
            *text = s.text;
        }
    } catch (const std::bad_alloc&) {
        text->clear();
        return fail(kNoMemory);
    }
    // An empty text counts as a failure with its own reason, whether it came from the host or from
    // the process.
    return !text->empty() || fail("The clipboard holds no text.");
}

std::string clipboard_last_error() { return t_error; }

void clipboard_connect_host(ClipboardHost* host) {
    State& s = S();
    std::lock_guard lk(s.m);
    // A call that passed may_use earlier goes on with the pointer it took then, so the old host
    // must outlive such calls.
    s.host = host;
}

void clipboard_fail_calls(ClipboardCall call, bool fail) {
    State& s = S();
    std::lock_guard lk(s.m);
    s.failing[static_cast<int>(call)] = fail;
}

// Works from any thread, whoever holds the clipboard open. The threads' last error strings stay as
// they are.
void clipboard_reset() {
    State& s = S();
    std::lock_guard lk(s.m);
    s.open = false;
    s.opener = {};
    s.text.clear();
    s.text.shrink_to_fit();
    s.host = nullptr;
    for (bool& f : s.failing) f = false;
}

}  // namespace plat
