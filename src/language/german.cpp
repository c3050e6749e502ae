// The German word rules: placeholders that give no result and leave a "stub" line in the trace.
#include "morph.h"

#include "platform/trace.h"

namespace language {

void GermanNounForm(const char*, int form) { plat::trace_stub("GermanNounForm", "%d", form); }
void GermanConjugate(const char*, int tense, int person, int verb_class) {
    plat::trace_stub("GermanConjugate", "%d %d %d", tense, person, verb_class);
}
void GermanAdjective(const char*, int code, int degree, int adj_class) {
    plat::trace_stub("GermanAdjective", "%d %d %d", code, degree, adj_class);
}
int GermanConjugationMenu(int*, int*) {
    plat::trace_stub("GermanConjugationMenu");
    return 0;
}
int GermanWordEntry(const char*, int, const uint32_t*) {
    plat::trace_stub("GermanWordEntry");
    return 0;
}
void GerLoadLists() { plat::trace_stub_once("GerLoadLists"); }
void GerFreeLists() {}

}  // namespace language
