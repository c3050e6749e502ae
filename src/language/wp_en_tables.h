// The English word-form tables, generated at build time by tools/gen_wpdict from
// data/wp/en_suffixes.txt and data/wp/en_rules.txt: the 128 suffixes and the form rules that a
// word header's rule number (from 1) names.
#pragma once

namespace language {

extern const char* const kWpEnSuffixes[128];
extern const char* const kWpEnRules[];
extern const int kWpEnRuleCount;

}  // namespace language
