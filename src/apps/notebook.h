// Notebooks. Placeholders: each routine leaves a "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

namespace apps {

// Starts and stops the notebook autosave.
void NotebookStartAutosave();
void NotebookStopAutosave();
// Closes the open notebook and deletes every notebook of the current user area.
void NotebookDeleteAll();
// Opens a notebook by name into the notebook editor (0 on failure: no notebook can be read yet).
int NotebookOpen(const char* name, int reopen);
// Whether a notebook is open: the CrntNotebook setting names one.
bool NotebookIsOpen();
// Set while the open notebook is read-only or locked by the user; the editor refuses changes.
extern std::atomic<int32_t> bNotebookReadOnly;

// NOTEBOOK-MENU, PRINT-NOTEBOOK, OPEN-NOTEBOOK (the function parameter names the notebook),
// CLOSE-NOTEBOOK, SPEAK-NOTEBOOK (a notebook by name), SAVE-NOTEBOOK (1 when saved) and
// HIDE/SHOW-NOTEBOOK (1 when switched).
void NotebookMenu();
void NotebookSendText();
int NotebookReopen();
void NotebookClose();
void NotebookSpeakFile(const char* name);
int NotebookSave();
int NotebookToggleView();

// The current area's notebooks under the title prompt (and the second one, or 0): 1 with the
// chosen name in name (at most size - 1 characters), 0 when cancelled. Not built yet: a
// placeholder that leaves a "stub" line in the trace and is cancelled.
int ChooseNotebook(char* name, int size, int prompt, int prompt2);

}  // namespace apps
