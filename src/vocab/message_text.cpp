// Stored messages as editor text (message_text.h): function elements shown as marked spans, and
// marked spans turned back into function elements.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "message_text.h"
#include "access/mouse.h"
#include "comm/ir.h"
#include "comm/phone.h"
#include "language/elements.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "speech/speech.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/store.h"

namespace vocab {

namespace {

constexpr char kOpen = static_cast<char>(vocab::FUNCTION_MARK_OPEN);
constexpr char kClose = static_cast<char>(vocab::FUNCTION_MARK_CLOSE);
constexpr int kNameMax = vocab::FUNCTION_TEXT_MAX - 1;
constexpr int kParamMax = vocab::FUNCTION_TEXT_MAX;
constexpr char CR = 13, LF = 10;

// The bytes of one function element: the longest is the lead, the code, "(", EL_PARAM_MAX
// characters and ")".
struct Element {
    uint8_t bytes[language::EL_PARAM_MAX + 4];
    int length = 0;
    void Add(int b) { bytes[length++] = static_cast<uint8_t>(b); }
};

// A parameter as a text of its own (the span's bytes are not NUL-terminated there).
struct Param {
    char text[kParamMax + 1];
    int length;
};

// The index of text among the prompt texts of a name table, -1 when none is equal.
int IndexAmongPrompts(const char* text, const int* ids, int count) {
    for (int i = 0; i < count; ++i)
        if (strcmp(ui::TXT[ids[i]], text) == 0) return i;
    return -1;
}

int IndexAmongSongs(const char* text) {
    for (int i = 0; i < speech::NUMSONGS; ++i)
        if (strcmp(speech::SongTable[i].name, text) == 0) return i;
    return -1;
}

// The icon 0 to 143 whose key's icon name is text; -1 when none.
int IconByName(const char* text) {
    for (int i = 0; i < vocab::KEY_ICONS; ++i)
        if (vocab::IconKeyLocation(i) >= 0 && strcmp(vocab::IconLabel(i), text) == 0) return i;
    return -1;
}

// Splits a parameter at its first comma: the text before it stays in first (cut there), the
// text after it is returned; null when there is no comma.
const char* SplitAtComma(char* first) {
    char* comma = strchr(first, ',');
    if (!comma) return nullptr;
    *comma = 0;
    return comma + 1;
}

// A whole number standing alone (blanks around it allowed), saturated at 1000; -1 when the
// text is anything else.
int WholeNumber(const char* text) {
    while (*text == ' ') ++text;
    if (*text < '0' || *text > '9') return -1;
    int n = 0;
    while (*text >= '0' && *text <= '9') {
        if (n < 1000) n = n * 10 + (*text - '0');
        ++text;
    }
    while (*text == ' ') ++text;
    return *text ? -1 : n;
}

// The next run of digits at or after *text, saturated at 1000; -1 when there is none.
int NextNumber(const char** text) {
    const char* p = *text;
    while (*p && (*p < '0' || *p > '9')) ++p;
    if (!*p) {
        *text = p;
        return -1;
    }
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < 1000) n = n * 10 + (*p - '0');
        ++p;
    }
    *text = p;
    return n;
}

