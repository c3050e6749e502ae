// The device's registry: loading and saving ROOT/registry.txt, case-insensitive keys and value
// names, typed values (dword, string, binary) and the trace of every change.
#include "registry.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "files.h"
#include "trace.h"

namespace plat {
namespace {

// Keeps the device's keys and values in one process-wide store, a sorted map behind a mutex, and
// mirrors it to a text file. The public calls that take a path normalise it first; under the lock,
// the store is then loaded if it is not yet loaded or belongs to another device root. A change is
// made in memory, the whole file is rewritten, and only then is the change traced; if the save
// fails, the memory is put back. An open RegKey holds just a root and a path and looks its key up
// afresh on each call, so it survives a reload and simply fails once its key is deleted.
constexpr const char* kRegistryFile = "\\registry.txt";
constexpr const char* kDamagedCopy = "\\registry.txt.bad";
// A larger file is left unread and the store starts empty but marked damaged, so the first save
// still tries to keep a copy of it.
constexpr size_t kMaxFileBytes = 16u * 1024 * 1024;
// Bytes, not characters; applied to each part of a key path and to the name given to set_value.
constexpr size_t kMaxComponent = 255;

// Value names are unique within a key, ignoring case: both the loader and set_value replace a
// match instead of adding a second one.
struct Key {
    std::string display;            // full path with the root's long name, Latin-1
    std::vector<RegValue> values;   // in the order first set
};

struct Store {
    std::mutex m;
    bool loaded = false;
    // The device root the keys were read from; when it no longer equals device_root(),
    // ensure_loaded reads the file again.
    std::string loaded_root;
    bool damaged = false;              // the loaded file had bad lines; keep it on the first save
    // Sorted order lets subkeys() read one contiguous range, and map nodes stay put on insertion,
    // so a Key reference outlives the adding of other keys.
    std::map<std::string, Key> keys;   // by folded full path
};

Store& S() {
    static Store s;
    return s;
}

const char* root_name(RegRoot r) { return r == RegRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER"; }
const char* root_short(RegRoot r) { return r == RegRoot::LocalMachine ? "HKLM" : "HKCU"; }

// Lowers A-Z and the Latin-1 capitals 0xC0 to 0xDE, which lie 32 below their small letters (0xC9
// becomes 0xE9). 0xD7 is the multiplication sign and has no case. The unsigned copy is needed
// because plain char may be negative for bytes above 127.
char fold_char(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) return static_cast<char>(u + 32);
    return c;
}

std::string fold(const std::string& s) {
    std::string f(s);
    for (char& c : f) c = fold_char(c);
    return f;
}

// Splits a key path at '\\', dropping empty components; false for a component with
// control bytes or over 255 bytes.
bool normalise_path(const std::string& path, std::string* out) {
    out->clear();
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('\\', i);
        if (j == std::string::npos) j = path.size();
        const std::string c = path.substr(i, j - i);
        if (!c.empty()) {
            if (c.size() > kMaxComponent) return false;
            for (unsigned char ch : c) {
                if (ch < 32 || ch == 127) return false;
            }
            if (!out->empty()) out->push_back('\\');
            *out += c;
        }
        i = j + 1;
    }
    return true;
}

// An empty path gives the bare root name with no trailing backslash; is_root_display relies on
// that to recognise a root.
std::string full_display(RegRoot root, const std::string& path) {
    return path.empty() ? std::string(root_name(root)) : std::string(root_name(root)) + "\\" + path;
}

// The key path as the trace shows it: short root name, UTF-8.
std::string trace_path(const std::string& display) {
    std::string s = display;
    for (RegRoot r : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
        const std::string long_name = root_name(r);
        if (s.compare(0, long_name.size(), long_name) == 0) {
            s = root_short(r) + s.substr(long_name.size());
            break;
        }
    }
    return latin1_to_utf8(s);
}

// The unnamed value has an empty name and appears in the trace as @.
std::string trace_name(const std::string& name) { return name.empty() ? std::string("@") : latin1_to_utf8(name); }

// Latin-1 text to a quoted UTF-8 string with escapes.
std::string quote(const std::string& latin1) { return "\"" + trace_quoted(latin1, {.latin1 = true}) + "\""; }

// Two digits a byte with a space between, such as 01 FF; no bytes give an empty string. The buffer
// just fits a space, two digits and the terminator.
std::string hex_bytes(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char buf[4];
        snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
        out += buf;
    }
    return out;
}

