// The toolkit's hooks into the layers above it (toolkit_hooks.h).
#include "toolkit_hooks.h"

#include "input.h"

#include <algorithm>
#include <cstring>

namespace ui {

ToolkitHooks& ToolkitUpHooks() {
    static ToolkitHooks hooks;
    return hooks;
}

void Rasp() {
    if (auto* hook = ToolkitUpHooks().Rasp.load()) hook(0);
}

void ToneStop() {
    if (auto* hook = ToolkitUpHooks().ToneStop.load()) hook();
}

void PowerOff(int exit_request, int power_key, int save_data, int save_flag, int lines_flag) {
    if (auto* hook = ToolkitUpHooks().PowerOff.load()) hook(exit_request, power_key, save_data, save_flag, lines_flag);
}

bool Exiting() {
    auto* hook = ToolkitUpHooks().Exiting.load();
    return hook && hook();
}

void KeyPressCancel() {
    if (auto* hook = ToolkitUpHooks().KeyPressCancel.load()) hook();
}

void TouchKeyByCode(int key) {
    if (auto* hook = ToolkitUpHooks().TouchKeyByCode.load()) hook(key);
}

const char* CardVersion() {
    auto* hook = ToolkitUpHooks().CardVersion.load();
    return hook ? hook() : "";
}

const char* StartupVersion() {
    auto* hook = ToolkitUpHooks().StartupVersion.load();
    return hook ? hook() : "";
}

void PredictionAreaRedraw() {
    if (auto* hook = ToolkitUpHooks().PredictionAreaRedraw.load()) hook();
}

void KeyCacheClear() {
    if (auto* hook = ToolkitUpHooks().KeyCacheClear.load()) hook();
}

const char* PictureText(const char* text) {
    auto* hook = ToolkitUpHooks().PictureText.load();
    return hook ? hook(text) : text;
}

bool KeyboardShown() {
    auto* hook = InputDispatchHooks().KeyboardShown.load();
    return hook && hook();
}

bool PredictionListShown() {
    auto* hook = InputDispatchHooks().PredictionShown.load();
    return hook && hook();
}

void SetKeyboardShown(int shown) {
    if (auto* hook = ToolkitUpHooks().SetKeyboardShown.load()) hook(shown);
}

bool SoundPlaying() {
    auto* hook = ToolkitUpHooks().SoundPlaying.load();
    return hook && hook();
}

int DecodePicture(const uint8_t* data, size_t size, int width, int height, uint8_t* pixels, size_t stride) {
    auto* hook = ToolkitUpHooks().DecodePicture.load();
    return hook ? hook(data, size, width, height, pixels, stride) : 0;
}

int HighlightColorMenu(int unused, uint32_t* background, uint32_t* text_colour) {
    auto* hook = ToolkitUpHooks().HighlightColorMenu.load();
    return hook ? hook(unused, background, text_colour) : 0;
}

int ExpandMessage(const char* message, char* out, int max) {
    if (auto* hook = ToolkitUpHooks().ExpandMessage.load()) return hook(message, out, max);
    const int length = static_cast<int>(std::min(strlen(message), static_cast<size_t>(max)));
    memcpy(out, message, static_cast<size_t>(length));
    out[length] = '\0';
    return length;
}

int NotebookOpen(const char* name, int keep_view) {
    auto* hook = ToolkitUpHooks().NotebookOpen.load();
    return hook ? hook(name, keep_view) : 0;
}

bool NotebookIsOpen() {
    auto* hook = ToolkitUpHooks().NotebookIsOpen.load();
    return hook && hook();
}

bool NotebookReadOnly() {
    auto* hook = ToolkitUpHooks().NotebookReadOnly.load();
    return hook && hook();
}

void SpeakDisplayText() {
    if (auto* hook = InputDispatchHooks().SpeakKey.load()) hook();
}

}  // namespace ui
