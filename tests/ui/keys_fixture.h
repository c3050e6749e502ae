// The fixture of the key drawing tests (tests/ui/test_display_keys.cpp, and the touch against
// the keys drawn of tests/app): the display with labels on top and shown, a key definition
// maker and the corner of a key place in a key type's pitch.
#pragma once
#include <cstdint>
#include <cstdio>

#include "frame/Settings.h"
#include "ui/display.h"
#include "ui/display_fixture.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/softkey_pad.h"
#include "ui/toolkit_hooks.h"

namespace keys_test {

inline constexpr uint32_t kOutline = 0x444444;   // the key pictures' face outline
inline constexpr uint32_t kShadow = 0x888888;    // and their shadow
inline constexpr uint32_t kIconField = 0xFFFFF0; // an icon that cannot be found: palette 245 (red F0)

class KeysTest : public ui_test::DisplayFixture {
protected:
    void BeforeDisplay() override {
        frame::IntSettingSet(frame::status.SpCom, 0);
        frame::IntSettingSet(frame::status.Locations, 1);
        frame::IntSettingSet(frame::status.LabelsOnTop, 1);
        frame::IntSettingSet(frame::status.ShowLabels, 1);
        frame::IntSettingSet(frame::status.ActBgColor, 0x00FFFF);
    }
    void TearDown() override {
        ui::MenuEnd();
        ui::bSoftKeyPadShown = 0;
        DisplayFixture::TearDown();
    }

    static ui::KeyDef Key(int location, int keytype = 1, const char* label = "", const char* icon = "",
                          uint32_t colour = 0xFFFFFF) {
        ui::KeyDef k;
        ui::KeyDefInit(&k);
        k.defined = 1;
        k.row = location >> 4;
        k.column = location & 15;
        k.keytype = keytype;
        snprintf(k.label, sizeof k.label, "%s", label);
        snprintf(k.icon, sizeof k.icon, "%s", icon);
        k.color = colour;
        return k;
    }
    static int X(int location, int keytype = 1) { return 5 + (location & 15) * ui::KeyPitchWidth[keytype]; }
    static int Y(int location, int keytype = 1) { return 146 + (location >> 4) * ui::KeyPitchHeight[keytype]; }
};

}  // namespace keys_test
