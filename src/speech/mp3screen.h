// The MP3 screen and the playlist editor, and what the music player shows on them: the playing
// item's title and the play time, drawn only while one of the two screens is up.
#pragma once
#include <string>

namespace speech {

// The player's texts for the screens (any thread): the title (at most 256 characters) and the
// time "M:SS - M:SS".
void Mp3ShowTitle(const std::string& title);
void Mp3ShowTime(const std::string& text);
// The playlist editor's page goes back to the list's start (the list was emptied).
void Mp3ScreenListReset();
// The screen's Play key shows the player's state again.
void Mp3ScreenPlayKeyRedraw();

// The playlist editor (the MP3 screen's "Playlist" key).
void Mp3PlaylistEditor();
// Whether a spelled playlist name may become a file name in the chosen folder: not blank, no
// folder separator, drive colon or wildcard, no control character and no "..".
bool Mp3PlaylistNameOk(const std::string& name);
// The playlist's name as the screens show it: the file name without its folder, or the words
// for a temporary, an empty or a new (never saved) list.
std::string Mp3PlaylistDisplayName();

}  // namespace speech
