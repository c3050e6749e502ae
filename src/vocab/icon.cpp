#include "icon.h"
#include "icon_pictures.h"

#include "platform/trace.h"

namespace vocab {

void IconsFree() {
    IconSetsCloseAll();
    IconDecoderDestroy();
}

void VocabStartup() { plat::trace_stub("VocabStartup"); }

int IconKeyLook(int icon, IconKeyLookInfo* look) {
    plat::trace_stub("IconKeyLook", "%d", icon);
    if (look) {
        look->color = 0xFFFFFF;
        look->label[0] = 0;
        look->icon[0] = 0;
    }
    return 0;
}

void IconBrowseCmd() { plat::trace_stub("IconBrowseCmd"); }

}  // namespace vocab
