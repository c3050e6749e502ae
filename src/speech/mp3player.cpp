#include "mp3player.h"

namespace speech {

std::atomic<int32_t> bSoundPlaying{0};

}  // namespace speech
