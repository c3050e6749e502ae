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
    // Where the caret stood when the line moves remembered m_iCaretX: a caret moved or an
    // edit made since then makes the next line move measure the column again.
    int32_t m_iCaretXAt = -1;
};

// The text editors: the current one, the notebook and the message window, and their shared flags.
struct EditorsState {
    // The editor receiving text, and the two permanent editors (null when absent).
    Editor* crntedit = nullptr;
    Editor* notebook = nullptr;
    Editor* workspace = nullptr;
    // The update-deferral counter, and the text unit of the moves (0 character, 1 word, 2 sentence).
    int edit_update_defer = 0;
    int edit_unit_mode = 0;
    // The prediction strip's visibility while the editor is hidden.
    int edit_saved_strip = 0;
};
extern EditorsState edState;

// Start-up (first = 1) or a change of user area (first = 0); shutdown.
void EditorsInit(int first);
void EditorDestroyAll();
// Frees the text, the line table and the undo steps (the object's destruction does it too).
void EditorFree(Editor* ed);
void EditorSwapHideCounts();
// Makes a permanent editor (notebook or workspace) current in place of the other: exchanges the
// hide counts when both are hidden (inside a menu), else hides the other and shows it.
void EditorMakeCurrent(Editor* ed);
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
// Empties the editor (whichever editor is current) and takes the text, at most its capacity, as
// its whole new content: no undo step, no selection, select mode or mark, the caret at 0.
void EditorSetText(Editor* ed, const char* text, int length);
// Empties the editor; does nothing while the notebook editor is current (CLEAR-DISPLAY leaves a
// notebook alone).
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
// Writes the "editor" trace lines of the changes made so far, inside a deferral too (a loop
// that keeps one deferral open for its whole run, such as the text entry, calls it after each
// element).
void EditorTraceChanges();

// Reading services (the text does not change).
int EditorCharBeforeCaret(Editor* ed);
int EditorTextAroundCaret(Editor* ed, char* buf, int size, int* caretInBuf);

// ---------------------------------------------------------------- moves, clipboard, search
// (Editor_moves.cpp). All run on the logic thread, each one update deferral; every move goes
// through EditorSetSelection, so in select mode it extends the selection from its anchor.
//
// Text units: CR LF is one unit in every editor; in the text entry's editor a marked span
// from '«' (171) to the next '»' (187) is one unit too.

// The unit holding the character at pos: its start and end (one past it). 1 when the unit is
// a CR LF pair or a marked span, 0 for a single character (start pos, end pos + 1).
int EditorSpanAt(Editor* ed, int pos, int* start, int* end);

// The caret moves. Left, right, line start and line end forget the remembered pixel column;
// the line moves keep it.
void CaretHome(Editor* ed);
void CaretEnd(Editor* ed);
void CaretLeft(Editor* ed);
void CaretRight(Editor* ed);
void CaretLineStart(Editor* ed);
void CaretLineEnd(Editor* ed);
void EditorMoveLinesUp(Editor* ed, int n);
void EditorMoveLinesDown(Editor* ed, int n);
void CaretLineUp(Editor* ed);
void CaretLineDown(Editor* ed);
void CaretPageUp(Editor* ed);
void CaretPageDown(Editor* ed);
void CaretPrevWord(Editor* ed);
void CaretNextWord(Editor* ed);
void CaretPrevSentence(Editor* ed);
void CaretNextSentence(Editor* ed);
// EDIT-MODE: the text unit of the arrow functions goes character, word, sentence, character.
void CycleTextUnit();

// Deletes the selection, or the unit before the caret. 0 when the notebook is read-only.
int EditorBackspace(Editor* ed);
// Deletes the word (or span) that ends at the caret with the separators between it and the
// caret; with keepSeparators 0 also the separators right after the caret. 0 when read-only.
int EditorReplaceWord(Editor* ed, int keepSeparators);

// The clipboard: the selection widened to UTF-16 (each byte its own code point); a paste is
// narrowed back to 8 bits, every character above 0xFF becoming '?'. 1 when done.
int EditorCopy(Editor* ed);
int EditorCut(Editor* ed);
int EditorPaste(Editor* ed);

// Find and replace. The flags of SearchState.
inline constexpr int SEARCH_MATCH_CASE = 1, SEARCH_BACKWARD = 2, SEARCH_CONFIRM = 4, SEARCH_REPLACE_ALL = 8;
inline constexpr int SEARCH_TEXT_SIZE = 255;
struct SearchState {
    char* search_txt = nullptr;   // scratch buffers, kept once taken
    int srch_bufsize = 0;
    char* replace_txt = nullptr;
    int rplc_bufsize = 0;
    int flags = 0;
};
extern SearchState search;
// The editor the find and replace commands work on; set while the FIND AND REPLACE MENU runs.
extern Editor* find_target;
// Finds search_txt from the caret on (or back from it): the match is selected and the result
// is 1. 0 without a match, with the error buzz and "Text not found." unless quiet.
int EditorSearch(Editor* ed, int quiet);
// Replaces the next match, or with SEARCH_REPLACE_ALL every match from the start; the result
// is the number replaced.
int EditorReplace(Editor* ed);
// Asks for the search text (and, without findOnly, the replacement) with the text entry.
int EditorSearchDialog(Editor* ed, int size, int findOnly);
void FindReplaceMenu();
void EditMenu();

// Carries out an editor function code (50 to 56, 58, 152 to 161, 239) on crntedit; false for
// any other code.
bool EditorFunction(int code);

// Reading services. LastWordLength copies the word that ends at the caret into buf (max + 1
// bytes) and returns its length. FindSentenceEnd gives the sentence around the caret; 0 when
// there is no text.
int LastWordLength(Editor* ed, char* buf, int max);
int FindSentenceEnd(Editor* ed, int* start, int* length);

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
