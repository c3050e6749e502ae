// The letter-rule compiler: reads the readable rule source (data/tts/lts_rules.txt, one rule a
// line) and builds the engine's rule table: a byte pool, four pool offsets a rule and a first
// rule and count per letter code. Lists a compiled table back in the source's syntax.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ltsc {

constexpr int kCodes = 31;   // letter codes 0..30

struct Rule {
    uint16_t left = 0, output = 0, lctx = 0, rctx = 0;   // pool offsets, 0 absent
};

struct Table {
    std::vector<uint8_t> pool{0};       // offset 0 is "absent"
    std::vector<Rule> rules;            // grouped by key code
    uint32_t first[kCodes] = {}, count[kCodes] = {};
};

// Compiles the source text. On a malformed rule returns false with "LINE: message" in *error.
bool Compile(const std::string& source, Table* table, std::string* error);
// The table as C++ source for the engine (namespace tts, the names lts_letters.h declares).
std::string EmitCpp(const Table& table);
// The compiled table listed back, one rule a line in the source syntax.
std::string List(const Table& table);
// The phoneme code of a two-letter (or one-letter) name, -1 when none.
int PhonemeCode(const std::string& name);

}  // namespace ltsc
