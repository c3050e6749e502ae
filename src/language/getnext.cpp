#include "getnext.h"

namespace language {

uint8_t CrntFunction = 0;
uint8_t CrntElement = 0;
uint8_t FuncArgs[2] = {0, 0};
char ParsedParam[261] = "";

char* PlaybackMsg = nullptr;
int32_t PlaybackPos = 0;

std::atomic<int32_t> bQwertyShown{0};

}  // namespace language
