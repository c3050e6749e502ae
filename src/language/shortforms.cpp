// English short forms: the table of abbreviations and the checks that find them in a text or
// a word.
#include "shortforms.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "function.h"

namespace language {

namespace {

constexpr uint8_t kNbsp = 160;

// English abbreviations, written without their final full stop. Each spaced form follows its
// unspaced form, which normalizing puts in its place.
constexpr const char* ShortForms[] = {
    "Adm",   "A.M",    "A. M",    "a.m",   "a. m",      "Apr",   "Assoc", "asst",  "atty",  "Aug",
    "Av",    "Ave",    "bldg",    "Blvd",  "Bros",      "Capt",  "CH",    "Ch",    "cm",    "cms",
    "Cntr",  "Co",     "comdr",   "cont",  "Corp",      "Ctr",   "cu",    "Dec",   "deg",   "Dept",
    "Dist",  "doz",    "Dr",      "e.g",   "e. g",      "equip", "esp",   "est",   "etc",   "ext",
    "Feb",   "fig",    "Flt",     "fn",    "Fr",        "Fri",   "ft",    "Ft",    "Gen",   "gm",
    "Gov",   "ha",     "hr",      "hrs",   "i.e",       "i. e",  "in",    "Inc",   "ins",   "Intl",
    "Jan",   "Jr",     "Jul",     "Jun",   "kg",        "kgs",   "km",    "kt",    "lb",    "lbs",
    "Ltd",   "Mar",    "Mfg",     "mg",    "mgs",       "mi",    "min",   "misc",  "ml",    "mm",
    "Mon",   "Mr",     "Mrs",     "Ms",    "msde",      "msec",  "msecs", "mss",   "Mt",    "Nov",
    "ns",    "nsec",   "nt.wt",   "nt. wt", "Oct",      "oz",    "ozs",   "Pl",    "P.M",   "P. M",
    "p.m",   "p. m",   "P.O",     "P. O",  "p.p.d",     "p. p. d", "pp",  "ppd",   "Pres",  "Prof",
    "qt",    "Rd",     "recd",    "Rep",   "Rev",       "Rte",   "Sat",   "sec",   "secs",  "secy",
    "Sen",   "Sep",    "Sept",    "sq",    "Sr",        "St",    "Ste",   "Sun",   "tbsp",  "tbsps",
    "Thu",   "Thurs",  "tsp",     "tsps",  "Tue",       "Tues",  "Univ",  "U.S",   "U. S",  "U.S.A",
    "U. S. A", "usec", "Vol",     "vs",    "Wed",       "yd",    "yds",
};
static_assert(std::size(ShortForms) == 147);

bool is_separator(uint8_t c) { return (FunctionAttr[c] & FA_SEPARATOR) != 0; }
bool is_white(uint8_t c) { return c == 176 || (frame::CharClass[c] & frame::CC_SPACE) != 0; }
bool is_word_punct(uint8_t c) { return c != 0 && strchr(",.?!;:", c) != nullptr; }
// Neither a separator nor white space: part of a word.
bool is_word_char(uint8_t c) { return !is_separator(c) && !is_white(c); }

bool english() { return frame::status.Language == 0; }

// Whether the text at [from, from + n) equals form followed by '.', a short form with its
// full stop standing as a word of its own.
bool form_at(const char* text, int length, int from, std::string_view form) {
    const int n = static_cast<int>(form.size());
    if (from < 0 || from + n >= length || text[from + n] != '.') return false;
    if (memcmp(text + from, form.data(), form.size()) != 0) return false;
    if (from > 0 && is_word_char(static_cast<uint8_t>(text[from - 1])) && static_cast<uint8_t>(text[from - 1]) != kNbsp)
        return false;
    return from + n + 1 == length || !is_word_char(static_cast<uint8_t>(text[from + n + 1])) ||
           is_word_punct(static_cast<uint8_t>(text[from + n + 1]));
}

}  // namespace

bool IsShortFormStop(const char* text, int length, int dot) {
    if (!text || !english()) return false;
    for (std::string_view form : ShortForms) {
        const int n = static_cast<int>(form.size());
        for (int from = std::max(dot - n, 0); from <= dot; ++from)
            if (form_at(text, length, from, form)) return true;
    }
    return false;
}

int IsShortFormWord(char* word, int length, int normalize) {
    if (!word || length < 2 || !english()) return 0;
    const int from = static_cast<uint8_t>(word[0]) == kNbsp ? 1 : 0;
    // Normalizing: a spaced form with its full stop inside the text gives way to its unspaced
    // form; the rest of that word moves up and blanks fill the room up to the next blank.
    // The longest form at the first place that has one ("U. S. A." rather than "U. S").
    for (int s = from; normalize && s < length; ++s) {
        size_t best = 0;
        for (size_t f = 1; f < std::size(ShortForms); ++f) {
            const std::string_view form = ShortForms[f];
            if (form.find(' ') != std::string_view::npos && (best == 0 || form.size() > strlen(ShortForms[best])) &&
                form_at(word, length, s, form))
                best = f;
        }
        if (best != 0) {
            const std::string_view spaced = ShortForms[best];
            const std::string_view plain = ShortForms[best - 1];
            const int old_end = s + static_cast<int>(spaced.size()) + 1;   // after its full stop
            int word_end = old_end;
            while (word_end < length && word[word_end] != ' ') ++word_end;
            const int shift = static_cast<int>(spaced.size() - plain.size());
            memcpy(word + s, plain.data(), plain.size());
            word[s + plain.size()] = '.';
            memmove(word + old_end - shift, word + old_end, static_cast<size_t>(word_end - old_end));
            memset(word + word_end - shift, ' ', static_cast<size_t>(shift));
            return s == from && old_end == length ? 1 : 0;
        }
    }
    const std::string_view bare(word + from, static_cast<size_t>(length - 1 - from));
    for (std::string_view form : ShortForms)
        if (bare == form) return 1;
    return 0;
}

}  // namespace language
