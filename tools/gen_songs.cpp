// Build-time generator of the song table of the SING function.
//
//   gen_songs SONGS DICTIONARY OUTPUT
//
// Reads the authored songs (data/songs.txt: the words of each song with their notes) and the
// CMU pronouncing dictionary (the index.js of the npm package cmu-pronouncing-dictionary,
// one line  "word": "ARPABET PHONEMES",  a word), and writes a C++ source (OUTPUT) that
// defines speech::SongTable[14]: each song's title and its phoneme string in the speech
// engine's singing notation, "[" phonemes "]", every phoneme written with its two-letter
// name, its duration in ms and its note number, name<duration,note>; words are separated by
// a blank, a rest is the silence phoneme with a duration alone, _<duration>.
//
// Input (UTF-8; a '#' at the start of a line or after a blank starts a comment; blank lines
// are skipped):
//   song TITLE               a new song (14 of them, in table order)
//   beat MS                  the length of one beat in ms (at least 50), before the notes
//   pronounce WORD PH...     phonemes, in the dictionary's ARPAbet, of a word it lacks
//   rest BEATS               a pause
//   WORD SYLLABLE...         a sung word: the dictionary's word (lower case; "word(2)" picks
//                            its second pronunciation) and one SYLLABLE a vowel of it, each
//                            NOTE:BEATS, or several joined by "+" for a vowel held over
//                            several notes. NOTE is a letter C to B, an optional "#" or "b"
//                            and an octave 2 to 5: C2 is note 1 (64 Hz), C3 note 13 (128 Hz),
//                            C5 note 37 (512 Hz), the highest.
//
// A syllable's consonants come out of its notes: each lasts 70 ms (sonorants 80), shortened
// together so that they take at most 40% of the syllable; they sing at the pitch of the note
// they stand beside. Between two vowels the last consonant starts the next syllable, and the
// one before it too when the two form an onset ("tr", "pl", "st" ...). A vowel before an "r"
// that starts no syllable becomes the r-coloured vowel ("ar", "or" ...), an unstressed "AH"
// the reduced vowel "ax".
//
// Refused, with "file:line: message" on stderr and exit status 1: unknown directives, words
// missing from the dictionary, a syllable count that differs from the word's vowels, notes
// outside C2 to C5, bad beats, phonemes without an engine name, and a song count other than 14.
// The output is written to a temporary file and renamed into place.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unordered_map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSongs = 14;
constexpr int kLowestNote = 1, kHighestNote = 37;

// ARPAbet of the dictionary (stress digits removed) to the engine's two-letter names.
struct PhonemeName {
    const char* arpabet;
    const char* engine;
    bool vowel;
};
constexpr PhonemeName kPhonemes[] = {
    {"AA", "aa", true},  {"AE", "ae", true},  {"AH", "ah", true},  {"AO", "ao", true},  {"AW", "aw", true},
    {"AY", "ay", true},  {"EH", "eh", true},  {"ER", "rr", true},  {"EY", "ey", true},  {"IH", "ih", true},
    {"IY", "iy", true},  {"OW", "ow", true},  {"OY", "oy", true},  {"UH", "uh", true},  {"UW", "uw", true},
    {"B", "b", false},   {"CH", "ch", false}, {"D", "d", false},   {"DH", "dh", false}, {"F", "f", false},
    {"G", "g", false},   {"HH", "hx", false}, {"JH", "jh", false}, {"K", "k", false},   {"L", "l", false},
    {"M", "m", false},   {"N", "n", false},   {"NG", "nx", false}, {"P", "p", false},   {"R", "r", false},
    {"S", "s", false},   {"SH", "sh", false}, {"T", "t", false},   {"TH", "th", false}, {"V", "v", false},
    {"W", "w", false},   {"Y", "yx", false},  {"Z", "z", false},   {"ZH", "zh", false},
};
// A vowel followed by an "r" that starts no syllable: the engine's r-coloured vowel.
constexpr const char* kRColoured[][2] = {{"AA", "ar"}, {"AO", "or"}, {"OW", "or"}, {"IH", "ir"}, {"IY", "ir"},
                                         {"EH", "er"}, {"EY", "er"}, {"AE", "er"}, {"UH", "ur"}, {"UW", "ur"}};
