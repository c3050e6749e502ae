// Stored messages: the attribute table of their byte values and the element parser that
// every player of a message uses, with the parser state it leaves for whoever acts on the
// element.
#include <array>
#include <cstdint>
#include <cstring>

#include "elements.h"
#include "function.h"
#include "function_table.h"
#include "language/function_codes.h"
#include "getnext.h"
#include "ui/message_bytes.h"

namespace language {

namespace {

// Every byte value 2 to 249 is a function code but those of NotFunctionCodes.
constexpr std::array<uint8_t, 256> MakeFunctionAttr() {
    std::array<uint8_t, 256> t{};
    for (int c = 2; c <= 249; ++c) t[c] = FA_FUNCTION;
    for (int c : NotFunctionCodes) t[c] = 0;
    for (int c = 0; c < 256; ++c)
        if (ui::IsSeparatorByte(static_cast<uint8_t>(c))) t[c] |= FA_SEPARATOR;
    for (int c : {13, 33, 44, 46, 58, 59, 63}) t[c] |= FA_PUNCT;
    for (int c : {164, 165, 166}) t[c] = FA_LEAD;
    return t;
}

constexpr int CountWithBit(const std::array<uint8_t, 256>& t, uint8_t bit) {
    int n = 0;
    for (uint8_t a : t) n += (a & bit) ? 1 : 0;
    return n;
}

constexpr std::array<uint8_t, 256> kAttr = MakeFunctionAttr();
// The function codes: 201 byte values, all of them within 2 to 249.
static_assert(CountWithBit(kAttr, FA_FUNCTION) == 201, "exactly 201 byte values are function codes");
static_assert(kAttr[0] == FA_SEPARATOR && kAttr[1] == 0 && kAttr[250] == 0 && kAttr[255] == 0);
static_assert(kAttr[10] == 3 && kAttr[13] == 9 && kAttr[32] == 1 && kAttr[176] == 1 && kAttr['!'] == 10);
static_assert(CountWithBit(kAttr, FA_LEAD) == 3 && CountWithBit(kAttr, FA_PUNCT) == 7);
// The toolkit's test of a lead byte (ui::IsLeadByte) answers as the table does.
constexpr bool LeadBytesAgree() {
    for (int c = 0; c < 256; ++c)
        if (((kAttr[c] & FA_LEAD) != 0) != ui::IsLeadByte(static_cast<uint8_t>(c))) return false;
    return true;
}
static_assert(LeadBytesAgree(), "the toolkit's lead bytes are the table's");

// The codes whose EL_FUNCTION element may carry a parenthesised parameter text.
static_assert(sizeof ParamFunctionCodes == 18);

uint8_t byte_at(const char* p) { return static_cast<uint8_t>(*p); }

// The longest EL_FUNCTION element with a parameter that ElementLength measures whole.
constexpr int kMaxMeasuredElement = 266;

// The length of the EL_FUNCTION element's parameter part that begins at open (the "("): up to
// and with ")", or 0 when no ")" ends it within the longest measured element.
int ParamPartLength(const char* open) {
    const int limit = kMaxMeasuredElement - 2;
    int n = 1;
    while (n < limit && open[n] && open[n] != EL_PARAM_CLOSE) ++n;
    return n < limit && open[n] == EL_PARAM_CLOSE ? n + 1 : 0;
}

}  // namespace

// Every value 2 to 249 but those above is a function code; 10 and the punctuation marks
// are both.
constinit const std::array<uint8_t, 256> FunctionAttr = kAttr;

constinit MessageParserState msgParser;

bool IsParamFunction(uint8_t code) { return TakesTextParameter(code); }

const char* GetNextElement(const char* pos) {
    msgParser.ElementParam[0] = 0;
    msgParser.CurrentCode = 0;
    msgParser.CurrentChar = byte_at(pos);
    if (!(FunctionAttr[byte_at(pos)] & FA_LEAD)) return *pos ? pos + 1 : pos;
    const uint8_t lead = byte_at(pos++);
    msgParser.CurrentLead = lead;
    msgParser.CurrentChar = 0;
    if (*pos == 0) return pos;   // a lead byte at the end stands alone and yields nothing
    msgParser.CurrentCode = byte_at(pos++);
    if (lead != EL_FUNCTION) {
        // A NUL ends a cut element: the missing argument bytes are 0, the terminator stays.
        const int count = lead == EL_FUNCTION_ARG1 ? 1 : 2;
        for (int i = 0; i < count; ++i) msgParser.ElementArgs[i] = *pos ? byte_at(pos++) : 0;
        return pos;
    }
    if (!IsParamFunction(msgParser.CurrentCode) || *pos != EL_PARAM_OPEN) return pos;
    const char* open = ++pos;
    int n = 0;
    while (*pos && *pos != EL_PARAM_CLOSE && n < EL_PARAM_MAX) msgParser.ElementParam[n++] = *pos++;
    msgParser.ElementParam[n] = 0;
    return *pos == EL_PARAM_CLOSE ? pos + 1 : open;
}

FunctionCall ParsedCall() {
    FunctionCall call;
    call.code = msgParser.CurrentCode;
    const int carried = msgParser.CurrentLead == EL_FUNCTION_ARG2 ? 2 : msgParser.CurrentLead == EL_FUNCTION_ARG1 ? 1 : 0;
    for (int i = 0; i < carried; ++i) call.args[i] = msgParser.ElementArgs[i];
    call.param = msgParser.ElementParam;
    return call;
}

int ElementLength(const char* pos) {
    if (!pos || !(FunctionAttr[byte_at(pos)] & FA_LEAD)) return 0;
    const uint8_t lead = byte_at(pos);
    // The bytes actually there: a cut element ends at the terminator, never past it.
    const int present = static_cast<int>(strnlen(pos, lead == EL_FUNCTION_ARG2 ? 4 : 3));
    if (lead == EL_FUNCTION_ARG1) return present < 3 ? present : 3;
    if (lead == EL_FUNCTION_ARG2) return present;
    if (present < 2) return present;
    const uint8_t code = byte_at(pos + 1);
    int length = 2;
    if (IsParamFunction(code) && pos[2] == EL_PARAM_OPEN) {
        const int part = ParamPartLength(pos + 2);
        if (part > 0) length = 2 + part;
    }
    // A parameter shown as another text (a phone number the phone book knows is shown as the
    // contact's name): the element then counts as that text and its four marks. The code of the
    // element parsed last decides. The length never reaches past the message's end.
    if (length > 2 && ParamHasDisplay(msgParser.CurrentCode)) {
        char param[kMaxMeasuredElement];
        const int n = length - 4;   // between "(" and ")"
        memcpy(param, pos + 3, static_cast<size_t>(n));
        param[n] = 0;
        if (const char* shown = ParamDisplayText(msgParser.CurrentCode, param)) {
            const int named = static_cast<int>(strlen(shown)) + 4;
            const int rest = static_cast<int>(strnlen(pos, static_cast<size_t>(named)));
            length = named < rest ? named : rest;
        }
    }
    return length;
}

void CollapseCrLf(char* message) {
    if (!message) return;
    const ParserState saved = SaveParserState();
    // One pass: each element is moved down over the LFs dropped before it.
    char* out = message;
    for (const char* p = message; *p;) {
        const char* next = GetNextElement(p);
        if (next == p) break;
        const size_t n = static_cast<size_t>(next - p);
        if (out != p) memmove(out, p, n);
        out += n;
        if (msgParser.CurrentCode == 0 && msgParser.CurrentChar == '\r' && *next == '\n') ++next;
        p = next;
    }
    *out = 0;
    RestoreParserState(saved);
}

ParserState SaveParserState() {
    ParserState s{msgParser.CurrentChar, msgParser.CurrentCode, msgParser.CurrentLead, {msgParser.ElementArgs[0], msgParser.ElementArgs[1]}, {}};
    memcpy(s.param, msgParser.ElementParam, sizeof s.param);
    return s;
}

void RestoreParserState(const ParserState& state) {
    msgParser.CurrentChar = state.character;
    msgParser.CurrentCode = state.code;
    msgParser.CurrentLead = state.lead;
    msgParser.ElementArgs[0] = state.args[0];
    msgParser.ElementArgs[1] = state.args[1];
    memcpy(msgParser.ElementParam, state.param, sizeof msgParser.ElementParam);
}

}  // namespace language
