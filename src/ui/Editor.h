// The text editors: the message window (workspace), the notebook and the one-line editor of the
// text entry. Each is an Editor: a fixed-capacity 8-bit text with a caret, an optional selection,
// a mark, a table of display-line starts and 30 undo steps. crntedit is the editor that receives
// text and editing commands. Everything but the caret's blink runs on the logic thread.
//
// Every change of an editor runs as one update deferral: when the outermost one ends, the current
// editor is scrolled to its caret and repainted once, and each editor that changed writes
// `editor KIND caret C text "TEXT"` to the trace (KIND workspace, notebook or entry).
#pragma once
#include <cstdint>

namespace ui {

// Creates the editors at start-up; empties the current editor; frees them at shutdown.
void EditorsCreate();
void EditorClear();
void EditorsFree();

// Whether the current editor is visible; shows it again; hides it; whether it is the
// notebook; shows the message window.
bool EditorIsVisible();
void EditorShow();
void EditorHide();
bool EditorIsNotebook();
void EditorShowWorkspace();
// Whether a screen point lies in the message window (touch input, UI thread).
bool MessageWindowContains(int x, int y);

// Editing the current editor: hide the caret, insert text at the caret, delete the text since
// the mark, whether text is selected, delete the character before the caret.
void EditorHideCaret();
void EditorInsertText(const char* text, int length);
void EditorDeleteSinceMark();
bool EditorHasSelection();
void EditorDeleteBeforeCaret();

// ---------------------------------------------------------------- the editor object

enum EditorKind : int32_t { EDIT_WORKSPACE = 0, EDIT_NOTEBOOK = 1, EDIT_ENTRY = 3 };

inline constexpr int WORKSPACE_MAX_LEN = 30000;
inline constexpr int NOTEBOOK_MAX_LEN = 1000000;
// The message window keeps its text short: an insertion that would make it longer than
// WORKSPACE_TRIM_AT drops whole leading lines until fewer than WORKSPACE_TRIM_TO remain.
inline constexpr int WORKSPACE_TRIM_AT = 2000;
inline constexpr int WORKSPACE_TRIM_TO = 1800;
// The shared insert buffer of EditorAddText: the longest expansion it takes is one less.
inline constexpr int EDIT_INSERT_BUFSIZE = 8150;
inline constexpr int UNDO_STEPS = 30;
// The longest display row: wrapping ends a row at this many characters, so that painting and
// its line cache hold every row whole.
inline constexpr int MAX_ROW_CHARS = 199;
inline constexpr int MAX_VIS_LINES = 11;
inline constexpr int EDITOR_TAB_WIDTH = 150;
inline constexpr int SCROLL_BAR_WIDTH = 19;

enum UndoKind : int32_t { UNDO_INSERTED = 0, UNDO_DELETED = 1 };

// One edit of an undo step. For an insertion iStart and iEnd are the caret before and after it;
// for a deletion the selection anchor and caret as they were, bSelect the select mode then.
struct UndoEntry {
    UndoEntry* pNewer;
    char* pText;         // owned, NUL-terminated
    int32_t iPredMark;   // the prediction insertion marker, kept for insertions of 3 or more
    int32_t iKind;
    int32_t iStart;
    int32_t iEnd;
    int32_t bSelect;
    UndoEntry* pOlder;
};

class Editor {
public:
    // kind: EDIT_WORKSPACE, EDIT_NOTEBOOK or EDIT_ENTRY (any other is reported and taken as the
    // entry kind); maxLen: the capacity; initialText: a stored message, expanded into the text as
    // one undoable insertion (null or empty for none).
    Editor(int kind, int maxLen, const char* initialText);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    bool bIsVisible() const { return m_iHideCount == 0; }
    int iHideCount() const { return m_iHideCount; }