// Two consonants that may start a syllable together.
bool IsOnsetPair(const std::string& a, const std::string& b) {
    if (b == "R" || b == "L" || b == "W")
        return a == "P" || a == "B" || a == "T" || a == "D" || a == "K" || a == "G" || a == "F" || a == "TH" ||
               a == "SH";
    if (a == "S") return b == "P" || b == "T" || b == "K" || b == "M" || b == "N";
    return false;
}
bool IsSonorant(const std::string& p) { return p == "L" || p == "R" || p == "M" || p == "N" || p == "NG" || p == "W" || p == "Y"; }

struct Error {
    std::string message;
};
[[noreturn]] void Fail(const std::string& where, const std::string& message) { throw Error{where + ": " + message}; }

const PhonemeName* FindPhoneme(const std::string& arpabet) {
    for (const auto& p : kPhonemes)
        if (arpabet == p.arpabet) return &p;
    return nullptr;
}

struct Note {
    int number;
    double beats;
};

// "G#3" -> note number; 0 when malformed or outside C2 to C5.
int ParseNoteName(const std::string& text) {
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};   // A B C D E F G
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return 0;
    int semitone = kSemitone[text[0] - 'A'];
    size_t i = 1;
    if (text[i] == '#') ++semitone, ++i;
    else if (text[i] == 'b') --semitone, ++i;
    if (i + 1 != text.size() || text[i] < '2' || text[i] > '5') return 0;
    const int number = (text[i] - '2') * 12 + semitone + 1;
    return number >= kLowestNote && number <= kHighestNote ? number : 0;
}

double ParseBeats(const std::string& where, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double beats = strtod(text.c_str(), &end);
    if (text.empty() || *end || errno || !(beats > 0) || beats > 16) Fail(where, "bad beats \"" + text + "\"");
    return beats;
}

// "C4:1+D4:.5" -> the notes of one syllable.
std::vector<Note> ParseSyllable(const std::string& where, const std::string& text) {
    std::vector<Note> notes;
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, '+')) {
        const size_t colon = part.find(':');
        if (colon == std::string::npos) Fail(where, "a syllable is NOTE:BEATS, not \"" + part + "\"");
        const int number = ParseNoteName(part.substr(0, colon));
        if (!number) Fail(where, "bad note \"" + part.substr(0, colon) + "\" (C2 to C5)");
        notes.push_back({number, ParseBeats(where, part.substr(colon + 1))});
    }
    if (notes.empty()) Fail(where, "empty syllable");
    return notes;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> words;
    std::stringstream in(text);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// The dictionary: word -> its phonemes as the dictionary writes them (with stress digits, separated
// by blanks). They are split only for the words the songs use: the dictionary has over 130,000.
using Dictionary = std::unordered_map<std::string, std::string>;

Dictionary ReadDictionary(const char* path) {
    std::ifstream in(path);
    if (!in) throw Error{std::string(path) + ": cannot be read"};
    Dictionary dict;
    std::string line;
    while (std::getline(in, line)) {
        // "  "word": "PH ONES","
        const size_t q1 = line.find('"');
        if (q1 == std::string::npos) continue;
        const size_t q2 = line.find('"', q1 + 1);
        if (q2 == std::string::npos || line.compare(q2, 3, "\": ") != 0) continue;
        const size_t q3 = q2 + 3;
        const size_t q4 = line.find('"', q3 + 1);
        if (line[q3] != '"' || q4 == std::string::npos) continue;
        dict.emplace(line.substr(q1 + 1, q2 - q1 - 1), line.substr(q3 + 1, q4 - q3 - 1));
    }
    if (dict.size() < 1000) throw Error{std::string(path) + ": not the pronouncing dictionary"};
    return dict;
}

std::string Base(const std::string& phoneme) {
    std::string b = phoneme;
    while (!b.empty() && isdigit(static_cast<unsigned char>(b.back()))) b.pop_back();
    return b;
}

