#include "icon.h"
#include "icon_pictures.h"

#include "platform/trace.h"

namespace vocab {

void IconsFree() {
    IconSetsCloseAll();
    IconDecoderDestroy();
}

int IconKeyLook(int icon, IconKeyLookInfo* look) {
    plat::trace_stub("IconKeyLook", "%d", icon);
    if (look) {
        look->color = 0xFFFFFF;
        look->label[0] = 0;
        look->icon[0] = 0;
    }
    return 0;
}

}  // namespace vocab
