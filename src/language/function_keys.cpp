// Key functions of the language engine that are not built yet: key set-up, storing the message
// window's text on a key, dice, random choice of a page key, and the plural of the word at the
// caret. Placeholders: each routine leaves a "stub" line in the trace.
#include "function.h"
#include "platform/trace.h"

namespace language {

void KeySetup(int key) { plat::trace_stub("KeySetup", "%d", key); }

void StoreTextToKey() { plat::trace_stub("StoreTextToKey"); }

void RollDice(int count) { plat::trace_stub("RollDice", "%d", count); }

int RandomChoice(int page) {
    plat::trace_stub("RandomChoice", "%d", page);
    return -1;
}

void Plural() { plat::trace_stub("Plural"); }

}  // namespace language
