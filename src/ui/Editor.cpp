#include "Editor.h"

#include <atomic>
#include <cstdint>

#include "platform/trace.h"

namespace ui {

namespace {
// Shown and hidden by the logic thread; read by menus and the logic loop.
std::atomic<int32_t> editor_visible{1};
}  // namespace

void EditorsCreate() { plat::trace_stub("EditorsCreate"); }

void EditorClear() { plat::trace_stub("EditorClear"); }

void EditorsFree() { plat::trace_stub("EditorsFree"); }

bool EditorIsVisible() {
    plat::trace_stub_once("EditorIsVisible");
    return editor_visible.load() != 0;
}

void EditorShow() {
    plat::trace_stub("EditorShow");
    editor_visible = 1;
}

void EditorHide() {
    plat::trace_stub("EditorHide");
    editor_visible = 0;
}

bool EditorIsNotebook() {
    plat::trace_stub("EditorIsNotebook");
    return false;
}

void EditorShowWorkspace() {
    plat::trace_stub("EditorShowWorkspace");
    editor_visible = 1;
}

// The message window takes the message panel at the top of the screen.
bool MessageWindowContains(int x, int y) {
    plat::trace_stub_once("MessageWindowContains");
    return x >= 0 && x < 800 && y >= 0 && y <= 68;
}

void EditorHideCaret() { plat::trace_stub("EditorHideCaret"); }

void EditorInsertText(const char* text, int length) { plat::trace("editor", "insert \"%.*s\"", length, text); }

void EditorDeleteSinceMark() { plat::trace_stub("EditorDeleteSinceMark"); }

bool EditorHasSelection() {
    plat::trace_stub("EditorHasSelection");
    return false;
}

void EditorDeleteBeforeCaret() { plat::trace_stub("EditorDeleteBeforeCaret"); }

}  // namespace ui
