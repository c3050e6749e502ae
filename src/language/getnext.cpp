#include "getnext.h"

#include "platform/trace.h"

namespace language {

uint8_t CrntFunction = 0;
uint8_t CrntElement = 0;
uint8_t FuncArgs[2] = {0, 0};
char ParsedParam[261] = "";

char* PlaybackMsg = nullptr;
int32_t PlaybackPos = 0;

std::atomic<int32_t> bQwertyShown{0};

void QwertyKeyAt(int, uint8_t* character, uint8_t* function) {
    plat::trace_stub("QwertyKeyAt");
    *character = 0;
    *function = 0;
}

bool QwertyKeyOrigin(int, int*, int*) {
    plat::trace_stub_once("QwertyKeyOrigin");
    return false;
}

}  // namespace language
