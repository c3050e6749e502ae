// The settings in force. This holds the members the frame reads so far, with their
// defaults; the full record with its descriptors and files replaces it.
#pragma once
#include <cstdint>

namespace frame {

struct StatusRecord {
    int32_t CrntPage = 1;
    int32_t Beeps = 1;
    int32_t Locations = 1;
    int32_t SpCom = 2;
    int32_t Language = 0;
    int32_t Output = 0;
    int32_t BaudRate = 2;
    int32_t OutMethod = 1;
    int32_t AudPrompts = 0;
    int32_t AutoRepeat = 0;
    int32_t SelTech = 0;
    int32_t AccTime = 0;
    int32_t ReleaseTime = 0;
    int32_t AutoRestart = 1;
    int32_t UseKeyRelease = 0;
    int32_t Synth = 0;
};

extern StatusRecord status;

}  // namespace frame
