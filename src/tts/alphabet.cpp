// The names of the phoneme and symbol codes in the two phoneme alphabets (two-letter
// "arpabet" and one-letter "asky"), the names of the pipe controls and form-class bits,
// and the spellings of characters that say mode letter speaks.
#include <cctype>
#include <cstring>

#include "tasks.h"

namespace tts {

namespace {

// Two-letter names, index = code. One-letter names are padded with a blank; codes 57..99
// name nothing; 111 (word boundary) is two blanks.
const char* const kNames2[kSymbolCount] = {
    "_ ", "iy", "ih", "ey", "eh", "ae", "aa", "ay", "aw", "ah", "ao", "ow", "oy", "uh", "uw", "rr", "yu", "ax", "ix",
    "ir", "er", "ar", "or", "ur", "w ", "yx", "r ", "l ", "hx", "rx", "lx", "m ", "n ", "nx", "el", "dz", "en", "f ",
    "v ", "th", "dh", "s ", "z ", "sh", "zh", "p ", "b ", "t ", "d ", "k ", "g ", "dx", "tx", "q ", "ch", "jh", "df",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,   // 57..66
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,   // 67..76
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,   // 77..86
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,   // 87..96
    nullptr, nullptr, nullptr,                                                                  // 97..99
    "~ ", "= ", "` ", "' ", "\" ", "/ ", "\\ ", "/\\", "- ", "* ", "# ", "  ", "( ", ") ", "; ", ", ", ". ", "? ", "! ",
    "+ ", "^ "};

// One-letter names, index = code (0 names nothing). Several codes share a letter ("R" rr and
// rx, "l" l and lx, "D" dz and dh): a lookup takes the first.
const char kNames1[kSymbolCount + 1] =
    "_iIeE@aAW^coOUuRYx|BKPMjwyrlhRlmnGLDNfvTDszSZpbtdkg&QqCJF"
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
    "~=`'\"/\\<-*# ();,.?!+^";

const char* const kControlNames[24] = {
    "rate",      "cpause",     "ppause",   "last_voice", "lts_sync",   "new_speaker",    "new_param",
    "save",      "index",      "index_reply", "sync",    "breath_break", "kill_task",    "flush_sync",
    "pitch_change", "latin",   "papause",  "cntrlk",     "reset",      "index_bookmark", "index_wordpos",
    "index_start", "index_stop", "form_class"};

const char* const kFormClassBits[32] = {
    "adj",  "adv",  "art",  "aux",  "be",   "bev",  "conj", "ed",   "have", "ing",    "noun",
    "pos",  "prep", "pron", "subj", "that", "to",   "verb", "who",  "neg",  "intr",   "ref",
    "part", "func", "conj", "char", "refr", "unused", "unused", "mark", "cont", "homo"};

}  // namespace

const char* SymbolName2(int code) {
    if (code < 0 || code >= kSymbolCount || !kNames2[code]) return "  ";
    return kNames2[code];
}

char SymbolName1(int code) {
    if (code < 0 || code >= kSymbolCount) return 0;
    return kNames1[code];
}

int SymbolFromLetter(char c) {
    if (!c || c == ' ') return c == ' ' ? SYM_WORD : -1;
    for (int i = 0; i < kSymbolCount; ++i)
        if (kNames1[i] == c) return i;
    return -1;
}

int SymbolFromPair(char first, char second, int* code) {
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    const char a = lower(first), b = lower(second);
    for (int i = 0; i < kSymbolCount; ++i)
        if (kNames2[i] && kNames2[i][0] == a && kNames2[i][1] == b && !(a == ' ' && b != ' ')) {
            *code = i;
            return 2;
        }
    for (int i = 0; i < kSymbolCount; ++i)
        if (kNames2[i] && kNames2[i][0] == a && kNames2[i][1] == ' ') {
            *code = i;
            return 1;
        }
    return 0;
}

const char* ControlName(int number) { return number >= 0 && number < 24 ? kControlNames[number] : "?"; }
const char* FormClassBitName(int bit) { return bit >= 0 && bit < 32 ? kFormClassBits[bit] : "?"; }

}  // namespace tts

namespace tts {

namespace {
#include "char_spellings.inc"
}  // namespace

const char* CharSpelling(uint8_t c) {
    // Lower-case letters are spelled as their capitals.
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
    return kCharSpellings[c];
}

}  // namespace tts
