// The editor's text model: construction, the two permanent editors, hiding and showing, the
// editing primitives (selection, deletion, insertion with the message window's trimming), the
// mark, select mode, adding output text, and the 30 undo steps. Wrapping, painting and the
// caret are in Editor_display.cpp.
#include "Editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "status.h"
#include "toolkit_hooks.h"
#include "editor_hooks.h"
#include "message_bytes.h"
#include "platform/trace.h"
#include "ui/prompts.h"
#include "texts.h"

namespace ui {

constinit EditorsState edState;

namespace {

// The hide count while no editor exists (before start-up, and in tests of the menus), so that
// hiding and showing nest the same way.
int no_editor_hides = 0;

// The shared insert buffer of EditorAddText.
char insert_buffer[EDIT_INSERT_BUFSIZE];

// The editors changed since the outermost deferral began; each is traced when it ends.
constexpr int kMaxPending = 8;
Editor* pending[kMaxPending] = {};

// One update deferral for the lifetime of the object.
struct Defer {
    Defer() { ++edState.edit_update_defer; }
    ~Defer() { EditorEndUpdate(); }
    Defer(const Defer&) = delete;
    Defer& operator=(const Defer&) = delete;
};

const char* kind_name(int kind) {
    switch (kind) {
    case EDIT_WORKSPACE: return "workspace";
    case EDIT_NOTEBOOK: return "notebook";
    default: return "entry";
    }
}

// The text as UTF-8 with \" \\ \r \n escaped.
std::string escaped(const char* text, int length) {
    std::string out;
    out.reserve(static_cast<size_t>(length) + 8);
    for (int i = 0; i < length; ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default:
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    return out;
}

// How many text changes each pending editor had in this deferral (indexed like pending).
int edit_counts[kMaxPending] = {};

int pending_slot(Editor* ed) {
    for (int i = 0; i < kMaxPending; ++i)
        if (pending[i] == ed) return i;
    return -1;
}

// Records that the editor changed (its text when text is set) in this deferral.
void mark_changed(Editor* ed, bool text) {
    int i = pending_slot(ed);
    if (i < 0) {
        i = pending_slot(nullptr);
        if (i < 0) return;   // more editors than ever exist at once: the trace misses one
        pending[i] = ed;
        edit_counts[i] = 0;
    }
    if (text) ++edit_counts[i];
    ed->m_bChanged = 1;
}

void trace_changes() {
    for (int i = 0; i < kMaxPending; ++i) {
        Editor* ed = pending[i];
        if (!ed) continue;
        pending[i] = nullptr;
        ed->m_bChanged = 0;
        const bool changed = edit_counts[i] != 0 || ed->m_iCaretLoc != ed->m_iTraceCaret;
        ed->m_iTraceCaret = ed->m_iCaretLoc;
        if (!changed || !plat::trace_enabled()) continue;
        plat::trace_line(std::string("editor ") + kind_name(ed->m_iKind) + " caret " + std::to_string(ed->m_iCaretLoc) +
                         " text \"" + escaped(ed->m_pText, ed->m_iTextLen) + "\"");
    }
}

void forget_pending(Editor* ed) {
    int i = pending_slot(ed);
    if (i >= 0) pending[i] = nullptr;
}

void free_step(UndoEntry*& head) {
    while (head) {
        UndoEntry* older = head->pOlder;
        delete[] head->pText;
        delete head;
        head = older;
    }
}

// Makes an undo entry of the text and puts it at the head of the step being built.
void record_undo(Editor* ed, int kind, const char* text, int length, int start, int end, int select) {
    auto* e = new UndoEntry{};
    e->pText = new char[static_cast<size_t>(length) + 1];
    memcpy(e->pText, text, static_cast<size_t>(length));
    e->pText[length] = 0;
    e->iKind = kind;
    e->iStart = start;
    e->iEnd = end;
    e->bSelect = select;
    e->iPredMark = kind == UNDO_INSERTED && length >= 3 && frame::status.WpActive ? PredictionMark() : 0;
    e->pOlder = ed->m_arrUndoBuffers[0];
    if (e->pOlder) e->pOlder->pNewer = e;
    ed->m_arrUndoBuffers[0] = e;
}

// The editor text of a message (its first length bytes, up to a NUL), at most max characters,
// NUL-terminated, function elements shown as marked spans; its length.
int expand_message(const char* message, int length, char* out, int max) {
    const std::string whole(message, strnlen(message, static_cast<size_t>(length)));
    return ExpandMessage(whole.c_str(), out, max);
}

// Whether a byte ends a word for word prediction: a separator, or punctuation that is no letter
// other than the apostrophe and the hyphen.
bool ends_word(uint8_t c) {
    if (IsSeparatorByte(c)) return true;
    if (c == '\'' || c == '-') return false;
    return (frame::CharClass[c] & frame::CC_PUNCT) != 0 || (c >= 0xA1 && c <= 0xBF);
}

void open_notebook(int reopen) {
    if (frame::status.CrntNotebook[0] == 0) return;
    if (!NotebookOpen(frame::status.CrntNotebook, reopen)) {
        frame::StringSettingSet(frame::status.CrntNotebook, "");
        frame::IntSettingSet(frame::status.WhichEdit, 0);
    }
}

// Makes ed the current editor in place of the other permanent one.
void make_current(Editor* ed, Editor* other) {
    if (edState.crntedit == ed) return;
    if (ed->m_iHideCount > 0 && other->m_iHideCount > 0) {
        EditorSwapHideCounts();
    } else {
        EditorHide(other);
        EditorShow(ed);
    }
    edState.crntedit = ed;
}

}  // namespace

// ---------------------------------------------------------------- construction

Editor::Editor(int kind, int maxLen, const char* initialText) {
    Defer defer;
    if (kind != EDIT_WORKSPACE && kind != EDIT_NOTEBOOK && kind != EDIT_ENTRY) {
        frame::AssertFailed("FALSE", __FILE__, __LINE__);
        kind = EDIT_ENTRY;
    }
    if (!FRAME_CHECK(maxLen >= 0)) maxLen = 0;
    m_iKind = kind;
    m_iMaxLen = maxLen;
    m_iLineCap = std::max(maxLen / 2 + 1, 20);
    m_piLineStart = new int32_t[static_cast<size_t>(m_iLineCap)];
    std::fill(m_piLineStart, m_piLineStart + m_iLineCap, -1);
    m_piLineStart[0] = 0;
    m_pText = new char[static_cast<size_t>(maxLen) + 1]();
    if (initialText && *initialText) {
        const int n = expand_message(initialText, static_cast<int>(strlen(initialText)), m_pText, maxLen);
        EditorNewUndoStep(this);
        record_undo(this, UNDO_INSERTED, m_pText, n, 0, n, 0);
    }
    if (kind == EDIT_ENTRY) {
        EditorSetFont(this, 10);
        m_iWinLeft = 35, m_iWinTop = 38, m_iWidth = 730, m_iHeight = 27;
    } else {
        EditorSetFont(this, 8 + std::clamp<int>(frame::status.TextSize, 0, 4));
        m_iWinLeft = 0, m_iWinTop = 0, m_iWidth = 781, m_iHeight = 68;
    }
    EditorTextChanged(this);
    // Construction is not a change: the first trace line of an editor follows its first edit.
    forget_pending(this);
    m_bChanged = 0;
    m_iTraceCaret = m_iCaretLoc;
    CaretShow(this);
}

Editor::~Editor() { EditorFree(this); }

void EditorFree(Editor* ed) {
    if (!ed) return;
    forget_pending(ed);
    EditorFreeUndo(ed);
    delete[] ed->m_piLineStart;
    ed->m_piLineStart = nullptr;
    delete[] ed->m_pText;
    ed->m_pText = nullptr;
    ed->m_iTextLen = ed->m_iCaretLoc = ed->m_iMaxLen = ed->m_iLineCap = 0;
    ed->m_iSelAnchor = ed->m_iMark = -1;
    if (edState.crntedit == ed) edState.crntedit = nullptr;
}

void EditorsInit(int first) {
    Defer defer;
    frame::StatusRecord& s = frame::status;
    if (first) {
        if (s.WhichEdit == 1 && s.CrntNotebook[0] == 0) frame::IntSettingSet(s.WhichEdit, 0);
        delete edState.notebook;
        delete edState.workspace;
        edState.notebook = new Editor(EDIT_NOTEBOOK, NOTEBOOK_MAX_LEN, nullptr);
        edState.workspace = new Editor(EDIT_WORKSPACE, WORKSPACE_MAX_LEN, nullptr);
        open_notebook(0);
        if (s.WhichEdit == 1) {
            edState.crntedit = edState.notebook;
            EditorHide(edState.workspace);
        } else {
            edState.crntedit = edState.workspace;
            EditorHide(edState.notebook);
        }
        CaretShow(edState.crntedit);
        edState.edit_saved_strip = s.WpActive;
        return;
    }
    if (!FRAME_CHECK(edState.notebook && edState.workspace)) return;
    open_notebook(1);
    if (s.WhichEdit == 1 && NotebookIsOpen()) {
        make_current(edState.notebook, edState.workspace);
    } else {
        frame::IntSettingSet(s.WhichEdit, 0);
        make_current(edState.workspace, edState.notebook);
        EditorClear(edState.workspace);
    }
    EditorFreeUndo(edState.notebook);
    EditorFreeUndo(edState.workspace);
}

void EditorDestroyAll() {
    CaretBlinkStop();
    delete edState.notebook;
    edState.notebook = nullptr;
    delete edState.workspace;
    edState.workspace = nullptr;
}

void EditorSwapHideCounts() {
    if (!edState.notebook || !edState.workspace) return;
    if (edState.notebook->m_iHideCount <= 0) frame::AssertFailed("notebook->iHideCount() > 0", __FILE__, __LINE__);
    if (edState.workspace->m_iHideCount <= 0) frame::AssertFailed("workspace->iHideCount() > 0", __FILE__, __LINE__);
    std::swap(edState.notebook->m_iHideCount, edState.workspace->m_iHideCount);
}

void EditorHide(Editor* ed) {
    if (!ed) {
        ++no_editor_hides;
        return;
    }
    if (++ed->m_iHideCount != 1) return;
    CaretBlinkStop();
    ed->m_bFramed = 0;
    edState.edit_saved_strip = PredictionListShown() ? 1 : 0;
    PredictionSetVisible(0);
}

void EditorShow(Editor* ed) {
    if (!ed) {
        if (no_editor_hides > 0) --no_editor_hides;
        return;
    }
    if (ed->m_iHideCount <= 0) return;
    if (--ed->m_iHideCount != 0) return;
    if (!frame::TextEntryActive) {
        EditorApplyTextSize(ed);
        PredictionSetVisible(edState.edit_saved_strip);
    }
    EditorClearCache();
    EditorPaint(ed);
    CaretShow(ed);
}

void EditorShowCurrent(Editor* ed, int stripVisible) {
    edState.edit_saved_strip = stripVisible;
    EditorShow(ed);
}

// ---------------------------------------------------------------- editing primitives

void EditorSetSelection(Editor* ed, int iBeg, int iEnd) {
    if (!ed) return;
    Defer defer;
    if (iBeg < -1 || iEnd < -1) {
        frame::AssertFailed("iBeg >= -1 && iEnd >= -1", __FILE__, __LINE__);
        iBeg = std::max(iBeg, -1);
        iEnd = std::max(iEnd, -1);
    }
    iBeg = std::min(iBeg, ed->m_iTextLen);
    iEnd = iEnd == -1 ? ed->m_iTextLen : std::min(iEnd, ed->m_iTextLen);
    if (iBeg == iEnd && !ed->m_bSelectMode) {
        ed->m_iSelAnchor = -1;
    } else {
        ed->m_iSelAnchor = iBeg;
    }
    ed->m_iCaretLoc = iEnd;
    ed->m_bCaretPlaced = 0;
    mark_changed(ed, false);
}

int EditorGetSelection(Editor* ed, int* beg, int* end, bool ordered) {
    int b = ed->m_iCaretLoc, e = ed->m_iCaretLoc;
    if (ed->m_iSelAnchor != -1) {
        b = ed->m_iSelAnchor;
        if (ordered && b > e) std::swap(b, e);
    }
    if (beg) *beg = b;
    if (end) *end = e;
    return b;
}

int EditorSelectionLength(Editor* ed) {
    if (!ed || ed->m_iSelAnchor == -1) return -1;
    return std::abs(ed->m_iCaretLoc - ed->m_iSelAnchor);
}

void EditorDeleteSelection(Editor* ed) {
    if (!ed) return;
    Defer defer;
    const int a = ed->m_iSelAnchor, c = ed->m_iCaretLoc, len = ed->m_iTextLen;
    if (a < 0 || a > len || c < 0 || c > len || a == c) return;
    const int beg = std::min(a, c), end = std::max(a, c);
    if (!ed->m_bUndoing) record_undo(ed, UNDO_DELETED, ed->m_pText + beg, end - beg, a, c, ed->m_bSelectMode);
    memmove(ed->m_pText + beg, ed->m_pText + end, static_cast<size_t>(len - end) + 1);
    ed->m_iTextLen -= end - beg;
    ed->m_bSelectMode = 0;
    ed->m_iCaretLoc = beg;
    ed->m_iSelAnchor = -1;
    ed->m_bCaretPlaced = 0;
    if (!FRAME_CHECK(ed->m_iCaretLoc <= ed->m_iTextLen)) ed->m_iCaretLoc = ed->m_iTextLen;
    if (!FRAME_CHECK(ed->m_iTextLen >= 0)) ed->m_iTextLen = 0;
    mark_changed(ed, true);
}

void EditorInsertText(Editor* ed, const char* text, int rewrap) {
    if (!text) return;
    EditorInsertTextN(ed, text, static_cast<int>(strlen(text)), rewrap);
}

void EditorInsertTextN(Editor* ed, const char* text, int length, int rewrap) {
    if (!ed || !ed->m_pText || !text) return;
    Defer defer;
    // A text taken from the editor's own buffer is copied first: the buffer moves under it.
    std::string own;
    if (text >= ed->m_pText && text <= ed->m_pText + ed->m_iMaxLen) {
        own.assign(text, static_cast<size_t>(std::max(length, 0)));
        text = own.data();
    }
    // A selection is replaced by the text.
    const bool replacing = ed->m_iSelAnchor != -1;
    if (replacing) {
        EditorDeleteSelection(ed);
        ed->m_iSelAnchor = -1;
    }
    // An empty text that replaced a selection still leaves the lines to re-wrap.
    int n = length;
    if (n <= 0) {
        if (replacing && rewrap) EditorWrapLines(ed, ed->m_iCaretLoc);
        return;
    }
    int wrap_from = ed->m_iCaretLoc;
    // The message window drops whole leading lines rather than grow past its limit.
    if (ed->m_iKind == EDIT_WORKSPACE && ed->m_iTextLen + n > WORKSPACE_TRIM_AT) {
        // The line starts must be those of the text as it is now (a selection may just have gone).
        EditorWrapLines(ed, ed->m_iCaretLoc);
        const int limit = ed->m_iTextLen + n - WORKSPACE_TRIM_TO;
        int p = -1;
        for (int line = 1; line < ed->m_iLines; ++line) {
            if (ed->m_piLineStart[line] > limit && ed->m_piLineStart[line] <= ed->m_iTextLen) {
                p = ed->m_piLineStart[line];
                break;
            }
        }
        const int caret = ed->m_iCaretLoc;
        const int select_mode = ed->m_bSelectMode;
        ed->m_iSelAnchor = 0;
        ed->m_iCaretLoc = p > 0 ? p : ed->m_iTextLen;
        EditorDeleteSelection(ed);
        ed->m_iCaretLoc = p > 0 ? std::max(caret - p, 0) : 0;
        ed->m_bSelectMode = select_mode;
        wrap_from = 0;
    }
    // An appended text longer than the limit keeps its first part, and the length follows
    // what was kept.
    if (ed->m_iKind == EDIT_WORKSPACE && n > WORKSPACE_TRIM_AT) n = WORKSPACE_TRIM_TO;
    // No editor grows past its capacity.
    if (ed->m_iTextLen + n > ed->m_iMaxLen) {
        n = ed->m_iMaxLen - ed->m_iTextLen;
        if (!FRAME_CHECK(n >= 0)) return;
    }
    if (n > 0) {
        const int at = ed->m_iCaretLoc;
        // The insertion is an undo step (not while an undo is being carried out), then the text
        // after the caret moves up and the new text goes in, with the caret after it.
        if (!ed->m_bUndoing) record_undo(ed, UNDO_INSERTED, text, n, at, at + n, 0);
        memmove(ed->m_pText + at + n, ed->m_pText + at, static_cast<size_t>(ed->m_iTextLen - at) + 1);
        memcpy(ed->m_pText + at, text, static_cast<size_t>(n));
        ed->m_iTextLen += n;
        ed->m_iCaretLoc = at + n;
        ed->m_iSelAnchor = -1;
        ed->m_bCaretPlaced = 0;
        mark_changed(ed, true);
    }
    if (rewrap) EditorWrapLines(ed, wrap_from);
}

void EditorTextChanged(Editor* ed) {
    if (!ed || !ed->m_pText) return;
    Defer defer;
    ed->m_iTextLen = static_cast<int32_t>(strnlen(ed->m_pText, static_cast<size_t>(ed->m_iMaxLen)));
    ed->m_pText[ed->m_iTextLen] = 0;
    ed->m_iCaretLoc = ed->m_iTextLen;
    ed->m_iSelAnchor = -1;
    ed->m_bSelectMode = 0;
    ed->m_bCaretPlaced = 0;
    ed->m_iLines = 1;
    EditorWrapLines(ed, 0);
    mark_changed(ed, true);
}

void EditorSetText(Editor* ed, const char* text, int length) {
    if (!ed || !ed->m_pText || !text) return;
    Defer defer;
    EditorFreeUndo(ed);
    const int n = std::clamp(length, 0, static_cast<int>(ed->m_iMaxLen));
    memmove(ed->m_pText, text, static_cast<size_t>(n));
    ed->m_pText[n] = 0;
    ed->m_iTextLen = n;
    ed->m_iCaretLoc = 0;
    ed->m_iSelAnchor = -1;
    ed->m_bSelectMode = 0;
    ed->m_iMark = -1;
    ed->m_bCaretPlaced = 0;
    ed->m_iCaretXAt = -1;
    ed->m_iTopLine = 0;
    ed->m_iLines = 1;
    EditorWrapLines(ed, 0);
    mark_changed(ed, true);
}

void EditorClear(Editor* ed) {
    if (!ed) return;
    Defer defer;
    if (edState.notebook && edState.crntedit == edState.notebook) return;
    EditorSetSelection(ed, 0, -1);
    EditorDeleteSelection(ed);
    EditorWrapLines(ed, 0);
}

void EditorSetMark(Editor* ed) {
    if (!ed) return;
    int beg = 0;
    EditorGetSelection(ed, &beg, nullptr, true);
    ed->m_iMark = beg;
}

int EditorDeleteSinceMark(Editor* ed) {
    if (!ed) return 0;
    Defer defer;
    if (EditorIsReadOnly()) return 0;
    if (ed->m_iMark < 0) return 1;
    const int mark = std::min(ed->m_iMark, ed->m_iTextLen);
    const int from = std::min(mark, ed->m_iCaretLoc);
    ed->m_iSelAnchor = mark;
    EditorDeleteSelection(ed);
    ed->m_iSelAnchor = -1;
    EditorWrapLines(ed, from);
    ed->m_iMark = -1;
    return 1;
}

int EditorTextSinceMark(Editor* ed, const char** text, int* length) {
    if (!ed || (ed->m_iMark < 0 && !ed->m_bSelectMode)) return 0;
    int mark = ed->m_iMark >= 0 ? ed->m_iMark : (ed->m_iSelAnchor >= 0 ? ed->m_iSelAnchor : ed->m_iCaretLoc);
    mark = std::min(mark, ed->m_iTextLen);
    const int beg = std::min(mark, ed->m_iCaretLoc), end = std::max(mark, ed->m_iCaretLoc);
    if (text) *text = ed->m_pText + beg;
    if (length) *length = end - beg;
    return 1;
}

void EditorToggleSelectMode(Editor* ed) {
    if (!ed) return;
    Defer defer;
    if (ed->m_iTextLen == 0) return;
    if (TakeSecondModifier()) {
        EditorEndSelectMode(ed);
        return;
    }
    if (!ed->m_bSelectMode) {
        ed->m_bSelectMode = 1;
        ed->m_iSelAnchor = ed->m_iCaretLoc;
        ed->m_iMark = ed->m_iCaretLoc;
        mark_changed(ed, false);
    } else {
        EditorEndSelectMode(ed);
    }
}

void EditorEndSelectMode(Editor* ed) {
    if (!ed) return;
    Defer defer;
    ed->m_bSelectMode = 0;
    ed->m_iSelAnchor = -1;
    ed->m_iMark = ed->m_iCaretLoc;
    mark_changed(ed, false);
}

void EditorAddText(Editor* ed, const char* message) {
    if (!message) return;
    EditorAddTextN(ed, message, static_cast<int>(strnlen(message, EDIT_INSERT_BUFSIZE)));
}

void EditorAddTextN(Editor* ed, const char* message, int length) {
    if (!ed || !message || length <= 0) return;
    Defer defer;
    // A notebook opened read-only takes no text. The message's own codes are expanded (Spanish
    // shows "_" as a non-breaking space).
    if (EditorIsReadOnly()) return;
    int n = expand_message(message, length, insert_buffer, EDIT_INSERT_BUFSIZE - 1);
    if (frame::status.Language == 2)
        for (int i = 0; i < n; ++i)
            if (insert_buffer[i] == '_') insert_buffer[i] = static_cast<char>(160);
    // A text that will not fit sounds the rasp; the notebook also says its maximum length.
    if (ed != edState.workspace && ed->m_iTextLen + n > ed->m_iMaxLen) {
        Rasp();
        if (ed == edState.notebook) {
            char text[257];
            snprintf(text, sizeof text, TXT[PROMPT_MAXIMUM_TEXT_LENGTH] ? TXT[PROMPT_MAXIMUM_TEXT_LENGTH] : "%d",
                     ed->m_iMaxLen);
            SystemMessage(text);
        }
    }
    // Word prediction learns that text came and whether it ended a word; a replacing
    // prediction forgets the word it marked.
    PredictionTextAdded(ends_word(static_cast<uint8_t>(message[length - 1])) ? 1 : 0);
    // The text goes in at the caret; a selection mode in force ends with it.
    const bool select_mode = ed->m_bSelectMode != 0;
    EditorInsertTextN(ed, insert_buffer, n, 1);
    if (select_mode) EditorEndSelectMode(ed);
}

bool EditorIsReadOnly() {
    return edState.notebook && edState.crntedit == edState.notebook && NotebookIsOpen() && NotebookReadOnly();
}

// ---------------------------------------------------------------- undo

void EditorNewUndoStep(Editor* ed) {
    if (!ed || !ed->m_arrUndoBuffers[0]) return;
    free_step(ed->m_arrUndoBuffers[UNDO_STEPS - 1]);
    for (int i = UNDO_STEPS - 1; i > 0; --i) ed->m_arrUndoBuffers[i] = ed->m_arrUndoBuffers[i - 1];
    ed->m_arrUndoBuffers[0] = nullptr;
}

void EditorUndo(Editor* ed) {
    if (!ed) return;
    Defer defer;
    ed->m_bUndoing = 1;
    ed->m_bSelectMode = 0;
    int k = 0;
    while (k < UNDO_STEPS && !ed->m_arrUndoBuffers[k]) ++k;
    if (k == UNDO_STEPS) {
        ed->m_bUndoing = 0;
        return;
    }
    const bool prediction = frame::status.WpActive != 0;
    for (UndoEntry* e = ed->m_arrUndoBuffers[k]; e; e = e->pOlder) {
        if (e->iKind == UNDO_DELETED) {
            ed->m_iSelAnchor = -1;
            ed->m_iCaretLoc = std::clamp(std::min(e->iStart, e->iEnd), 0, ed->m_iTextLen);
            EditorInsertText(ed, e->pText, 1);
            if (e->bSelect) EditorSetSelection(ed, e->iStart, e->iEnd);
        } else {
            EditorSetSelection(ed, e->iStart, e->iEnd);
            EditorDeleteSelection(ed);
            EditorWrapLines(ed, std::min(e->iStart, e->iEnd));
        }
        if (prediction) PredictionRefresh(e->iPredMark);
    }
    if (prediction) PredictionRefresh(0);
    free_step(ed->m_arrUndoBuffers[k]);
    for (int from = k + 1, to = 0; from < UNDO_STEPS; ++from, ++to) {
        if (ed->m_arrUndoBuffers[to] != nullptr)
            frame::AssertFailed("m_arrUndoBuffers[j] == NULL", __FILE__, __LINE__);
        ed->m_arrUndoBuffers[to] = ed->m_arrUndoBuffers[from];
        ed->m_arrUndoBuffers[from] = nullptr;
    }
    ed->m_bUndoing = 0;
}

void EditorFreeUndo(Editor* ed) {
    if (!ed) return;
    for (auto& slot : ed->m_arrUndoBuffers) free_step(slot);
    ed->m_bUndoing = 0;
}

void EditorClearUndoSlots(Editor* ed) {
    if (!ed) return;
    for (auto& slot : ed->m_arrUndoBuffers) slot = nullptr;
}

// ---------------------------------------------------------------- update deferral

void EditorUpdate() {
    if (!edState.crntedit) return;
    EditorScrollToCaret(edState.crntedit, -1);
    EditorPaint(edState.crntedit);
}

void EditorBeginUpdate() { ++edState.edit_update_defer; }

void EditorEndUpdate() {
    if (edState.edit_update_defer <= 0) {
        frame::AssertFailed("edit_update_defer > 0", __FILE__, __LINE__);
        edState.edit_update_defer = 0;
        return;
    }
    if (--edState.edit_update_defer != 0) return;
    // The update may itself defer (painting does not change the text), so hold the count.
    ++edState.edit_update_defer;
    EditorUpdate();
    --edState.edit_update_defer;
    trace_changes();
}

void EditorTraceChanges() { trace_changes(); }

// ---------------------------------------------------------------- reading services

int EditorCharBeforeCaret(Editor* ed) {
    if (!ed || ed->m_iCaretLoc <= 0) return 0;
    return static_cast<uint8_t>(ed->m_pText[ed->m_iCaretLoc - 1]);
}

int EditorTextAroundCaret(Editor* ed, char* buf, int size, int* caretInBuf) {
    if (!ed || !buf || size <= 0) return 0;
    const int room = size - 1;
    const int end = std::min(ed->m_iCaretLoc + room / 2, ed->m_iTextLen);
    const int start = std::max(end - room, 0);
    memcpy(buf, ed->m_pText + start, static_cast<size_t>(end - start));
    buf[end - start] = 0;
    if (caretInBuf) *caretInBuf = ed->m_iCaretLoc - start;
    return end - start;
}

// ---------------------------------------------------------------- the current editor

void EditorsCreate() {
    CaretInit();
    EditorsInit(1);
}

void EditorClear() { EditorClear(edState.crntedit); }

void EditorsFree() { EditorDestroyAll(); }

bool EditorIsVisible() { return edState.crntedit ? edState.crntedit->bIsVisible() : no_editor_hides == 0; }

void EditorShow() { EditorShow(edState.crntedit); }

void EditorHide() { EditorHide(edState.crntedit); }

bool EditorIsNotebook() { return edState.crntedit && edState.crntedit == edState.notebook; }

void EditorMakeCurrent(Editor* ed) {
    if (!edState.notebook || !edState.workspace || (ed != edState.notebook && ed != edState.workspace)) return;
    make_current(ed, ed == edState.notebook ? edState.workspace : edState.notebook);
}

void EditorShowWorkspace() {
    if (!edState.workspace) {
        EditorShow(nullptr);
        return;
    }
    if (edState.crntedit != edState.workspace) {
        edState.crntedit = edState.workspace;
        frame::IntSettingSet(frame::status.WhichEdit, 0);
    }
    EditorShow(edState.workspace);
}

// The message window takes the message panel at the top of the screen.
bool MessageWindowContains(int x, int y) { return x >= 0 && x < 800 && y >= 0 && y <= 68; }

void EditorHideCaret() { CaretBlinkStop(); }

void EditorInsertText(const char* text, int length) { EditorAddTextN(edState.crntedit, text, length); }

void EditorDeleteSinceMark() { EditorDeleteSinceMark(edState.crntedit); }

bool EditorHasSelection() { return EditorSelectionLength(edState.crntedit) > 0; }

void EditorDeleteBeforeCaret() { EditorBackspace(edState.crntedit); }

}  // namespace ui
