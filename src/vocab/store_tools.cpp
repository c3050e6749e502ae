// The function picker of the text entry: the list of insertable function codes and its paged
// menu, the building of a function element with the question its parameter needs, and the
// small pickers of ACTIVATE-KEY, OUTPUT-MACRO, SMART-PUNCT-UATION and page links.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "access/mouse.h"
#include "apps/hshelp.h"
#include "apps/notebook.h"
#include "areas.h"
#include "comm/ir.h"
#include "comm/phone.h"
#include "device/transfer_storage.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "language/elements.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "language/sequicon.h"
#include "platform/trace.h"
#include "ui/Editor.h"
#include "device/SoftKeys.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/filebrws.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/mouse_menus.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/overlay.h"
#include "vocab/page.h"
#include "vocab/store.h"
#include "vocab/textentry.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/mti.h"

namespace vocab {

// The insertable function codes, in the picker's table order.
const uint8_t ToolTable[TOOL_TABLE_SIZE] = {
    88,  60,  91,  18,  38,  37,  39,  24,  48,  47,  86,  85,  87,  157, 17,  151, 148, 137, 175, 174,
    202, 203, 50,  43,  20,  58,  97,  104, 126, 181, 153, 66,  131, 152, 55,  138, 57,  77,  56,  2,
    96,  54,  84,  33,  34,  155, 71,  161, 79,  112, 196, 11,  78,  162, 160, 168, 94,  103, 102, 115,
    65,  64,  204, 16,  52,  208, 209, 92,  169, 21,  182, 133, 44,  172, 170, 189, 190, 171, 124, 45,
    125, 5,   159, 158, 154, 147, 122, 123, 6,   12,  53,  8,   89,  128, 72,  23,  156, 7,   27,  120,
    68,  67,  69,  197, 198, 214, 139, 141, 140, 179, 180, 240, 73,  74,  75,  101, 130, 61,  26,  93,
    99,  82,  81,  129, 127, 83,  98,  95,  10,  117, 41,  40,  80,  132, 35,  36,  177, 114, 15,  19,
    100, 149, 116, 118, 14,  51,  28,  49,  59,  62,  25,  150, 134, 135, 136, 9,   145, 146, 142, 143,
    121, 111, 106, 107, 119, 187, 188, 239, 207, 210, 211, 229, 212, 247, 249, 191, 192, 193, 241, 242,
    243, 244, 245, 246,
};

// ---------------------------------------------------------------- the list

namespace {

const char* ToolName(uint8_t code) {
    return ui::FunctionDisplayName(code);
}

// An accented letter (or a letter or digit above "Z" after upper-casing): such first
// characters leave the order to the whole names.
bool AboveAsciiLetters(int c) {
    // The limit 90 is "Z". ASCII letters have been upper-cased by the caller and digits lie below
    // it, so plain names do not get here.
    return c > 90 && (frame::CharClass[static_cast<uint8_t>(c)] & (frame::CC_UPPER | frame::CC_LOWER | frame::CC_DIGIT));
}

// The arrow glyphs of the device font sort after every other first character.
int FirstCharRank(int c) { return c == 24 || c == 25 || c == 142 || c == 143 ? c + 1000 : c; }

// A hyphen, a line break and a bar compare like a blank, and case is ignored, so "SET-PAGE" and
// "set page" are equal. Without this the break characters inside names would influence the order.
int CompareKey(uint8_t c) {
    if (c == '-' || c == '\n' || c == '|') return ' ';
    return frame::tolower(c);
}

}  // namespace

// Returns a negative, zero or positive number like strcmp. Differing first characters settle the
// order by themselves unless one is an accented letter; otherwise the names are compared from the
// start.
int CompareToolNames(uint8_t a, uint8_t b) {
    const auto* na = reinterpret_cast<const uint8_t*>(ToolName(a));
    const auto* nb = reinterpret_cast<const uint8_t*>(ToolName(b));
    const int fa = frame::toupper(na[0]), fb = frame::toupper(nb[0]);
    // A rank of 1000 plus the glyph code, for example 1024 for code 24, is above any byte value,
    // which is what puts the arrows last.
    if (fa != fb && !AboveAsciiLetters(fa) && !AboveAsciiLetters(fb)) return FirstCharRank(fa) - FirstCharRank(fb);
    for (size_t i = 0;; ++i) {
        const int ca = CompareKey(na[i]), cb = CompareKey(nb[i]);
        // The closing zero takes part in the comparison, so a shorter name sorts first: "set"
        // against "set page" gives 0 - 32 = -32. The loop also ends here when both names end
        // together.
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// Collects the codes the user may insert and sorts them by displayed name. It also goes back to
// the first page, since an old page start could lie beyond a list that has become shorter.
void BuildToolList(ToolList* list) {
    if (!list) return;
    list->count = 0;
    list->first = 0;
    for (uint8_t code : ToolTable) {
        // Locked functions are left out and not shown as grey, so positions in the list have no
        // fixed relation to positions in ToolTable.
        if (language::IsToolsLocked(code)) continue;
        if (code == FN_LOAD_SQP && !ui::testMode.bSqpMode) continue;
        list->codes[list->count++] = code;
    }
    // An insertion sort: it never leaves the list whatever the comparison says (the rule on
    // first characters need not be transitive over every pair of names).
    for (int i = 1; i < list->count; ++i) {
        const uint8_t code = list->codes[i];
        int j = i;
        // Larger names move up one place until the right spot is free. Because the test is
        // strictly less than 0, codes with equal names keep their table order.
        for (; j > 0 && CompareToolNames(code, list->codes[j - 1]) < 0; --j) list->codes[j] = list->codes[j - 1];
        list->codes[j] = code;
    }
}

// Gives the start of the next page and wraps to 0 after the last. With 2 * TOOL_PAGE + 1 codes the
// third page holds one code, and the step after it would start at 3 * TOOL_PAGE, past the count,
// so it returns to 0.
int ToolListNextPage(const ToolList& list) {
    if (list.count <= TOOL_PAGE) return list.first;
    const int first = list.first + TOOL_PAGE;
    return first >= list.count ? 0 : first;
}

int ToolListPreviousPage(const ToolList& list) {
    const int first = list.first - TOOL_PAGE;
    if (first >= 0) return first;
    // The page that holds the last code.
    return list.count > 0 ? (list.count - 1) / TOOL_PAGE * TOOL_PAGE : 0;
}

int ToolListItemCount(const ToolList& list) {
    // The three controls plus the codes left from the page start, held between 3 and TOOL_PAGE +
    // 3. The upper limit is the size of g_toolItems, so the menu cannot run past the array.
    const int n = list.count - list.first + 3;
    return n < 3 ? 3 : n > TOOL_PAGE + 3 ? TOOL_PAGE + 3 : n;
}

// ---------------------------------------------------------------- the picker menu

namespace {

// The list behind the open picker. The key options turn a key position into a code through its
// page start, so list and menu must change together.
ToolList g_tools;
// 0 means that nothing was chosen. No code in ToolTable is 0, and InsertFunctionElement rejects
// it, so a cancelled picker can be passed on unchanged.
int g_chosenTool = 0;

// The number of control items in front of the codes. ToolListItemCount uses the same number as a
// plain 3, so both have to change together.
constexpr int kToolControls = 3;
constexpr int kToolColumns = 9;

void ToolKeyOption(int action, int key, const ui::MenuItem*);
void ToolPageOption(int action, int key, const ui::MenuItem*);

// The controls come first, so that a page with fewer codes shows fewer keys.
ui::MenuItem g_toolItems[kToolControls + TOOL_PAGE];
// Points at an array that BuildToolMenu fills, so the menu has no usable items before that has
// run.
const ui::MenuTab kToolMenu = {0, g_toolItems};

void BuildToolMenu() {
    g_toolItems[0] = ui::MenuItem{ToolPageOption, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS};
    g_toolItems[1] = ui::MenuItem{ToolPageOption, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    g_toolItems[2] = ui::CancelItem(ui::KeyAt(4, 8));
    // Lays the codes out in rows of nine: k = 10 goes to row 1, column 1. ToolKeyOption reverses
    // this calculation, so both must use kToolColumns.
    for (int k = 0; k < TOOL_PAGE; ++k)
        g_toolItems[kToolControls + k] =
            ui::MenuItem{ToolKeyOption, -1, 1, ui::KeyAt(k / kToolColumns, k % kToolColumns), 1, 0};
}

void ToolKeyOption(int action, int key, const ui::MenuItem*) {
    // The key holds its row in the upper four bits and its column in the lower four. Key 0x11 on a
    // page starting at 0 gives 1 * 9 + 1 = 10. An index outside the list is neither drawn nor
    // chosen.
    const int index = (key >> 4) * kToolColumns + (key & 15) + g_tools.first;
    if (index < 0 || index >= g_tools.count) return;
    const uint8_t code = g_tools.codes[index];
    if (action == ui::MENU_DRAW) {
        char text[64];
        snprintf(text, sizeof text, "%s", ToolName(code));
        // Hyphens in the name become line breaks in this local copy, which spreads a long name
        // over several lines of the key.
        for (char* p = text; *p; ++p)
            if (*p == '-') *p = '\n';
        ui::MenuKeyText(key, 1, text, 1, ui::WHITE | ui::COLOR_FILL, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // In help mode a key press explains the function and does not choose it. The picker stays open
    // and is redrawn because the help has covered it.
    if (storeFlags.bToolHelpMode) {
        apps::ShowHelp(code, 0, 0);
        ui::MenuRedraw();
        return;
    }
    g_chosenTool = code;
    ui::MenuEnd();
}

void ToolPageOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Both paging keys share this handler and are told apart by column: "More" stands in column 7,
    // "Previous" in column 6. Moving either key in BuildToolMenu means changing this test.
    if ((key & 15) == 7) {
        if (g_tools.count <= TOOL_PAGE) return;
        g_tools.first = ToolListNextPage(g_tools);
    } else {
        g_tools.first = ToolListPreviousPage(g_tools);
    }
    plat::trace("tools", "picker page %d", g_tools.first);
    // The item count is set anew before redrawing, because the last page usually has fewer codes.
    // With the old count, items without a code would remain in the menu.
    ui::MenuSetCurrent(&kToolMenu, ToolListItemCount(g_tools));
    ui::MenuRedraw();
}

}  // namespace

// Returns the chosen function code or 0. List and menu are rebuilt for each call, since the locks
// and the SQP mode decide which codes are offered.
int ChooseTool() {
    BuildToolList(&g_tools);
    BuildToolMenu();
    g_chosenTool = 0;
    ui::MenuRun(&kToolMenu, ToolListItemCount(g_tools), ui::PROMPT_CHOOSE_TOOL, 0, 1, 0);
    plat::trace("tools", "picker chose %d", g_chosenTool);
    return g_chosenTool;
}

// ---------------------------------------------------------------- ACTIVATE-KEY

namespace {

int g_keySize = 0;   // 45, 60 or 84; 0 when cancelled
// 255 stands for no key. The largest grid ends at row 6, column 11, which is 0x6B or 107, so no
// real key has that value.
int g_activatedKey = 255;

void KeySizeOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    static constexpr int kSizes[] = {45, 60, 84};
    // The column picks the size, so the order of kSizes must match the columns given in
    // kKeySizeItems.
    const int column = key & 15;
    if (column < 0 || column > 2) return;
    g_keySize = kSizes[column];
    ui::MenuEnd();
}

const ui::MenuItem kKeySizeItems[] = {
    {KeySizeOption, -1, 1, ui::KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_KEYS_45},
    {KeySizeOption, -1, 1, ui::KeyAt(0, 1), ui::SM_MENU_KEY, ui::PROMPT_KEYS_60},
    {KeySizeOption, -1, 1, ui::KeyAt(0, 2), ui::SM_MENU_KEY, ui::PROMPT_KEYS_84},
    ui::CancelItem(ui::KeyAt(4, 8)),
};
const ui::MenuTab kKeySizeMenu = {0, kKeySizeItems};

// Serves each key of the three grids. The position is kept as it comes, in the row and column form
// that KeyAt makes.
void ActivateKeyOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_activatedKey = key;
    ui::MenuEnd();
}

// The empty keys of the three grids: 9 x 5 keys of the standard size, 10 x 6 and 12 x 7 at
// the pitches of their key types.
struct KeyGridShape {
    int size, columns, rows, keytype;
};
// Columns times rows gives the size in each line: 9 * 5 = 45, 10 * 6 = 60, 12 * 7 = 84. The item
// array is sized for the largest, so a bigger grid would need a bigger array.
constexpr KeyGridShape kKeyGrids[] = {{45, 9, 5, 1}, {60, 10, 6, ui::SIXTY_LOC_KEY}, {84, 12, 7, 5}};
ui::MenuItem g_keyGridItems[84];
const ui::MenuTab kKeyGridMenu = {0, g_keyGridItems};

// Fills the shared item array for one size and returns the number of keys, which equals the size.
// An unknown size, including the 0 of a cancelled size menu, gives 0.
int BuildKeyGrid(int size) {
    for (const KeyGridShape& g : kKeyGrids) {
        if (g.size != size) continue;
        int n = 0;
        for (int row = 0; row < g.rows; ++row)
            for (int column = 0; column < g.columns; ++column) {
                ui::MenuItem item{ActivateKeyOption, -1, 1, ui::KeyAt(row, column), static_cast<uint8_t>(g.keytype), 0};
                // The 45-key grid keeps the position that follows from its key number. The other
                // two have different pitches, so their pixel positions are worked out from the key
                // type's width and height.
                if (size != 45) {
                    item.x = column * ui::KeyPitchWidth[g.keytype] + ui::KEY_GRID_LEFT;
                    item.y = row * ui::KeyPitchHeight[g.keytype] + ui::KEY_GRID_TOP;
                }
                g_keyGridItems[n++] = item;
            }
        return n;
    }
    return 0;
}

}  // namespace

// Asks for the grid size and then for a key on that grid. Cancelling either menu gives 255: the
// first through a key count of 0, the second because g_activatedKey was set beforehand.
int ChooseActivateKey() {
    g_keySize = 0;
    ui::MenuRun(&kKeySizeMenu, ui::MenuCount(kKeySizeItems), ui::PROMPT_KEY_SIZE_FOR_ACTIVATE_KEY, 0, 1, 0);
    const int count = BuildKeyGrid(g_keySize);
    if (count == 0) return 255;
    g_activatedKey = 255;
    ui::MenuRun(&kKeyGridMenu, count, ui::PROMPT_ACTIVATE_KEY_TO_INSERT, 0, 1, 0);
    plat::trace("tools", "activate key %d of %d", g_activatedKey, g_keySize);
    return g_activatedKey;
}

// ---------------------------------------------------------------- OUTPUT-MACRO

namespace {

// Row 0 is a real macro, so "nothing chosen" has to be -1.
int g_chosenMacro = -1;

// The reverse of the nine-column layout in ChooseOutputMacro: key 0x12 is row 1, column 2, and
// gives macro 11.
int MacroOfKey(int key) { return (key >> 4) * 9 + (key & 15); }

void MacroOption(int action, int key, const ui::MenuItem*) {
    const int row = MacroOfKey(key);
    if (row < 0 || row >= OUTPUT_MACROS) return;
    if (action == ui::MENU_DRAW) {
        // A text number outside the prompt table draws an empty key. The key can still be pressed,
        // since choosing it depends only on the row.
        const int id = OutputMacros[row].key_text;
        ui::MenuKeyText(key, 1, id > 0 && id < ui::MAX_PROMPTS ? ui::TXT[id] : "", 1, ui::WHITE | ui::COLOR_FILL, 0);
    } else if (action == ui::MENU_INCREASE) {
        g_chosenMacro = row;
        ui::MenuEnd();
    }
}

// One place more than there are macros, for the Cancel item at the end.
ui::MenuItem g_macroItems[OUTPUT_MACROS + 1];
const ui::MenuTab kMacroMenu = {0, g_macroItems};

}  // namespace

// Returns the row in OutputMacros, or -1 when cancelled. Cancel sits at row 4, column 8, which is
// position 44, so a macro with index 44 would land on the same key.
int ChooseOutputMacro() {
    for (int i = 0; i < OUTPUT_MACROS; ++i)
        g_macroItems[i] = ui::MenuItem{MacroOption, -1, 1, ui::KeyAt(i / 9, i % 9), 1, 0};
    g_macroItems[OUTPUT_MACROS] = ui::CancelItem(ui::KeyAt(4, 8));
    g_chosenMacro = -1;
    ui::MenuRun(&kMacroMenu, OUTPUT_MACROS + 1, ui::PROMPT_CHOOSE_COMMAND, 0, 1, 0);
    return g_chosenMacro;
}

// ---------------------------------------------------------------- SMART-PUNCT-UATION

namespace {

// An array of single characters without a closing zero, so sizeof is the number of marks. The keys
// in kPunctuationItems stand in columns 0 to 5 in the same order.
constexpr char kPunctuation[] = {'.', '?', '!', ',', ';', ':'};
int g_chosenMark = 0;

void PunctuationOption(int action, int key, const ui::MenuItem*) {
    const int column = key & 15;
    if (column < 0 || column >= static_cast<int>(sizeof kPunctuation)) return;
    if (action == ui::MENU_DRAW) {
        const char text[2] = {kPunctuation[column], 0};
        ui::MenuKeyText(key, 1, text, 1, ui::WHITE | ui::COLOR_FILL, 0);
    } else if (action == ui::MENU_INCREASE) {
        g_chosenMark = kPunctuation[column];
        ui::MenuEnd();
    }
}

const ui::MenuItem kPunctuationItems[] = {
    {PunctuationOption, -1, 1, ui::KeyAt(0, 0), 1}, {PunctuationOption, -1, 1, ui::KeyAt(0, 1), 1},
    {PunctuationOption, -1, 1, ui::KeyAt(0, 2), 1}, {PunctuationOption, -1, 1, ui::KeyAt(0, 3), 1},
    {PunctuationOption, -1, 1, ui::KeyAt(0, 4), 1}, {PunctuationOption, -1, 1, ui::KeyAt(0, 5), 1},
    ui::CancelItem(ui::KeyAt(4, 8)),
};
const ui::MenuTab kPunctuationMenu = {0, kPunctuationItems};

}  // namespace

// Returns the mark itself as a character code, or 0 when the menu was cancelled.
int ChoosePunctuation() {
    g_chosenMark = 0;
    ui::MenuRun(&kPunctuationMenu, ui::MenuCount(kPunctuationItems), 0, 0, 1, 0);
    return g_chosenMark;
}

// Anything but Yes, including a box closed in another way, counts as 0.
int AskLinkedPageCloses() {
    return ui::PromptBox(ui::MB_YESNO, ui::PROMPT_LINKED_PAGE_CLOSES) == ui::MB_ANSWER_YES ? 1 : 0;
}

// ---------------------------------------------------------------- building elements

namespace {

// Appends bytes to an element buffer; once something did not fit the element is dropped.
class ElementWriter {
public:
    // One byte is held back for the closing zero: a size of 8 leaves room for 7. Finish writes
    // that zero without a check, so the builders turn away a size of 0 or less before making a
    // writer.
    ElementWriter(char* out, int size) : out_(out), room_(size > 0 ? size - 1 : 0) {
        if (size > 0) out_[0] = 0;
    }
    void Byte(uint8_t b) { Bytes(reinterpret_cast<const char*>(&b), 1); }
    void Text(const char* s) { Bytes(s, static_cast<int>(strlen(s))); }
    void Function(uint8_t code) {
        Byte(language::EL_FUNCTION);
        Byte(code);
    }
    // A function with argument bytes; an argument byte of 0 would end the message, so the
    // element is not built.
    void Arguments(uint8_t code, int first, int second = -1) {
        // A second argument of -1 means there is none. A 0 counts as given and makes the element
        // fail, so a bad value does not quietly produce the one-argument form.
        const bool two = second >= 0;
        if (first < 1 || first > 255 || (two && second > 255) || (two && second < 1)) {
            failed_ = true;
            return;
        }
        // The marker byte tells the reader how many argument bytes follow the code, so the element
        // takes 3 bytes with one argument and 4 with two.
        Byte(two ? language::EL_FUNCTION_ARG2 : language::EL_FUNCTION_ARG1);
        Byte(code);
        Byte(static_cast<uint8_t>(first));
        if (two) Byte(static_cast<uint8_t>(second));
    }
    // A function with its parameter text: the text must read back as the parameter, so it
    // is not empty, holds no ")" and is at most EL_PARAM_MAX characters long.
    void Parameter(uint8_t code, const char* text) {
        // The checks come before the first byte, and a closing bracket inside the text is refused
        // because it would end the parameter early.
        const size_t n = strlen(text);
        if (n == 0 || n > static_cast<size_t>(language::EL_PARAM_MAX) || strchr(text, language::EL_PARAM_CLOSE)) {
            failed_ = true;
            return;
        }
        Function(code);
        Byte(static_cast<uint8_t>(language::EL_PARAM_OPEN));
        Text(text);
        Byte(static_cast<uint8_t>(language::EL_PARAM_CLOSE));
    }
    void Fail() { failed_ = true; }
    // The element's length, 0 (and the empty text) when it failed.
    int Finish() {
        // A failure also throws away what was written before it, so the caller gets either a whole
        // element or none.
        if (failed_) length_ = 0;
        out_[length_] = 0;
        return length_;
    }

private:
    void Bytes(const char* p, int n) {
        if (failed_) return;
        // Failing is lasting. With room for 7 and 5 written, a piece of 3 does not fit; a later
        // single byte would, but is refused too, which keeps an element with a hole in it from
        // being built.
        if (n > room_ - length_) {
            failed_ = true;
            return;
        }
        memcpy(out_ + length_, p, static_cast<size_t>(n));
        length_ += n;
    }
    char* out_;
    int room_;
    int length_ = 0;
    bool failed_ = false;
};

// The spoken names of the punctuation marks.
const char* SpokenMark(char c) {
    // Each name ends in a blank so that following text does not run into it. A character that is
    // not one of the six marks gives nullptr, which makes the element fail.
    switch (c) {
        case '.': return "period ";
        case ',': return "comma ";
        case '!': return "exclamation point ";
        case '?': return "question mark ";
        case ';': return "semicolon ";
        case ':': return "colon ";
        default: return nullptr;
    }
}

}  // namespace

// Builds one element with three parts: what is sent out, the text with its mark, and the spoken
// name. An unsupported mark gives length 0, because the writer ignores whatever follows Fail.
int BuildPunctuationElement(char c, char* out, int size) {
    if (!out || size <= 0) return 0;
    ElementWriter w(out, size);
    const char* spoken = SpokenMark(c);
    if (!spoken) w.Fail();
    w.Function(FN_DELETE_CHARACTER);
    w.Function(FN_OUTPUT_MARKER);
    // The literal is split after the escape byte because a hex escape takes in all hex digits that
    // follow, and the "bac" of "backspace" would become part of the number.
    w.Text("\x1B" "backspace.");
    w.Function(FN_TEXT_MARKER);
    const char mark[3] = {c, ' ', 0};
    w.Text(mark);
    // The three marks that end a sentence add the speak-sentence functions and the shift function.
    // A comma, semicolon or colon leaves them out.
    if (c == '.' || c == '!' || c == '?') {
        w.Function(FN_CTRL);
        w.Function(FN_SPEAK_SENTENCE);
        w.Function(FN_SHIFT);
    }
    w.Function(FN_PROMPT_MARKER);
    // Text measures its argument with strlen even after a failure, so a missing name must not be
    // passed to it.
    if (spoken) w.Text(spoken);
    return w.Finish();
}

int BuildOutputMacroElement(int row, char* out, int size) {
    if (!out || size <= 0) return 0;
    ElementWriter w(out, size);
    if (row < 0 || row >= OUTPUT_MACROS) {
        w.Fail();
        return w.Finish();
    }
    const OutputMacro& m = OutputMacros[row];
    w.Function(FN_OUTPUT_MARKER);
    w.Text(m.command);
    w.Function(FN_PROMPT_MARKER);
    char spoken[128];
    // A macro without a valid spoken text gets an empty prompt part, and the element is still
    // built. Working in a local copy lets strlwr change the case without altering the prompt
    // table.
    snprintf(spoken, sizeof spoken, "%s", m.spoken > 0 && m.spoken < ui::MAX_PROMPTS && ui::TXT[m.spoken] ? ui::TXT[m.spoken] : "");
    frame::strlwr(spoken);
    w.Text(spoken);
    return w.Finish();
}

namespace {

// The removable storage for an MP3 function: true when one was chosen, its root in root, or
// "" when both media are present (the caller lets the user browse then).
bool ChooseStorageRoot(char* root, size_t size) {
    root[0] = 0;
    device::StorageUseBegin();
    const int available = device::ChooseTransferStorage(0, 0);
    // The choice is read while the storage is still in use, between the begin and end calls, and
    // only the local copy is used after that.
    const int choice = device::storageState.StorageChoice;
    device::StorageUseEnd();
    if (!available) return false;
    // Choices 1 and 2 have a fixed root. Choice 4 succeeds with root left empty, which sends the
    // callers to the browser without a starting folder.
    if (choice == 1) snprintf(root, size, "%s", "\\USB Storage");
    else if (choice == 2) snprintf(root, size, "%s", "\\SD Card");
    return choice == 1 || choice == 2 || choice == 4;
}

// MP3-PLAY-FILE and MP3-PLAY-PLAYLIST: "folder\file" of a file browsed to on the storage.
bool ChooseMp3File(bool playlist, char* path, size_t size) {
    path[0] = 0;
    char root[32];
    if (!ChooseStorageRoot(root, sizeof root)) return false;
    // The literal's own zero is followed by the one the compiler adds, so the filter ends in two
    // zeros, as a list of strings does.
    static const char kMp3Filter[] = "*.mp3\0";
    static const char kPlaylistFilter[] = "*.m3u\0";
    const int title = playlist ? ui::PROMPT_OPEN_PLAYLIST : ui::PROMPT_SELECT_MP3;
    if (!ui::BrowseFiles(root, playlist ? kPlaylistFilter : kMp3Filter, ui::TXT[title], 0, 0, 0)) return false;
    char folder[ui::BROWSE_PATH_SIZE];
    char file[ui::BROWSE_NAME_MAX + 1];
    if (!ui::BrowserGetPath(folder, sizeof folder)) return false;
    // Only the first file of the selection is used.
    bool have = ui::BrowserNextFile(file, sizeof file) != 0;
    // Take the rest of the list, so that the browser frees it.
    char rest[ui::BROWSE_NAME_MAX + 1];
    while (have && ui::BrowserNextFile(rest, sizeof rest)) {
    }
    if (!have || !file[0]) return false;
    // snprintf returns the length the full path would have had. A result of size or more means it
    // was cut, and then the choice fails rather than naming a wrong file.
    return snprintf(path, size, "%s\\%s", folder, file) < static_cast<int>(size);
}

// MP3-PLAY-DRIVE: the storage's root, or with both media present a folder browsed to.
bool ChooseMp3Drive(char* path, size_t size) {
    path[0] = 0;
    char root[32];
    if (!ChooseStorageRoot(root, sizeof root)) return false;
    // With a single medium the root is already the answer, and no browser is opened.
    if (root[0]) return snprintf(path, size, "%s", root) < static_cast<int>(size);
    if (!ui::BrowseFiles("", nullptr, ui::TXT[ui::PROMPT_SELECT_DRIVE], 0, 1, 0)) return false;
    char folder[ui::BROWSE_PATH_SIZE];
    if (!ui::BrowserGetPath(folder, sizeof folder)) return false;
    return snprintf(path, size, "%s", folder) < static_cast<int>(size) && path[0];
}

// Lists the codes that InsertFunctionElement turns down outside text entry, before a question is
// asked.
bool OnlyDuringTextEntry(uint8_t code) {
    using namespace language;
    switch (code) {
        case FN_MP3_PLAY_FILE: case FN_MP3_PLAY_PLAYLIST: case FN_MP3_PLAY_DRIVE: case FN_PHONE_DIAL_NUMBER:
        case FN_PHONE_SEND_TEXT_MESSAGE: case FN_OUTPUT_MACRO: case FN_INTELLITOOLS_BUTTON:
        case FN_SMART_PUNCTUATION: return true;
        default: return false;
    }
}

// Builds the element of code into w, asking its question; a cancelled question fails the
// element. room: the bytes the element may take.
void BuildElement(const language::FunctionCall& call, ElementWriter& w, int room) {
    const uint8_t code = call.code;
    using namespace language;
    // Large enough for the longest folder, the backslash, the longest file name and the closing
    // zero, so a browsed path is not cut here.
    char text[ui::BROWSE_PATH_SIZE + ui::BROWSE_NAME_MAX + 2];
    switch (code) {
        case FN_RANDOM_CHOICE: case FN_SET_PAGE: case FN_SET_PAGE_TEMPORARY: case FN_SET_PAGELET:
        case FN_SET_PAGELET_TEMPORARY: case FN_SET_USER_SPELL_PAGE: {
            const int page = ChoosePage(code == FN_SET_USER_SPELL_PAGE ? ui::PROMPT_PAGE_FOR_SPELLING_KEYBOARD
                                                                         : ui::PROMPT_CHOOSE_PAGE_TO_GO_TO, 0);
            // Page 0 and numbers outside the table count as no choice. The element then stores the
            // page's name, not its number.
            if (page <= 0 || page >= MAX_PAGES) return w.Fail();
            snprintf(text, sizeof text, "%.*s", PAGE_NAME_SIZE - 1, pageState.PageNames[page]);
            return w.Parameter(code, text);
        }
        case FN_LOAD_SEQUENCE_SET: case FN_MERGE_SEQUENCE_SET:
            if (!vocabfiles::ChooseMaskList(text, sizeof text)) return w.Fail();
            return w.Parameter(code, text);
        case FN_LOAD_SQP:
            if (!ChooseSqpName(text, sizeof text)) return w.Fail();
            return w.Parameter(code, text);
        case FN_SET_ACTIVITY: {
            const int activity = ChooseActivity(ui::PROMPT_CHOOSE_ACTIVITY_TO_INSERT);
            char name[64] = {};
            // The activity is stored by name, so only the name is asked for and the other outputs
            // are passed as null. If the name is empty, Parameter rejects it.
            if (activity < 0 || !ReadActivityHeader(activity, nullptr, nullptr, nullptr, nullptr, name, nullptr, nullptr,
                                                     nullptr, nullptr))
                return w.Fail();
            return w.Parameter(code, name);
        }
        case FN_SWITCH_USER_AREA_BY_NAME: {
            const int area = ChooseUserArea(ui::PROMPT_USER_AREA_TO_SWITCH_TO);
            char name[AREA_NAME_LEN + 1] = {};
            // User areas are numbered from 1, and the name buffer has one byte more than
            // AREA_NAME_LEN for the zero.
            if (area < 1 || area > NUM_USER_AREAS || !ReadAreaName(area, name)) return w.Fail();
            return w.Parameter(code, name);
        }
        case FN_OPEN_NOTEBOOK: case FN_SPEAK_NOTEBOOK:
            if (!apps::ChooseNotebook(text, sizeof text,
                                      code == FN_OPEN_NOTEBOOK ? ui::PROMPT_NOTEBOOK_TO_OPEN : ui::PROMPT_NOTEBOOK_TO_SPEAK, 0))
                return w.Fail();
            return w.Parameter(code, text);
        case FN_MP3_PLAY_FILE: case FN_MP3_PLAY_PLAYLIST:
            if (!ChooseMp3File(code == FN_MP3_PLAY_PLAYLIST, text, sizeof text)) return w.Fail();
            return w.Parameter(code, text);
        case FN_MP3_PLAY_DRIVE:
            if (!ChooseMp3Drive(text, sizeof text)) return w.Fail();
            return w.Parameter(code, text);
        case FN_PHONE_DIAL_NUMBER: case FN_PHONE_SEND_TEXT_MESSAGE: {
            constexpr int kNumberMax = 40;
            char number[kNumberMax + 1] = {};
            int length = 0;
            // With a phone book the number is picked from it; otherwise it is typed, up to 40
            // characters. Both ways end in a length, and 0 or less fails the element.
            if (comm::bPhoneBookExists) {
                length = comm::PhoneBookChoose(1, number, sizeof number);
            } else if (!EditTextBuffer(kNumberMax, number, &length, ui::TXT[ui::PROMPT_ENTER_PHONE_NUMBER], 0, nullptr, 0)) {
                length = 0;
            }
            if (length <= 0) return w.Fail();
            return w.Parameter(code, number);
        }
        case FN_ACTIVATE_KEY: {
            const int key = ChooseActivateKey();
            if (key < 0 || key >= 255) return w.Fail();
            // Key numbers start at 0, which is not allowed as an argument byte, so they are stored
            // one higher: key 0 becomes 1 and key 107 becomes 108.
            return w.Arguments(code, key + 1);
        }
        case FN_SING: {
            const int song = device::ChooseSongMenu();
            if (song < 0) return w.Fail();
            // Songs are stored from 64 upward, so song 0 gives 64. Song 191 gives 255, the highest
            // that fits; anything above makes Arguments fail.
            return w.Arguments(code, song + 64);
        }
        case FN_ROLL_DICE: {
            const int dice = RollDiceMenu();
            if (dice < 1 || dice > 6) return w.Fail();
            return w.Arguments(code, dice);
        }
        case FN_MOUSE_MOVE: case FN_MOUSE_SET: case FN_MOUSE_BUTTON: {
            const int item = code == FN_MOUSE_MOVE  ? ui::MouseMoveMenu()
                             : code == FN_MOUSE_SET ? ui::MouseSettingMenu()
                                                    : ui::MouseButtonMenu();
            if (item < 0) return w.Fail();
            // The menus count from 0 and the stored argument from 1. The same shift is used for
            // the direction in FN_MOUSE_GO, while its count already starts at 1 and is stored as
            // it is.
            return w.Arguments(code, item + 1);
        }
        case FN_MOUSE_GO: {
            int direction = -1, count = 0;
            if (!ui::MouseGoMenu(&direction, &count) || direction < 0 ||
                direction >= access_methods::MOUSEGO_DIRS || count < 1)
                return w.Fail();
            return w.Arguments(code, direction + 1, count);
        }
        case FN_SET_1_ICON_THEME: case FN_SET_2_ICON_THEME: {
            const bool two = code == FN_SET_2_ICON_THEME;
            uint8_t letters[2] = {0, 0};
            if (!SeqSelectTheme(two ? 2 : 1, letters)) return w.Fail();
            // The one-icon form passes -1, so its second letter, still 0, is not mistaken for a
            // bad argument.
            return w.Arguments(code, letters[0], two ? letters[1] : -1);
        }
        case FN_IR: {
            // A call that already carries an argument is refused with the error tone, before the
            // device question.
            if (call.args[0] != 0) {
                device::Rasp();
                return w.Fail();
            }
            const int device = comm::IrChooseDevice(ui::PROMPT_IR_DEVICE_TO_STORE);
            if (device < 0) return w.Fail();
            const int function = comm::IrChooseFunction(device);
            if (function < 0) return w.Fail();
            return w.Arguments(code, device + 1, function + 1);
        }
        case FN_OUTPUT_MACRO: {
            const int row = ChooseOutputMacro();
            char element[FUNCTION_ELEMENT_SIZE];
            if (row < 0 || BuildOutputMacroElement(row, element, sizeof element) == 0) return w.Fail();
            // The finished macro element is copied in as text. The writer checks the room again,
            // because the caller's buffer may be smaller than the local one.
            return w.Text(element);
        }
        case FN_INTELLITOOLS_BUTTON: {
            // The name is asked for at most 255 characters, less when the element would not
            // fit the buffer with them.
            static constexpr char kHead[] = "\xA4\x78\x1B" "F12.";
            // Split after the escape byte, like the head, since the "e" of "enter" would be read
            // as another hex digit.
            static constexpr char kTail[] = "\xA4\x78\xA4\x78\x1B" "enter.";
            const int fixed = static_cast<int>(sizeof kHead - 1 + sizeof kTail - 1);
            // The fixed parts take 7 + 11 = 18 bytes, so with a room of 100 the name may have 82
            // characters. Limiting the editor beforehand means that a name the user has typed is
            // not refused afterwards.
            const int name_max = std::min(255, room - fixed);
            char name[256] = {};
            int length = 0;
            if (name_max < 1 ||
                !EditTextBuffer(name_max, name, &length, ui::TXT[ui::PROMPT_INTELLITOOLS_BUTTON_NAME], 0, nullptr, 0) ||
                length <= 0)
                return w.Fail();
            w.Text(kHead);
            w.Text(name);
            return w.Text(kTail);
        }
        case FN_SMART_PUNCTUATION: {
            const int mark = ChoosePunctuation();
            char element[FUNCTION_ELEMENT_SIZE];
            if (mark == 0 || BuildPunctuationElement(static_cast<char>(mark), element, sizeof element) == 0)
                return w.Fail();
            return w.Text(element);
        }
        // Functions without a question are stored as the marker and the code, two bytes.
        default: return w.Function(code);
    }
}

}  // namespace

// Builds the element for a chosen function, asking for its parameter, and returns its length. 0
// means it was cancelled, not allowed here or too long, and element then holds an empty text.
int InsertFunctionElement(const language::FunctionCall& call, char* element, int size) {
    if (!element || size <= 0) return 0;
    const uint8_t code = call.code;
    ElementWriter w(element, size);
    if (code == 0) {
        w.Fail();
    } else if (OnlyDuringTextEntry(code) && !frame::TextEntryActive) {
        if (code == FN_MP3_PLAY_PLAYLIST || code == FN_MP3_PLAY_DRIVE) device::Rasp();
        w.Fail();
    } else {
        // The room passed on leaves out the closing zero, which matches what the writer itself
        // allows.
        BuildElement(call, w, size - 1);
    }
    const int length = w.Finish();
    plat::trace("tools", "insert function %d length %d", code, length);
    // The element goes into the open editor just when text entry is active and there is an editor.
    // In other cases the caller still gets it through element and the return value.
    if (length > 0 && frame::TextEntryActive && ui::edState.crntedit) ui::EditorAddText(ui::edState.crntedit, element);
    return length;
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditTools() {
    ui::MenuAuditPress({1, 1, 1, 1, 1, 1, 1});   // every page through "More Items"
    ChooseTool();
}
void AuditKeySize() { ChooseActivateKey(); }
void AuditKeyGrid45() {
    // The press is queued before the call, because ChooseActivateKey does not return until its
    // menus have ended. It answers the size menu, so the grid that follows is the one audited.
    ui::MenuAuditPress({0});
    ChooseActivateKey();
}
void AuditKeyGrid60() {
    ui::MenuAuditPress({1});
    ChooseActivateKey();
}
void AuditKeyGrid84() {
    ui::MenuAuditPress({2});
    ChooseActivateKey();
}
void AuditMacros() { ChooseOutputMacro(); }
void AuditPunctuation() { ChoosePunctuation(); }

TOLVERN_MENU_AUDIT(kToolMenu, "", AuditTools);
TOLVERN_MENU_AUDIT(kKeySizeMenu, "", AuditKeySize);
// The three grids share one menu whose items are replaced for each size, so the same tab is
// registered once per size with a label to tell them apart.
TOLVERN_MENU_AUDIT(kKeyGridMenu, "45", AuditKeyGrid45);
TOLVERN_MENU_AUDIT(kKeyGridMenu, "60", AuditKeyGrid60);
TOLVERN_MENU_AUDIT(kKeyGridMenu, "84", AuditKeyGrid84);
TOLVERN_MENU_AUDIT(kMacroMenu, "", AuditMacros);
TOLVERN_MENU_AUDIT(kPunctuationMenu, "", AuditPunctuation);

}  // namespace

}  // namespace vocab