    int32_t m_iTextLen = 0;
    int32_t m_iCaretLoc = 0;
    int32_t m_iSelAnchor = -1;
    char* m_pText = nullptr;
    int32_t* m_piLineStart = nullptr;
    int32_t m_iMaxLen = 0;
    int32_t m_iLineCap = 0;
    int32_t m_iLines = 1;
    int32_t m_iTopLine = 0;
    const int* m_piCharWidth = nullptr;
    int32_t m_iCaretX = -1;
    int32_t m_bCaretPlaced = 0;
    int32_t m_bFramed = 0;
    int32_t m_iMark = -1;
    int32_t m_hFont = 0;   // the index of the font set the editor draws with (8 to 12)
    int32_t m_iFontSize = 0;
    int32_t m_bSelectMode = 0;
    int32_t m_iHideCount = 0;
    int32_t m_iHeight = 0, m_iWidth = 0, m_iWinLeft = 0, m_iWinTop = 0;
    int32_t m_iKind = EDIT_ENTRY;
    UndoEntry* m_arrUndoBuffers[UNDO_STEPS] = {};
    int32_t m_bUndoing = 0;
    // Set by every change; the end of the outermost deferral writes the trace line and clears it.
    int32_t m_bChanged = 0;
    // The caret the last trace line showed.
    int32_t m_iTraceCaret = 0;
};

// The editor receiving text, and the two permanent editors (null when absent).
extern Editor* crntedit;
extern Editor* notebook;
extern Editor* workspace;
// The update-deferral counter, and the text unit of the moves (0 character, 1 word, 2 sentence).
extern int edit_update_defer;
extern int edit_unit_mode;
// The prediction strip's visibility while the editor is hidden.
extern int edit_saved_strip;

// Start-up (first = 1) or a change of user area (first = 0); shutdown.
void EditorsInit(int first);
void EditorDestroyAll();
// Frees the text, the line table and the undo steps (the object's destruction does it too).
void EditorFree(Editor* ed);
void EditorSwapHideCounts();
// Hiding nests; showing the last hide repaints the editor and shows its caret.
void EditorHide(Editor* ed);
void EditorShow(Editor* ed);
void EditorShowCurrent(Editor* ed, int stripVisible);

// Editing primitives, each one update deferral.
void EditorSetSelection(Editor* ed, int iBeg, int iEnd);
int EditorGetSelection(Editor* ed, int* beg, int* end, bool ordered);
int EditorSelectionLength(Editor* ed);
void EditorDeleteSelection(Editor* ed);
void EditorInsertText(Editor* ed, const char* text, int rewrap);
// The same for a text of the given length (it need not be NUL-terminated).
void EditorInsertTextN(Editor* ed, const char* text, int length, int rewrap);
void EditorTextChanged(Editor* ed);
void EditorClear(Editor* ed);
void EditorSetMark(Editor* ed);
int EditorDeleteSinceMark(Editor* ed);
int EditorTextSinceMark(Editor* ed, const char** text, int* length);
void EditorToggleSelectMode(Editor* ed);
void EditorEndSelectMode(Editor* ed);
void EditorAddText(Editor* ed, const char* message);
void EditorAddTextN(Editor* ed, const char* message, int length);
bool EditorIsReadOnly();
void EditorNewUndoStep(Editor* ed);
void EditorUndo(Editor* ed);
void EditorFreeUndo(Editor* ed);
void EditorClearUndoSlots(Editor* ed);
// Scrolls crntedit to its caret and repaints it; opens and ends one update deferral.
void EditorUpdate();
void EditorBeginUpdate();
void EditorEndUpdate();

// Reading services (the text does not change).
int EditorCharBeforeCaret(Editor* ed);
int EditorTextAroundCaret(Editor* ed, char* buf, int size, int* caretInBuf);

// ---------------------------------------------------------------- display and caret

// Re-wraps from the display line before the one holding from.
void EditorWrapLines(Editor* ed, int from);
int EditorLineOfPos(Editor* ed, int pos);
int EditorVisibleLines(Editor* ed);
// The line height of a font size 8 to 12 (12 for any other).
int EditorLineHeight(int fontSize);
int EditorTextWidth8(Editor* ed, const char* text, int count, int offset);
int EditorTextWidth16(Editor* ed, const char16_t* text, int count, int offset);
void EditorScrollToCaret(Editor* ed, int pos);
void EditorPaint(Editor* ed);
void EditorScrollBar(Editor* ed);
int EditorCharAtTop(Editor* ed);
int EditorLastLineStart(Editor* ed);
void EditorApplyTextSize(Editor* ed);
// Sets the font of a size 8 to 12 (any other is reported and refused).
void EditorSetFont(Editor* ed, int size);
// Forgets what the visible rows showed, so the next paint draws every row.
void EditorClearCache();

// The one caret: set up at start-up, blinked by its software timer on the timer thread.
void CaretInit();
void CaretBlinkTick();
void CaretBlinkStop();
void CaretMoveTo(int x, int y, int height);
void CaretShowAt(Editor* ed, int force);
void CaretShow(Editor* ed);
// The caret's place and whether its bar is on screen (tests and the tool).
struct CaretState {
    int x, y, height;
    bool visible;
};
CaretState CaretGetState();

}  // namespace ui

// ---------------------------------------------------------------- stored messages as text
// (Editor_message.cpp). Both run on the logic thread.

namespace ui {

// Writes the editor text of a NUL-terminated stored message into out (max + 1 bytes): text
// bytes as they are, every function element as its display text «NAME(parameter)» between
// the characters 171 and 187 (vocab::FormatFunctionParams), cut to the room left; a CR not
// followed by LF gets an LF after it while there is room. A function whose name is empty in
// the current language, a parameter without its ")" and one holding a mark keep their
// element bytes, so that converting the text back gives the same message. The message
// parser's state is kept. Returns the length written.
int ExpandMessageText(const char* message, char* out, int max);

// Converts the marked spans «NAME(parameter)» of an 8-bit text in place into function
// elements; size is the text's buffer (with its NUL). A '»' closes the span of the latest
// '«' before it that no other '»' closed (none before an element already written), so spans
// do not nest. The name (at most 323 characters) is looked up among the current language's
// function names (a blank and a '-' count as the same character); the parameter runs from
// the first '(' to the next ')' or the '»' (at most 324 characters). A span that names no function, whose parameter is too long or whose number
// does not fit its element byte (ROLL-DICE 1 to 255, ACTIVATE-KEY rows and columns 1 to 16)
// stays as text with '<' and '>' for its marks; so does a phone-book number that would not fit
// the buffer. Returns the text's new length.
int ConvertMarkedFunctions(char* text, int size);

// Whether two function names are the same: equal length, a blank and a '-' counting as the
// same character.
bool FunctionNameEquals(const char* a, int a_length, const char* b);

// The number of the learned infrared device whose name is name (the {254, device} records of
// the infrared area), or of that device's function with the name ({device, function}); -1
// when none has it.
int IrDeviceByName(const char* name);
int IrFunctionByName(int device, const char* name);

}  // namespace ui
