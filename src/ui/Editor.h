// The text editors: the message window, the notebook and the one-line editor of the text
// entry. Not built yet: the current editor is only visible or hidden, and text inserted into
// it is written to the trace ("editor insert"); the other routines are placeholders that leave
// a "stub" line in the trace.
#pragma once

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

}  // namespace ui
