// The word-prediction menus: placeholders that leave a "stub" line in the trace.
#include "wp_menu.h"

#include "platform/trace.h"

namespace language {

int HighlightColorMenu(int, uint32_t*, uint32_t*) {
    plat::trace_stub("HighlightColorMenu");
    return 0;
}

void WordPredictionMenu() { plat::trace_stub("WordPredictionMenu"); }

}  // namespace language
