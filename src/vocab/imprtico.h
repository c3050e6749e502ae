// Icon import and picture-file icons. Placeholders: each routine leaves a "stub" line in the
// trace.
#pragma once
#include <cstdint>

namespace plat {
class DC;
}

namespace vocab {

// Draws the icon picture file of that name at x, y in the icon size of the key type (on the
// colour when use_colour is set), caching it in the slot when one is given; 0 when it cannot.
int LoadIconFile(int x, int y, const char* name, int keytype, int use_colour, uint32_t colour, int cache_slot,
                 plat::DC* dc);
// Deletes the icons the user imported.
void DeleteImportedIcons();

}  // namespace vocab