// Builds the element of function code (looked up from a span's name) with the span's
// parameter. False when the span must stay text: a number that gives no element byte.
bool BuildElement(int code, Param& param, Element& e) {
    using namespace language;
    const auto& mouse = access_methods::MouseNames;
    char* p = param.text;
    switch (code) {
        case FN_SWITCH_USER_AREA:
            if (param.length == 1 && p[0] >= '1' && p[0] <= '6') {
                e.Add(EL_FUNCTION_ARG1), e.Add(code), e.Add(p[0] - '0');
                return true;
            }
            code = FN_SWITCH_USER_AREA_BY_NAME;   // the form with the area's name
            break;
        case FN_IR: {
            // Device and function numbers + 1; 15 and 31 stand for a name not found.
            int device = 15, function = 31;
            if (const char* fn = SplitAtComma(p)) {
                const int d = IrDeviceByName(p);
                if (d >= 0 && d < 255) {
                    device = d;
                    const int f = IrFunctionByName(d, fn);
                    if (f >= 0 && f < 255) function = f;
                }
            }
            e.Add(EL_FUNCTION_ARG2), e.Add(code), e.Add(device + 1), e.Add(function + 1);
            return true;
        }
        case FN_SET_1_ICON_THEME: {
            const int icon = IconByName(p);
            e.Add(EL_FUNCTION_ARG1), e.Add(code), e.Add(64 + (icon < 0 ? 0 : icon));
            return true;
        }
        case FN_SET_2_ICON_THEME: {
            int first = -1, second = -1;
            if (const char* other = SplitAtComma(p)) first = IconByName(p), second = IconByName(other);
            e.Add(EL_FUNCTION_ARG2), e.Add(code), e.Add(64 + (first < 0 ? 0 : first)), e.Add(64 + (second < 0 ? 0 : second));
            return true;
        }
        case FN_MOUSE_MOVE:
            e.Add(EL_FUNCTION_ARG1), e.Add(code);
            e.Add(1 + (std::max)(0, IndexAmongPrompts(p, mouse.move, access_methods::MOUSE_MOVES)));
            return true;
        case FN_MOUSE_GO: {
            int direction = 0, count = 1;
            if (const char* repeat = SplitAtComma(p)) {
                direction = (std::max)(0, IndexAmongPrompts(p, mouse.direction, access_methods::MOUSEGO_DIRS));
                const int n = NextNumber(&repeat);
                count = n < 1 ? 1 : n > 10 ? 10 : n;
            }
            e.Add(EL_FUNCTION_ARG2), e.Add(code), e.Add(1 + direction), e.Add(count);
            return true;
        }
        case FN_MOUSE_SET: {
            const int i = IndexAmongPrompts(p, mouse.setting, access_methods::MOUSE_SETTINGS);
            e.Add(EL_FUNCTION_ARG1), e.Add(code), e.Add(1 + (i < 0 ? access_methods::MOUSE_SETTINGS : i));
            return true;
        }
        case FN_MOUSE_BUTTON: {
            const int i = IndexAmongPrompts(p, mouse.button, access_methods::MOUSE_BUTTON_CMDS);
            e.Add(EL_FUNCTION_ARG1), e.Add(code), e.Add(1 + (i < 0 ? access_methods::MOUSE_BUTTON_CMDS : i));
            return true;
        }
        case FN_SING: {
            const int i = IndexAmongSongs(p);
            e.Add(EL_FUNCTION_ARG1), e.Add(code), e.Add(64 + (i < 0 ? speech::NUMSONGS : i));
            return true;
        }
        case FN_ROLL_DICE: {
            // The number is the element's byte: 0 would end the message, and a byte holds 255.
            const int n = WholeNumber(p);
            if (n < 1 || n > 255) return false;
            e.Add(EL_FUNCTION_ARG1), e.Add(code), e.Add(n);
            return true;
        }
        case FN_ACTIVATE_KEY: {
            const char* q = p;
            const int row = NextNumber(&q);
            const int column = NextNumber(&q);
            const int r = row < 1 ? 1 : row;
            const int c = column < 1 ? 1 : column;
            // Rows and columns past 16 would name another key, or no byte at all.
            if (r > 16 || c > 16 || (r - 1) * 16 + c > 255) return false;
            e.Add(EL_FUNCTION_ARG1), e.Add(code), e.Add((r - 1) * 16 + c);
            return true;
        }
        case FN_MORPH_NOUN: e.Add(EL_FUNCTION_ARG1), e.Add(code), e.Add(LangNounCase(p)); return true;
        case FN_MORPH_VERB:
            e.Add(EL_FUNCTION_ARG2), e.Add(code), e.Add(LangVerbParam(1, p)), e.Add(LangVerbParam(2, p));
            return true;
        case FN_MORPH_ADJECTIVE:
            e.Add(EL_FUNCTION_ARG2), e.Add(code), e.Add(LangAdjParam(1, p)), e.Add(LangAdjParam(2, p));
            return true;
        default: break;
    }
    e.Add(EL_FUNCTION), e.Add(code);
    if (!IsParamFunction(static_cast<uint8_t>(code))) return true;
    const char* text = p;
    if (code == FN_PHONE_DIAL_NUMBER || code == FN_PHONE_SEND_TEXT_MESSAGE)
        if (const char* number = comm::PhoneBookNumberForName(p)) text = number;
    const int n = static_cast<int>(strlen(text));
    if (n > EL_PARAM_MAX) return false;   // the parser would not read it as a parameter
    e.Add(EL_PARAM_OPEN);
    memcpy(e.bytes + e.length, text, static_cast<size_t>(n));
    e.length += n;
    e.Add(EL_PARAM_CLOSE);
    return true;
}

// The code 1 to 250 whose name in the current language is name; -1 when none.
int FunctionByName(const char* name, int length) {
    if (length == 0) return -1;
    for (int code = 1; code < ui::FUNCTION_CODES; ++code)
        if (FunctionNameEquals(name, length, ui::FunctionDisplayName(code))) return code;
    return -1;
}

// Finds the device (first 254) or the function of device `first` whose stored name is name
// and gives its number; -1 when none.
int IrRecordByName(int first, const char* name) {
    int found = -1;
    vocab::DbForEachRecord(vocab::IR_AREA, [&](const vocab::DbRecordInfo& r) {
        if (found >= 0 || r.key_len != 2 || r.key[0] != first) return;
        char stored[comm::IR_NAME_MAX + 1];
        const int ok = first == comm::IR_DEVICE_KEY ? comm::IrGetDeviceName(r.key[1], stored)
                                                    : comm::IrGetFunctionName(r.key[1], first, stored);
        if (ok && strcmp(stored, name) == 0) found = r.key[1];
    });
    return found;
}

}  // namespace

