// Notebooks. Placeholders: each routine leaves a "stub" line in the trace.
#pragma once

namespace apps {

// Starts and stops the notebook autosave.
void NotebookStartAutosave();
void NotebookStopAutosave();
// Closes the open notebook and deletes every notebook of the current user area.
void NotebookDeleteAll();

}  // namespace apps
