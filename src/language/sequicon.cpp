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

int SeqIconPress(int icon, int key, char** message, int* length, bool preview) {
    plat::trace_stub("SeqIconPress", "%d %d %d", icon, key, preview ? 1 : 0);
    if (message) *message = nullptr;
    if (length) *length = 0;
    return SEQ_EMPTY;
}
int SeqAddIcon(int icon) { plat::trace_stub("SeqAddIcon", "%d", icon); return -1; }
void SeqUpdateState(int, int) { plat::trace_stub("SeqUpdateState"); }
int SeqBackspace(int flag) { plat::trace_stub("SeqBackspace", "%d", flag); return 1; }
void SeqDeleteLast() { plat::trace_stub("SeqDeleteLast"); }
void SeqDynamicActivity() { plat::trace_stub("SeqDynamicActivity"); }
void EnterCommMode(int force, int redraw) { plat::trace_stub("EnterCommMode", "%d %d", force, redraw); }
void GotoSpellPage() { plat::trace_stub("GotoSpellPage"); }
int SeqEnterSequence(const char*, int end_code, int, int mode) {
    plat::trace_stub("SeqEnterSequence", "%d %d", end_code, mode);
    return 0;
}
int SeqSelectIcon(const char*, int) { plat::trace_stub("SeqSelectIcon"); return -1; }
bool SeqSelectTheme(int count) { plat::trace_stub("SeqSelectTheme", "%d", count); return false; }
void SeqSetTheme(int count) { plat::trace_stub("SeqSetTheme", "%d", count); }
void SeqSetThemeHere() { plat::trace_stub("SeqSetThemeHere"); }
int SeqPreviewKey(int key) { plat::trace_stub("SeqPreviewKey", "%d", key); return 0; }
int ResolveMessageText(char*, int*, int, const char*) { plat::trace_stub("ResolveMessageText"); return 1; }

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
