// The French word rules: placeholders that give no result and leave a "stub" line in the trace.
#include "morph.h"

#include "platform/trace.h"

namespace language {

void FrenchNounPlural(const char*) { plat::trace_stub("FrenchNounPlural"); }
void FrenchConjugate(const char*, int tense, int person, int verb_class) {
    plat::trace_stub("FrenchConjugate", "%d %d %d", tense, person, verb_class);
}
void FrenchAdjective(const char*, int code, int adj_class, int adj_code) {
    plat::trace_stub("FrenchAdjective", "%d %d %d", code, adj_class, adj_code);
}
int FrenchConjugationMenu(int*, int*) {
    plat::trace_stub("FrenchConjugationMenu");
    return 0;
}
int FrenchWordEntry(const char*, const uint32_t*) {
    plat::trace_stub("FrenchWordEntry");
    return 0;
}

}  // namespace language
