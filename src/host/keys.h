// The host keys of both front ends: one table gives each key's name in scripts, its SDL
// keycode and the key of the device's keyboard it stands for, and the lookups by name
// (scripts) and by SDL keycode (the window) read it.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace host {

// A key of the device's keyboard as the window procedure sees it.
struct KeySpec {
    uint32_t vk = 0;           // virtual-key code
    uint32_t scan = 0;         // scan code (lParam bits 16 to 23)
    bool extended = false;     // lParam bit 24
    uint8_t ch = 0;            // the character it types, 0 for none
};

// One host key with no character of its own.
struct HostKey {
    const char* name;   // the script's name in lower case ("" for none)
    int32_t sdl_key;    // the SDL keycode (0: the window does not take it as a key)
    KeySpec key;
};

std::span<const HostKey> host_keys();

// The key of a script name: a name of the table (compared without regard to case) or one
// character (UTF-8, Latin-1 only); false for an unknown name.
bool key_by_name(const std::string& name, KeySpec& key);
// The key typing a character: letters and digits carry their virtual-key code (the
// upper-case character), everything else only the character.
KeySpec key_of_character(unsigned char ch);
// The key of an SDL keycode: the table's keys, and letters and digits with the host's scan
// code; false for other keys (the window takes their characters from text input).
bool key_by_sdl_keycode(int32_t sdl_key, uint32_t scan, KeySpec& key);
// The lParam of a key message for the key.
intptr_t key_lparam(const KeySpec& key, bool up);

}  // namespace host
