// The editors' and the file browser's hooks into the layers above the toolkit (editor_hooks.h).
#include "editor_hooks.h"

namespace ui {

// The table is a function-local static, built on the first call, so a hook can be stored from
// another file's static initialiser without depending on the order of initialisation.
EditorHooks& EditorUpHooks() {
    static EditorHooks hooks;
    return hooks;
}

int PredictionMark() {
    // The atomic pointer is loaded once into a local, so the null test and the call use the same
    // value even if another thread replaces the hook in between.
    auto* hook = EditorUpHooks().PredictionMark.load();
    return hook ? hook() : 0;
}

void PredictionTextAdded(int word_ended) {
    if (auto* hook = EditorUpHooks().PredictionTextAdded.load()) hook(word_ended);
}

void PredictionCaretMoved() {
    if (auto* hook = EditorUpHooks().PredictionCaretMoved.load()) hook();
}

void PredictionRefresh(int mark) {
    if (auto* hook = EditorUpHooks().PredictionRefresh.load()) hook(mark);
}

void PredictionSetVisible(int visible) {
    if (auto* hook = EditorUpHooks().PredictionSetVisible.load()) hook(visible);
}

void SystemMessage(const char* text) {
    if (auto* hook = EditorUpHooks().SystemMessage.load()) hook(text);
}

bool ShortFormStop(const char* text, int length, int dot) {
    auto* hook = EditorUpHooks().ShortFormStop.load();
    return hook && hook(text, length, dot);
}

// Without a hook the caller sees the same 0 as a Cancel, and buffer and length stay as they were.
int EditText(int max_length, char* buffer, int* length, const char* prompt, int allow_functions, const char* help_text,
             int keep_marked) {
    auto* hook = EditorUpHooks().EditText.load();
    return hook ? hook(max_length, buffer, length, prompt, allow_functions, help_text, keep_marked) : 0;
}

void RunFunction(int code) {
    if (auto* hook = EditorUpHooks().RunFunction.load()) hook(code);
}

bool PasteOutputOn() {
    auto* hook = EditorUpHooks().PasteOutputOn.load();
    return hook && hook();
}

int SendToHost(char* data, int count) {
    auto* hook = EditorUpHooks().SendToHost.load();
    // The fallback 0 stays distinct from -1, which means the user cancelled the sending.
    return hook ? hook(data, count) : 0;
}

void StorageBegin() {
    if (auto* hook = EditorUpHooks().StorageBegin.load()) hook();
}

void StorageEnd() {
    if (auto* hook = EditorUpHooks().StorageEnd.load()) hook();
}

int StorageChoice() {
    auto* hook = EditorUpHooks().StorageChoice.load();
    // The fallback 0 is also the code for no storage chosen.
    return hook ? hook() : 0;
}

}  // namespace ui