struct Syllable {
    std::vector<std::string> onset, coda;   // ARPAbet bases
    std::string vowel;                      // engine name
};

// Splits a word's phonemes into its syllables (one a vowel).
std::vector<Syllable> Syllabify(const std::string& where, const std::vector<std::string>& phonemes) {
    std::vector<std::string> base;
    std::vector<size_t> vowels;
    for (const auto& p : phonemes) {
        const PhonemeName* name = FindPhoneme(Base(p));
        if (!name) Fail(where, "phoneme \"" + p + "\" has no engine name");
        if (name->vowel) vowels.push_back(base.size());
        base.push_back(Base(p));
    }
    if (vowels.empty()) Fail(where, "a word without a vowel");
    std::vector<Syllable> out(vowels.size());
    // An unstressed "AH" is the reduced vowel, the engine's "ax".
    for (size_t s = 0; s < vowels.size(); ++s)
        out[s].vowel = phonemes[vowels[s]] == "AH0" ? "ax" : FindPhoneme(base[vowels[s]])->engine;
    for (size_t i = 0; i < vowels[0]; ++i) out[0].onset.push_back(base[i]);
    for (size_t s = 0; s < vowels.size(); ++s) {
        const size_t from = vowels[s] + 1, to = s + 1 < vowels.size() ? vowels[s + 1] : base.size();
        size_t split = to;   // consonants from split on start the next syllable
        if (s + 1 < vowels.size() && to > from) {
            split = to - 1;
            if (split > from && IsOnsetPair(base[split - 1], base[split])) --split;
        }
        for (size_t i = from; i < split; ++i) out[s].coda.push_back(base[i]);
        for (size_t i = split; i < to; ++i) out[s + 1].onset.push_back(base[i]);
        // An "r" closing the syllable colours its vowel.
        if (!out[s].coda.empty() && out[s].coda.front() == "R") {
            for (const auto& rc : kRColoured)
                if (base[vowels[s]] == rc[0]) {
                    out[s].vowel = rc[1];
                    out[s].coda.erase(out[s].coda.begin());
                    break;
                }
        }
    }
    return out;
}

std::string Phoneme(const std::string& name, long ms, int note) {
    return name + "<" + std::to_string(ms) + "," + std::to_string(note) + ">";
}

// One sung syllable in the engine's notation.
std::string Sing(const Syllable& syllable, const std::vector<Note>& notes, int beat_ms) {
    double total = 0;
    for (const auto& n : notes) total += n.beats * beat_ms;
    double consonants = 0;
    for (const auto* part : {&syllable.onset, &syllable.coda})
        for (const auto& c : *part) consonants += IsSonorant(c) ? 80 : 70;
    const double scale = consonants > 0.4 * total ? 0.4 * total / consonants : 1.0;
    auto length = [&](const std::string& c) { return std::lround((IsSonorant(c) ? 80 : 70) * scale); };
    std::string out;
    long onset = 0, coda = 0;
    for (const auto& c : syllable.onset) {
        out += Phoneme(FindPhoneme(c)->engine, length(c), notes.front().number);
        onset += length(c);
    }
    for (const auto& c : syllable.coda) coda += length(c);
    for (size_t i = 0; i < notes.size(); ++i) {
        long ms = std::lround(notes[i].beats * beat_ms);
        if (i == 0) ms -= onset;
        if (i + 1 == notes.size()) ms -= coda;
        out += Phoneme(syllable.vowel, ms < 20 ? 20 : ms, notes[i].number);
    }
    for (const auto& c : syllable.coda) out += Phoneme(FindPhoneme(c)->engine, length(c), notes.back().number);
    return out;
}

struct Song {
    std::string title;
    int beat_ms = 0;
    std::vector<std::string> words;   // each in the engine's notation
};

