// The USB keyboard's tables, shared by the translator (hid.cpp), its tests and build/hidtool.
#pragma once
#include <cstdint>

#include "hid.h"

namespace access_methods {

// A layout entry: usage in bits 0-7, its modifier byte in 8-15, the usage of a dead key to
// press first in 16-23 (0 none) and the dead key's modifier byte in 24-31; 0 when the layout
// has no key for the character. 0 for a layout outside 0 to 11.
uint32_t HidLayoutEntry(int layout, uint8_t code);

struct HidName {
    const char* name;
    uint8_t usage;
    uint8_t modifiers;
};
inline constexpr int HID_MODIFIER_NAMES = 26;
inline constexpr int HID_KEY_NAMES = 115;
extern const HidName HidModifierName[HID_MODIFIER_NAMES];
extern const HidName HidKeyName[HID_KEY_NAMES];

// The first modifier name that begins text (case-insensitive): its length, and its bit in
// *bits; 0 when none does.
int HidModifierPrefix(const char* text, uint8_t* bits);
// A whole key name (case-insensitive, a leading "-" skipped): its usage and modifier byte.
bool HidKeyByName(const char* text, uint8_t* usage, uint8_t* modifiers);
// ASCII case folding of the names.
uint8_t FoldHidName(uint8_t c);

}  // namespace access_methods