// "type:value" of a value as the file holds it (after the name and '=').
std::string value_text(const RegValue& v) {
    char buf[32];
    switch (v.type) {
    case RegType::Dword:
        snprintf(buf, sizeof buf, "dword:0x%08X", v.dword);
        return buf;
    case RegType::String: return "string:" + quote(v.data);
    case RegType::Binary: return "binary:" + hex_bytes(v.data);
    }
    return {};
}

// The same for the trace: "type value".
std::string value_trace(const RegValue& v) {
    std::string t = value_text(v);
    // The first colon is the one after the type, since no type name holds a colon; colons inside a
    // string's text are left alone.
    const size_t colon = t.find(':');
    t[colon] = ' ';
    // An empty binary value is "binary:" in the file, which would leave a trailing blank here;
    // dropping it gives "binary".
    if (v.type == RegType::Binary && v.data.empty()) t.pop_back();
    return t;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted string starting at s[i] == '"'; i ends after the closing quote. The
// result is Latin-1.
bool parse_quoted(const std::string& s, size_t& i, std::string* out) {
    out->clear();
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    // Plain text is collected and converted in one piece so that a multi-byte UTF-8 character is
    // not split.
    std::string run;   // UTF-8 text not yet converted
    const auto flush = [&] {
        *out += utf8_to_latin1(run);
        run.clear();
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            flush();
            ++i;
            return true;
        }
        if (c != '\\') {
            run.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 >= s.size()) return false;
        const char e = s[i + 1];
        i += 2;
        // Text before the escape must go out first to keep the order. The escape's own character
        // is appended as a Latin-1 byte and bypasses the UTF-8 conversion.
        flush();
        switch (e) {
        case '\\': out->push_back('\\'); break;
        case '"': out->push_back('"'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'x': {
            // Here i is just past the x, and exactly two digits are taken: \x414 gives the byte
            // 0x41 followed by the character 4.
            if (i + 2 > s.size()) return false;
            const int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
            if (hi < 0 || lo < 0) return false;
            out->push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return false;   // no closing quote
}

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

// Parses a value line: name=type:value. On failure *why says what is wrong.
bool parse_value_line(const std::string& line, RegValue* v, const char** why) {
    size_t i = 0;
    // The caller passes a trimmed, non-empty line, so line[0] exists. A quoted name may contain =
    // or : and may be empty, which is how the unnamed value is written; an unquoted name ends at
    // the first = and must not be empty.
    if (line[0] == '"') {
        if (!parse_quoted(line, i, &v->name)) {
            *why = "bad quoted name";
            return false;
        }
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] != '=') {
            *why = "missing '='";
            return false;
        }
    } else {
        i = line.find('=');
        if (i == std::string::npos) {
            *why = "missing '='";
            return false;
        }
        v->name = utf8_to_latin1(trim(line.substr(0, i)));
        if (v->name.empty()) {
            *why = "empty name";
            return false;
        }
    }
    ++i;
    // Searching from after the = keeps a colon inside the name from being taken for the type
    // separator.
    const size_t colon = line.find(':', i);
    if (colon == std::string::npos) {
        *why = "missing type";
        return false;
    }
    const std::string type = fold(trim(line.substr(i, colon - i)));
    const std::string rest = trim(line.substr(colon + 1));
    if (type == "dword") {
        v->type = RegType::Dword;
        uint64_t n = 0;
        size_t k = 0;
        // A bare 0x is too short to count as hexadecimal, so it is read as decimal and fails at
        // the x.
        const bool hex = rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X');
        if (hex) k = 2;
        if (k >= rest.size()) {
            *why = "bad dword";
            return false;
        }
        for (; k < rest.size(); ++k) {
            const int d = hex ? hex_digit(rest[k]) : (rest[k] >= '0' && rest[k] <= '9' ? rest[k] - '0' : -1);
            if (d < 0) {
                *why = "bad dword";
                return false;
            }
            n = n * (hex ? 16 : 10) + static_cast<uint64_t>(d);
            // Checked after each digit, so n is at most 0xFFFFFFFF before the next multiplication
            // and cannot overflow 64 bits. 4294967295 is accepted, 4294967296 is not.
            if (n > 0xFFFFFFFFull) {
                *why = "dword out of range";
                return false;
            }
        }
        v->dword = static_cast<uint32_t>(n);
        return true;
    }
    if (type == "string") {
        v->type = RegType::String;
        size_t k = 0;
        // k must land on the end of the text: anything after the closing quote makes the line bad.
        if (!parse_quoted(rest, k, &v->data) || k != rest.size()) {
            *why = "bad string";
            return false;
        }
        return true;
    }
    if (type == "binary") {
        v->type = RegType::Binary;
        v->data.clear();
        for (size_t k = 0; k < rest.size();) {
            // Separators may stand between bytes but not inside one: 0A0B and 0A, 0B give the same
            // two bytes, while 0 A fails. Empty text is a valid value of no bytes, matching what
            // value_text writes.
            if (rest[k] == ' ' || rest[k] == '\t' || rest[k] == ',') {
                ++k;
                continue;
            }
            const int hi = hex_digit(rest[k]);
            const int lo = k + 1 < rest.size() ? hex_digit(rest[k + 1]) : -1;
            if (hi < 0 || lo < 0) {
                *why = "bad binary";
                return false;
            }
            v->data.push_back(static_cast<char>(hi * 16 + lo));
            k += 2;
        }
        return true;
    }
    *why = "unknown type";
    return false;
}

// Makes the key and its parents exist; returns the key.
Key& make_key(Store& st, RegRoot root, const std::string& path) {
    // Walks down from the root, adding each level that is missing: for a\b it visits the root,
    // root\a and root\a\b. The path must already be normalised, since an empty part would become a
    // key of its own.
    std::string display = root_name(root);
    size_t i = 0;
    for (;;) {
        // try_emplace leaves an existing key untouched, so it keeps its values and the spelling it
        // was first created with.
        const auto [it, added] = st.keys.try_emplace(fold(display));
        if (added) it->second.display = display;
        if (i >= path.size()) return it->second;
        size_t j = path.find('\\', i);
        if (j == std::string::npos) j = path.size();
        display += "\\" + path.substr(i, j - i);
        i = j + 1;
    }
}

void report_bad_line(int line_no, const char* why) {
    fprintf(stderr, "registry.txt:%d: %s, line skipped\n", line_no, why);
}

// Loads the file; false only when it exists but cannot be read.
bool load_locked(Store& st) {
    // The caller holds the lock. The store is marked loaded before the file is read, so a failed
    // read is not repeated on every later call.
    st.keys.clear();
    st.damaged = false;
    st.loaded = true;
    st.loaded_root = device_root();
    // Both roots exist whatever the file holds, so opening a root with an empty path works even
    // when there is no file.
    make_key(st, RegRoot::LocalMachine, "");
    make_key(st, RegRoot::CurrentUser, "");

    if (!file_exists(kRegistryFile)) return true;
    File f;
    const int64_t size = f.open(kRegistryFile, kFileRead, Disposition::OpenExisting) ? f.size() : -1;
    if (size > static_cast<int64_t>(kMaxFileBytes)) {
        fprintf(stderr, "registry.txt: larger than %zu bytes, not loaded\n", kMaxFileBytes);
        st.damaged = true;
        return true;
    }
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    const int64_t got = size >= 0 ? f.read(text.data(), text.size()) : -1;
    if (got < 0) {
        fprintf(stderr, "registry.txt: cannot be read (%s)\n", file_error_name(file_last_error()));
        st.damaged = true;
        return false;
    }
    // A read may return fewer bytes than the size asked for; without the cut the leftover zero
    // bytes would be parsed as text.
    text.resize(static_cast<size_t>(got));
    f.close();

    Key* current = nullptr;
    int line_no = 0;
    for (std::string& raw : split_lines(text)) {
        ++line_no;
        // trim() removes only blanks and tabs, so a carriage return left here would make the
        // control character check below reject every line of a CRLF file.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        // A bad line is reported and skipped and loading goes on. The damaged mark makes the next
        // save copy the file aside, because rewriting it from memory drops the skipped lines.
        const auto bad = [&](const char* why) {
            report_bad_line(line_no, why);
            st.damaged = true;
        };
        bool control = false;
        for (unsigned char c : line) control = control || (c < 32 && c != '\t');
        if (control) {
            bad("control character");
            continue;
        }
        if (line[0] == '[') {
            // Forget the previous key before checking the header, so that values under a bad
            // header are rejected instead of landing in the section above.
            current = nullptr;
            // This also catches a line that is a lone [, so the length minus two below cannot wrap
            // round.
            if (line.back() != ']') {
                bad("unterminated key");
                continue;
            }
            const std::string inner = utf8_to_latin1(line.substr(1, line.size() - 2));
            const size_t sep = inner.find('\\');
            const std::string root = fold(inner.substr(0, sep));
            RegRoot r;
            if (root == "hkey_local_machine" || root == "hklm") {
                r = RegRoot::LocalMachine;
            } else if (root == "hkey_current_user" || root == "hkcu") {
                r = RegRoot::CurrentUser;
            } else {
                bad("unknown root key");
                continue;
            }
            std::string path;
            if (!normalise_path(sep == std::string::npos ? std::string() : inner.substr(sep + 1), &path)) {
                bad("bad key name");
                continue;
            }
            // The pointer stays good while later sections add keys. A section that names an
            // existing key again adds to that key.
            current = &make_key(st, r, path);
            continue;
        }
        if (!current) {
            bad("value outside a valid key");
            continue;
        }
        RegValue v;
        const char* why = "";
        if (!parse_value_line(line, &v, &why)) {
            bad(why);
            continue;
        }
        // When a name is repeated within a key, the last line wins but keeps the first one's
        // position.
        bool replaced = false;
        for (RegValue& old : current->values) {
            if (fold(old.name) == fold(v.name)) {
                old = v;
                replaced = true;
                break;
            }
        }
        if (!replaced) current->values.push_back(std::move(v));
    }
    return true;
}

// Requires the lock. Even a failed load leaves the two roots in place, so callers can go on with
// the store as it is.
void ensure_loaded(Store& st) {
    if (!st.loaded || st.loaded_root != device_root()) load_locked(st);
}

bool is_root_display(const std::string& display) { return display.find('\\') == std::string::npos; }

bool save_locked(Store& st) {
    std::string out =
        "# Registry of the device: [key] sections, then \"name\"=dword:0x..., string:\"...\" or binary:hex lines.\n";
    for (const auto& [folded, key] : st.keys) {
        // Loading creates the roots anyway, so one without values needs no section. Other empty
        // keys are written as a bare header, or they would vanish at the next load.
        if (is_root_display(key.display) && key.values.empty()) continue;
        out += "\n[" + latin1_to_utf8(key.display) + "]\n";
        // The name is quoted even when plain, so that an empty name, or one containing = or
        // starting with #, reads back unchanged.
        for (const RegValue& v : key.values) out += quote(v.name) + "=" + value_text(v) + "\n";
    }
    // The copy has to come before the write, which replaces the old contents.
    if (st.damaged && file_exists(kRegistryFile)) {
        if (!copy_file(kRegistryFile, kDamagedCopy, false)) {
            fprintf(stderr, "registry.txt: cannot keep the damaged file as registry.txt.bad (%s)\n",
                    file_error_name(file_last_error()));
        }
    }
    if (!write_file_atomic(kRegistryFile, out)) {
        fprintf(stderr, "registry.txt: cannot be saved (%s)\n", file_error_name(file_last_error()));
        return false;
    }
    // Cleared only after a successful write: a failed save leaves the mark for the next attempt,
    // and later saves do not replace the kept copy with a file that has no bad lines.
    st.damaged = false;
    return true;
}

// The pointer is into the store, so it may be used only while the lock is held.
Key* find_key(Store& st, RegRoot root, const std::string& path) {
    const auto it = st.keys.find(fold(full_display(root, path)));
    return it == st.keys.end() ? nullptr : &it->second;
}

const RegValue* find_value(const Key& k, const std::string& name) {
    const std::string f = fold(name);
    for (const RegValue& v : k.values) {
        if (fold(v.name) == f) return &v;
    }
    return nullptr;
}

// Runs use(st, key) under the store's lock with the registry loaded; false when the key does
// not exist, else what use returns.
template <typename Use>
bool with_key(RegRoot root, const std::string& path, Use use) {
    Store& st = S();
    // The lock is held for the whole of use(), and the mutex is not recursive: use() must not call
    // with_key or a public registry function, or the thread would block on itself.
    std::lock_guard lk(st.m);
    ensure_loaded(st);
    Key* k = find_key(st, root, path);
    return k && use(st, *k);
}

// Saves the store after a change to `part` (the keys or one key's values); when the save
// fails, puts `part` back as it was before the change and returns false.
template <typename Part>
bool save_or_undo(Store& st, Part& part, Part before) {
    if (save_locked(st)) return true;
    // When the part is the whole key map, this destroys the map's current nodes, so Key references
    // taken before the call must not be used after a failure.
    part = std::move(before);
    return false;
}

// Hands the named value of a key to take() when it exists with the given type.
template <typename Take>
bool get_typed(RegRoot root, const std::string& path, const std::string& name, RegType type, Take take) {
    return with_key(root, path, [&](Store&, Key& k) {
        const RegValue* v = find_value(k, name);
        // A value of another type counts as missing, and take() is not run, so the caller's output
        // keeps its old contents.
        if (!v || v->type != type) return false;
        take(*v);
        return true;
    });
}

}  // namespace

// Reads the file again even if it is already loaded, replacing what is in memory.
bool registry_load() {
    Store& st = S();
    std::lock_guard lk(st.m);
    return load_locked(st);
}

bool reg_key_exists(RegRoot root, const std::string& path) {
    std::string p;
    if (!normalise_path(path, &p)) return false;
    return with_key(root, p, [](Store&, Key&) { return true; });
}

bool reg_delete_key(RegRoot root, const std::string& path) {
    std::string p;
    // An empty path means a root, which must stay in the store, so it cannot be deleted.
    if (!normalise_path(path, &p) || p.empty()) return false;
    return with_key(root, p, [](Store& st, Key& k) {
        // A copy, because the erase below destroys k and the trace still needs the name.
        const std::string display = k.display;
        const std::string folded = fold(display);
        auto saved = st.keys;
        for (auto it = st.keys.begin(); it != st.keys.end();) {
            // The backslash test keeps siblings out: deleting soft takes soft\x but not software.
            // The whole map is scanned because a key and its children need not be adjacent; "soft
            // 2" sorts between soft and soft\x, a space being lower than a backslash.
            const bool below = it->first.size() > folded.size() &&
                               it->first.compare(0, folded.size(), folded) == 0 && it->first[folded.size()] == '\\';
            if (it->first == folded || below) {
                it = st.keys.erase(it);
            } else {
                ++it;
            }
        }
        if (!save_or_undo(st, st.keys, std::move(saved))) return false;
        trace("registry", "delete %s", trace_path(display).c_str());
        return true;
    });
}

bool RegKey::create(RegRoot root, const std::string& path) { return open_or_create(root, path, true); }

bool RegKey::open(RegRoot root, const std::string& path) { return open_or_create(root, path, false); }

bool RegKey::open_or_create(RegRoot root, const std::string& path, bool create) {
    // Closed first, so a failed call leaves the object closed even if it was open on another key.
    open_ = false;
    std::string p;
    if (!normalise_path(path, &p)) return false;
    Store& st = S();
    std::lock_guard lk(st.m);
    ensure_loaded(st);
    if (!find_key(st, root, p)) {
        if (!create) return false;
        auto saved = st.keys;
        // Missing parents are created too, but a single trace line names only the key asked for.
        // The name is copied because a failed save would destroy the key.
        const std::string display = make_key(st, root, p).display;
        if (!save_or_undo(st, st.keys, std::move(saved))) return false;
        trace("registry", "create %s", trace_path(display).c_str());
    }
    root_ = root;
    path_ = p;
    open_ = true;
    return true;
}

// Sets a value by name, ignoring case, and saves the file before reporting success. An empty name
// is allowed and sets the unnamed value. If the key was deleted since it was opened, the call
// fails and does not create it again.
bool RegKey::set_value(RegValue value) {
    if (!open_ || value.name.size() > kMaxComponent) return false;
    return with_key(root_, path_, [&](Store& st, Key& k) {
        std::vector<RegValue> saved = k.values;
        bool replaced = false;
        for (RegValue& v : k.values) {
            if (fold(v.name) == fold(value.name)) {
                // The stored spelling wins: setting VOLUME over Volume changes the value and
                // leaves the name as Volume, while the trace shows the spelling the caller used.
                const std::string keep_name = v.name;
                v = value;
                v.name = keep_name;
                replaced = true;
                break;
            }
        }
        if (!replaced) k.values.push_back(value);
        if (!save_or_undo(st, k.values, std::move(saved))) return false;
        trace("registry", "set %s %s %s", trace_path(k.display).c_str(), trace_name(value.name).c_str(),
              value_trace(value).c_str());
        return true;
    });
}

bool RegKey::set_dword(const std::string& name, uint32_t value) {
    RegValue v;
    v.name = name;
    v.type = RegType::Dword;
    v.dword = value;
    return set_value(std::move(v));
}

bool RegKey::set_string(const std::string& name, const std::string& latin1) {
    RegValue v;
    v.name = name;
    v.type = RegType::String;
    v.data = latin1;
    return set_value(std::move(v));
}

bool RegKey::set_binary(const std::string& name, const void* data, size_t n) {
    RegValue v;
    v.name = name;
    v.type = RegType::Binary;
    // With n at 0 the data pointer is not touched, so it may be null.
    if (n > 0) v.data.assign(static_cast<const char*>(data), n);
    return set_value(std::move(v));
}

bool RegKey::get_dword(const std::string& name, uint32_t* value) const {
    return open_ && get_typed(root_, path_, name, RegType::Dword, [&](const RegValue& v) { *value = v.dword; });
}

bool RegKey::get_string(const std::string& name, std::string* latin1) const {
    return open_ && get_typed(root_, path_, name, RegType::String, [&](const RegValue& v) { *latin1 = v.data; });
}

bool RegKey::get_binary(const std::string& name, std::vector<uint8_t>* data) const {
    return open_ && get_typed(root_, path_, name, RegType::Binary,
                              [&](const RegValue& v) { data->assign(v.data.begin(), v.data.end()); });
}

bool RegKey::delete_value(const std::string& name) {
    if (!open_) return false;
    return with_key(root_, path_, [&](Store& st, Key& k) {
        std::vector<RegValue> saved = k.values;
        const std::string f = fold(name);
        bool found = false;
        for (auto it = k.values.begin(); it != k.values.end(); ++it) {
            if (fold(it->name) == f) {
                k.values.erase(it);
                found = true;
                // Leave the loop at once, since the erase has invalidated the iterator; names are
                // unique, so there is no second match to look for.
                break;
            }
        }
        // A missing value returns false without rewriting the file or tracing.
        if (!found) return false;
        if (!save_or_undo(st, k.values, std::move(saved))) return false;
        trace("registry", "delete %s %s", trace_path(k.display).c_str(), trace_name(name).c_str());
        return true;
    });
}

// Returns a copy taken under the lock. The result is empty for a closed object, a deleted key and
// a key without values alike.
std::vector<RegValue> RegKey::values() const {
    std::vector<RegValue> out;
    if (open_) with_key(root_, path_, [&](Store&, Key& k) {
        out = k.values;
        return true;
    });
    return out;
}

std::vector<std::string> RegKey::subkeys() const {
    std::vector<std::string> out;
    if (open_) with_key(root_, path_, [&](Store& st, Key& k) {
        // The trailing backslash leaves out the key itself and siblings that merely begin with the
        // same letters. Everything below the key then forms one run in the sorted map, which ends
        // at the first path without the prefix.
        const std::string prefix = fold(k.display) + "\\";
        for (auto it = st.keys.lower_bound(prefix); it != st.keys.end(); ++it) {
            if (it->first.compare(0, prefix.size(), prefix) != 0) break;
            // A further backslash marks a deeper level. Skipping it loses nothing, as make_key
            // gives each parent an entry of its own.
            if (it->first.find('\\', prefix.size()) != std::string::npos) continue;
            // Folding replaces byte for byte, so the folded prefix has the same length as the
            // displayed one and cuts the name at the right place.
            out.push_back(it->second.display.substr(prefix.size()));
        }
        return true;
    });
    return out;
}

}  // namespace plat
