// The display text of stored messages: text characters copied, each function element shown
// with its parameters, cut to the space there is.
#include "store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "access/mouse.h"
#include "comm/ir.h"
#include "language/elements.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/function_table.h"
#include "language/getnext.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/keys.h"

namespace vocab {

constinit StoreFlags storeFlags;

namespace {

// Copies up to n bytes of piece to out + *length without passing max_length; true when all fit.
bool Append(char* out, int* length, int max_length, const char* piece, int n) {
    const int take = std::min(n, max_length - *length);
    if (take > 0) memcpy(out + *length, piece, static_cast<size_t>(take));
    *length += std::max(take, 0);
    return take == n;
}

}  // namespace

int FunctionParamText(const char* text, int max_length, char* out, int style) {
    using namespace language;
    if (!out || max_length < 0) return 0;
    out[0] = 0;
    if (!text) text = "";
    const ParserState kept = SaveParserState();
    int length = 0;
    int elements = 0;        // text characters and function elements read
    uint8_t last_char = 0;   // the text character read last
    bool cut = false;
    const char* pos = text;
    while (*pos && !cut) {
        const char* next = GetNextElement(pos);
        if (next <= pos) break;
        if (msgParser.CurrentCode != 0) {
            // The element's display text, in a buffer of its own.
            char shown[FUNCTION_ELEMENT_TEXT_SIZE];
            const int n = FormatFunctionParams(shown, sizeof shown, style);
            cut = !Append(out, &length, max_length, shown, n);
            ++elements;
            last_char = 0;
        } else if (msgParser.CurrentChar != 0) {
            const char c = static_cast<char>(msgParser.CurrentChar);
            cut = !Append(out, &length, max_length, &c, 1);
            ++elements;
            last_char = msgParser.CurrentChar;
        }
        // A lead byte standing alone at the end shows nothing.
        pos = next;
    }
    if (cut && max_length >= FUNCTION_TEXT_MIN) {
        // The text goes on past the room: its last three characters say so.
        memcpy(out + max_length - 3, "...", 3);
        length = max_length;
    } else if (length == 0 || (elements == 1 && (last_char == '\r' || last_char == ' '))) {
        const char* word = length == 0 ? "<EMPTY>" : last_char == '\r' ? "<RETURN>" : "<SPACE>";
        length = 0;
        Append(out, &length, max_length, word, static_cast<int>(strlen(word)));
    }
    out[length] = 0;
    RestoreParserState(kept);
    return length;
}

}  // namespace vocab

