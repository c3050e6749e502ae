// The LTS task's state, shared by the word loop (lts.cpp), the dictionary lookup
// (lookup.cpp) and the letter-to-sound readers and rules (lts_rules.cpp).
#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>

#include "lts_letters.h"
#include "tasks.h"

namespace tts {

struct LtsElement {
    uint16_t w[8] = {};
    int n = 0;   // the element word and its argument words
};

struct LtsState {
    // The input window: elements read ahead (the next one, or the next word's).
    std::deque<LtsElement> ahead;

    LtsChar word[kLtsWordMax + 1];
    int len = 0;
    LtsElement separator;       // what ended the word
    int fc_index = 0;
    int fc_last = -1;
    uint32_t form_class[257] = {};
    int clause_kind = 0;        // 0 clause start, 2 inside, 1 after a question word
    uint16_t lead = SYM_WORD, trail = SYM_WORD;
    uint32_t punct_flags = 0;
    int spell_first = 0, spell_end = 0;   // the part of the word a handler's "spell it" spells
    int title_countdown = 0;
    uint16_t sign_char = 0;
    int plural = 0;
    char decimal_point = '.', group_separator = ',';
    char lookup[kLtsWordMax + 3] = {};
    bool single_letter = false, abbrev = false;
    int hit_kind = 0;
    int last_code = SYM_WORD;
    int name_words = 0;          // words since the pronunciation flag "name" was set
    bool abbrev_with_period = false;
    LtsRuleWork rules;           // the letter rules' letters and phoneme list
    // Homograph entries whose default reading this instance has used (their bit 25 no longer
    // counts here; the shared main dictionary is never written).
    std::unordered_set<uint32_t> homograph_used;
};

LtsState* LtsStateOf(TtsHandle* h);
std::recursive_mutex& UserDictLock(TtsHandle* h);
int ls_dict_find_word(TtsHandle* h, LtsState* st, const TtsDictionary& dict);
int UserDictLookup(TtsHandle* h, LtsState* st, const TtsDictionary& dict);
// The reading that the user dictionary, else the main dictionary, holds for the spelling (as
// codes ending in 0), without writing it or touching the word's form class; null when
// neither holds the word.
const char* LtsDictReading(TtsHandle* h, const std::string& spelling);
// The listings of a dictionary: "Total ... entries: N" and a line an entry.
// The entry's text: its spelling, a NUL, then its pronunciation as two-letter phoneme names.
// False when there is no such entry.
bool UserDictEntryText(const TtsDictionary& d, uint32_t index, std::string* out);
// The index of the main dictionary's entry spelled exactly so, -1 when none.
int32_t MainDictFind(const TtsDictionary& d, const std::string& spelling);
std::string DictionaryListText(const TtsDictionary& d, bool user);
TtsResult DictionaryList(const TtsDictionary& d, bool user, const std::string& device_path);

}  // namespace tts
