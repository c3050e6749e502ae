// The table of host keys (script name, SDL keycode, device key) and its lookups: by script name,
// by typed character, by SDL keycode, and the key message's lParam for a key.
#include "keys.h"

#include <SDL_keycode.h>

#include <cctype>
#include <cstdlib>

#include "platform/files.h"

namespace host {

namespace {

// Turns script names, typed characters and SDL keycodes into KeySpec values through one constant
// table, searched from the top. A script name is tried as a table name, then as an f with a
// number, then as one character; a keycode is tried in the table, then as a plain letter or digit.
// key_lparam packs such a KeySpec for a key message.
constexpr HostKey kHostKeys[] = {
    {"return", SDLK_RETURN, {0x0D, 0x1C, false, 0}},
    {"", SDLK_KP_ENTER, {0x0D, 0x1C, false, 0}},
    {"escape", SDLK_ESCAPE, {0x1B, 0x01, false, 0}},
    {"backspace", SDLK_BACKSPACE, {0x08, 0x0E, false, 0}},
    {"shift", SDLK_LSHIFT, {0x10, 0x2A, false, 0}},
    {"rshift", SDLK_RSHIFT, {0x10, 0x36, false, 0}},
    {"ctrl", SDLK_LCTRL, {0x11, 0x1D, false, 0}},
    {"rctrl", SDLK_RCTRL, {0x11, 0x1D, true, 0}},
    {"up", SDLK_UP, {0x26, 0x48, true, 0}},
    {"down", SDLK_DOWN, {0x28, 0x50, true, 0}},
    {"left", SDLK_LEFT, {0x25, 0x4B, true, 0}},
    {"right", SDLK_RIGHT, {0x27, 0x4D, true, 0}},
    {"space", 0, {0x20, 0x39, false, ' '}},   // the window types a space through text input
    {"f1", SDLK_F1, {0x70, 0x3B, false, 0}},
    {"f2", SDLK_F2, {0x71, 0x3C, false, 0}},
    {"f3", SDLK_F3, {0x72, 0x3D, false, 0}},
    {"f4", SDLK_F4, {0x73, 0x3E, false, 0}},
    {"f5", SDLK_F5, {0x74, 0x3F, false, 0}},
    {"f6", SDLK_F6, {0x75, 0x40, false, 0}},
    {"f7", SDLK_F7, {0x76, 0x41, false, 0}},
    {"f8", SDLK_F8, {0x77, 0x42, false, 0}},
    {"f9", SDLK_F9, {0x78, 0x43, false, 0}},
    {"f10", SDLK_F10, {0x79, 0x44, false, 0}},
    {"f11", SDLK_F11, {0x7A, 0x57, false, 0}},
    {"f12", SDLK_F12, {0x7B, 0x58, false, 0}},
};

// The comparison is exact, so the caller lower-cases first. An empty name must stop here, or it
// would match the keypad Enter entry.
const HostKey* find_name(const std::string& lower) {
    if (lower.empty()) return nullptr;
    for (const HostKey& k : kHostKeys)
        if (lower == k.name) return &k;
    return nullptr;
}

}  // namespace

std::span<const HostKey> host_keys() { return kHostKeys; }

KeySpec key_of_character(unsigned char ch) {
    KeySpec key;
    key.ch = ch;
    // The limit of 128 keeps accented letters without a virtual-key code whatever the locale says:
    // 'a' gives 0x41, 0xE9 leaves 0.
    if (isalnum(ch) && ch < 128) key.vk = static_cast<uint32_t>(toupper(ch));
    return key;
}

bool key_by_name(const std::string& name, KeySpec& key) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const HostKey* found = find_name(lower);
    // The length limit leaves a lone "f" to the character path below. "f13" is out of range and is
    // then refused there for its length.
    if (!found && lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
        // An F key's number is read as a number, so "F01" is F1 as well.
        char* end = nullptr;
        const long n = strtol(lower.c_str() + 1, &end, 10);
        if (*end == 0 && n >= 1 && n <= 12) found = find_name("f" + std::to_string(n));
    }
    if (found) {
        key = found->key;
        return true;
    }
    // The name is converted as written, not lower-cased, so "A" and "a" share vk 0x41 but keep
    // their own ch.
    bool lossless = true;
    const std::string latin = plat::utf8_to_latin1(name, &lossless);
    if (!lossless || latin.size() != 1) return false;
    const unsigned char c = static_cast<unsigned char>(latin[0]);
    if (c < 32) return false;
    key = key_of_character(c);
    return true;
}

bool key_by_sdl_keycode(int32_t sdl_key, uint32_t scan, KeySpec& key) {
    key = KeySpec{};
    // Refused before the search, because the space entry carries keycode 0 and would match.
    if (sdl_key == 0) return false;
    for (const HostKey& k : kHostKeys) {
        if (k.sdl_key == sdl_key) {
            key = k.key;
            return true;
        }
    }
    if ((sdl_key >= 'a' && sdl_key <= 'z') || (sdl_key >= '0' && sdl_key <= '9')) {
        key.vk = static_cast<uint32_t>(toupper(sdl_key));
        key.scan = scan;
        return true;
    }
    return false;
}

intptr_t key_lparam(const KeySpec& key, bool up) {
    // The low word is a repeat count of 1. Right Ctrl going down gives 0x011D0001; a release also
    // sets bits 30 and 31, the previous-state and transition flags.
    intptr_t l = 1 | (static_cast<intptr_t>(key.scan & 0xFF) << 16);
    if (key.extended) l |= intptr_t(1) << 24;
    if (up) l |= intptr_t(3) << 30;
    return l;
}

}  // namespace host
