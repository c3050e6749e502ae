// Mouse emulation: the prompt tables naming the stored mouse moves, settings, directions and
// buttons, and placeholder mouse commands and menus that leave a "stub" line in the trace.
#include "mouse.h"

#include "platform/trace.h"

namespace access_methods {

void MouseMove(int dx, int dy) { plat::trace_stub("MouseMove", "%d %d", dx, dy); }

namespace {

// The ids of a table of consecutive prompts.
template <int N>
constexpr void Consecutive(int (&ids)[N], int first) {
    for (int i = 0; i < N; ++i) ids[i] = first + i;
}

constexpr MouseNameTables MakeMouseNames() {
    MouseNameTables t{};
    Consecutive(t.move, 2420);       // "LG Up" .. "Ndg Up Lft"
    Consecutive(t.setting, 2452);    // "Upper Lft" .. "Nudge Rt"
    Consecutive(t.direction, 2500);  // "Up" .. "Up Lt"
    Consecutive(t.button, 2508);     // "Left Down" .. "R Dbl-Click"
    return t;
}

}  // namespace

constinit const MouseNameTables MouseNames = MakeMouseNames();

void MouseMoveEntry(int entry) { plat::trace_stub("MouseMoveEntry", "%d", entry); }

void MouseSetPosition(int entry) { plat::trace_stub("MouseSetPosition", "%d", entry); }

void MouseButton(int action) { plat::trace_stub("MouseButton", "%d", action); }

void MouseGo(int entry) { plat::trace_stub("MouseGo", "%d", entry); }

void MouseStop() { plat::trace_stub("MouseStop"); }

int MouseMoveMenu() {
    plat::trace_stub("MouseMoveMenu");
    return -1;
}

int MouseSettingMenu() {
    plat::trace_stub("MouseSettingMenu");
    return -1;
}

int MouseButtonMenu() {
    plat::trace_stub("MouseButtonMenu");
    return -1;
}

int MouseGoMenu(int* direction, int* count) {
    plat::trace_stub("MouseGoMenu");
    if (direction) *direction = -1;
    if (count) *count = 0;
    return 0;
}

}  // namespace access_methods
