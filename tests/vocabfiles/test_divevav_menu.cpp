// The masking menu's arithmetic: where the scroll thumb stands, which rows a touch on the
// scroll bar shows, and how a spelled text is cut into phrases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vocabfiles/divevav_menu.h"

using namespace vocabfiles;

namespace {

TEST(DivevavThumb, PlaceOnTheTrack) {
    struct Case {
        int count, first, page, top;
    };
    const std::vector<Case> cases = {
        {11, 0, 11, -1},    // a page holds them all: no scroll bar
        {12, 0, 11, 151},   // one more: the bar, thumb at the top
        {100, 10, 11, 151},  // still within the first page
        {100, 11, 11, 151 + 11 * 352 / 100},
        {100, 50, 19, 151 + 50 * 352 / 100},
        {100, 89, 11, 481},  // the last page
        {100, 81, 19, 481},
        {1000, 970, 19, 481},
        {1000, 940, 19, 481},   // 151 + 330 reaches the bottom
        {1000, 935, 19, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.first << " " << c.page);
        EXPECT_EQ(DivevavThumbTop(c.count, c.first, c.page), c.top);
    }
}

TEST(DivevavThumb, TouchOnTheScrollBar) {
    struct Case {
        const char* name;
        int count, page, first, y, thumb, target;
    };
    const std::vector<Case> cases = {
        {"top of the track", 100, 11, 33, 151, 267, 0},
        {"the first page's place gives page -1: the top", 100, 11, 33, 170, 267, 0},
        {"middle", 100, 11, 0, 326, 151, 44},       // 10 pages x 0.5 = 5 -> page 4
        {"bottom", 100, 11, 0, 505, 151, 99},       // t = 1: (10 pages - 1) x 11
        {"the place of the rows shown: a page down", 100, 11, 44, 330, 305, 55},
        {"the place of the rows shown, at the thumb: a page up", 100, 11, 44, 310, 305, 33},
        {"a page up from the top changes nothing", 100, 11, 0, 155, 151, -1},
        {"a page down stops at the last full page", 99, 11, 88, 505, 481, -1},
        {"the last page of an uneven count", 100, 11, 88, 505, 481, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DivevavScrollTarget(c.count, c.page, c.first, c.y, c.thumb), c.target);
    }
}

TEST(DivevavSpell, Phrases) {
    struct Case {
        const char* text;
        std::vector<std::string> phrases;
    };
    const std::vector<Case> cases = {
        {"Dog, cat", {"dog", "cat"}},
        {"  ...Good   Morning;how are you", {"good morning", "how are you"}},
        {"don't stop-start", {"don't stop-start"}},
        {"a\x01" "b, \xC9T\xC9", {"ab", "\xE9t\xE9"}},
        {",,, ;", {}},
        {"short, abcdefghijklmnopqrstuvwxyzabcdefg", {"short"}},   // over 32 left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DivevavSpellPhrases(c.text), c.phrases);
    }
}

}  // namespace
