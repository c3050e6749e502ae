// Copying activities from the current user area to another one: the activities are exported
// with every record (header, keys, hidden keys, exclusions) into the import area (10), the
// other area is loaded, each is imported there under a free number (or in the place of a
// same-named activity the user agreed to replace) with its recordings, re-laid when the other
// area's rows are of another length, and the current area comes back. Logic thread only.
#pragma once
#include <cstdint>

namespace vocab {

// "Copy All Activities" (all 1) and "Copy Selected Activities" (all 0) of the copy menu.
void CopyActivitiesCmd(int all);

// The multi-select list of activities under the title prompt over marked (MAX_ACTIVITIES bytes,
// one per directory position, nonzero = selected): 1 when the user confirmed with OK.
int ChooseActivitiesFromList(int prompt, uint8_t* marked);

// Copies the activities at the marked directory positions (null: every one) with all their
// records into the import area, which must exist; false (after the message) when it is full.
bool ExportActivities(const uint8_t* marked);
// Imports the import area's activities into the current user area, whose rows hold keys rows
// long; the recordings come from user area fromArea, whose rows held fromKeys keys. Same-named
// activities are replaced only when the user agrees. Stops at the first one that does not fit
// (removing what was written of it and naming it). The number of activities imported.
int ImportActivities(int fromArea, int fromKeys);

}  // namespace vocab
