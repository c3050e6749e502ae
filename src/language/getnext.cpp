#include "getnext.h"

#include <cstring>

#include "language/elements.h"
#include "language/function.h"
#include "platform/trace.h"

namespace language {

uint8_t CurrentCode = 0;
uint8_t CurrentLead = 0;
uint8_t CurrentChar = 0;
uint8_t PreviousCode = 0;
char SourceTag[4] = "???";
int TextUnit = 0;
uint8_t ElementArgs[2] = {0, 0};
char ElementParam[261] = "";

char* PlayingMessage = nullptr;
int32_t PlayPosition = 0;

std::atomic<int32_t> bQwertyShown{0};

bool IsParamFunction(uint8_t code) {
    static constexpr uint8_t kParamCodes[] = {140, 141, 179, 240, 180, 139, 6,   125, 127,
                                              134, 135, 136, 100, 143, 145, 212, 249, 92};
    for (uint8_t c : kParamCodes)
        if (c == code) return true;
    return false;
}

const char* GetNextElement(const char* pos) {
    const auto byte = [](const char* p) { return static_cast<uint8_t>(*p); };
    ElementParam[0] = 0;
    CurrentCode = 0;
    CurrentLead = byte(pos);
    if (!(FunctionAttr[byte(pos)] & FA_LEAD)) return *pos ? pos + 1 : pos;
    const uint8_t lead = byte(pos++);
    if (*pos == 0) return pos;   // a lead byte at the end stands alone
    CurrentCode = byte(pos++);
    if (lead != EL_FUNCTION) {
        const int count = lead == EL_FUNCTION_ARG1 ? 1 : 2;
        for (int i = 0; i < count; ++i) ElementArgs[i] = *pos ? byte(pos++) : 0;
        return pos;
    }
    if (!IsParamFunction(CurrentCode) || *pos != EL_PARAM_OPEN) return pos;
    const char* open = ++pos;
    int n = 0;
    while (*pos && *pos != EL_PARAM_CLOSE && n < EL_PARAM_MAX) ElementParam[n++] = *pos++;
    ElementParam[n] = 0;
    return *pos == EL_PARAM_CLOSE ? pos + 1 : open;
}

ParserState SaveParserState() {
    ParserState s{CurrentCode, CurrentLead, {ElementArgs[0], ElementArgs[1]}, {}};
    memcpy(s.param, ElementParam, sizeof s.param);
    return s;
}

void RestoreParserState(const ParserState& state) {
    CurrentCode = state.function;
    CurrentLead = state.element;
    ElementArgs[0] = state.args[0];
    ElementArgs[1] = state.args[1];
    memcpy(ElementParam, state.param, sizeof ElementParam);
}

int ElementLength(const char* pos) {
    plat::trace_stub_once("ElementLength");
    return pos && (FunctionAttr[static_cast<uint8_t>(*pos)] & FA_LEAD) ? 2 : 0;
}
void CollapseCrLf(char*) { plat::trace_stub_once("CollapseCrLf"); }
void GetNext(int mode) { plat::trace_stub("GetNext", "%d", mode); }
void GetKeyInput(int accept) { plat::trace_stub("GetKeyInput", "%d", accept); }
uint8_t ShiftChar(uint8_t c) { return c; }
int get_wfc(int, int) { return -1; }

}  // namespace language
