// The MP3 screen and the playlist editor. The screen is not built yet: the player's title and
// time are kept for it, and MP3-PLAYER-MENU writes a placeholder trace line.
#include "mp3screen.h"

#include <mutex>

#include "mp3player.h"

#include "platform/sync.h"
#include "platform/trace.h"

namespace speech {

namespace {

struct Mp3ScreenTexts {
    plat::RecursiveLock lock;
    std::string title, time = "0:00 - 0:00";
};

Mp3ScreenTexts& T() {
    static auto* t = new Mp3ScreenTexts;
    return *t;
}

}  // namespace

void Mp3ShowTitle(const std::string& title) {
    std::lock_guard<plat::RecursiveLock> lk(T().lock);
    T().title = title;
}

void Mp3ShowTime(const std::string& text) {
    std::lock_guard<plat::RecursiveLock> lk(T().lock);
    T().time = text;
}

void Mp3ScreenListReset() {}

void Mp3ScreenPlayKeyRedraw() {}

void Mp3Screen() { plat::trace_stub("Mp3Screen"); }

}  // namespace speech
