#include "sequicon.h"

#include "platform/trace.h"

namespace language {

int IconSequenceAdd(uint8_t icon, char** message) {
    plat::trace_stub("IconSequenceAdd", "%d", icon);
    *message = nullptr;
    return 0;
}

bool IconSequenceOpen() {
    plat::trace_stub("IconSequenceOpen");
    return false;
}

void IconSequenceRemoveLast() { plat::trace_stub("IconSequenceRemoveLast"); }

const char* SequenceAbortText() {
    plat::trace_stub("SequenceAbortText");
    return "ABORT";
}

void SeqReset(int, int, int) { plat::trace_stub("SeqReset"); }

void SequenceRefresh() { plat::trace_stub("SequenceRefresh"); }

void IconSequenceReset() { plat::trace_stub("IconSequenceReset"); }

void GoHome(int force) { plat::trace_stub("GoHome", "%d", force); }

void GotoSpellPageOneWord() { plat::trace_stub("GotoSpellPageOneWord"); }

const char* IconToPictureText(const char* text) {
    plat::trace_stub_once("IconToPictureText");
    return text;
}

}  // namespace language
