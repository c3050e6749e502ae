// The toolkit's hooks into the layers above it (toolkit_hooks.h).
#include "toolkit_hooks.h"

#include "frame/Settings.h"
#include "input.h"

#include <algorithm>
#include <cstring>

namespace ui {

// The table is a function-local static, built on the first call, so code running in another file's
// static initialiser can already use it. The functions below load a hook once into a local and
// then test and call that same pointer, so a hook changed by another thread in between cannot turn
// a passed test into a null call.
ToolkitHooks& ToolkitUpHooks() {
    static ToolkitHooks hooks;
    return hooks;
}

// Calls through here always pass 0 for the hook's force argument.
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

// Without a hook the caller gets its own pointer back, so the result then lives only as long as
// the text passed in.
const char* PictureText(const char* text) {
    auto* hook = ToolkitUpHooks().PictureText.load();
    return hook ? hook(text) : text;
}

// Read from the input queue's table, while SetKeyboardShown writes through the toolkit's: both
// hooks must be installed for a set flag to be seen here.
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

// On the fallback 0 neither colour is written, so the caller's values stand.
int HighlightColorMenu(int unused, uint32_t* background, uint32_t* text_colour) {
    auto* hook = ToolkitUpHooks().HighlightColorMenu.load();
    return hook ? hook(unused, background, text_colour) : 0;
}

// The fallback cuts at max characters and puts the terminator after them, so out needs max + 1
// bytes: 14 characters with max 10 store 10, a zero at out[10], and return 10.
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

int PageKeyType() {
    auto* hook = ToolkitUpHooks().PageKeyType.load();
    return hook ? hook() : int32_t(frame::status.Locations);
}

int PageLayoutOf(int page) {
    auto* hook = ToolkitUpHooks().PageLayoutOf.load();
    return hook ? hook(page) : 0;
}

// Without a hook *size and pixels stay as they came in, so the blank field takes the size the
// caller asked for.
int KeyIcon(const char* name, int* size, uint8_t* pixels, int x, int y, int keytype, int fill, uint32_t background,
            int slot, plat::DC* dc) {
    auto* hook = ToolkitUpHooks().KeyIcon.load();
    return hook ? hook(name, size, pixels, x, y, keytype, fill, background, slot, dc) : KEY_ICON_MISSING;
}

// The fallback reads no further than max_length characters of text and treats a negative limit as
// 0. "Shift" with limit 3 gives "Shi" and returns 3, the terminator taking a fourth byte of out.
int FunctionLabelText(const char* text, int max_length, char* out) {
    if (auto* hook = ToolkitUpHooks().FunctionLabelText.load()) return hook(text, max_length, out);
    const size_t length = strnlen(text, static_cast<size_t>(std::max(max_length, 0)));
    memcpy(out, text, length);
    out[length] = '\0';
    return static_cast<int>(length);
}

// Without a hook the state bytes are left unwritten.
void ScreenStateSave(uint8_t* state) {
    if (auto* hook = ToolkitUpHooks().ScreenStateSave.load()) hook(state);
}

void ScreenStateRestore(const uint8_t* state, int under_menu) {
    if (auto* hook = ToolkitUpHooks().ScreenStateRestore.load()) hook(state, under_menu);
}

void MenuClosed() {
    if (auto* hook = ToolkitUpHooks().MenuClosed.load()) hook();
}

// The fallback is -1, not 0, so that the menu sees no playback input instead of an item code.
int MenuPlaybackInput() {
    auto* hook = ToolkitUpHooks().MenuPlaybackInput.load();
    return hook ? hook() : -1;
}

}  // namespace ui
