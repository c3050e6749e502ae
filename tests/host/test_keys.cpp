// The host key table: the script's key names and the window's SDL keycodes give the key
// messages the window procedure has always received from them.
#include <gtest/gtest.h>

#include "host/keys.h"

using namespace host;

namespace {

struct Expected {
    uint32_t vk;
    intptr_t lparam_down;   // the key-up lParam adds bits 30 and 31
    uint8_t ch;
};

void expect_key(const KeySpec& k, const Expected& e) {
    EXPECT_EQ(k.vk, e.vk);
    EXPECT_EQ(key_lparam(k, false), e.lparam_down);
    EXPECT_EQ(key_lparam(k, true), e.lparam_down | intptr_t(0xC0000000));
    EXPECT_EQ(k.ch, e.ch);
}

TEST(HostKeys, ScriptNamesGiveTheirKeys) {
    const struct {
        const char* name;
        Expected key;
    } cases[] = {
        {"Return", {0x0D, 0x001C0001, 0}},    {"ESCAPE", {0x1B, 0x00010001, 0}},   {"BackSpace", {0x08, 0x000E0001, 0}},
        {"Shift", {0x10, 0x002A0001, 0}},     {"RShift", {0x10, 0x00360001, 0}},   {"Ctrl", {0x11, 0x001D0001, 0}},
        {"RCtrl", {0x11, 0x011D0001, 0}},     {"Up", {0x26, 0x01480001, 0}},       {"Down", {0x28, 0x01500001, 0}},
        {"Left", {0x25, 0x014B0001, 0}},      {"Right", {0x27, 0x014D0001, 0}},    {"Space", {0x20, 0x00390001, ' '}},
        {"F1", {0x70, 0x003B0001, 0}},        {"f2", {0x71, 0x003C0001, 0}},       {"F3", {0x72, 0x003D0001, 0}},
        {"F4", {0x73, 0x003E0001, 0}},        {"F5", {0x74, 0x003F0001, 0}},       {"F6", {0x75, 0x00400001, 0}},
        {"F7", {0x76, 0x00410001, 0}},        {"F8", {0x77, 0x00420001, 0}},       {"F9", {0x78, 0x00430001, 0}},
        {"F10", {0x79, 0x00440001, 0}},       {"F11", {0x7A, 0x00570001, 0}},      {"F12", {0x7B, 0x00580001, 0}},
        {"F01", {0x70, 0x003B0001, 0}},       {"a", {'A', 0x00000001, 'a'}},       {"Z", {'Z', 0x00000001, 'Z'}},
        {"7", {'7', 0x00000001, '7'}},        {"+", {0, 0x00000001, '+'}},         {"\xC3\xA9", {0, 0x00000001, 0xE9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeySpec k;
        ASSERT_TRUE(key_by_name(c.name, k));
        expect_key(k, c.key);
    }
    for (const char* unknown : {"F13", "F0", "ab", "", "Enter", "\x01", "\xE2\x82\xAC"}) {
        KeySpec k;
        k.vk = 0x55;
        EXPECT_FALSE(key_by_name(unknown, k)) << unknown;
        EXPECT_EQ(k.vk, 0x55u) << "an unknown name leaves the key alone";
    }
}

TEST(HostKeys, SdlKeycodesGiveTheirKeys) {
    // SDL keycodes: printable keys are their character, the others 0x40000000 | scancode.
    const struct {
        int32_t sdl_key;
        uint32_t scan;
        Expected key;
    } cases[] = {
        {0x0D, 40, {0x0D, 0x001C0001, 0}},         {0x40000058, 88, {0x0D, 0x001C0001, 0}},   // Return, keypad Enter
        {0x1B, 41, {0x1B, 0x00010001, 0}},         {0x08, 42, {0x08, 0x000E0001, 0}},
        {0x400000E1, 225, {0x10, 0x002A0001, 0}},  {0x400000E5, 229, {0x10, 0x00360001, 0}},  // Shift left, right
        {0x400000E0, 224, {0x11, 0x001D0001, 0}},  {0x400000E4, 228, {0x11, 0x011D0001, 0}},  // Ctrl left, right
        {0x40000052, 82, {0x26, 0x01480001, 0}},   {0x40000051, 81, {0x28, 0x01500001, 0}},
        {0x40000050, 80, {0x25, 0x014B0001, 0}},   {0x4000004F, 79, {0x27, 0x014D0001, 0}},
        {0x4000003A, 58, {0x70, 0x003B0001, 0}},   {0x40000043, 67, {0x79, 0x00440001, 0}},   // F1, F10
        {0x40000044, 68, {0x7A, 0x00570001, 0}},   {0x40000045, 69, {0x7B, 0x00580001, 0}},   // F11, F12
        {'a', 4, {'A', 0x00040001, 0}},            {'z', 29, {'Z', 0x001D0001, 0}},           // letters and digits
        {'0', 39, {'0', 0x00270001, 0}},                                                     // carry the host's scan code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sdl_key);
        KeySpec k;
        ASSERT_TRUE(key_by_sdl_keycode(c.sdl_key, c.scan, k));
        expect_key(k, c.key);
    }
    // Space and punctuation come as text input; unknown keys are ignored.
    for (int32_t other : {0x20, int32_t{'+'}, int32_t{'A'}, 0, 0x40000046, 0x40000068}) {
        KeySpec k;
        EXPECT_FALSE(key_by_sdl_keycode(other, 44, k)) << other;
    }
}

}  // namespace
