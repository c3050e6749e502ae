#include "icon.h"

#include "platform/trace.h"

namespace vocab {

void IconDecoderCreate() { plat::trace_stub("IconDecoderCreate"); }

void IconsFree() { plat::trace_stub("IconsFree"); }

int GetIconBitsForDraw(const char*, int*, IconRef*, int) {
    plat::trace_stub_once("GetIconBitsForDraw");
    return 0;
}

int DrawSetZyIcon(const IconRef&, int, uint8_t*) {
    plat::trace_stub_once("DrawSetZyIcon");
    return 0;
}

int DrawSetIconImage(const IconRef&, int, int, int, int, int, uint32_t, int, plat::DC*) {
    plat::trace_stub_once("DrawSetIconImage");
    return 0;
}

int DecodeZyPicture(const uint8_t*, size_t, int, int, uint8_t*, size_t) {
    plat::trace_stub("DecodeZyPicture");
    return 0;
}

void DrawSeqKeys() { plat::trace_stub("DrawSeqKeys"); }

void ClearKeyCache() { plat::trace_stub_once("ClearKeyCache"); }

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
