// The USB keyboard's tables: the 12 national layouts (built from data/hid_layouts.tsv with
// the reviewed overrides), the modifier names of the lock, release, hold and combine commands,
// and the key names a command can press.
#include "hid_tables.h"

#include <cstring>

namespace access_methods {

namespace {

// One character of one layout. The fields are filled by position from the included rows, so their
// order here must match the order of the values there.
struct HidLayoutRow {
    int layout;
    uint8_t code, usage, mods, dead, dead_mods;
};

// The table builder uses a row's layout as an array index without a check, so each row must keep
// it within 0 to 11.
constexpr HidLayoutRow kHidLayoutRows[] = {
#include "access/hid_layouts.inc"
};

// Spreads the rows into one slot per layout and character code, so that a lookup is a plain index
// and not a search.
struct HidLayoutTables {
    // Zeroed first: a code that no row mentions keeps 0, which callers read as "no key".
    uint32_t entry[NUM_KBD_LAYOUTS][256] = {};
    // Packs usage 0x04, mods 0x02, dead 0x2F and dead_mods 0x02 as 0x022F0204. The bytes are
    // widened before the shift because a dead_mods of 0x80 lands in bit 31, the sign bit of an
    // int.
    HidLayoutTables() {
        // Later rows (the overrides) replace earlier ones.
        for (const HidLayoutRow& r : kHidLayoutRows)
            entry[r.layout][r.code] = static_cast<uint32_t>(r.usage) | static_cast<uint32_t>(r.mods) << 8 |
                                      static_cast<uint32_t>(r.dead) << 16 | static_cast<uint32_t>(r.dead_mods) << 24;
    }
};

// Built on the first lookup, and only once even if two threads arrive together; later calls share
// the same constant tables.
const HidLayoutTables& layout_tables() {
    static const HidLayoutTables tables;
    return tables;
}

// Reads n characters of both strings without looking for a terminator, so the caller must first
// know that each is at least that long.
bool same_folded(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (FoldHidName(static_cast<uint8_t>(a[i])) != FoldHidName(static_cast<uint8_t>(b[i]))) return false;
    }
    return true;
}

}  // namespace

