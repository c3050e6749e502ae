// The normaliser's rule assembler: readable rule source (data/tts/norm_rules.txt) to the
// engine's compiled rule layout (src/tts/norm_engine.h) and back to a listing, and the word
// lists, numbered texts and symbol table (data/tts/norm_lists.txt).
//
// Rule lines:  R<n> [lang=HEX] mode=HEX|any [dict=set|clear|both] [next=R<n>] [ret=R<n>]
//              [call=R<n>] [inword=R<n>] [jump=R<n>] : BODY
//              R<n> stop | R<n> return | R<n> goto R<n> | R<n> call R<n>
//              section <k>   (sections 0 e-mail, 1 punctuation, 2 normal, in order)
// Body elements, separated by blanks:
//   "text"  i"text" (case folded)  'c'  reg<k>
//   [?][!]CLASS[*RANGES]  classes c0 none alnum letter any cpunct cons lower c8 c9 sym c11
//        upper yclass vowel white; ranges 2 | 1-3 | 1- , comma separated (default 1);
//        ? takes the fewest characters that let the next element match; ! negates
//   num(RANGES)             digits read as a number within a range
//   set{ALT | ALT ...}*RANGES
//   grp(..) del(..) opt(..) store<k>(..) sub(R<n>) compound(..) nothing(..) ytest(..)
//   repl(.. -> TEXT) after(.. -> TEXT) before(.. -> TEXT) between(.. -> TEXT) setnum(.. -> TEXT)
//   list<k>(..) list<k>!(..) fails on a miss; list<k>=(..) keeps the matched text
//   TEXT: "text" 'c' reg<k>, or one numbered text $<list>.matched|first|last|saved
// '#' at the start of a line, or after a blank outside quotes, begins a comment.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace normasm {

struct Compiled {
    std::vector<uint8_t> pool;
    std::vector<uint32_t> offsets;
    uint32_t section_start[5] = {};   // sections 0..3 and the rule count
    int sections = 0;                 // sections named in the source
};

// Assembles the source; false with "line N: message" in error.
bool Assemble(const std::string& source, Compiled& out, std::string& error);
// The listing of a compiled set, one rule a line, in the source's form.
bool Disassemble(const Compiled& c, std::string& listing, std::string& error);
// The source's rule and section lines without comments and with blanks collapsed: what the
// listing of its compiled form must equal.
std::string SourceLines(const std::string& source);

struct Lists {
    std::vector<std::vector<std::pair<std::string, std::string>>> lists;   // [1..n], sorted by key
    std::vector<std::vector<std::string>> texts;
    uint32_t symbols[256] = {};
};
bool ParseLists(const std::string& source, Lists& out, std::string& error);

// C++ source defining tts::NormBuiltinRules() and tts::NormSymbolTable().
std::string GenerateCpp(const Compiled& c, const Lists& l);

}  // namespace normasm
