#include "textentry.h"

#include <cstring>
#include <string>

#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/io.h"
#include "platform/trace.h"

namespace vocab {

int EditTextBuffer(int maxLen, char* buffer, int* outLength, const char* prompt, int, const char*, int) {
    plat::trace_stub("EditTextBuffer");
    if (!FRAME_CHECK(buffer != nullptr && maxLen >= 0)) return 0;
    std::string text(buffer, strnlen(buffer, static_cast<size_t>(maxLen) + 1));
    if (text.size() > static_cast<size_t>(maxLen)) {
        frame::AssertFailed("iBufLen <= iMaxLen", __FILE__, __LINE__);
        return 0;
    }
    plat::trace("entry", "prompt \"%s\"", prompt ? prompt : "");
    frame::TextEntryActive = 1;
    int result = 0;
    while (!frame::StopFlag) {
        const int code = frame::InputWait(frame::IW_KEYBOARD);
        if (code != 0 || frame::KeyboardWord == 0) continue;
        const uint32_t word = frame::KeyboardWord;
        if (word == 13 || word == 27) {
            result = word == 13 ? 1 : 0;
            break;
        }
        if (word == 8) {
            if (!text.empty()) text.pop_back();
        } else if (word >= 32 && word <= 255 && text.size() < static_cast<size_t>(maxLen)) {
            text.push_back(static_cast<char>(word));
        }
    }
    frame::TextEntryActive = 0;
    plat::trace("entry", "%s", result ? "ok" : "cancel");
    if (result) {
        memcpy(buffer, text.c_str(), text.size() + 1);
        if (outLength) *outLength = static_cast<int>(text.size());
    }
    return result;
}

}  // namespace vocab
