// The playlist editor's check of spelled playlist names and the playlist's name on the screens.
#include <gtest/gtest.h>

#include "speech/mp3list.h"
#include "speech/mp3screen.h"
#include "ui/prompts.h"
#include "ui/texts.h"

using namespace speech;

// A name is refused when it is blank, is a single dot, or holds two dots in a row, a path
// separator, a colon, a wildcard, a quote, an angle bracket, a bar or a control character. Single
// dots between other characters pass, and so does 0xFC, which is negative where char is signed and
// must not be taken for a control character.
TEST(Mp3ScreenTest, SpelledPlaylistNames) {
    static const struct {
        const char* name;
        bool ok;
    } kCases[] = {
        {"Favourites", true},
        {"Rock 2.0", true},
        {"Lieder f\xFCr Oma", true},
        {"a.b.c", true},
        {"", false},
        {"   ", false},
        {".", false},
        {"..", false},
        {"..\\..\\Storage Card\\VOC\\SETTINGS", false},
        {"x..y", false},
        {"music\\list", false},
        {"music/list", false},
        {"C:list", false},
        {"what?", false},
        {"star*", false},
        {"a\"b", false},
        {"a<b", false},
        {"a>b", false},
        {"a|b", false},
        {"tab\there", false},
        {"new\nline", false},
    };
    for (const auto& c : kCases) EXPECT_EQ(Mp3PlaylistNameOk(c.name), c.ok) << '"' << c.name << '"';
}

// Walks through the four names in turn. The temporary flag wins over the file name.
TEST(Mp3ScreenTest, PlaylistNameShown) {
    g_Mp3Playlist.Clear(1);
    EXPECT_STREQ(Mp3PlaylistDisplayName().c_str(), ui::TXT[ui::PROMPT_EMPTY_PLAYLIST]);
    g_Mp3Playlist.AddAtEnd("\\m\\a.mp3", "A");
    EXPECT_STREQ(Mp3PlaylistDisplayName().c_str(), ui::TXT[ui::PROMPT_NEW_PLAYLIST]);
    g_Mp3Playlist.SetNames("\\USB Storage\\m", "\\USB Storage\\m\\Party.m3u", false);
    EXPECT_EQ(Mp3PlaylistDisplayName(), "Party.m3u");
    g_Mp3Playlist.SetNames("\\tmp", "\\tmp\\Drive.m3u", true);
    EXPECT_STREQ(Mp3PlaylistDisplayName().c_str(), ui::TXT[ui::PROMPT_TEMPORARY_PLAYLIST]);
    // There is no fixture to empty the global playlist, so the test does it itself.
    g_Mp3Playlist.Clear(1);
}