namespace vocab {

namespace {

// Appends pieces to a text of a fixed size; once a piece has been cut short nothing more is
// added.
class TextWriter {
public:
    TextWriter(char* out, int size) : out_(out), room_(size > 0 ? size - 1 : 0) {
        if (size > 0) out_[0] = 0;
    }
    void Add(const char* piece) {
        if (full_) return;
        const size_t n = strlen(piece);
        const size_t take = n < static_cast<size_t>(room_ - length_) ? n : static_cast<size_t>(room_ - length_);
        memcpy(out_ + length_, piece, take);
        length_ += static_cast<int>(take);
        out_[length_] = 0;
        full_ = take < n;
    }
    void Add(char c) {
        const char piece[2] = {c, 0};
        Add(piece);
    }
    void AddNumber(int n) {
        char digits[16];
        snprintf(digits, sizeof digits, "%d", n);
        Add(digits);
    }
    int Room() const { return room_ - length_; }
    int Length() const { return length_; }

private:
    char* out_;
    int room_;
    int length_ = 0;
    bool full_ = false;
};

// The text of a prompt id of a name table when index is 0 to count - 1, else "".
const char* NameOf(const int* ids, int count, int index) {
    return index >= 0 && index < count ? ui::TXT[ids[index]] : "";
}

// The parameter of the parsed element, in parentheses without them.
void AddParameter(TextWriter& w, uint8_t code, int args_present) {
    using namespace language;
    const auto& mouse = access_methods::MouseNames;
    const int a = args_present >= 1 ? msgParser.ElementArgs[0] : 0;
    const int b = args_present >= 2 ? msgParser.ElementArgs[1] : 0;
    char name[comm::IR_NAME_MAX + 1];
    switch (code) {
        case FN_SET_1_ICON_THEME: w.Add(IconLabel(a - 64)); break;
        case FN_SET_2_ICON_THEME:
            w.Add(IconLabel(a - 64));
            w.Add(',');
            w.Add(IconLabel(b - 64));
            break;
        case FN_MOUSE_MOVE: w.Add(NameOf(mouse.move, access_methods::MOUSE_MOVES, a - 1)); break;
        case FN_MOUSE_SET: w.Add(NameOf(mouse.setting, access_methods::MOUSE_SETTINGS, a - 1)); break;
        case FN_MOUSE_BUTTON: w.Add(NameOf(mouse.button, access_methods::MOUSE_BUTTON_CMDS, a - 1)); break;
        case FN_MOUSE_GO:
            // A direction or a count out of range shows as 1.
            w.Add(NameOf(mouse.direction, access_methods::MOUSEGO_DIRS,
                         a >= 1 && a <= access_methods::MOUSEGO_DIRS ? a - 1 : 0));
            w.Add(',');
            w.AddNumber(b >= 1 && b <= 10 ? b : 1);
            break;
        case FN_SING: w.Add(a >= 64 && a < 64 + speech::NUMSONGS ? speech::SongTable[a - 64].name : ""); break;
        case FN_ACTIVATE_KEY: {
            // The key's location + 1.
            const int location = (a - 1) & 0xFF;
            char text[64];
            snprintf(text, sizeof text, ui::TXT[ui::PROMPT_ROW_COL], (location >> 4) + 1, (location & 15) + 1);
            w.Add(text);
            break;
        }
        case FN_IR:
            w.Add(comm::IrGetDeviceName(a - 1, name) ? name : ui::TXT[ui::PROMPT_DELETED_DEVICE]);
            w.Add(',');
            w.Add(comm::IrGetFunctionName(b - 1, a - 1, name) ? name : ui::TXT[ui::PROMPT_DELETED_FUNCTION]);
            break;
        case FN_ROLL_DICE:
        case FN_SWITCH_USER_AREA:
        case FN_MORPH_NOUN: w.AddNumber(a); break;
        case FN_MORPH_VERB:
        case FN_MORPH_ADJECTIVE:
            w.AddNumber(a);
            w.Add(',');
            w.AddNumber(b);
            break;
        default: break;
    }
}

}  // namespace

int FormatFunctionParams(char* out, int size, int style) {
    using namespace language;
    if (!out || size <= 0) return 0;
    TextWriter w(out, size);
    const uint8_t code = msgParser.CurrentCode;
    w.Add(style == 1 ? ' ' : style == 2 ? '<' : static_cast<char>(FUNCTION_MARK_OPEN));
    w.Add(ui::FunctionDisplayName(code < ui::FUNCTION_CODES ? code : 0));
    if (w.Room() >= 5) {
        const bool text_parameter = msgParser.CurrentLead == EL_FUNCTION && IsParamFunction(code);
        const int args_present = msgParser.CurrentLead == EL_FUNCTION_ARG1 ? 1 : msgParser.CurrentLead == EL_FUNCTION_ARG2 ? 2 : 0;
        if (text_parameter) {
            w.Add('(');
            const char* shown = language::ParamDisplayText(code, msgParser.ElementParam);
            w.Add(shown ? shown : msgParser.ElementParam);
            w.Add(')');
        } else if (ShowsArgumentBytes(code)) {
            w.Add('(');
            AddParameter(w, code, args_present);
            w.Add(')');
        }
    }
    w.Add(style == 1 ? ' ' : style == 2 ? '>' : static_cast<char>(FUNCTION_MARK_CLOSE));
    return w.Length();
}

}  // namespace vocab
