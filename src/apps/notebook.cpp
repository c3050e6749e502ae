// Notebooks: whether one is open (the current notebook's name in the status) and the read-only
// flag; opening, autosave, the menu and sending text are placeholders that leave a "stub" line.
#include "notebook.h"

#include "frame/Settings.h"
#include "platform/trace.h"

namespace apps {

void NotebookStartAutosave() { plat::trace_stub("NotebookStartAutosave"); }

void NotebookStopAutosave() { plat::trace_stub("NotebookStopAutosave"); }

void NotebookDeleteAll() { plat::trace_stub("NotebookDeleteAll"); }

std::atomic<int32_t> bNotebookReadOnly{0};

int NotebookOpen(const char* name, int reopen) {
    plat::trace_stub("NotebookOpen", "\"%s\" %d", name ? name : "", reopen);
    return 0;
}

bool NotebookIsOpen() { return frame::status.CrntNotebook[0] != 0; }

void NotebookMenu() { plat::trace_stub("NotebookMenu"); }

void NotebookSendText() { plat::trace_stub("NotebookSendText"); }

int NotebookReopen() {
    plat::trace_stub("NotebookReopen");
    return 0;
}

void NotebookClose() { plat::trace_stub("NotebookClose"); }

void NotebookSpeakFile(const char* name) { plat::trace_stub("NotebookSpeakFile", "\"%s\"", name); }

int NotebookSave() {
    plat::trace_stub("NotebookSave");
    return 0;
}

int NotebookToggleView() {
    plat::trace_stub("NotebookToggleView");
    return 0;
}

int ChooseNotebook(char* name, int size, int prompt, int) {
    plat::trace_stub("ChooseNotebook", "%d", prompt);
    if (name && size > 0) name[0] = 0;
    return 0;
}

}  // namespace apps