bool FunctionNameEquals(const char* a, int a_length, const char* b) {
    if (!a || !b || a_length < 0 || strlen(b) != static_cast<size_t>(a_length)) return false;
    for (int i = 0; i < a_length; ++i) {
        const char x = a[i] == ' ' ? '-' : a[i];
        const char y = b[i] == ' ' ? '-' : b[i];
        if (x != y) return false;
    }
    return true;
}

int IrDeviceByName(const char* name) { return name ? IrRecordByName(254, name) : -1; }

int IrFunctionByName(int device, const char* name) {
    return name && device >= 0 && device < 254 ? IrRecordByName(device, name) : -1;
}

int ExpandMessageText(const char* message, char* out, int max) {
    if (!out || max < 0) return 0;
    out[0] = 0;
    if (!message) return 0;
    const language::ParserState saved = language::SaveParserState();
    int n = 0;
    const auto put = [&](const char* bytes, int count) {
        const int take = count < max - n ? count : max - n;
        memcpy(out + n, bytes, static_cast<size_t>(take));
        n += take;
    };
    char shown[vocab::FUNCTION_TEXT_MAX + 1];
    for (const char* pos = message; *pos && n < max;) {
        const char* next = language::GetNextElement(pos);
        const uint8_t code = language::msgParser.CurrentCode;
        if (code != 0) {
            const char* name = ui::FunctionDisplayName(code);
            // A parameter without its ")" is read again as text after the "(", and a mark in a
            // parameter would end or begin a span: shown as a span, either would come back
            // as a different message.
            const bool unterminated = next[-1] == language::EL_PARAM_OPEN;
            const bool marked = strchr(language::msgParser.ElementParam, kOpen) || strchr(language::msgParser.ElementParam, kClose);
            if (name[0] && !unterminated && !marked) put(shown, vocab::FormatFunctionParams(shown, sizeof shown));
            else put(pos, static_cast<int>(next - pos));   // the element's own bytes
        } else if (!(language::FunctionAttr[static_cast<uint8_t>(*pos)] & language::FA_LEAD)) {
            put(pos, 1);
            if (*pos == CR && *next != LF) put(&LF, 1);
        }
        pos = next;
    }
    out[n] = 0;
    language::RestoreParserState(saved);
    return n;
}

int ConvertMarkedFunctions(char* text, int size) {
    if (!text || size <= 0) return 0;
    int length = static_cast<int>(strnlen(text, static_cast<size_t>(size - 1)));
    text[length] = 0;
    // The open marks not yet paired since the last element written; a close mark pairs with
    // the latest of them, so spans do not nest and every mark pairs in one pass. Element bytes
    // are never read as marks.
    std::vector<int> opens;
    for (int i = 0; i < length; ++i) {
        if (text[i] == kOpen) opens.push_back(i);
        if (text[i] != kClose || opens.empty()) continue;
        char* open = text + opens.back();
        char* close = text + i;
        opens.pop_back();
        char* paren = static_cast<char*>(memchr(open + 1, '(', static_cast<size_t>(close - open - 1)));
        const char* name_end = paren ? paren : close;
        const int name_length = static_cast<int>(name_end - open - 1);
        Param param{};
        bool keep_text = name_length > kNameMax;
        if (paren) {
            const char* end = static_cast<const char*>(memchr(paren + 1, ')', static_cast<size_t>(close - paren - 1)));
            if (!end) end = close;
            param.length = static_cast<int>(end - paren - 1);
            if (param.length > kParamMax) keep_text = true;
            else memcpy(param.text, paren + 1, static_cast<size_t>(param.length));
            param.text[keep_text ? 0 : param.length] = 0;
        }
        const int code = keep_text ? -1 : FunctionByName(open + 1, name_length);
        Element element;
        keep_text = code < 0 || !BuildElement(code, param, element);
        for (int b = 2; !keep_text && b < element.length; ++b)
            keep_text = element.bytes[b] == 0;   // an argument byte of 0 would end the text
        const int span = static_cast<int>(close + 1 - open);
        if (!keep_text && element.length - span > size - 1 - length) keep_text = true;   // no room
        if (keep_text) {
            *open = '<';
            *close = '>';
            continue;
        }
        const int at = static_cast<int>(open - text);
        memmove(text + at + element.length, close + 1, static_cast<size_t>(length - (at + span) + 1));
        memcpy(text + at, element.bytes, static_cast<size_t>(element.length));
        length += element.length - span;
        i = at + element.length - 1;
        opens.clear();
    }
    return length;
}

}  // namespace vocab