std::vector<Song> ReadSongs(const char* path, Dictionary& dict) {
    std::ifstream in(path);
    if (!in) throw Error{std::string(path) + ": cannot be read"};
    std::vector<Song> songs;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = std::string(path) + ":" + std::to_string(number);
        // A comment starts at a '#' that begins the line or follows a blank ("C#3" is a note).
        for (size_t hash = line.find('#'); hash != std::string::npos; hash = line.find('#', hash + 1))
            if (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t') {
                line.erase(hash);
                break;
            }
        std::vector<std::string> words = Split(line);
        if (words.empty()) continue;
        const std::string& head = words[0];
        if (head == "song") {
            const size_t start = line.find("song") + 4;
            Song song;
            song.title = line.substr(line.find_first_not_of(" \t", start));
            while (!song.title.empty() && isspace(static_cast<unsigned char>(song.title.back()))) song.title.pop_back();
            for (unsigned char c : song.title)
                if (c < 32 || c > 126 || c == '"' || c == '\\') Fail(where, "a title is plain ASCII without quotes");
            songs.push_back(song);
            continue;
        }
        if (head == "pronounce") {
            if (words.size() < 3) Fail(where, "pronounce WORD PHONEMES...");
            std::string phonemes;
            for (size_t i = 2; i < words.size(); ++i) phonemes += (i > 2 ? " " : "") + words[i];
            dict[words[1]] = phonemes;
            continue;
        }
        if (songs.empty()) Fail(where, "notes before the first song");
        Song& song = songs.back();
        if (head == "beat") {
            if (words.size() != 2) Fail(where, "beat MS");
            song.beat_ms = atoi(words[1].c_str());
            if (song.beat_ms < 50 || song.beat_ms > 5000) Fail(where, "a beat of 50 to 5000 ms");
            continue;
        }
        if (!song.beat_ms) Fail(where, "no beat given for this song yet");
        if (head == "rest") {
            if (words.size() != 2) Fail(where, "rest BEATS");
            song.words.push_back("_<" + std::to_string(std::lround(ParseBeats(where, words[1]) * song.beat_ms)) + ">");
            continue;
        }
        const auto found = dict.find(head);
        if (found == dict.end()) Fail(where, "\"" + head + "\" is not in the dictionary (add a pronounce line)");
        const std::vector<Syllable> syllables = Syllabify(where, Split(found->second));
        if (words.size() - 1 != syllables.size())
            Fail(where, "\"" + head + "\" has " + std::to_string(syllables.size()) + " syllables, " +
                            std::to_string(words.size() - 1) + " given");
        std::string sung;
        for (size_t s = 0; s < syllables.size(); ++s) sung += Sing(syllables[s], ParseSyllable(where, words[s + 1]), song.beat_ms);
        song.words.push_back(sung);
    }
    if (songs.size() != kSongs) throw Error{std::string(path) + ": " + std::to_string(songs.size()) + " songs, not 14"};
    for (const auto& s : songs)
        if (s.words.empty()) throw Error{std::string(path) + ": the song \"" + s.title + "\" has no notes"};
    return songs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: gen_songs SONGS DICTIONARY OUTPUT\n");
        return 2;
    }
    try {
        auto dict = ReadDictionary(argv[2]);
        const std::vector<Song> songs = ReadSongs(argv[1], dict);
        const std::string temp = std::string(argv[3]) + ".tmp";
        {
            std::ofstream out(temp);
            out << "// Generated by tools/gen_songs from data/songs.txt and the CMU pronouncing dictionary.\n"
                   "#include \"speech/speech.h\"\n\nnamespace speech {\n\nconst Song SongTable[NUMSONGS] = {\n";
            for (const auto& s : songs) {
                out << "    {\"" << s.title << "\",\n     \"[";
                for (size_t i = 0; i < s.words.size(); ++i) out << (i ? " " : "") << s.words[i];
                out << "]\"},\n";
            }
            out << "};\n\n}  // namespace speech\n";
            if (!out) throw Error{temp + ": cannot be written"};
        }
        if (rename(temp.c_str(), argv[3]) != 0) throw Error{std::string(argv[3]) + ": cannot be written"};
    } catch (const Error& e) {
        fprintf(stderr, "%s\n", e.message.c_str());
        return 1;
    }
    return 0;
}
