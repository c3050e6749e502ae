// Store mode, where the user defines what a key or an icon sequence holds, with its function
// picker (store_tools.cpp) and the display text of stored messages (store.cpp).
#pragma once
#include <atomic>
#include <cstdint>

#include "language/function_table.h"

namespace vocab {

// The display text of a stored message, at most max_length characters, into out
// (max_length + 1 bytes with the NUL); returns its length. Text characters are copied; each
// function element shows as FormatFunctionParams renders it with the style, cut to
// FUNCTION_ELEMENT_TEXT_SIZE - 1 characters. A text that does not fit ends with "..." in its
// last three places (with max_length below FUNCTION_TEXT_MIN it is only cut). A message that
// shows nothing gives "<EMPTY>", one that is a lone carriage return "<RETURN>" and a lone
// blank "<SPACE>" (cut to max_length as well). The parser state is kept. Every key label with
// a function is drawn through it.
int FunctionParamText(const char* text, int max_length, char* out, int style);
inline constexpr int FUNCTION_ELEMENT_TEXT_SIZE = 64;
inline constexpr int FUNCTION_TEXT_MIN = 4;

// The marks around the display text of a function element.
inline constexpr uint8_t FUNCTION_MARK_OPEN = 171;   // <<
inline constexpr uint8_t FUNCTION_MARK_CLOSE = 187;  // >>
// The longest display text of a function element (its NUL not counted).
inline constexpr int FUNCTION_TEXT_MAX = 324;

// Writes the display text of the function element the stored-message parser holds
// (language::CurrentCode, CurrentLead, ElementArgs, ElementParam) into out, size bytes with the
// NUL: the open mark (style 1 a blank, style 2 "<", any other FUNCTION_MARK_OPEN), the function's name in the current language, then, when at least five
// bytes are left, its parameter in parentheses, and the close mark (a blank, ">" or
// FUNCTION_MARK_CLOSE). The parameter is shown by
// name where the element stores a number: the user area, the song, the icon names of a
// theme, the mouse movement, setting, button action or direction with its repeat count, the
// key's row and column, the infrared device and function; a phone number the phone book
// knows shows as the contact's name. An argument byte the element lacks counts as 0; a byte
// outside its table never indexes it (a MOUSE-GO direction or count out of range shows as 1,
// other names not known show empty). Every piece is cut to the room left, and a piece cut
// short ends the text. Returns its length.
int FormatFunctionParams(char* out, int size, int style = 0);

// ---------------------------------------------------------------- the function picker

// The insertable function codes, in the order of the picker's fixed table.
inline constexpr int TOOL_TABLE_SIZE = 184;
extern const uint8_t ToolTable[TOOL_TABLE_SIZE];
// The picker's list: the codes it offers, sorted by name, and the index of the first code of
// the page shown (the picker shows TOOL_PAGE codes a page).
inline constexpr int TOOL_PAGE = 36;
struct ToolList {
    int count = 0;
    int first = 0;
    uint8_t codes[TOOL_TABLE_SIZE] = {};
};
// Fills the list with the codes of ToolTable that the tools lock does not refuse
// (language::IsToolsLocked), LOAD-SQP only while the SQP mode is on (ui::bSqpMode), sorted
// with CompareToolNames; the first page is shown.
void BuildToolList(ToolList* list);
// The order of two codes by their names in the current language: negative when a comes first,
// 0 when they are equal, positive when b does. First characters that differ, neither of them
// an accented letter, decide by their upper-case values, the arrow glyphs (24, 25, 142, 143)
// after every other character; otherwise the whole names decide, compared without regard to
// case, with "-", line feed and "|" read as blanks.
int CompareToolNames(uint8_t a, uint8_t b);

// Store mode's flags.
struct StoreFlags {
    // Set while Store mode or key copy and paste waits for the user to pick a key: the input
    // queue then holds no grid key back. Written by the logic thread; read by PostKey on the UI
    // and timer threads.
    std::atomic<int32_t> bKeyPicking{0};
    // Set while the picker's keys open the help on their function instead of choosing it (the
    // help viewer reads and clears it).
    int32_t bToolHelpMode = 0;
};
extern StoreFlags storeFlags;
// The paged picker "Choose the tool you wish to insert": the chosen code, 0 when cancelled.
int ChooseTool();
// The page shown after "More" and "Previous": More goes on by a page, back to the first page
// past the end; Previous goes back by a page, from the first page to the last one (the page
// that holds the last code). The item count of a page is min(count - first + 3, 39).
int ToolListNextPage(const ToolList& list);
int ToolListPreviousPage(const ToolList& list);
int ToolListItemCount(const ToolList& list);

// The room of the element buffer of the text entry.
inline constexpr int FUNCTION_ELEMENT_SIZE = 265;
// Builds the function element of call.code (page links already turned into SET-PAGE,
// SET-PAGE-TEMPORARY or SET-ACTIVITY by the caller) into element (size bytes with the NUL),
// asking the question its parameter needs with the picker of the subsystem that owns it,
// and adds it to the current editor while the text entry runs (frame::TextEntryActive). Returns the
// element's length; 0 when a question was cancelled or the element cannot be built (nothing
// is inserted then, element holds the empty text). Storage functions, phone numbers,
// OUTPUT-MACRO, INTELLI-TOOLS-BUTTON and SMART-PUNCT-UATION are built only during the text
// entry (MP3 drive and playlist outside it give the error buzz). An element that would not fit
// the buffer is not built. IR is built only when the call carries no first argument byte.
int InsertFunctionElement(const language::FunctionCall& call, char* element, int size);
// The elements of the three pickers of this file, into out (size bytes with the NUL); their
// length, 0 when they do not fit (out then holds the empty text).
//   SMART-PUNCT-UATION for c: DELETE-CHARACTER, OUTPUT-MARKER, escape "backspace.",
//     TEXT-MARKER, c and a blank, for ".", "!" and "?" CTRL, SPEAK-SENTENCE and SHIFT, then
//     PROMPT-MARKER and c's spoken name ("period ", "comma ", ...). A character without a
//     spoken name gives 0.
//   OUTPUT-MACRO row r: OUTPUT-MARKER, the row's command, PROMPT-MARKER, the row's spoken name
//     in the current language in lower case. A row outside the table gives 0.
int BuildPunctuationElement(char c, char* out, int size);
int BuildOutputMacroElement(int row, char* out, int size);

// "Select key size for Activate-Key" (45, 60 or 84 keys), then a grid of that many empty keys
// "Activate the key you wish to insert.": the chosen key's location byte (row << 4 | column),
// 255 when cancelled.
int ChooseActivateKey();
// "Choose the command you wish to insert": the 39 keyboard keys of OutputMacros; the row,
// -1 when cancelled.
int ChooseOutputMacro();
// The six punctuation marks . ? ! , ; : and Cancel: the mark, 0 when cancelled.
int ChoosePunctuation();
// "Do you want the linked page to close after you select a key?": 1 for Yes, 0 for No.
int AskLinkedPageCloses();

// Draws the preview of a stored message below the key at location (one more key row down
// when below is set): a 3-D frame of 496 x 40 with a white inside and the message rendered by
// FunctionParamText (at most 120 characters, style 0), or the fallback when that is empty, in
// up to two lines of 60 characters, black on white.
void DrawKeyMessagePreview(int location, const char* message, int below, const char* fallback);
// Draws a stored message as readable text in a panel with a 3-D frame and a white inside
// (left, top, right and bottom edges inclusive), traced as a "message preview": rendered by
// FunctionParamText, word-wrapped in font 2, as many lines as the panel holds, the last
// ending in "..." when more of the message follows.
void DrawMessagePreviewPanel(int left, int top, int right, int bottom, const char* message);
// Splits the preview text into its two lines (each 61 bytes with the NUL).
void SplitPreviewLines(const char* text, char* first, char* second);
inline constexpr int PREVIEW_TEXT_MAX = 120;
inline constexpr int PREVIEW_LINE_MAX = 60;

// ---------------------------------------------------------------- OUTPUT-MACRO keys

// One keyboard key of OUTPUT-MACRO: its name, the command sent to the connected computer (the
// escape character, the name and a full stop), the prompt ids of its spoken name and of its
// key text. Generated from data/output_macros.txt.
struct OutputMacro {
    char name[40];
    char command[40];
    int32_t spoken;
    int32_t key_text;
};
inline constexpr int OUTPUT_MACROS = 39;
extern const OutputMacro OutputMacros[OUTPUT_MACROS];

// Store mode (EDIT-CORE 1, STORE-CORE 0), ERASE-CORE and MID-SEQ-CATEGORY.
void StoreCmd(int edit);
void EraseStoredKey();
void StoreMidSeqCategory();

}  // namespace vocab
