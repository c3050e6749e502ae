// What the music player shows on its screen: the playing item's title and the play time. They
// are drawn only while the MP3 screen or the playlist editor is up.
#pragma once
#include <string>

namespace speech {

void Mp3ShowTitle(const std::string& title);
void Mp3ShowTime(const std::string& text);
// The playlist editor's page goes back to the list's start (the list was emptied).
void Mp3ScreenListReset();
// The screen's Play key shows the player's state again.
void Mp3ScreenPlayKeyRedraw();

}  // namespace speech
