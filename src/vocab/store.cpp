#include "store.h"

#include <cstring>

#include "platform/trace.h"

namespace vocab {

std::atomic<int32_t> bKeyPicking{0};

// Until the function names are rendered the text stands as it is, cut to the length.
int FunctionParamText(const char* text, int max_length, char* out, int) {
    plat::trace_stub_once("FunctionParamText");
    if (!out || max_length < 0) return 0;
    size_t n = text ? strnlen(text, static_cast<size_t>(max_length)) : 0;
    if (n) memcpy(out, text, n);
    out[n] = 0;
    return static_cast<int>(n);
}

}  // namespace vocab
