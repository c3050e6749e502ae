#include "getnext.h"

#include <cstring>

#include "language/elements.h"
#include "language/function.h"

namespace language {

uint8_t CrntFunction = 0;
uint8_t CrntElement = 0;
uint8_t FuncArgs[2] = {0, 0};
char ParsedParam[261] = "";

char* PlaybackMsg = nullptr;
int32_t PlaybackPos = 0;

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
    ParsedParam[0] = 0;
    CrntFunction = 0;
    CrntElement = byte(pos);
    if (!(FunctionAttr[byte(pos)] & FA_LEAD)) return *pos ? pos + 1 : pos;
    const uint8_t lead = byte(pos++);
    if (*pos == 0) return pos;   // a lead byte at the end stands alone
    CrntFunction = byte(pos++);
    if (lead != EL_FUNCTION) {
        const int count = lead == EL_FUNCTION_ARG1 ? 1 : 2;
        for (int i = 0; i < count; ++i) FuncArgs[i] = *pos ? byte(pos++) : 0;
        return pos;
    }
    if (!IsParamFunction(CrntFunction) || *pos != EL_PARAM_OPEN) return pos;
    const char* open = ++pos;
    int n = 0;
    while (*pos && *pos != EL_PARAM_CLOSE && n < EL_PARAM_MAX) ParsedParam[n++] = *pos++;
    ParsedParam[n] = 0;
    return *pos == EL_PARAM_CLOSE ? pos + 1 : open;
}

ParserState SaveParserState() {
    ParserState s{CrntFunction, CrntElement, {FuncArgs[0], FuncArgs[1]}, {}};
    memcpy(s.param, ParsedParam, sizeof s.param);
    return s;
}

void RestoreParserState(const ParserState& state) {
    CrntFunction = state.function;
    CrntElement = state.element;
    FuncArgs[0] = state.args[0];
    FuncArgs[1] = state.args[1];
    memcpy(ParsedParam, state.param, sizeof ParsedParam);
}

}  // namespace language
