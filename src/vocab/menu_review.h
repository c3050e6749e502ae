// The vocabulary review and the expanded vocabulary search: the entries they build from the
// records of the current user area, and the review state the vocabulary menus set.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vocab {

// The kinds of record a review goes through, and its scopes (0 All goes through kinds 1 to 3).
inline constexpr int REVIEW_ACTIVITIES = 1, REVIEW_CORE = 2, REVIEW_PAGES = 3, REVIEW_DICTIONARY = 4,
                     REVIEW_DYNAMIC = 5;
inline constexpr int REVIEW_SCOPE_ALL = 0;
// Destinations: the display, the display and speech, the output method.
inline constexpr int REVIEW_TO_DISPLAY = 0, REVIEW_TO_SPEAKER = 1, REVIEW_TO_OUTPUT = 2;
// Every text of an entry is cut to this many characters, the last three then "...".
inline constexpr int REVIEW_TEXT_MAX = 48;

struct ReviewSettings {
    int destination = REVIEW_TO_DISPLAY;
    int method = 0;   // 0 STEP, 1 AUTO
    int scope = REVIEW_SCOPE_ALL;
    int kind = REVIEW_ACTIVITIES;
};
extern ReviewSettings Review;

// One reviewed record: its lines as shown and sent, and what speaking it says.
struct ReviewEntry {
    std::vector<std::string> lines;
    std::string spoken;
};

// A text cut to REVIEW_TEXT_MAX characters, ending in "..." when cut.
std::string ReviewCut(const std::string& text);
// The keys a review of the kind goes through, in order.
std::vector<std::vector<uint8_t>> ReviewKeys(int kind);
// The entry of a record of the kind; false when the record does not exist.
bool ReviewEntryOf(int kind, const std::vector<uint8_t>& key, ReviewEntry* entry);
// The kinds a scope goes through.
std::vector<int> ReviewKindsOf(int scope);
// Every entry of a scope (0 All, 1 to 5 a kind alone), as a review to the output method sends it.
std::vector<ReviewEntry> ReviewAllEntries(int scope);

// One match of the search: what the record is (icon names, or page or activity name with the
// key) and its message as text.
struct SearchMatch {
    std::string description;
    std::string message;
};
// The areas of a search scope (0 All, 1 Activities, 2 Core, 3 Pages).
std::vector<int> SearchAreasOf(int scope);
// Where a search of one area stands: the key of the record it returned last.
struct SearchCursor {
    int area = 0;
    uint8_t key[32] = {};
    int token = -1;   // -1: from the area's first record
};
// The match a record of area 1, 6 or 7 makes; false for a record the search leaves out (not an
// icon sequence, page key or activity key, or of a page or activity left out of the ravu zerav).
bool SearchMatchOf(int area, const uint8_t* key, int keyLen, SearchMatch* match);
// The next match of the cursor's area; false at the area's end.
bool SearchNext(SearchCursor& cursor, const char* word, SearchMatch* match);
// Every match of the scope.
std::vector<SearchMatch> SearchAll(int scope, const char* word);

// Runs the review to the current destination from the start of Review.kind.
void RunReview();

}  // namespace vocab
