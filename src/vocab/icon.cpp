// Icons: freeing the icon sets and the icon decoder, and the look (colour, label, picture) of
// an icon key from the key grid.
#include "icon.h"
#include "icon_pictures.h"

#include <cstdio>

#include "keys.h"

namespace vocab {

void IconsFree() {
    IconSetsCloseAll();
    IconDecoderDestroy();
}

int IconKeyLook(int icon, IconKeyLookInfo* look) {
    if (!look) return 0;
    look->color = 0xFFFFFF;
    look->label[0] = 0;
    look->icon[0] = 0;
    const int location = icon >= 0 && icon < KEY_ICONS ? IconKeyLocation(icon) : -1;
    if (location < 0 || location >= KEY_SLOTS) return 0;
    const KeyRecord& key = keysState.KeyGrid[location];
    look->color = key.ColorWord();
    std::snprintf(look->label, sizeof look->label, "%s", static_cast<const char*>(key.Label));
    std::snprintf(look->icon, sizeof look->icon, "%s", static_cast<const char*>(key.IconFile));
    return 1;
}

}  // namespace vocab