// Only A to Z change ('A' 0x41 becomes 0x61); bytes from 0x80 up pass as they are, whatever the
// locale.
uint8_t FoldHidName(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

// A bad layout gives the same 0 as a character without a key, so the caller cannot tell them
// apart. The code needs no check: a uint8_t cannot exceed the 256 slots.
uint32_t HidLayoutEntry(int layout, uint8_t code) {
    if (layout < 0 || layout >= NUM_KBD_LAYOUTS) return 0;
    return layout_tables().entry[layout][code];
}

// Matched in this order as a prefix of the command text: "alt" comes before "lalt", so the
// longer names that begin with a shorter one are reached only when the shorter fails.
const HidName HidModifierName[HID_MODIFIER_NAMES] = {
    {"alt", 0, 0x04},     {"lalt", 0, 0x04},     {"ralt", 0, 0x40},        {"option", 0, 0x04},
    {"loption", 0, 0x04}, {"roption", 0, 0x40},  {"win", 0, 0x08},         {"lwin", 0, 0x08},
    {"rwin", 0, 0x80},    {"leftwinkey", 0, 0x08}, {"rightwinkey", 0, 0x80}, {"cmd", 0, 0x08},
    {"lcmd", 0, 0x08},    {"command", 0, 0x08},  {"lcommand", 0, 0x08},    {"rcmd", 0, 0x80},
    {"rcommand", 0, 0x80}, {"ctrl", 0, 0x01},    {"lctrl", 0, 0x01},       {"control", 0, 0x01},
    {"lcontrol", 0, 0x01}, {"rctrl", 0, 0x10},   {"rcontrol", 0, 0x10},    {"shift", 0, 0x02},
    {"lshift", 0, 0x02},  {"rshift", 0, 0x20},
};

// {name, usage, modifier byte}: the names of modifiers alone, then the named keys.
const HidName HidKeyName[HID_KEY_NAMES] = {
    {"alt", 0, 0x04}, {"lalt", 0, 0x04}, {"leftalt", 0, 0x04}, {"option", 0, 0x04}, {"loption", 0, 0x04},
    {"ralt", 0, 0x40}, {"rightalt", 0, 0x40}, {"roption", 0, 0x40},
    {"ctrl", 0, 0x01}, {"lctrl", 0, 0x01}, {"lcontrol", 0, 0x01}, {"leftctrl", 0, 0x01}, {"leftcontrol", 0, 0x01},
    {"rctrl", 0, 0x10}, {"rcontrol", 0, 0x10}, {"rightctrl", 0, 0x10}, {"rightcontrol", 0, 0x10},
    {"shift", 0, 0x02}, {"lshift", 0, 0x02}, {"leftshift", 0, 0x02},
    {"rshift", 0, 0x20}, {"rightshift", 0, 0x20},
    {"win", 0, 0x08}, {"lwin", 0, 0x08}, {"leftwinkey", 0, 0x08}, {"cmd", 0, 0x08}, {"command", 0, 0x08}, {"apple", 0, 0x08},
    {"rwin", 0, 0x80}, {"rightwinkey", 0, 0x80},
    {"apostrophe", 0x34, 0}, {"app", 0x65, 0}, {"application", 0x65, 0}, {"appskey", 0x65, 0},
    {"backspace", 0x2A, 0}, {"bspace", 0x2A, 0}, {"capslk", 0x39, 0}, {"capslock", 0x39, 0},
    {"comma", 0x36, 0}, {"del", 0x4C, 0}, {"delete", 0x4C, 0}, {"divide", 0x38, 0}, {"down", 0x51, 0},
    {"end", 0x4D, 0}, {"enter", 0x28, 0}, {"ret", 0x28, 0}, {"return", 0x28, 0}, {"esc", 0x29, 0},
    {"escape", 0x29, 0},
    {"f1", 0x3A, 0}, {"f2", 0x3B, 0}, {"f3", 0x3C, 0}, {"f4", 0x3D, 0}, {"f5", 0x3E, 0}, {"f6", 0x3F, 0},
    {"f7", 0x40, 0}, {"f8", 0x41, 0}, {"f9", 0x42, 0}, {"f10", 0x43, 0}, {"f11", 0x44, 0}, {"f12", 0x45, 0},
    {"home", 0x4A, 0}, {"ins", 0x49, 0}, {"insert", 0x49, 0},
    {"kp0", 0x62, 0}, {"kp1", 0x59, 0}, {"kp2", 0x5A, 0}, {"kp3", 0x5B, 0}, {"kp4", 0x5C, 0},
    {"kp5", 0x5D, 0}, {"kp6", 0x5E, 0}, {"kp7", 0x5F, 0}, {"kp8", 0x60, 0}, {"kp9", 0x61, 0},
    {"kpdel", 0x63, 0}, {"kpdelete", 0x63, 0}, {"kpdp", 0x63, 0}, {"kpdivide", 0x54, 0}, {"kpslash", 0x54, 0},
    {"kpdown", 0x5A, 0}, {"kpend", 0x59, 0}, {"kpenter", 0x58, 0}, {"kphome", 0x5F, 0}, {"kpins", 0x62, 0},
    {"kpinsert", 0x62, 0}, {"kpleft", 0x5C, 0}, {"kpmidl", 0x5D, 0}, {"kpminus", 0x56, 0},
    {"kppagedown", 0x5B, 0}, {"kppgdn", 0x5B, 0}, {"kppageup", 0x61, 0}, {"kppgup", 0x61, 0},
    {"kpplus", 0x57, 0}, {"kpright", 0x5E, 0}, {"kpstar", 0x55, 0}, {"kptimes", 0x55, 0},
    {"multiply", 0x55, 0}, {"kpup", 0x60, 0}, {"left", 0x50, 0}, {"numlk", 0x53, 0}, {"numlock", 0x53, 0},
    {"pagedown", 0x4E, 0}, {"pgdn", 0x4E, 0}, {"pageup", 0x4B, 0}, {"pgup", 0x4B, 0}, {"pause", 0x48, 0},
    {"print", 0x46, 0}, {"printscreen", 0x46, 0}, {"prtscr", 0x46, 0}, {"right", 0x4F, 0},
    {"scroll", 0x47, 0}, {"scrolllock", 0x47, 0}, {"space", 0x2C, 0}, {"tab", 0x2B, 0}, {"up", 0x52, 0},
};

// Nothing is asked of the text after the name: "Windows" matches "win", giving 3 and 0x08, and the
// length tells the caller where the rest begins. When 0 is returned, *bits is left unwritten.
int HidModifierPrefix(const char* text, uint8_t* bits) {
    // HID_MODIFIER_NAMES must equal the number of rows: a spare element would hold a null name,
    // which strlen cannot take.
    for (const HidName& m : HidModifierName) {
        const size_t n = strlen(m.name);
        // The length test comes first and keeps same_folded inside a text shorter than the name.
        if (strlen(text) >= n && same_folded(text, m.name, n)) {
            *bits = m.modifiers;
            return static_cast<int>(n);
        }
    }
    return 0;
}

// Success is told by the return value, not by the usage: "-LeftAlt" gives true with usage 0 and
// modifiers 0x04, while "F12" gives 0x45 and 0. On false neither output is written.
bool HidKeyByName(const char* text, uint8_t* usage, uint8_t* modifiers) {
    // One dash is dropped; a second stays in the name and makes it match nothing.
    if (*text == '-') ++text;
    const size_t n = strlen(text);
    for (const HidName& k : HidKeyName) {
        // Equal lengths are required, so "f1" cannot answer for "f12", and an empty text finds no
        // key.
        if (strlen(k.name) == n && same_folded(text, k.name, n)) {
            *usage = k.usage;
            *modifiers = k.modifiers;
            return true;
        }
    }
    return false;
}

}  // namespace access_methods
